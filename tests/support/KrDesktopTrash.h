#pragma once
// The desktop's own trash tools (trash-list and trash-restore, tools/
// install-deps.sh installs them) reading back what the program put in a
// trash, as the user's file manager would: the home trash of the test's own
// HOME (isolateHome()) and the trashes at the top of every mounted file
// system. Where they are missing the test skips what needs them.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace krtest {

inline bool hasDesktopTrashTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("trash-restore")).isEmpty();
}

// The original paths that trash-list lists ("<date> <time> <path>" a line)
// below the folder `below`, sorted; {"(failed)"} when it fails.
inline QStringList desktopTrashList(const QString &below)
{
    QProcess list;
    list.start(QStringLiteral("trash-list"), {});
    if (!list.waitForFinished(120000) || list.exitStatus() != QProcess::NormalExit)
        return {QStringLiteral("(failed)")};
    QStringList paths;
    for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
        // "2024-03-01 10:15:30 /path"
        const QString path = QString::fromUtf8(line.mid(20));
        if (line.size() > 20 && path.startsWith(below + QLatin1Char('/')))
            paths << path;
    }
    paths.sort();
    return paths;
}

// Restores with trash-restore, run in `folder`, `count` entries trashed
// from it or below it, one at a time (it asks which, and takes the first):
// false when it did not answer as expected.
inline bool desktopTrashRestore(const QString &folder, int count)
{
    for (int restored = 0; restored < count; ++restored) {
        QProcess restore;
        restore.setWorkingDirectory(folder);
        restore.start(QStringLiteral("trash-restore"), {});
        restore.write("0\n");
        restore.closeWriteChannel();
        if (!restore.waitForFinished(120000) || restore.exitStatus() != QProcess::NormalExit)
            return false;
        const QByteArray said = restore.readAllStandardOutput() + restore.readAllStandardError();
        if (!said.contains("What file to restore") || said.contains("Refusing") || said.contains("Invalid"))
            return false;
    }
    return true;
}

} // namespace krtest
