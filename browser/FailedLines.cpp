/*
 * Builds and reads lines of the form "<path> (<why>)" and, when every line gives the same reason,
 * moves that reason out so the box says it once. line() makes the form that reasonOf() takes
 * apart, scanning back from the final closing parenthesis. fold() runs reasonOf() over all the
 * lines and keeps the reason only if it is non-empty and identical for each. message() joins the
 * text, the folded reason and the listed names into sections separated by blank CRLF lines.
 */
#include "browser/FailedLines.h"

#include <QCoreApplication>

namespace {

// A namespace cannot carry Q_OBJECT, so this empty struct supplies tr() under the FailedLines
// context.
struct FailedLinesText
{
    Q_DECLARE_TR_FUNCTIONS(FailedLines)
};

} // namespace

QString FailedLines::line(const QString &path, const QString &why)
{
    // With an empty reason the bare path comes back, and reasonOf() then yields no reason for it.
    return why.isEmpty() ? path : path + QStringLiteral(" (") + why + QLatin1Char(')');
}

QString FailedLines::reasonOf(const QString &line, QString *path)
{
    if (path)
        *path = line;
    if (!line.endsWith(QLatin1Char(')')))
        return QString();
    // The parenthesis that the last one closes, reasons with parentheses of
    // their own included.
    int depth = 0;
    // For "a/b (disk (full))" the scan meets two ')' (depth 2), then the inner '(' (depth 1), then
    // the outer '(' (depth 0). That returns "disk (full)" with "a/b" as the path.
    for (qsizetype at = line.size() - 1; at > 0; --at) {
        const QChar c = line.at(at);
        if (c == QLatin1Char(')')) {
            ++depth;
        } else if (c == QLatin1Char('(') && --depth == 0) {
            // A parenthesis that is not preceded by a space, or that leaves no path before it,
            // means the line has no reason.
            if (at < 2 || line.at(at - 1) != QLatin1Char(' '))
                return QString();
            if (path)
                *path = line.left(at - 1);
            return line.mid(at + 1, line.size() - at - 2);
        }
    }
    return QString();
}

FailedLines::Folded FailedLines::fold(const QStringList &lines)
{
    Folded folded{QString(), lines};
    // Zero or one line is never folded.
    if (lines.size() < 2)
        return folded;
    QStringList paths;
    QString common;
    for (const QString &each : lines) {
        QString path;
        const QString reason = reasonOf(each, &path);
        // One line without a reason, or with a different reason, leaves every line as it was.
        if (reason.isEmpty() || (!common.isEmpty() && reason != common))
            return folded;
        common = reason;
        paths << path;
    }
    return {common, paths};
}

QString FailedLines::message(const QString &text, const QStringList &lines,
                             const std::function<QString(const QString &)> &shown,
                             const std::function<QString(const QStringList &)> &list)
{
    const Folded folded = fold(lines);
    QStringList names;
    for (const QString &each : folded.lines)
        names << shown(each);
    const QString reason = folded.reason.isEmpty()
                               ? QString()
                               : FailedLinesText::tr("The same reason for all of them: %1").arg(folded.reason) +
                                     QStringLiteral("\r\n\r\n");
    // The reason section is left out when the reason is empty, so only one blank line separates
    // the text from the list.
    return text + QStringLiteral("\r\n\r\n") + reason + list(names);
}
