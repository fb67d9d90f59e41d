#pragma once

#include <QList>
#include <QObject>

#include <functional>

// The signals that ask a program to end (SIGTERM at logout, shutdown or
// `kill`, SIGINT from a terminal, SIGHUP when the terminal goes), turned into
// a Qt signal on the main thread, so the program can end as its window's
// close button ends it.
//
// Once installed, the three stay caught for the rest of the process's life:
// the handler only writes the signal's number into a pipe. A thread of its
// own reads the pipe and hands every signal to the main thread as received(),
// which arrives also while the main thread waits in a local event loop (a
// message box, a file dialog, a long job's busy wait).
//
// Signals that come together (a session manager sends SIGTERM and SIGHUP at
// once; Ctrl+C pressed twice) count as one request: only a signal more than
// graceMs after the first ends the process at once. Then the main thread is
// given lastCallMs to run the last call (closing what must not be cut), and
// the process dies of that signal, whether the call has finished or not (a
// main thread that does not come back to its event loop runs nothing).
//
// Only on Unix; elsewhere install() catches nothing and returns false.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    static constexpr int graceMs = 3000;
    static constexpr int lastCallMs = 1000;

    // The one object of the program (created on the first call, owned by the
    // application object), living on the main thread.
    static TerminationSignals *instance();
    // Catches the termination signals; the next one counts as the first.
    // Returns whether they are caught.
    static bool install();
    // Puts the default actions back and forgets the signals seen so far
    // (the next one counts as the first again).
    static void uninstall();
    // The signals caught: SIGTERM, SIGINT, SIGHUP.
    static QList<int> handledSignals();

    // What the main thread runs before a signal after the grace ends the
    // process (nothing when empty). Main thread only.
    static void setLastCall(std::function<void()> call);

    // From now on a write to a pipe or socket whose reader is gone (the X
    // server's connection lost) fails with EPIPE instead of ending the
    // process by SIGPIPE. SIGPIPE is caught by a handler that does nothing,
    // not ignored: programs started from here get its default action back.
    // Returns whether it is caught.
    static bool surviveBrokenPipes();

signals:
    // One of the signals arrived: once per signal caught, on the main thread;
    // `first` for the first one, false for those that came within the grace.
    void received(int signalNumber, bool first);

private:
    explicit TerminationSignals(QObject *parent);
};
