#pragma once
// What a colleague of the same group (kColleague) may do, in a folder that
// the group shares, to a file that the program writes there while it runs:
// put her link to a private file of the owner's in its place, or her pipe,
// or a regular file or folder of hers; remove the file, or move it away. Also the
// owner's own link put at the name before the program makes its file. The
// test runs as the superuser and gives what it puts there to her (lchown).
// Linux only.

#include "KrAccounts.h"
#include "KrFileBytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krtest {

enum class Replacement
{
    ColleagueLink, // her link to the owner's private file
    Pipe,          // her pipe (a reader holds it open, so that a writer's open does not wait)
    ColleagueFile, // a regular file of hers
    Removed,       // the file removed, nothing in its place
    Moved,         // the file renamed to <name>.moved beside it
    OwnLink,       // the user's own link to a file of his (before the program makes its file)
    ColleagueLinkNowhere, // her link to a name in the owner's private folder that no file has
    Folder                // an empty folder of hers
};

// The row names of the replacements during a run.
inline const QList<QPair<const char *, Replacement>> &replacements()
{
    static const QList<QPair<const char *, Replacement>> all = {
        {"her link to his private file", Replacement::ColleagueLink},
        {"her pipe", Replacement::Pipe},
        {"a regular file of hers", Replacement::ColleagueFile},
        {"removed", Replacement::Removed},
        {"moved away", Replacement::Moved}};
    return all;
}

// A name taken before the program makes its file there, with the row names.
inline const QList<QPair<const char *, Replacement>> &takenNames()
{
    static const QList<QPair<const char *, Replacement>> all = {
        {"his own link", Replacement::OwnLink},
        {"her link to his private file", Replacement::ColleagueLink},
        {"her pipe", Replacement::Pipe},
        {"a regular file of hers", Replacement::ColleagueFile}};
    return all;
}

// Whatever may stand at a name before the program makes its file there
// (takenNames() and more), with the row names.
inline const QList<QPair<const char *, Replacement>> &plantedNames()
{
    static const QList<QPair<const char *, Replacement>> all = [] {
        QList<QPair<const char *, Replacement>> names = takenNames();
        names.append({"her link leading nowhere into his private folder", Replacement::ColleagueLinkNowhere});
        names.append({"a folder", Replacement::Folder});
        return names;
    }();
    return all;
}

// The scene of one replacement: the owner's private file (0600 in his 0700
// folder, below `dir`), the file that his own link leads to, and what was
// put at the name, to be looked at afterwards.
class ReplacedName
{
public:
    explicit ReplacedName(const QString &dir)
        : m_private(dir + QStringLiteral("/private/notes.txt")), m_own(dir + QStringLiteral("/own/target.txt"))
    {
        m_nowhere = dir + QStringLiteral("/private/none.edf");
        m_ready = QDir().mkpath(dir + QStringLiteral("/private")) && QDir().mkpath(dir + QStringLiteral("/own")) &&
                  putBytes(m_private, kPrivate) && putBytes(m_own, kOwn) &&
                  setOwner(dir + QStringLiteral("/private"), kOwner, kOwner, 0700) &&
                  setOwner(m_private, kOwner, kOwner, 0600);
    }
    ~ReplacedName()
    {
        if (m_reader >= 0)
            ::close(m_reader);
    }
    ReplacedName(const ReplacedName &) = delete;
    ReplacedName &operator=(const ReplacedName &) = delete;

    bool isReady() const { return m_ready; }

    // Does it to the file at `path`; whether it could.
    bool apply(Replacement how, const QString &path)
    {
        m_path = path;
        m_how = how;
        const QByteArray name = QFile::encodeName(path);
        if (how == Replacement::Moved)
            return ::rename(name.constData(), QFile::encodeName(path + QStringLiteral(".moved")).constData()) == 0;
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            return false;
        switch (how) {
        case Replacement::ColleagueLink:
            return ::symlink(QFile::encodeName(m_private).constData(), name.constData()) == 0 &&
                   ::lchown(name.constData(), kColleague, kClinicGroup) == 0;
        case Replacement::OwnLink:
            return ::symlink(QFile::encodeName(m_own).constData(), name.constData()) == 0;
        case Replacement::ColleagueLinkNowhere:
            return ::symlink(QFile::encodeName(m_nowhere).constData(), name.constData()) == 0 &&
                   ::lchown(name.constData(), kColleague, kClinicGroup) == 0;
        case Replacement::Pipe:
            if (::mkfifo(name.constData(), 0666) != 0 || ::lchown(name.constData(), kColleague, kClinicGroup) != 0)
                return false;
            m_reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            return m_reader >= 0;
        case Replacement::ColleagueFile:
            return putBytes(path, kHers) && setOwner(path, kColleague, kClinicGroup, 0664);
        case Replacement::Folder:
            return ::mkdir(name.constData(), 02775) == 0 && setOwner(path, kColleague, kClinicGroup, 02775);
        default:
            return true;
        }
    }

    // Empty when nothing reached what was put at the name, nor the files its
    // links lead to, and nothing else took the name meanwhile; otherwise
    // what did.
    QString whatWasWritten()
    {
        if (bytesOf(m_private) != kPrivate)
            return QStringLiteral("his private file was written");
        if (bytesOf(m_own) != kOwn)
            return QStringLiteral("the file his own link leads to was written");
        if (QFileInfo::exists(m_nowhere))
            return QStringLiteral("a file was made in his private folder");
        const QByteArray name = QFile::encodeName(m_path);
        struct stat st
        {
        };
        const bool there = ::lstat(name.constData(), &st) == 0;
        switch (m_how) {
        case Replacement::ColleagueLink:
        case Replacement::OwnLink:
        case Replacement::ColleagueLinkNowhere:
            return there && S_ISLNK(st.st_mode) ? QString() : QStringLiteral("the link is gone");
        case Replacement::Pipe: {
            char byte = 0;
            if (m_reader >= 0 && ::read(m_reader, &byte, 1) > 0)
                return QStringLiteral("the pipe got bytes");
            return there && S_ISFIFO(st.st_mode) ? QString() : QStringLiteral("the pipe is gone");
        }
        case Replacement::ColleagueFile:
            return bytesOf(m_path) == kHers && st.st_uid == kColleague ? QString()
                                                                      : QStringLiteral("her file was written");
        case Replacement::Folder:
            return there && S_ISDIR(st.st_mode) && st.st_uid == kColleague && QDir(m_path).isEmpty()
                       ? QString()
                       : QStringLiteral("her folder was changed");
        case Replacement::Removed:
        case Replacement::Moved:
            return there ? QStringLiteral("a file was made again at the name") : QString();
        }
        return QString();
    }

private:
    static inline const QByteArray kPrivate = "his private notes\n";
    static inline const QByteArray kOwn = "the file his link leads to\n";
    static inline const QByteArray kHers = "her own file\n";

    QString m_private;
    QString m_own;
    QString m_nowhere;
    QString m_path;
    Replacement m_how = Replacement::Removed;
    int m_reader = -1;
    bool m_ready = false;
};

} // namespace krtest
