#include "foundation/UnreadFile.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || ::lstat(name.constData(), &st) != 0)
        return look;
    look.owner = userName(st.st_uid);
    if (S_ISLNK(st.st_mode)) {
        if (!FileUtilities::linkTrusted(st.st_uid)) {
            look.kind = Kind::OthersLink;
            return look;
        }
        // The user's own link: what it leads to is what was not read.
        struct stat target
        {
        };
        if (::stat(name.constData(), &target) != 0)
            return look;
        look.kind = S_ISREG(target.st_mode) ? Kind::Other : Kind::OwnLink;
        return look;
    }
    if (S_ISDIR(st.st_mode))
        look.kind = Kind::Folder;
    else if (!S_ISREG(st.st_mode))
        look.kind = Kind::NoFile;
    else if (st.st_uid == ::geteuid())
        look.kind = (st.st_mode & S_IRUSR) ? Kind::Other : Kind::OwnUnreadable;
    else
        look.kind = (st.st_mode & S_IROTH) ? Kind::Other : Kind::OthersUnreadable;
    return look;
}

QString reason(const QString &path, const QString &why)
{
    const QString file = shown(path);
    const Look look = at(path);
    if (look.kind == Kind::OwnUnreadable)
        return UnreadFileText::tr("%1 is your file, but its permissions do not let you read it.").arg(file);
    if (look.kind == Kind::OthersUnreadable)
        return UnreadFileText::tr("%1 belongs to %2, and its permissions do not let you read it.").arg(file, look.owner);
    if (why.contains(file) || why.contains(QDir::toNativeSeparators(path)))
        return why;
    return why.isEmpty() ? file : file + QStringLiteral(": ") + why + QLatin1Char('.');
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
