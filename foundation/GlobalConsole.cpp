/*
 * Keeps one lazily created console object and routes every static call to its underscore-named
 * member, so callers never hold the instance themselves. A written line gets a time and an
 * optional type word and is stored newest first in a list per type. It is then appended to a log
 * file while logging is on, announced by newEntry and echoed to qDebug. Named averages and status
 * texts live in ordered maps. Each change emits an update signal, plus a new-name signal the first
 * time a name appears. While FullOptimization is set, writing, averaging and status changes do
 * nothing.
 */
#include "foundation/GlobalConsole.h"

#include "foundation/NLogger.h"

#include <QDebug>
#include <QLocale>

// Created by the first Instance() call. freeData() deletes it and resets it to null, so a later
// call creates a fresh, empty console.
GlobalConsole *GlobalConsole::m_pInstance = nullptr;
bool GlobalConsole::FullOptimization = false;

GlobalConsole::GlobalConsole(QObject *parent) : QObject(parent) {}

GlobalConsole *GlobalConsole::Instance()
{
    if (!m_pInstance)
        m_pInstance = new GlobalConsole();
    return m_pInstance;
}

void GlobalConsole::freeData()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

void GlobalConsole::writeItem(const QString &message, const QString &type, const QDateTime &date)
{
    // Every static wrapper goes through Instance(), so any of them may be the call that creates
    // the console.
    Instance()->_writeItem(message, type, date);
}

void GlobalConsole::writeLine(const QString &text, const QDateTime &date)
{
    Instance()->_writeLine(text, date);
}

QString GlobalConsole::currentText()
{
    return Instance()->_currentText();
}

void GlobalConsole::enableLogging(bool on, const QString &path)
{
    Instance()->_enableLogging(on, path);
}

double GlobalConsole::countAverage(const QString &name, double value, int window)
{
    return Instance()->_countAverage(name, value, window);
}

double GlobalConsole::getAverage(const QString &name)
{
    return Instance()->_getAverage(name);
}

QStringList GlobalConsole::getAverageNames()
{
    return Instance()->_getAverageNames();
}

void GlobalConsole::setStatus(const QString &name, const QString &text)
{
    Instance()->_setStatus(name, text);
}

QString GlobalConsole::getStatus(const QString &name)
{
    return Instance()->_getStatus(name);
}

void GlobalConsole::clearStatus(const QString &name)
{
    Instance()->_clearStatus(name);
}

QStringList GlobalConsole::getStatusNames()
{
    return Instance()->_getStatusNames();
}

void GlobalConsole::disableType(const QString &type, bool disabled)
{
    Instance()->_disableType(type, disabled);
}

void GlobalConsole::_writeItem(const QString &message, const QString &type, const QDateTime &date)
{
    if (FullOptimization)
        return;
    // Matching here ignores case, so disabling "Net" also silences "NET". Lines without a type are
    // never filtered.
    if (!type.isEmpty() && m_disabledTypes.contains(type, Qt::CaseInsensitive))
        return;

    // The C locale keeps the time format fixed whatever the user's locale: "connected" of type
    // "Net" written at 9:05:03.250 becomes "09:05:03.250 Net connected".
    QString entry = QLocale::c().toString(date, QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ');
    if (!type.isEmpty())
        entry += type + QLatin1Char(' ');
    entry += message;

    // operator[] creates the list the first time a type is seen. Untyped lines share the list
    // under the empty key.
    QStringList &lines = m_lines[type];
    // Only the stored copy carries CRLF. The log file, the signal and the debug output get the
    // entry without it.
    lines.prepend(entry + QStringLiteral("\r\n"));
    // Keep the newest lines only, so that a long session cannot exhaust memory.
    if (lines.size() > MaxLinesPerType)
        lines.resize(MaxLinesPerType);

    if (m_logging)
        NLogger::LogToFile(type, entry, m_logPath, true);

    emit newEntry(entry);
    qDebug() << entry;
}

void GlobalConsole::_writeLine(const QString &text, const QDateTime &date)
{
    _writeItem(text, QString(), date);
}

void GlobalConsole::_disableType(const QString &type, bool disabled)
{
    // indexOf is case-sensitive, so each exact spelling is kept at most once, and re-enabling
    // needs the spelling used to disable.
    const qsizetype index = m_disabledTypes.indexOf(type);
    if (disabled && index < 0)
        m_disabledTypes.append(type);
    else if (!disabled && index >= 0)
        m_disabledTypes.removeAt(index);
}

QString GlobalConsole::_currentText() const
{
    QString text;
    // QHash order is unspecified, so the groups of different types come in no fixed order. Within
    // a group, lines are newest first and joined by newlines.
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it)
        text += it.value().join(QLatin1Char('\n'));
    return text;
}

void GlobalConsole::_enableLogging(bool on, const QString &path)
{
    // An empty path falls back to NLogger's standard file. The path is replaced even when logging
    // is being switched off.
    m_logPath = path.isEmpty() ? NLogger::standardLogFilePath() : path;
    m_logging = on;
}

double GlobalConsole::_countAverage(const QString &name, double value, int window)
{
    if (FullOptimization)
        return 0.0;
    // Windows below 2 collapse to 1, which makes the average simply the latest value.
    const int w = window < 2 ? 1 : window;
    const auto it = m_averages.constFind(name);
    const bool known = it != m_averages.cend();

    AverageEntry entry;
    entry.window = w;
    if (!known) {
        entry.count = 1;
        entry.average = value;
    } else {
        // The count grows by one per sample until it reaches the window, then stays there. With
        // window 3 and samples 3, 6, 9, 12: the averages are 3, then 4.5, then 6, then (2*6+12)/3
        // = 8.
        const int n = it->count < w ? it->count + 1 : w;
        entry.count = n;
        entry.average = ((n - 1) * it->average + value) / n;
    }
    // The whole entry is replaced, so the window stored is the one passed on this call.
    m_averages.insert(name, entry);

    emit updatedAverage(name, entry.average);
    // The value signal goes first, so a view that rebuilds on newAverageName already reads the
    // updated average.
    if (!known)
        emit newAverageName(name);
    return entry.average;
}

double GlobalConsole::_getAverage(const QString &name) const
{
    const auto it = m_averages.constFind(name);
    // An unknown name reads as 0.0, the same as a real zero average.
    return it == m_averages.cend() ? 0.0 : it->average;
}

QStringList GlobalConsole::_getAverageNames() const
{
    return m_averages.keys();
}

void GlobalConsole::_setStatus(const QString &name, const QString &text)
{
    if (FullOptimization)
        return;
    const bool known = m_statuses.contains(name);
    m_statuses.insert(name, text);
    emit updatedStatus(name, text);
    if (!known)
        emit newStatusName(name);
}

QString GlobalConsole::_getStatus(const QString &name) const
{
    return m_statuses.value(name);
}

void GlobalConsole::_clearStatus(const QString &name)
{
    if (FullOptimization)
        return;
    // An empty name clears every status, and statusCleared then carries the empty name.
    if (name.isEmpty())
        m_statuses.clear();
    else
        m_statuses.remove(name);
    emit statusCleared(name);
}

QStringList GlobalConsole::_getStatusNames() const
{
    return m_statuses.keys();
}

// ---------------------------------------------------------------------------

GlobalConsoleWriter &krDebug()
{
    // One shared writer with no state, so each << writes a separate line of its own.
    static GlobalConsoleWriter writer;
    return writer;
}

GlobalConsoleWriter &GlobalConsoleWriter::operator<<(int value)
{
    GlobalConsole::writeItem(QString::number(value), QString(), QDateTime::currentDateTime());
    return *this;
}

GlobalConsoleWriter &GlobalConsoleWriter::operator<<(short value)
{
    return *this << static_cast<int>(value);
}

GlobalConsoleWriter &GlobalConsoleWriter::operator<<(char value)
{
    // Goes through int, so 'A' writes 65, not the letter.
    return *this << static_cast<int>(value);
}

GlobalConsoleWriter &GlobalConsoleWriter::operator<<(const QString &text)
{
    GlobalConsole::writeItem(text, QString(), QDateTime::currentDateTime());
    return *this;
}

GlobalConsoleWriter &GlobalConsoleWriter::operator<<(const char *text)
{
    return *this << (text ? QString::fromUtf8(text) : QString());
}

GlobalConsoleWriter &GlobalConsoleWriter::operator<<(float value)
{
    return *this << static_cast<double>(value);
}

GlobalConsoleWriter &GlobalConsoleWriter::operator<<(double value)
{
    // Six significant digits: 3.14159265 writes 3.14159 and 1e7 writes 1e+07.
    return *this << QString::number(value, 'g', 6);
}
