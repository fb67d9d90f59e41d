#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// Work on many records at once (a paste, a drop, a removal to the trash),
// done on the window's thread one record at a time in short turns, between
// which the event loop runs: the window paints, and timers, device data and
// a recording go on. The disk work for one record is short; a record is
// never left half done for the event loop.
//
// The user's input (keys, the mouse, drags) reaches nothing but the progress
// window while the work runs: what is typed or clicked elsewhere meanwhile
// is not delivered. The progress window shows once the work has gone on for
// a while and looks set to pass about a second in all, and then stays to the
// end; work that ends sooner never shows it. It stands over the window with
// a bar of how far it is and a Cancel button, after which the work stops
// before its next record: what was done stays done, and the caller tells
// what was not. Its own close is a Cancel.
//
// The window's close goes through at any time, as at other times: the
// window closes, the work stops before its next record as at a Cancel, the
// caller tells nothing (windowClosed()), and the program ends once the work
// has unwound. So does the close of a termination signal (ProgramEnding),
// which cancels the progress window before it closes the window.
//
// The event loop may run anything meanwhile, a rebuild of the records tree
// among it (a recording that stops): the work keeps the paths of what it
// acts on, not the tree's items, and finds out whether the tree was rebuilt
// (RecordsTableWidget::generation()) before it touches items it took before.
//
// Main thread only; one at a time (a second one while one runs does its
// work in one turn).
class RecordsProgress
{
public:
    // `text` says what is being done, in `count` steps (a step for each
    // record or folder, or more).
    RecordsProgress(QWidget *over, const QString &title, const QString &text, int count);
    ~RecordsProgress();
    RecordsProgress(const RecordsProgress &) = delete;
    RecordsProgress &operator=(const RecordsProgress &) = delete;

    // Before each step: lets the event loop run when a turn has passed,
    // and false once the user cancelled or the window closed (the step is
    // then not to be done).
    bool next();
    // Runs the job on a thread of its own while the event loop runs here as
    // between two steps, and returns when it has ended: for a wait on the
    // disk at the end of the work (the folders' syncs), whose job touches
    // nothing that the event loop reaches.
    void wait(const std::function<void()> &job);
    // How many steps next() let begin.
    int begun() const { return m_begun; }
    bool wasCancelled() const;
    // Whether the window the work stands over was closed while it ran (the
    // program is ending: there is no one to tell what was not done).
    bool windowClosed() const;
    // Whether the progress window showed.
    bool wasShown() const { return m_shown; }

    // Whether some work of this kind is running (the records tree's look
    // at the disk waits for it).
    static bool isRunning();

    // For tests: the clock that times the work (milliseconds from any fixed
    // start), and a call at each next() with the number begun so far;
    // nullptr gives back the real clock and no call.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
    using Hook = std::function<void(int begun)>;
    static void setHook(Hook hook);
    // The progress window of the running work; null when none runs.
    static QProgressDialog *runningDialog();

    // How long a turn of the work goes on before the event loop runs.
    static constexpr int turnMs = 20;
    // The work shows its window when it has run this long...
    static constexpr int showAfterMs = 1000;
    // ...or sooner, from this long on, when its whole looks set to take that long.
    static constexpr int estimateAfterMs = 200;

private:
    class InputGate;

    qint64 now() const;
    void turn();

    std::unique_ptr<QProgressDialog> m_dialog;
    std::unique_ptr<InputGate> m_gate;
    // The window the work stands over, and whether it was shown when the
    // work began.
    QPointer<QWidget> m_window;
    bool m_windowShown = false;
    int m_count;
    int m_begun = 0;
    qint64 m_start;
    qint64 m_lastTurn;
    bool m_shown = false;
    bool m_nested;
};
