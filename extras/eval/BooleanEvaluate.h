#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "extras/eval/FormulaText.h"

#include <exception>

// Decides whether a condition given as text holds: numbers, the words true and
// false, a leading '!' on a value, the signs + - * /, the comparisons
// < > <= >= == != and the logical && and ||, and parentheses. Like Evaluate it
// builds a postfix list of texts and evaluates it with a stack of texts, each
// intermediate result passing through its "%g" text.
//
// Levels: * and / first, then + and -, both grouped from the left; all the
// comparisons and && and || share the lowest level and group from the right,
// so 1<2&&3<4 is 1<(2&&(3<4)). Write comparisons inside a logical formula in
// parentheses: (4>2)&&(3<5).
//
// No exception leaves the class: makeCalculate returns a success flag and
// keeps the message of the last failure. One object serves one thread at a time.
class BooleanEvaluate
{
public:
    class EvaluateException : public std::exception
    {
    public:
        explicit EvaluateException(const QString &text) : message(text) {}
        QString message;
    };

    BooleanEvaluate();

    // Empties the postfix list and the operator stack; the result becomes 0.
    void resetEvaluate();
    // Whether the formula's value differs from 0; false with ok false on failure.
    bool makeCalculate(QString formula, bool &ok);
    QString getErrorString() const;

private:
    void parce(const QByteArray &formula);
    void addValue(const QByteArray &text);
    void addSign(const QByteArray &sign, int level);
    double makeCalc();
    static double takeValue(QByteArray text);
    static double takeLastValue(QList<QByteArray> &stack);
    static double calc(double left, double right, const QByteArray &sign);
    static bool isZnak(const QByteArray &text);

    QString m_error;
    FormulaText::PostfixLists m_lists;
    double m_result = 0;
};

// Evaluates 39 conditions with known outcomes, one debug line each; true when
// every outcome is the expected one.
bool testBooleanEvaluate();
