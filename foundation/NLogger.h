#pragma once

#include <QBasicMutex>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdio>

// Appends text lines to log files: one line per call, the file opened, written and
// closed for that line under a process-wide lock. The first path written to in a run
// receives every later line.
class NLogger : public QObject
{
    Q_OBJECT
public:
    // An empty path names a new file after the moment of construction (standardLogFilePath()).
    explicit NLogger(const QString &path = QString(), QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }

    // Documents folder + "/" + application name + "_" + "yyyy.MM.dd-hh.mm.ss.zzz" + ".log".
    static QString standardLogFilePath();

    static void setLoggerPath(const QString &path);
    static QString loggerPath();

    static void Log(const QString &message, bool flag = false);
    static void Log(const QString &type, const QString &message, bool flag);
    // Writes into folder + "yyyy.MM.dd" + ".log" (the folder is joined without a separator).
    static void LogTo(const QString &message, const QString &folder, bool flag = false);
    static void LogTo(const QString &type, const QString &message, const QString &folder, bool flag);
    static void LogToFile(const QString &type, const QString &message, const QString &path, bool flag);
    // Appends "hh:mm:ss.zzz" + "\t" + message + "\r\n" in UTF-8.
    static void LogToFile(const QString &message, const QString &path, bool flag = false);

    // The message alone for an empty type, otherwise type + "\t" + message.
    static QString typedLine(const QString &type, const QString &message);

public slots:
    void log(const QString &message, const QString &type = QString());

private:
    QString m_filePath;

    static QBasicMutex *st_pMutex;
    static QByteArray file_path;
    static FILE *pFile;
    static QString st_loggerPath;
};
