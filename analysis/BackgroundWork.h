#pragma once

#include <QString>

#include <functional>

class QObject;

// Runs a long computation without freezing the window.
//
// On the GUI thread of a QApplication the job runs on a worker thread while
// the GUI thread waits in a local event loop: the window keeps painting and
// timers, device data and recordings keep running. Until the busy dialog
// shows, user input is held back (and delivered afterwards); from then on the
// dialog (the given text, no cancel button) stands over the window until the
// job ends, and the user's input to every other window is dropped, so nothing
// else can be started meanwhile. Close requests are not dropped: the main
// window's close button ends the program (see ProgramEnding). A job that ends
// sooner never shows the dialog.
//
// Without a QApplication (the command-line tools) or off the GUI thread the
// job runs directly on the calling thread. An exception of the job reaches
// the caller on the calling thread.
//
// The job runs concurrently with whatever the event loop delivers, so it may
// touch only what nothing else reaches meanwhile (its own locals). Whatever
// the delivered events do must leave the caller's objects in place:
// handlers that would release or replace them postpone themselves with
// deferWhileBusy().
class BackgroundWork
{
public:
    static void run(const QString &text, const std::function<void()> &job);

    // Whether a job started on the GUI thread is running (also one that runs
    // while another waits).
    static bool isBusy();

    // While a job runs: keeps the call and returns true; the call is posted
    // (in order, and only while the context lives) once the last job has
    // ended. Otherwise returns false and keeps nothing.
    static bool deferWhileBusy(QObject *context, std::function<void()> call);

    // How long a job runs before the busy dialog shows.
    static constexpr int dialogDelayMs = 400;
};
