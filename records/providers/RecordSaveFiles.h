#pragma once
// The files of a record's save for RecordSave's own sources: their names,
// the journal's form, the save lock and what decides whether a file beside
// the record may be believed.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace RecordSave::files {

QString text(const char *source);
// Why a save cannot go on while another program holds the record's save lock.
QString busyText();
QString systemText(int code);
QByteArray encoded(const QString &path);
// An entry is at the path (a link that leads nowhere too).
bool present(const QString &path);
// Whether the path names the file `other` describes.
bool isFile(const QString &path, const struct stat &other);
void syncFolder(const QString &folder);
// Whether two files hold the same bytes.
bool sameBytes(const QString &one, const QString &other);
// Whether the file holds exactly these bytes.
bool holds(const QString &path, const QByteArray &bytes);
// A second name of the file, as link(2); -1 with EPERM, as on a file system
// without hard links, while tests ask for that.
int hardLink(const QString &from, const QString &to);
void refuseHardLinks(bool refuse);

// The record's backup during a save: hidden, beside the record's file.
QString backupPath(const QString &file);
// The record's own sidecar, the file a write of it replaces: the record's
// path followed by ".settings", through its links.
QString ownSidecar(const QString &record);

// Why a file beside the record, named as one of its save's files, is not
// believed: it is no regular file, it belongs to another user, or others
// may write it. Empty for a file this user's program may have written. A
// file's ACL grants no more than the group bits of its mode show (they hold
// the ACL's mask), so the mode tells whether anyone else may write it.
QString distrust(const QString &path, const struct stat &st);

// What a journal holds.
struct Journal
{
    quint64 device = 0; // the copy that becomes the record
    quint64 inode = 0;
    bool recordKnown = false; // the record as it was before the save (older journals lack it)
    quint64 recordDevice = 0;
    quint64 recordInode = 0;
    bool sidecar = false; // a sidecar changes with the record
    QByteArray bytes;     // the sidecar's new bytes
};

// "copy <device> <inode>", "record <device> <inode>", when a sidecar follows
// "sidecar <its path relative to the folder, percent-encoded>" (read by
// earlier versions of the program; this one never uses the path) and "sum
// <the SHA-256 of its bytes>", an empty line, the sidecar's bytes.
QByteArray journalText(const QString &file, const struct stat &copy, const struct stat &record,
                       const QString &sidecar, const QByteArray &bytes);
// False for a text that is no complete journal (cut short, damaged, empty).
bool parseJournal(const QByteArray &text, Journal *journal);

// The record's save lock: the journal, opened and locked (flock, exclusive,
// without waiting) by the one program that saves the record or puts an
// interrupted save of it right. While one holds it, another finds it locked
// and leaves the journal, the backup and the staged files alone.
class SaveLock
{
public:
    enum State
    {
        Held,    // locked by this object
        Absent,  // no journal there (and none was to be made)
        Busy,    // another program holds it
        Foreign, // not believed (see distrust()): left alone
        Failed   // cannot be opened or made
    };
    // `create`: an empty journal is made when none is there.
    SaveLock(const QString &journal, bool create);
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    State state() const { return m_state; }
    // Why it is not held: the file's distrust() or the system's reason.
    QString reason() const { return m_reason; }
    QString path() const { return m_path; }
    // The journal's bytes as they are now.
    QByteArray contents() const;
    // The descriptor of the journal held locked; -1 when not held.
    int handle() const { return m_fd; }
    // The journal was replaced by a staged write whose temporary file
    // `descriptor` holds locked (a duplicate, which this object now owns).
    void takeOver(int descriptor);
    // Empties the journal (synced), still locked: nothing is left to put
    // right, and the save that goes on has not written its own yet.
    bool clear(QString *reason);
    // Removes the journal, still locked, and lets it go.
    void removeJournal();

private:
    QString m_path;
    int m_fd = -1;
    State m_state = Failed;
    QString m_reason;
};

// Puts right what an interrupted save of the record left (see RecordSave.h),
// under its save lock, held. The journal stays; the caller removes or
// clears it. False, with `reason`, when that cannot be done now: what is
// there stays for the next time.
bool recover(const QString &record, const QString &file, const SaveLock &lock, QString *reason);

// The names of a record file's filtered copies.
struct CopyNames
{
    QString folder;
    QString name;   // the record file's name
    QString ending; // "." and the record's suffix, or nothing
    QString shortName;
    bool usualFits = true;

    explicit CopyNames(const QString &file);
    // What the names of the copies begin with.
    QStringList prefixes() const { return {name + QStringLiteral(".temp"), shortName}; }
    QString reservation() const
    {
        return folder + QLatin1Char('/') + (usualFits ? name : shortName) + QStringLiteral(".temp.XXXXXX") + ending;
    }
    // "<name>.temp.<suffix>" (the oldest form), "<name>.temp.<tag>.<suffix>",
    // "<short name>.temp.<tag>.<suffix>".
    bool matches(const QString &entry) const
    {
        return (entry.startsWith(name) && usualForm.match(entry).hasMatch()) ||
               (entry.startsWith(shortName) && shortForm.match(entry).hasMatch());
    }

private:
    QRegularExpression usualForm;
    QRegularExpression shortForm;
};

} // namespace RecordSave::files
