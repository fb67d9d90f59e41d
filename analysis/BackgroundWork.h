#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// Runs a long computation without freezing the window.
//
// On the GUI thread of a QApplication the job runs on a worker thread while
// the GUI thread waits in a local event loop: the window keeps painting and
// timers, device data and recordings keep running. Until the busy dialog
// shows, user input is held back (and delivered afterwards); from then on the
// dialog (the given text, no cancel button outside a Series) stands over the
// window until the job ends, and the user's input to every other window is dropped, so nothing
// else can be started meanwhile. A box that the event loop shows meanwhile
// (a message, a question) is not covered: the dialog steps aside while it
// shows, and the user's input reaches it. Close requests are not dropped: the main
// window's close button ends the program (see ProgramEnding). A job that ends
// sooner never shows the dialog.
//
// Without a QApplication (the command-line tools) or off the GUI thread the
// job runs directly on the calling thread. An exception of the job reaches
// the caller on the calling thread. A job given a Progress can show how far
// it is.
//
// The job runs concurrently with whatever the event loop delivers, so it may
// touch only what nothing else reaches meanwhile (its own locals). Whatever
// the delivered events do must leave the caller's objects in place:
// handlers that would release or replace them postpone themselves with
// deferWhileBusy().
class BackgroundWork
{
public:
    // What a job tells its dialog, from the job's thread: done of total
    // (a bar; a busy indicator while the total is 0).
    class Progress
    {
    public:
        void set(qint64 done, qint64 total)
        {
            m_done.store(done);
            m_total.store(total);
        }
        qint64 done() const { return m_done.load(); }
        qint64 total() const { return m_total.load(); }

    private:
        std::atomic<qint64> m_done{0};
        std::atomic<qint64> m_total{0};
    };

    static void run(const QString &text, const std::function<void()> &job);
    static void run(const QString &text, const std::function<void(Progress &)> &job);

    // The jobs of several items done one after another (the records of
    // checked folders): their dialog stays from the first job that needs it
    // to the end of the series, names the item and how many are left after
    // it, and has a Cancel button, after which the series stops once the
    // current item is done. Neither Escape nor the close button cancels.
    // On the GUI thread of a QApplication only (elsewhere nothing shows and
    // nothing is cancelled); one series at a time.
    class Series
    {
    public:
        explicit Series(int count);
        ~Series();
        Series(const Series &) = delete;
        Series &operator=(const Series &) = delete;
        // Starts the next item (named as the user knows it); false once the
        // user cancelled, and then the item is not to be done.
        bool next(const QString &item);
        bool cancelled() const;

        struct State;

    private:
        std::unique_ptr<State> m_state;
    };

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
