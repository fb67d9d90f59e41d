/*
 * Keeps the messages about the user's files in one never-destroyed State and shows them as warning
 * boxes from the event loop. Each public call logs first, then queue() appends a Message and posts
 * a single queued call to showPending() unless one is already waiting. The told set holds
 * normalised paths so that writeFailed() speaks once per file until written() or a later
 * failureTold() changes that. showPending() drains the list and uses the showing flag to refuse
 * re-entry from a box's own event loop.
 */
#include "foundation/FileReport.h"

#include "foundation/AppHelper.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSet>

namespace {

struct Message
{
    // Holds key(path), so failureTold() can find and drop the message.
    QString path; // empty for a message that is not about a failed write
    QString title;
    QString text;
};

struct State
{
    QSet<QString> told;      // files whose failed write was told, until written again
    QList<Message> pending;  // waiting for the event loop
    // At most one queued call is outstanding; further messages only join the list.
    bool scheduled = false;
    bool showing = false;
};

State &state()
{
    // Never destroyed (see app/ProgramEnding.h).
    static State &instance = *new State;
    return instance;
}

QString key(const QString &path)
{
    // Makes one key per file however it is spelled: "x/../s.conf" in "/home/u" becomes
    // "/home/u/s.conf".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct FileReportText
{
    Q_DECLARE_TR_FUNCTIONS(FileReport)
};

void queue(Message message)
{
    State &s = state();
    // The told set was already updated by writeFailed(), so without a QApplication later failures
    // of that file stay silent and pendingCount() stays zero.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return; // nobody to show a box to; the caller has logged it
    s.pending.append(std::move(message));
    if (s.scheduled)
        return;
    s.scheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // Cleared before showing, so a message queued while the boxes run posts a new call,
            // which returns at once if the loop is still going.
            state().scheduled = false;
            FileReport::showPending();
        },
        Qt::QueuedConnection);
}

} // namespace

void FileReport::writeFailed(const QString &path, const QString &reason, const QString &outcome)
{
    const QString file = key(path);
    qWarning().noquote() << "File not saved:" << file << reason;
    State &s = state();
    if (s.told.contains(file))
        return;
    s.told.insert(file);
    // The file once: a reason that names it stands for it.
    const QString what = reason.contains(shown(file)) || reason.contains(shown(path))
                             ? reason
                             : FileReportText::tr("The file could not be written:\n%1\n\n%2").arg(shown(file), reason);
    const QString then =
        outcome.isEmpty() ? FileReportText::tr("The changes are kept by the program, which writes the file again at the next change.")
                          : outcome;
    queue({file, FileReportText::tr("File not saved"), what + QStringLiteral("\n\n") + then});
}

void FileReport::written(const QString &path)
{
    state().told.remove(key(path));
}

void FileReport::failureTold(const QString &path)
{
    const QString file = key(path);
    State &s = state();
    s.told.insert(file);
    // Messages from the other calls carry an empty path and are left in place.
    s.pending.removeIf([&file](const Message &m) { return m.path == file; });
}

bool FileReport::isFailureTold(const QString &path)
{
    return state().told.contains(key(path));
}

void FileReport::damagedCopyKept(const QString &path, const QString &copy)
{
    qWarning().noquote() << "Damaged file kept as a copy:" << path << copy;
    queue({QString(), FileReportText::tr("Damaged file"),
           FileReportText::tr(
               "The file could not be read in full:\n%1\n\nOnly the values before the damaged place were read; the "
               "others have their defaults. The file as it was is kept as:\n%2")
               .arg(shown(key(path)), shown(key(copy)))});
}

void FileReport::ownerChanged(const QString &path, const QString &formerOwner, const QString &owner)
{
    qWarning().noquote() << "File now owned by" << owner << "instead of" << formerOwner << ":" << path;
    queue({QString(), FileReportText::tr("File owner"),
           FileReportText::tr(
               "The file belonged to %1 and was replaced here:\n%2\n\nIt belongs to %3 now; %1 keeps the rights they "
               "had through its access control list.")
               .arg(formerOwner, shown(key(path)), owner)});
}

void FileReport::tell(const QString &title, const QString &text)
{
    qWarning().noquote() << title << text;
    queue({QString(), title, text});
}

void FileReport::showPending()
{
    State &s = state();
    // A box shown here runs an event loop, in which more may be queued: the
    // loop below shows them too.
    if (s.showing)
        return;
    s.showing = true;
    while (!s.pending.isEmpty()) {
        // Taken off before the box runs, so anything queued meanwhile lands behind it and this
        // same loop shows it.
        const Message message = s.pending.takeFirst();
        AppHelper::warningMessage(message.text, message.title, QMessageBox::Warning);
    }
    s.showing = false;
}

int FileReport::pendingCount()
{
    return int(state().pending.size());
}
