#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// Random formulas for the evaluator tests, reproducible from the seed.
class FormulaGenerator
{
public:
    explicit FormulaGenerator(quint32 seed) : m_random(seed) {}

    // A well-formed arithmetic formula: numbers (some negative, some 0),
    // + - * /, parentheses, blanks anywhere.
    QString arithmetic();
    // A well-formed condition: also true, false, !true, !false, the
    // comparisons and && and ||. Negative numbers have at least three bytes
    // (a two-byte text that starts with '-' counts as a sign).
    QString condition();
    // Any text made of the pieces formulas are made of, well-formed or not.
    QString scramble();

private:
    QString number(bool longNegative);
    QString sum(int depth, bool condition);
    QString product(int depth, bool condition);
    QString atom(int depth, bool condition);
    QString low(int depth);
    QString withBlanks(const QString &text);
    int below(int n) { return int(m_random.bounded(quint32(n))); }

    QRandomGenerator m_random;
};
