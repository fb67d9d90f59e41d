/*
 * Gives the program its operating-system services through static functions: the documents folder,
 * the trash, showing a path in the file manager, facts about the system, the macOS privacy reset
 * and login start-up entries. Every call that starts a program or talks to the desktop goes
 * through launcher(), so revealInFileManager, openFolder, startDetached and
 * resetPrivacyPermissions all reach whatever launcher setLauncher() installed, or the default one.
 * Start-up entries differ by platform: autostart .desktop files on Linux, values of the machine's
 * Run key on Windows, and none elsewhere. acceptableEntryName checks each entry name before it
 * becomes part of a path or a key.
 */
#include "platform/Platform.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace {

// Set only by setLauncher() and not owned. An installed launcher must be cleared with nullptr
// before it is destroyed, or launcher() keeps returning it.
Platform::Launcher *installedLauncher = nullptr;

Platform::Launcher &defaultLauncher()
{
    // Built on first use, so launcher() works whether or not setLauncher() was ever called.
    static Platform::Launcher instance;
    return instance;
}

} // namespace

Platform::Launcher::~Launcher() = default;

// Both waits use the same timeoutMs, so a run can take up to twice it: once to start and once to
// finish. Output is read only after the process has ended or been killed, so all of it comes back
// at once.
Platform::ProcessResult Platform::Launcher::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ProcessResult result;
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    result.started = process.waitForStarted(timeoutMs);
    if (!result.started)
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    // On a timeout the process is killed and given one more second to go. finished stays false and
    // exitCode stays -1, so succeeded() is false.
    if (!result.finished) {
        process.kill();
        process.waitForFinished(1000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

bool Platform::Launcher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool Platform::Launcher::showItemsInFileManager(const QStringList &uris)
{
    // Without a session bus there is nothing to ask, and revealInFileManager falls back to
    // openFolder.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and a startup id; an empty id is sent.
    call << uris << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    // Only an ordinary reply within five seconds counts. An error reply, no owner of the service
    // name, or a timeout all give false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool Platform::Launcher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

Platform::Launcher *Platform::launcher()
{
    return installedLauncher ? installedLauncher : &defaultLauncher();
}

void Platform::setLauncher(Launcher *launcher)
{
    installedLauncher = launcher;
}

QString Platform::documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool Platform::moveToTrash(const QString &path, QString *pathInTrash)
{
    if (path.isEmpty())
        return false;
#if defined(Q_OS_LINUX)
    // Qt 6.4 cannot create the freedesktop trash when the user's data folder
    // does not exist yet; it then moves the file into "files" below the
    // current folder and reports success. Make sure the trash is there.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + QStringLiteral("/Trash");
    // The trash is created only when either subfolder is missing. mkpath also makes the parents,
    // and the trash folder itself is then limited to its owner.
    if (!QFileInfo::exists(trash + QStringLiteral("/files")) || !QFileInfo::exists(trash + QStringLiteral("/info"))) {
        QDir().mkpath(trash + QStringLiteral("/files"));
        QDir().mkpath(trash + QStringLiteral("/info"));
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
#endif
    // Qt's move to trash uses the Finder's trash on macOS and the freedesktop
    // trash on Linux.
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    // A relative path in the trash is taken as the misplaced case.
    if (QFileInfo(inTrash).isRelative()) {
        // The trash could not be established and the file landed below the
        // current folder: put it back and report the failure.
        const QString misplaced = QDir::current().absoluteFilePath(inTrash);
        // Renames the item back to where it was. Then it deletes the matching info record below
        // the current folder. Example: inTrash "files/a.txt" goes back to path, and
        // "info/a.txt.trashinfo" is removed.
        QFile::rename(misplaced, path);
        QFile::remove(QDir::current().absoluteFilePath(QStringLiteral("info/") + QFileInfo(inTrash).fileName()
                                                       + QStringLiteral(".trashinfo")));
        qWarning() << "Cannot move to the trash:" << path;
        return false;
    }
    if (pathInTrash)
        *pathInTrash = inTrash;
    return true;
}

// Builds an osascript call whose -e lines form an "on run argv" handler. The path comes last,
// after the script, so it is item 1 of argv, and quotes or backslashes in it never become script
// text.
QStringList Platform::finderRevealArguments(const QString &path)
{
    return {QStringLiteral("-e"), QStringLiteral("on run argv"),
            QStringLiteral("-e"), QStringLiteral("tell application \"Finder\""),
            QStringLiteral("-e"), QStringLiteral("activate"),
            QStringLiteral("-e"), QStringLiteral("select (POSIX file (item 1 of argv) as alias)"),
            QStringLiteral("-e"), QStringLiteral("end tell"),
            QStringLiteral("-e"), QStringLiteral("return"),
            QStringLiteral("-e"), QStringLiteral("end run"),
            path};
}

bool Platform::openFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A path that is not an existing folder, including a missing file, opens its parent:
    // "/home/u/a.txt" opens "/home/u".
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return launcher()->openUrl(QUrl::fromLocalFile(folder));
}

bool Platform::revealInFileManager(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Made absolute against the current folder, because both the Finder script and the file URI
    // need a full path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
#if defined(Q_OS_MACOS)
    const ProcessResult finder =
        launcher()->run(QStringLiteral("/usr/bin/osascript"), finderRevealArguments(absolute), 30000);
    // Counts only when osascript started, ended within 30 seconds and exited with 0. Otherwise, as
    // with a failed ShowItems call elsewhere, the folder holding the path is opened.
    if (finder.succeeded())
        return true;
#else
    if (launcher()->showItemsInFileManager({QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)}))
        return true;
#endif
    return openFolder(absolute);
}

bool Platform::startDetached(const QString &program, const QStringList &arguments)
{
    return launcher()->startDetached(program, arguments);
}

QString Platform::productType()
{
    return QSysInfo::productType();
}

QString Platform::kernelType()
{
    return QSysInfo::kernelType();
}

QString Platform::osName()
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    const QString name = QOperatingSystemVersion::current().name();
    // An empty name falls through to QSysInfo's pretty product name.
    if (!name.isEmpty())
        return name;
#endif
    // On Linux the distribution's own name, as /etc/os-release gives it.
    return QSysInfo::prettyProductName();
}

QString Platform::osVersion()
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    const QOperatingSystemVersion v = QOperatingSystemVersion::current();
    // A negative major version means the version is unknown. Minor and micro parts reported as -1
    // are shown as 0, so a bare 14 gives "14.0.0".
    if (v.majorVersion() >= 0)
        return QStringLiteral("%1.%2.%3")
            .arg(v.majorVersion())
            .arg(qMax(0, v.minorVersion()))
            .arg(qMax(0, v.microVersion()));
#endif
    return QSysInfo::productVersion();
}

QStringList Platform::privacyResetArguments(const QString &bundleIdentifier)
{
    return {QStringLiteral("reset"), QStringLiteral("All"), bundleIdentifier};
}

Platform::ProcessResult Platform::resetPrivacyPermissions(const QString &bundleIdentifier)
{
#if defined(Q_OS_MACOS)
    // tccutil is run directly with an argument list: no shell reads the identifier.
    return launcher()->run(QStringLiteral("/usr/bin/tccutil"), privacyResetArguments(bundleIdentifier), 30000);
#else
    // Off macOS this returns the default ProcessResult: started false and exitCode -1, so
    // succeeded() is false.
    Q_UNUSED(bundleIdentifier)
    return {};
#endif
}

namespace {

#if defined(Q_OS_WIN)
// The Run key of the whole machine, not the user's. QSettings in native format maps this path onto
// the registry.
const char runKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
#endif

// An entry name becomes a file name: it must stay one.
[[maybe_unused]] bool acceptableEntryName(const QString &name)
{
#if defined(Q_OS_WIN)
    // On Windows a backslash also separates folders, so it is refused as well.
    if (name.contains(QLatin1Char('\\')))
        return false;
#endif
    // Refuses an empty name, a name with "/" or a NUL, and "." or "..". So "a/b" gives false and
    // cannot lead outside the autostart folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
           && name != QLatin1String(".") && name != QLatin1String("..");
}

#if defined(Q_OS_LINUX)
// The escapes of a Desktop Entry string value.
QString escapeDesktopValue(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    // Backslash, newline, tab and carriage return become two-character escapes. A space becomes
    // "\s" only at the start, where autostartEntry's trimming would drop it. Example: " a" is
    // written as "\sa".
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QString unescapeDesktopValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A plain character, or a backslash that is the last character, is copied as it is.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else {
            // An unknown escape keeps both characters, so "\x" reads back as "\x".
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}
#endif

} // namespace

QString Platform::autostartFile(const QString &name)
{
#if defined(Q_OS_LINUX)
    if (!acceptableEntryName(name))
        return QString();
    // Name "tool" gives "<config>/autostart/tool.desktop", where <config> is the user's generic
    // config location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
           + name + QStringLiteral(".desktop");
#else
    Q_UNUSED(name)
    return QString();
#endif
}

QString Platform::autostartCommand(const QString &programPath)
{
    const QString absolute = QFileInfo(programPath).absoluteFilePath();
#if defined(Q_OS_WIN)
    // "C:/Program Files/x.exe" becomes the path with backslashes, wrapped in double quotes, so the
    // space does not split it.
    return QLatin1Char('"') + QDir::toNativeSeparators(absolute) + QLatin1Char('"');
#else
    // One quoted argument of an Exec line: '"', '`', '$' and '\' are
    // escaped with a backslash, and '%' (the field-code character) is doubled.
    QString quoted = QStringLiteral("\"");
    // Example: /opt/a$b%c becomes "/opt/a\$b%%c", with the surrounding quotes.
    for (const QChar c : absolute) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
#endif
}

QVariant Platform::autostartEntry(const QString &name)
{
#if defined(Q_OS_WIN)
    if (!acceptableEntryName(name))
        return QVariant();
    QSettings run(QString::fromLatin1(runKey), QSettings::NativeFormat);
    return run.value(name);
#elif defined(Q_OS_LINUX)
    const QString path = autostartFile(name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QVariant();
    // Only keys inside the [Desktop Entry] group count, and any other group header stops reading
    // until that header appears again. When Exec appears twice, the last one wins. With no Exec,
    // the result is an invalid QVariant.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    bool inEntry = false;
    QVariant exec;
    bool hidden = false;
    for (QString line : lines) {
        // Lines ending in CRLF lose the carriage return, so "Hidden=true\r" still matches.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Both key and value are trimmed, so "Exec = foo" reads the same as "Exec=foo".
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            exec = unescapeDesktopValue(value);
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    // A hidden entry is one the user switched off: the session does not start it.
    return hidden ? QVariant() : exec;
#else
    Q_UNUSED(name)
    return QVariant();
#endif
}

bool Platform::setAutostartEntry(const QString &name, const QString &command)
{
#if defined(Q_OS_WIN)
    if (!acceptableEntryName(name))
        return false;
    QSettings run(QString::fromLatin1(runKey), QSettings::NativeFormat);
    run.setValue(name, command);
    // sync() writes at once, so status() tells whether the registry took the value.
    run.sync();
    return run.status() == QSettings::NoError;
#elif defined(Q_OS_LINUX)
    const QString path = autostartFile(name);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile replaces the file only on commit(), so a failed write leaves any old entry whole.
    // The new text replaces the whole file, which drops any Hidden or other keys the old one had.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Name "tool" and command "/opt/t" give "[Desktop Entry]", "Type=Application", "Name=tool" and
    // "Exec=/opt/t", one per line.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escapeDesktopValue(name)
                         + QStringLiteral("\nExec=") + escapeDesktopValue(command) + QLatin1Char('\n');
    file.write(text.toUtf8());
    return file.commit();
#else
    Q_UNUSED(name)
    Q_UNUSED(command)
    return false;
#endif
}

bool Platform::removeAutostartEntry(const QString &name)
{
#if defined(Q_OS_WIN)
    if (!acceptableEntryName(name))
        return false;
    QSettings run(QString::fromLatin1(runKey), QSettings::NativeFormat);
    run.remove(name);
    run.sync();
    // Success means the value is gone afterwards, so removing a name that never existed also
    // returns true.
    return !run.contains(name);
#elif defined(Q_OS_LINUX)
    const QString path = autostartFile(name);
    if (path.isEmpty())
        return false;
    QFile::remove(path);
    // The result of remove() is not used; only whether the file is gone counts, so a missing file
    // also gives true.
    return !QFileInfo::exists(path);
#else
    Q_UNUSED(name)
    return false;
#endif
}
