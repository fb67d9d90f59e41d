#pragma once

#include <QString>

// Tells the user about the files the program keeps for them (settings files,
// record sidecars, montage files) that could not be written, and about files
// that could not be read in full and were kept as a copy before anything
// wrote over them.
//
// A failed write is told once per file until a write of that file succeeds
// again: a setting saved at every keystroke brings up one box, not one per
// keystroke, and a failure after a success is told again. The boxes are
// shown from the event loop, never inside the call that failed (a property
// setter, a destructor, the program's start); a program without a
// QApplication only logs them. Main thread only.
class FileReport
{
public:
    FileReport() = delete;

    // The write of the file failed for the reason given ("No space left on
    // device", ...). Told unless this file's failure is told already: the
    // file named once (the reason may name it), then `outcome`, what
    // becomes of the changes and what the user can do; without one, that
    // the program keeps the changes and writes the file at the next change.
    static void writeFailed(const QString &path, const QString &reason, const QString &outcome = QString());
    // The file was written: its next failure is told again.
    static void written(const QString &path);
    // The caller told the user about the failed write of the file itself:
    // nothing more is told about it until it is written again.
    static void failureTold(const QString &path);
    // Whether a failed write of the file was told (or is about to be) and no
    // write of it succeeded since.
    static bool isFailureTold(const QString &path);

    // A file that could not be read in full was kept as `copy` before it was
    // written over. Told once for each copy.
    static void damagedCopyKept(const QString &path, const QString &copy);

    // A file of another user was replaced by this user's: it belongs to
    // `owner` now, and `formerOwner` keeps their rights through an entry of
    // its access control list. Told once for each replacement.
    static void ownerChanged(const QString &path, const QString &formerOwner, const QString &owner);

    // Anything else about the user's files that the program did or could
    // not do on its own, told once as it stands (`text` names each file
    // once and says what the user can do).
    static void tell(const QString &title, const QString &text);

    // Shows the messages waiting for the event loop now.
    static void showPending();
    // The number of messages waiting to be shown.
    static int pendingCount();
};
