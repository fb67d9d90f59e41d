#pragma once
// What another user, or another program, may put at the name of a file the
// program reads in a shared folder: a pipe, a device, a socket, a folder, or
// a colleague's link to a file of the user's; and the words a reader names
// each with.

#include "KrFileSetups.h"

#include <QString>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace krtest {

enum class Planted
{
    Pipe,
    Device, // a character device like /dev/zero (where the system lets the superuser make one), or the user's own link to it
    Socket,
    Folder,
    ColleagueLink // kOtherColleague's link to `linkTarget` (the superuser only)
};

// The row name of each.
inline const char *describe(Planted kind)
{
    switch (kind) {
    case Planted::Pipe:
        return "a pipe";
    case Planted::Device:
        return "a device";
    case Planted::Socket:
        return "a socket";
    case Planted::Folder:
        return "a folder";
    case Planted::ColleagueLink:
        return "another user's link";
    }
    return "";
}

inline const QList<Planted> &allPlanted()
{
    static const QList<Planted> all = {Planted::Pipe, Planted::Device, Planted::Socket, Planted::Folder,
                                       Planted::ColleagueLink};
    return all;
}

// Puts it at the path; whether it could.
inline bool plant(Planted kind, const QString &path, const QString &linkTarget = QString())
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Planted::Pipe:
        return ::mkfifo(name.constData(), 0666) == 0;
    case Planted::Device:
        if (::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0666, ::makedev(1, 5)) == 0)
            return true;
        return ::symlink("/dev/zero", name.constData()) == 0;
    case Planted::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    case Planted::Folder:
        return ::mkdir(name.constData(), 0755) == 0;
    case Planted::ColleagueLink:
        return ::symlink(QFile::encodeName(linkTarget).constData(), name.constData()) == 0 &&
               ::lchown(name.constData(), kOtherColleague, kOtherColleague) == 0;
    }
    return false;
}

} // namespace krtest
