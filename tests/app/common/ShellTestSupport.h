#pragma once
// Support for the tests of the main window, its pages and the version check.

#include "FakeBle.h"
#include "platform/Platform.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

class CorvaneMainWindow;
class CorvaneModel;
class CorvaneSettings;

namespace krtest {

// The start of a shell test, after krtest::installLook(): the light theme and
// the English interface.
void startShellTest();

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

// The main window on a model over a fresh data folder, built as the program
// builds it (no device search at start; `prepare` may change the settings
// file first). Destroying the rig destroys the window, which destroys the model.
class ShellRig
{
public:
    using Prepare = std::function<void(CorvaneSettings &)>;

    explicit ShellRig(const Prepare &prepare = {});
    ~ShellRig();

    CorvaneSettings *settings() const;
    QString data() const { return m_data; }

    CorvaneModel *model = nullptr;
    CorvaneMainWindow *window = nullptr;

private:
    FakeBleScope m_ble;
    TempSettings m_settings;
    QString m_data;
};

} // namespace krtest
