#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include "extras/eval/FormulaText.h"

#include <exception>

// Computes arithmetic formulas given as text: numbers, named variables, the
// signs + - * / and parentheses. The formula is turned into a postfix list of
// texts and evaluated with a stack of texts, so every intermediate result
// passes through its "%g" text (six significant digits): 1/3*3 gives 0.999999.
//
// A formula can also be analysed first: the evaluator lists the variables it
// names, the caller gives them values (setVariablesValue) and then evaluates
// the stored formula with makeCalculate(ok).
//
// No exception leaves the class: the operations return a success flag and
// keep the message of the last failure (getErrorString). A later success
// does not clear it. One evaluator serves one thread at a time.
class Evaluate
{
public:
    class EvaluateException : public std::exception
    {
    public:
        explicit EvaluateException(const QString &text) : message(text) {}
        QString message;
    };

    Evaluate();

    // Empties the postfix list and the operator stack; the result becomes 0.
    void resetEvaluate();

    // The value of the formula; 0 with ok false on failure.
    double makeCalculate(QString formula, bool &ok);
    // The value of the formula last given to makeAnalyzeFormula.
    double makeCalculate(bool &ok);

    // Stores the formula and appends the names of its variables to the list.
    // The same formula as the stored one returns true at once.
    bool makeAnalyzeFormula(QString formula, QList<QString> &variables);
    // Gives a variable of the analysed formula its value; false for an unknown name.
    bool setVariablesValue(QString name, QString value);
    // True when every variable of the analysed formula has a value.
    bool isReady();
    // Appends every piece that the analyses recorded; true when there is any.
    bool getAllElements(QList<QString> &elements);

    QString getErrorString() const;

private:
    void parce(const QByteArray &formula);
    void addValue(const QByteArray &text);
    void addLowPriority(const QByteArray &sign);
    void addHightPriority(const QByteArray &sign);
    static bool isNumber(const QByteArray &text);
    double makeCalc();
    static double takeLastValue(QList<QByteArray> &stack);
    static double calc(double left, double right, char sign);
    static bool isZnak(const QByteArray &text);

    void analyze(const QByteArray &formula);
    void takeAllElements(const QByteArray &formula);
    void addVariable(const QByteArray &text);

    QString m_formula;
    QString m_error;
    FormulaText::PostfixLists m_lists;
    QMap<QByteArray, QByteArray> m_variables;
    QList<QByteArray> m_elements;
    double m_result = 0;
};

// Evaluates eight formulas with known values; true when all agree.
bool testEvaluate();
