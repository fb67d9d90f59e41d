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

// Writes the formulas to a file and runs tools/ref_evaluate.py on it in the
// given mode; returns one answer line per formula, or an empty list when the
// script failed.
QStringList referenceAnswers(const QString &mode, const QStringList &formulas);
