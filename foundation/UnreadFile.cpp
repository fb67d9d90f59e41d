#include "foundation/UnreadFile.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UnreadFile {

namespace {

struct UnreadFileText
{
    Q_DECLARE_TR_FUNCTIONS(UnreadFile)
};

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

Look at(const QString &path)
{
    Look look;
    if (path.isEmpty())
        return look;
    // The safe open's own answer, so that the words follow the rules it
    // read by: the kernel's permissions, and which link it did not follow.
    QString link;
    const int answer = FileUtilities::readingAnswer(path, &link);
    if (answer == ENOENT)
        return look;
    struct stat named
    {
    };
    const bool stands = ::lstat(QFile::encodeName(path).constData(), &named) == 0;
    if (stands)
        look.owner = userName(named.st_uid);
    // A link at the name that the open followed: the user's own or the
    // superuser's.
    const bool followedLink = stands && S_ISLNK(named.st_mode);
    switch (answer) {
    case FileUtilities::kUntrustedLink: {
        look.kind = Kind::OthersLink;
        struct stat st
        {
        };
        if (!link.isEmpty() && ::lstat(QFile::encodeName(link).constData(), &st) == 0)
            look.owner = userName(st.st_uid);
        break;
    }
    case EISDIR:
        look.kind = followedLink ? Kind::OwnLink : Kind::Folder;
        break;
    case EINVAL:
        look.kind = followedLink ? Kind::OwnLink : Kind::NoFile;
        break;
    case ELOOP:
        look.kind = followedLink ? Kind::OwnLink : Kind::Other;
        break;
    case EACCES: {
        // Refused by the file's own permissions where the file itself can
        // be looked at; by a folder on the way otherwise.
        const QString file = FileUtilities::writeDestination(path);
        struct stat st
        {
        };
        look.kind = Kind::Other;
        if (!file.isEmpty() && ::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            look.kind = st.st_uid == ::geteuid() ? Kind::OwnUnreadable : Kind::OthersUnreadable;
            look.owner = userName(st.st_uid);
        }
        break;
    }
    default:
        look.kind = Kind::Other;
        break;
    }
    return look;
}

QString reason(const QString &path, const QString &why)
{
    const QString file = shown(path);
    const Look look = at(path);
    if (look.kind == Kind::OwnUnreadable)
        return UnreadFileText::tr("%1 is your file, but its permissions do not let you read it.").arg(file);
    if (look.kind == Kind::OthersUnreadable)
        return UnreadFileText::tr("%1 belongs to %2, and its permissions do not let you read it.")
            .arg(file, look.owner);
    if (why.contains(file) || why.contains(QDir::toNativeSeparators(path)))
        return why;
    if (why.isEmpty())
        return file;
    // One end to the sentence: a reason that is a sentence of its own (one
    // that names a link on the way) has it already.
    const bool ended = why.endsWith(QLatin1Char('.')) || why.endsWith(QLatin1Char('!')) ||
                       why.endsWith(QLatin1Char('?')) || why.endsWith(QChar(0x2026));
    return file + QStringLiteral(": ") + why + (ended ? QString() : QStringLiteral("."));
}

QString remedy(const Look &look)
{
    switch (look.kind) {
    case Kind::OthersLink:
        return UnreadFileText::tr("Ask %1, who made the link, to remove it.").arg(look.owner);
    case Kind::OwnLink:
        return UnreadFileText::tr("Remove the link, or let it lead to a file.");
    case Kind::NoFile:
        return UnreadFileText::tr("Remove it or rename it.");
    case Kind::Folder:
        return UnreadFileText::tr("Rename the folder or move it elsewhere.");
    case Kind::OwnUnreadable:
        return UnreadFileText::tr("Make it readable for yourself (for example with chmod u+r): what it holds is kept.");
    case Kind::OthersUnreadable:
        return UnreadFileText::tr("Ask %1, who owns it, to let you read it.").arg(look.owner);
    case Kind::Nothing:
    case Kind::Other:
        break;
    }
    return QString();
}

} // namespace UnreadFile
