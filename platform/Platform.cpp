#include "platform/Platform.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace {

Platform::Launcher *installedLauncher = nullptr;

Platform::Launcher &defaultLauncher()
{
    static Platform::Launcher instance;
    return instance;
}

} // namespace

Platform::Launcher::~Launcher() = default;

Platform::ProcessResult Platform::Launcher::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ProcessResult result;
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    result.started = process.waitForStarted(timeoutMs);
    if (!result.started)
        return result;
    result.finished = process.waitForFinished(timeoutMs);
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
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
    if (QFileInfo(inTrash).isRelative()) {
        // The trash could not be established and the file landed below the
        // current folder: put it back and report the failure.
        const QString misplaced = QDir::current().absoluteFilePath(inTrash);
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
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return launcher()->openUrl(QUrl::fromLocalFile(folder));
}

bool Platform::revealInFileManager(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
#if defined(Q_OS_MACOS)
    const ProcessResult finder =
        launcher()->run(QStringLiteral("/usr/bin/osascript"), finderRevealArguments(absolute), 30000);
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
    Q_UNUSED(bundleIdentifier)
    return {};
#endif
}
