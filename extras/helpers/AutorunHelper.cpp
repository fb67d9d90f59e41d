/*
 * Builds a platform autostart entry for a program file and writes, removes or checks it through
 * Platform's autostart functions. The entry's name is the file name and its value is the command
 * computed in the constructor; an entry counts as present only when it holds exactly that value.
 * The static helpers make a temporary helper for each call. The "UsingExe" path on Windows starts
 * a separate program instead, then polls the entry until it changes.
 */
#include "extras/helpers/AutorunHelper.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

AutorunHelper::AutorunHelper(QString path)
{
    const QFileInfo info(path);
    m_entryName = info.fileName();
    // A path that is not an existing file keeps an empty command and is stored as given.
    // isPathValid then fails, so setInAutorun writes nothing.
    if (info.isFile()) {
        m_programPath = QDir::toNativeSeparators(info.absoluteFilePath());
        m_entryValue = Platform::autostartCommand(m_programPath);
    } else {
        m_programPath = path;
    }
}

bool AutorunHelper::isValid()
{
    return settingsValue().isValid();
}

QVariant AutorunHelper::settingsValue()
{
    return Platform::autostartEntry(m_entryName);
}

bool AutorunHelper::isPathValid()
{
    return QFileInfo(m_programPath).isFile();
}

bool AutorunHelper::isInAutoRun()
{
    const QVariant value = settingsValue();
    // The validity test matters: a missing entry reads as an empty text, which would otherwise
    // match the empty command of a path that is not a file.
    return value.isValid() && value.toString() == m_entryValue;
}

bool AutorunHelper::setInAutorun(bool enable)
{
    if (!isPathValid())
        return false;
    if (enable) {
        Platform::setAutostartEntry(m_entryName, m_entryValue);
        // The entry is read back, so a platform write that did not take effect yields false.
        return isInAutoRun();
    }
    Platform::removeAutostartEntry(m_entryName);
    return !isInAutoRun();
}

bool AutorunHelper::isAppInAutorun(QString path)
{
    return AutorunHelper(path).isInAutoRun();
}

bool AutorunHelper::setAppInAutorun(QString path, bool enable)
{
    return AutorunHelper(path).setInAutorun(enable);
}

bool AutorunHelper::setAppInAutorunUsingExe(QString path, bool enable, bool third)
{
#if defined(Q_OS_WIN)
    // When third is set, "-b path" is passed and enable is not used. Otherwise "-f path" is passed
    // with "-y" to enable or "-n" to disable.
    const QStringList arguments = third ? QStringList{QStringLiteral("-b"), path}
                                        : QStringList{QStringLiteral("-f"), path,
                                                      enable ? QStringLiteral("-y") : QStringLiteral("-n")};
    Platform::startDetached(QCoreApplication::applicationDirPath() + QStringLiteral("/TarvixAutorun.exe"), arguments);
    // Wait for the helper's change, handling the program's events meanwhile.
    QElapsedTimer waited;
    waited.start();
    // The helper program runs detached, so its change is polled every 100 ms for at most 30000 ms.
    // Each pause runs a nested event loop.
    while (isAppInAutorun(path) != enable && waited.elapsed() < 30000) {
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
    }
    // The result is false when the wanted state did not appear within the time limit.
    return isAppInAutorun(path) == enable;
#else
    Q_UNUSED(path)
    Q_UNUSED(enable)
    Q_UNUSED(third)
    return false;
#endif
}

bool AutorunHelper::isThisAppInAutorun()
{
    return isAppInAutorun(QCoreApplication::applicationFilePath());
}

bool AutorunHelper::setThisAppInAutorun(bool enable)
{
    return setAppInAutorun(QCoreApplication::applicationFilePath(), enable);
}

bool AutorunHelper::setThisAppInAutorunUsingExe(bool enable)
{
    return setAppInAutorunUsingExe(QCoreApplication::applicationFilePath(), enable, false);
}
