#pragma once
// The built program run by a test: in a home of its own (its data folder is
// <home>/Documents/Tarvix/Ambrel/), as this process's user or as another one,
// offscreen or in a virtual X server of its own.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace programrun {

inline QString program()
{
    return QStringLiteral(KR_BINARY_DIR) + "/program/ambrel";
}

// The folder of the driver plugin (tests/app/driver) that the tests load
// into the program; empty where it is not built.
inline QString driverPlugins()
{
#ifdef KR_DRIVER_PLUGINS
    return QStringLiteral(KR_DRIVER_PLUGINS);
#else
    return QString();
#endif
}

// The files of a run: the program, the driver's plugin folder and the leak
// suppressions of a sanitizer build (LSAN_OPTIONS), as one account reaches
// them. Where the build put them for this process's own account. Another
// account may be unable to enter the checkout (a private home, mode 0700,
// as the superuser's is): it runs copies, made once per test program in a
// fresh folder below the temporary folder that everyone may pass.
struct Files
{
    QString program;
    QString plugins;
    QString suppressions;
    // Why the account cannot run the program; empty when it can.
    QString unreachable;
};

namespace detail {

// The file of "suppressions=" in LSAN_OPTIONS; empty without one.
inline QString suppressionsOf(const QString &options)
{
    for (const QString &option : options.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (option.startsWith(QLatin1String("suppressions=")))
            return option.mid(int(qstrlen("suppressions=")));
    }
    return QString();
}

// Whether a process of that account, in its group alone, may run the file.
inline bool runnableAs(const QString &path, uid_t user)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(2);
        ::_exit(::access(name.constData(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

// Copies of the files below `folder`, open to everyone; false when one
// cannot be made.
inline bool copyInto(const QString &folder, const Files &built, Files &copies)
{
    copies.program = folder + "/ambrel";
    if (!QFile::copy(built.program, copies.program))
        return false;
    if (!built.plugins.isEmpty()) {
        copies.plugins = folder + "/plugins";
        if (!copyTree(built.plugins, copies.plugins))
            return false;
    }
    if (!built.suppressions.isEmpty()) {
        copies.suppressions = folder + "/lsan.supp";
        if (!QFile::copy(built.suppressions, copies.suppressions))
            return false;
    }
    bool open = true;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const mode_t mode = it.fileInfo().isDir() || path == copies.program ? 0755 : 0644;
        open = ::chmod(QFile::encodeName(path).constData(), mode) == 0 && open;
    }
    return open && ::chmod(QFile::encodeName(folder).constData(), 0755) == 0;
}

} // namespace detail

inline const Files &filesFor(uid_t user)
{
    static const Files built{program(), driverPlugins(), detail::suppressionsOf(qEnvironmentVariable("LSAN_OPTIONS")),
                             QString()};
    if (user == 0 || user == ::geteuid())
        return built;
    static QTemporaryDir folder(QDir::tempPath() + "/ambrel-program-XXXXXX");
    static const Files copies = [] {
        Files made;
        if (!folder.isValid() || !detail::copyInto(folder.path(), built, made))
            made.unreachable = "the program cannot be copied below " + QDir::tempPath();
        return made;
    }();
    static std::map<uid_t, Files> accounts;
    auto found = accounts.find(user);
    if (found == accounts.end()) {
        Files files = copies;
        if (files.unreachable.isEmpty() && !detail::runnableAs(files.program, user))
            files.unreachable = QStringLiteral("user %1 cannot run the program's copy %2: a folder on the way is "
                                               "closed to others")
                                    .arg(user)
                                    .arg(files.program);
        found = accounts.emplace(user, files).first;
    }
    return found->second;
}

// This environment with the home and the user folders below it, and the
// leak suppressions as the files name them.
inline QProcessEnvironment environment(const QString &home, const Files &files = filesFor(0))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.remove("XDG_DOCUMENTS_DIR");
    const QString options = env.value("LSAN_OPTIONS");
    const QString suppressions = detail::suppressionsOf(options);
    if (!suppressions.isEmpty() && !files.suppressions.isEmpty())
        env.insert("LSAN_OPTIONS",
                   QString(options).replace("suppressions=" + suppressions, "suppressions=" + files.suppressions));
    return env;
}

// The environment of a program run on the X server's display with the
// driver (tests/app/driver) loaded.
inline QProcessEnvironment drivenEnvironment(const QString &home, const QString &display, const Files &files)
{
    QProcessEnvironment env = environment(home, files);
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_PLUGIN_PATH", files.plugins);
    env.insert("QT_QPA_GENERIC_PLUGINS", "ambreldriver");
    return env;
}

// The process runs as that user (0: as this process) in that group alone,
// in the folder of the program's files (the test's own working folder may
// be closed to it).
inline void runAs(QProcess &process, uid_t user)
{
    if (user == 0)
        return;
    process.setWorkingDirectory(QFileInfo(filesFor(user).program).absolutePath());
    process.setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(120);
    });
}

// Gives the folder and everything below it (links themselves, not what
// they lead to) to that user and his group; whether all took.
inline bool chownTree(const QString &path, uid_t user)
{
    bool ok = ::chown(QFile::encodeName(path).constData(), user, user) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), user, user) == 0 && ok;
    return ok;
}

// Where every thread of a running process is (gdb's backtraces, or
// eu-stack's where gdb is missing), for the message of a test whose program
// did not end when it should have.
inline QString stacksOf(qint64 pid)
{
    const QString id = QString::number(pid);
    const QList<QStringList> tools{{"gdb", "-p", id, "-batch", "-ex", "thread apply all bt"}, {"eu-stack", "-p", id}};
    for (const QStringList &tool : tools) {
        const QString path = QStandardPaths::findExecutable(tool.first());
        if (path.isEmpty())
            continue;
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(path, tool.mid(1));
        // A safety net: attaching takes seconds, more on a busy machine.
        if (!run.waitForFinished(120000)) {
            run.kill();
            run.waitForFinished(5000);
            continue;
        }
        return QStringLiteral("the stacks of process %1 (%2):\n%3")
            .arg(id, tool.first(), QString::fromLocal8Bit(run.readAll()));
    }
    return QStringLiteral("no stacks of process %1: neither gdb nor eu-stack could take them").arg(id);
}

// A folder that other users may pass through (a temporary folder is
// its owner's alone): `base` + "/home".
inline QString homeBelow(const QString &base)
{
    return ::chmod(QFile::encodeName(base).constData(), 0755) == 0 ? base + "/home" : QString();
}

// A virtual X server of its own (the display number it chose), with one
// screen of that size and depth.
class XServer
{
public:
    explicit XServer(const QString &screen = QStringLiteral("1920x1080x24"))
    {
        m_process.setProgram(QStandardPaths::findExecutable("Xvfb"));
        m_process.setArguments({"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (m_process.program().isEmpty())
            return;
        m_process.start();
        QElapsedTimer clock;
        clock.start();
        // A safety net: the server says its display once it is up, which a
        // busy machine may take its time for.
        while (m_display.isEmpty() && clock.elapsed() < 60000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            m_display = QString::fromLatin1(m_process.readAllStandardOutput()).trimmed();
        }
    }
    ~XServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString display() const { return m_display.isEmpty() ? QString() : ":" + m_display; }
    // Ends the server at once, as a session's end may.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_display;
};

} // namespace programrun
