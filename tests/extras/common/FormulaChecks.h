#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <clocale>

// Switches the C library's number formatting to a locale with a decimal
// comma for the lifetime of the object, as Qt does for a Russian user
// (setlocale from the environment). ok() is false when the locale is missing.
class CommaLocale
{
public:
    CommaLocale()
        : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        m_ok = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_previous.constData()); }
    bool ok() const { return m_ok; }

private:
    QByteArray m_previous;
    bool m_ok = false;
};

#include <functional>

struct ReferenceComparison
{
    int answered = 0;      // answers the reference gave
    int disagreements = 0; // formulas whose outcomes differ (the first few are logged)
    int failures = 0;      // formulas the reference says fail
    int holding = 0;       // formulas the reference says hold ("ok true")
};

// Runs tools/ref_evaluate.py in the given mode ("arith" or "bool") on the
// formulas and compares its answer for each with outcome(formula): "ok " and
// the value (numbers are compared as numbers) or "error " and the message.
ReferenceComparison compareWithReference(const QString &mode, const QStringList &formulas,
                                         const std::function<QString(const QString &)> &outcome);
