#include "FormulaChecks.h"

#include "KrTest.h"

#include <QTemporaryDir>

QStringList referenceAnswers(const QString &mode, const QStringList &formulas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formulas.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(formulas.join(QLatin1Char('\n')).toUtf8() + '\n');
    file.close();
    const QByteArray out = krtest::runPython(QStringLiteral("tools/ref_evaluate.py"), {mode, path});
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
