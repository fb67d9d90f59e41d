#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// The signals that ask a program to end (SIGTERM at logout, shutdown or
// `kill`, SIGINT from a terminal, SIGHUP when the terminal goes), turned into
// a Qt signal on the main thread, so the program can end as its window's
// close button ends it.
//
// The handler only writes the signal's number into one end of a socket pair
// and puts the default action back for all three signals; the other end
// wakes the main thread's event loop, which emits received(). So a second
// signal, while the program is still closing, ends it at once.
//
// Only on Unix; elsewhere install() catches nothing and returns false.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // The one object of the program (created on the first call, owned by the
    // application object), living on the main thread.
    static TerminationSignals *instance();
    // Catches the termination signals again (after one of them was caught,
    // all three have their default action). Returns whether they are caught.
    static bool install();
    // Puts the default action back without waiting for a signal.
    static void uninstall();
    // The signals caught: SIGTERM, SIGINT, SIGHUP.
    static QList<int> handledSignals();

signals:
    // One of the signals arrived; emitted once per signal caught.
    void received(int signalNumber);

private:
    explicit TerminationSignals(QObject *parent);
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
