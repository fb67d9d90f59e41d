#pragma once
// Modal windows in browser tests: dialogs and menus run with exec(), and the
// desktop requests of the platform layer.

#include "platform/Platform.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWidget;

// While it lives, every modal window that opens (a dialog or a menu run with
// exec(); progress windows excepted) is handed to the next step, in order. A
// step that leaves the window open hands it on to the following step. A
// window for which no step is left is closed and counted, so that a test
// never hangs. Message boxes of AppHelper are left to its answerer.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget *window)>;
    explicit ModalScript(QList<Step> steps = {});

    void add(Step step) { m_steps.append(std::move(step)); }
    int stepsLeft() const { return int(m_steps.size()); }
    int unexpected() const { return m_unexpected; }

private:
    void poll();

    QTimer m_timer;
    QList<Step> m_steps;
    QList<QWidget *> m_inStep; // windows whose step is running
    int m_unexpected = 0;
};

// Records the URLs the program asks the desktop to open.
class RecordingLauncher : public Platform::Launcher
{
public:
    RecordingLauncher() { Platform::setLauncher(this); }
    ~RecordingLauncher() override { Platform::setLauncher(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        urls << url;
        return true;
    }
    QList<QUrl> urls;
};
