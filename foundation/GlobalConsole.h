#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// The program's in-memory debug console: timestamped lines grouped by a type word,
// named running averages and named status texts. Every change is announced by a
// signal; every line is copied to the Qt debug output and, while logging is on,
// appended to a log file. Reach it through the static functions or krDebug().
class GlobalConsole : public QObject
{
    Q_OBJECT
public:
    struct AverageEntry
    {
        int count = 1;
        double average = 0.0;
        int window = 1;
    };

    // Lines kept per type; older lines of a type are dropped beyond this count.
    static constexpr int MaxLinesPerType = 10000;

    static GlobalConsole *Instance();
    static void freeData();

    static void writeItem(const QString &message, const QString &type = QString(),
                          const QDateTime &date = QDateTime::currentDateTime());
    static void writeLine(const QString &text, const QDateTime &date = QDateTime::currentDateTime());
    static QString currentText();
    static void enableLogging(bool on, const QString &path = QString());
    static double countAverage(const QString &name, double value, int window);
    static double getAverage(const QString &name);
    static QStringList getAverageNames();
    static void setStatus(const QString &name, const QString &text);
    static QString getStatus(const QString &name);
    static void clearStatus(const QString &name);
    static QStringList getStatusNames();
    static void disableType(const QString &type, bool disabled = true);

    // Read access for the console windows and for checks.
    QStringList linesOfType(const QString &type) const { return m_lines.value(type); }
    QStringList disabledTypes() const { return m_disabledTypes; }
    bool isLogging() const { return m_logging; }
    QString logPath() const { return m_logPath; }

    QString _currentText() const;
    void _enableLogging(bool on, const QString &path);
    double _countAverage(const QString &name, double value, int window);
    double _getAverage(const QString &name) const;
    QStringList _getAverageNames() const;
    void _setStatus(const QString &name, const QString &text);
    QString _getStatus(const QString &name) const;
    void _clearStatus(const QString &name);
    QStringList _getStatusNames() const;

    static GlobalConsole *m_pInstance;
    // While true, writing lines, counting averages and setting or clearing statuses do nothing.
    static bool FullOptimization;

signals:
    void newEntry(QString entry);
    void newAverageName(QString name);
    void newStatusName(QString name);
    void updatedAverage(QString name, double value);
    void updatedStatus(QString name, QString value);
    void statusCleared(QString name);

public slots:
    void _writeItem(const QString &message, const QString &type = QString(),
                    const QDateTime &date = QDateTime::currentDateTime());
    void _writeLine(const QString &text, const QDateTime &date = QDateTime::currentDateTime());
    void _disableType(const QString &type, bool disabled = true);

private:
    explicit GlobalConsole(QObject *parent = nullptr);

    QHash<QString, QStringList> m_lines;
    QMap<QString, AverageEntry> m_averages;
    QMap<QString, QString> m_statuses;
    QString m_logPath;
    bool m_logging = false;
    QStringList m_disabledTypes;
};

// Streams values into the console: every operator writes one line without a type.
class GlobalConsoleWriter
{
public:
    GlobalConsoleWriter &operator<<(int value);
    GlobalConsoleWriter &operator<<(short value);
    // The character's code as a decimal number.
    GlobalConsoleWriter &operator<<(char value);
    GlobalConsoleWriter &operator<<(const QString &text);
    // UTF-8 bytes up to the terminating zero; a null pointer writes the empty text.
    GlobalConsoleWriter &operator<<(const char *text);
    GlobalConsoleWriter &operator<<(float value);
    GlobalConsoleWriter &operator<<(double value);
};

GlobalConsoleWriter &krDebug();
