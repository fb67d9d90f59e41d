#pragma once
// The lines of a box that lists files, records or folders left as they
// were, each "<path> (<why>)" as the actions make them. Where every line
// gives one and the same reason (a full disk for all the records of a
// paste), the reason is said once, above the list, and the lines name the
// paths alone; where the reasons differ, each line keeps its own.

#include <QString>
#include <QStringList>

#include <functional>

namespace FailedLines {

// A line as the actions make it.
QString line(const QString &path, const QString &why);

// The reason of a line ("<path> (<why>)", the last parenthesis that closes
// the line), with the path in `path`; empty (and the whole line as the
// path) for a line without one.
QString reasonOf(const QString &line, QString *path = nullptr);

struct Folded
{
    QString reason;    // said once for all of them; empty when they differ
    QStringList lines; // the paths alone where `reason` is given, else the lines as they were
};

// Two or more lines with one reason: that reason and the paths.
Folded fold(const QStringList &lines);

// The box's text: `text`, the reason common to all (with its words), and
// the lines, each passed through `shown` (a path relative to the records
// folder), then `list` (at most so many lines).
QString message(const QString &text, const QStringList &lines, const std::function<QString(const QString &)> &shown,
                const std::function<QString(const QStringList &)> &list);

} // namespace FailedLines
