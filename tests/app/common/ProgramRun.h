#pragma once
// The built program run by a test: in a home of its own (its data folder is
// <home>/Documents/Tarvix/Ambrel/), as this process's user or as another one.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace programrun {

inline QString program()
{
    return QStringLiteral(KR_BINARY_DIR) + "/program/ambrel";
}

// This environment with the home and the user folders below it.
inline QProcessEnvironment environment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.remove("XDG_DOCUMENTS_DIR");
    return env;
}

// The process runs as that user (0: as this process) in that group alone.
inline void runAs(QProcess &process, uid_t user)
{
    if (user == 0)
        return;
    process.setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(120);
    });
}

// A folder that other users may pass through (a temporary folder is
// its owner's alone): `base` + "/home".
inline QString homeBelow(const QString &base)
{
    return ::chmod(QFile::encodeName(base).constData(), 0755) == 0 ? base + "/home" : QString();
}

} // namespace programrun
