/*
 * Writes log lines to files, one timestamped line per call. The static Log and LogTo calls build a
 * per-day file name under a folder, either the stored logger path or one that is passed in. They
 * end in LogToFile, as does the instance slot log() with its own file path. LogToFile opens the
 * file, appends the line and closes it again under one process-wide mutex. The first path that
 * reaches LogToFile is kept in file_path, and every later line of the run goes to that file,
 * whatever path is passed.
 */
#include "foundation/NLogger.h"

#include "foundation/TextHelper.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTime>

namespace {
QBasicMutex g_logMutex;
}

QBasicMutex *NLogger::st_pMutex = &g_logMutex;
QByteArray NLogger::file_path;
FILE *NLogger::pFile = nullptr;
QString NLogger::st_loggerPath;

NLogger::NLogger(const QString &path, QObject *parent)
    : QObject(parent), m_filePath(path.isEmpty() ? standardLogFilePath() : path)
{}

QString NLogger::standardLogFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') +
           QCoreApplication::applicationName() + QLatin1Char('_') +
           TextHelper::DateTimeFileString(QDateTime::currentDateTime(), true) + QStringLiteral(".log");
}

void NLogger::setLoggerPath(const QString &path)
{
    st_loggerPath = path;
}

QString NLogger::loggerPath()
{
    return st_loggerPath;
}

void NLogger::Log(const QString &message, bool flag)
{
    LogTo(message, st_loggerPath, flag);
}

void NLogger::Log(const QString &type, const QString &message, bool flag)
{
    LogTo(type, message, st_loggerPath, flag);
}

void NLogger::LogTo(const QString &message, const QString &folder, bool flag)
{
    const QString path =
        folder + QLocale::c().toString(QDate::currentDate(), QStringLiteral("yyyy.MM.dd")) + QStringLiteral(".log");
    LogToFile(message, path, flag);
}

void NLogger::LogTo(const QString &type, const QString &message, const QString &folder, bool flag)
{
    LogTo(typedLine(type, message), folder, flag);
}

void NLogger::LogToFile(const QString &type, const QString &message, const QString &path, bool flag)
{
    LogToFile(typedLine(type, message), path, flag);
}

void NLogger::LogToFile(const QString &message, const QString &path, bool /*flag*/)
{
    QMutexLocker<QBasicMutex> lock(st_pMutex);
    // Only an empty stored path is replaced, so the first call fixes the file and later path
    // arguments are ignored.
    if (file_path.isEmpty())
        file_path = path.toUtf8();
    pFile = std::fopen(file_path.constData(), "a");
    // A file that cannot be opened drops the line with no report.
    if (!pFile)
        return;
    // The time is taken under the lock so that the lines of one file stay in time order.
    const QByteArray line = (QLocale::c().toString(QTime::currentTime(), QStringLiteral("hh:mm:ss.zzz")) +
                             QLatin1Char('\t') + message + QStringLiteral("\r\n"))
                                .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), pFile);
    // Closing after each line flushes it and leaves no handle open between calls; pFile is reset
    // so it never points at a closed stream.
    std::fclose(pFile);
    pFile = nullptr;
}

QString NLogger::typedLine(const QString &type, const QString &message)
{
    return type.isEmpty() ? message : type + QLatin1Char('\t') + message;
}

void NLogger::log(const QString &message, const QString &type)
{
    LogToFile(type, message, m_filePath, false);
}
