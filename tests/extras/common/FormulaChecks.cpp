/*
 * Writes the formulas one per line to a temporary file, runs the reference script on it in the
 * given mode, and compares each answer line with the outcome callback's string for the formula at
 * the same position. Answers are matched to formulas by order alone, so the script must print
 * exactly one non-empty line per formula, in order.
 */
#include "FormulaChecks.h"

#include "KrTest.h"

#include <QTemporaryDir>

#include <cmath>

namespace {

// Two "ok " results also agree when both tails parse as doubles that are equal or both NaN; for
// example, "ok 2.50" and "ok 2.5" agree, while "ok abc" matches only itself.
bool agree(const QString &mine, const QString &theirs)
{
    if (mine == theirs)
        return true;
    if (!mine.startsWith("ok ") || !theirs.startsWith("ok "))
        return false;
    bool mineIsNumber = false;
    bool theirsIsNumber = false;
    const double a = mine.mid(3).toDouble(&mineIsNumber);
    const double b = theirs.mid(3).toDouble(&theirsIsNumber);
    return mineIsNumber && theirsIsNumber && (a == b || (std::isnan(a) && std::isnan(b)));
}

} // namespace

ReferenceComparison compareWithReference(const QString &mode, const QStringList &formulas,
                                         const std::function<QString(const QString &)> &outcome)
{
    ReferenceComparison result;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formulas.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return result;
    file.write(formulas.join(QLatin1Char('\n')).toUtf8() + '\n');
    file.close();
    QStringList answers = QString::fromUtf8(krtest::runPython(QStringLiteral("tools/ref_evaluate.py"), {mode, path}))
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.answered = answers.size();
    // Only positions present in both lists are compared, but answered still counts every answer
    // line.
    for (int i = 0; i < qMin(answers.size(), formulas.size()); ++i) {
        const QString mine = outcome(formulas.at(i));
        const QString &theirs = answers.at(i);
        if (!agree(mine, theirs) && ++result.disagreements <= 5)
            qWarning().noquote() << formulas.at(i) << "gives" << mine << "but the reference" << theirs;
        result.failures += theirs.startsWith("error ");
        result.holding += theirs == "ok true";
    }
    return result;
}
