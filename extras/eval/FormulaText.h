#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The text side of the expression evaluators.
//
// Every intermediate value of a formula travels as text: it is read the way
// the C library's atof reads a text (the longest number prefix; 0 when there
// is none) and written the way printf's "%g" writes it (six significant
// digits). Both always use the point as the decimal separator, whatever
// locale the process runs in, so a formula gives the same value everywhere.
namespace FormulaText {

double read(const QByteArray &text);
QByteArray write(double value);

// The formula without its blanks (U+0020 only), as UTF-8.
QByteArray prepare(const QString &formula);

// One piece of a formula in reading order: an operand text or a sign.
struct Piece
{
    QByteArray text;
    bool sign = false;
};

// Cuts a formula into operand texts and signs. Every byte that is not a
// separator (nor part of a two-byte sign) belongs to the operand text since
// the last sign. A '-' that would start an operand (not directly after ')')
// is the first byte of that operand. missingOperand tells whether the
// formula ends without an operand after a sign other than ')'.
QList<Piece> split(const QByteArray &formula, const char *separators, const QList<QByteArray> &twoByteSigns,
                   bool *missingOperand);

// Whether the piece at index i has no operand text directly before it.
inline bool followsSign(const QList<Piece> &pieces, int i)
{
    return i == 0 || pieces.at(i - 1).sign;
}

} // namespace FormulaText
