/*
 * Keeps the evaluators' failure texts in static lists that are built once, on the first call.
 * Callers match them by exact string. isAnalysisFailure picks entries by index, so reordering the
 * arithmetic list changes which messages it accepts.
 */
#pragma once

#include <QStringList>

// Every failure message of the formula evaluators (header only: the fuzz
// targets use it too).
inline const QStringList &arithmeticFormulaMessages()
{
    static const QStringList messages{
        "Evaluate::parce incorrect data",
        "Evaluate::processBackBrace front brace not found",
        "Evaluate::takeLastSymbols last symbols is empty",
        "Evaluate::addValue Unknown variable",
        "Evaluate::addValue uninitialized variable ####",
        "Evaluate::isZnak unknown symbols",
        "Evaluate::takeLastValue stack is empty",
        "Evaluate::calc division by zero",
    };
    return messages;
}

// The two failures an analysis can end with.
inline bool isAnalysisFailure(const QString &message)
{
    // Indexes 0 and 2 are "parce incorrect data" and "takeLastSymbols last symbols is empty". Only
    // the arithmetic texts are checked, so a boolean evaluator message always gives false.
    return message == arithmeticFormulaMessages().at(0) || message == arithmeticFormulaMessages().at(2);
}

inline const QStringList &booleanFormulaMessages()
{
    static const QStringList messages{
        "BooleanEvaluate::parce incorrect data",
        "BooleanEvaluate::processBackBrace front brace not found",
        "BooleanEvaluate::takeLastSymbols last symbols is empty",
        "BooleanEvaluate::isZnak unknown symbols",
        "BooleanEvaluate::takeLastValue stack is empty",
        "BooleanEvaluate::calc division by zero",
    };
    return messages;
}
