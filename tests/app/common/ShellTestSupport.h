#pragma once
// Support for the tests of the main window, its pages and the version check.

#include "platform/Platform.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace krtest {

// Records what the program asks of the desktop (URLs to open, programs to
// start) instead of doing it; installed while it lives.
class RecordingLauncher : public Platform::Launcher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    RecordingLauncher();
    ~RecordingLauncher() override;

    bool openUrl(const QUrl &url) override;
    bool startDetached(const QString &program, const QStringList &arguments) override;

    QList<QUrl> opened;
    QList<Start> started;
};

// Points the application settings at "Settings.xml" in a fresh folder while it lives.
class TempSettings
{
public:
    TempSettings();
    ~TempSettings();

    QString folder() const { return m_dir.path() + QStringLiteral("/"); }

private:
    QTemporaryDir m_dir;
    QString m_saved;
};

} // namespace krtest
