#pragma once

#include <functional>

class QWidget;

// How the program ends when it is asked to: by its main window's close
// button or by a termination signal (SIGTERM at logout, shutdown or `kill`,
// SIGINT, SIGHUP).
//
// The first termination signal closes an open recording before anything
// else (its log gets the stop, its files their headers and labels, its
// sidecar the subject), wherever the program is: the signal reaches the main
// thread also inside a message box, a file dialog or a long job's busy wait.
// Then the program closes as its close button closes it: a running export
// that can be cancelled is, the window closes and the event loop ends
// (main() then destroys the window and the model). Signals that come with
// the first one change nothing; one after the grace (TerminationSignals)
// ends the process at once, the recording closed first when that is quick.
//
// When the connection to the X server is lost (the server gone at logout,
// before any signal), the toolkit says so and ends the process with
// exit(1). The program ends then at once, on the window's thread, after
// closing the recording as a signal closes it and removing the temporary
// files being written (a filtered copy, an export), with that exit code and
// without destroying anything: a worker thread (a record's first open, an
// analysis, an export) may still use what exit() would destroy under it. A
// write to the lost connection fails instead of ending the process by
// SIGPIPE, so the toolkit gets to say it. Its word reaches the program also
// where the user's logging rules turn warnings off (it is then not shown,
// nor is any other warning those rules turn off). Should exit() come
// without the word, the same end runs from exit() itself, which by then has
// destroyed the static objects made since that end was registered: so every
// object of static storage duration that the recording's close reaches
// (through the core, the model's sidecar, the staged writes, the write
// guard and what it asks, the program's locks and messages) is made once on
// the heap and never destroyed (`static T &t = *new T;`), and must stay so.
// Where nothing runs on the way out
// (kill -9, a power cut, a toolkit that calls _exit), the recording's files
// are whole all the same, up to the last few seconds: see EDFWriter and
// CorvaneModel.
//
// While a long job runs on a worker thread (BackgroundWork), nothing can
// unwind to the event loop before the job is done; a close then ends the
// program at once: the recording is closed, the device stopped, the job's
// result discarded and the process ends. So the program never runs on with
// its window gone.
class ProgramEnding
{
public:
    ProgramEnding() = delete;

    // Termination signals close `window` as described above for the rest of
    // the process's life. Returns whether the signals are caught.
    static bool closeOnTerminationSignals(QWidget *window);

    // The end when the display is lost, as described above, for the rest of
    // the process's life (once the application object exists): the toolkit's
    // word that the X11 connection broke ends the process, and so does
    // exit() called while the application object lives, should the word
    // not come first; SIGPIPE no longer ends the process (a write to a
    // closed pipe or socket fails with EPIPE).
    static void endWhenDisplayGoes();

    // Tells whether a long job is running (main() gives BackgroundWork's);
    // without one nothing counts as running.
    static void setLongWorkQuery(std::function<bool()> query);
    static bool longWorkRunning();

    // Closes the open recording of the application model's core, if any.
    static void closeRecording();

    // During long work: closes the recording, stops the device and ends the
    // process with exit code 0, dropping the job.
    [[noreturn]] static void endDuringLongWork();
};
