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

// Runs body and tells whether it finished. When it throws, the error text
// becomes the message of an Exception, or "unknown error" for anything else.
template <typename Exception, typename Body>
bool catchFailure(QString &error, Body body)
{
    try {
        body();
        return true;
    } catch (const Exception &e) {
        error = e.message;
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    return false;
}

// The lists of an infix-to-postfix conversion: the output list of operand
// and sign texts, and the operator stack of "(" and the signs waiting for
// output (its top at the end).
struct PostfixLists
{
    QList<QByteArray> output;
    QList<QByteArray> operators;
    unsigned openBrackets = 0;

    void clear();
    void openBracket();
    // Moves the signs above the topmost "(" to the output and drops it;
    // false (and nothing changed) when no bracket is open.
    bool closeBracket();
    // Moves the top of the operator stack to the output.
    void moveTop() { output.append(operators.takeLast()); }
    // Moves everything still waiting, "(" included, top first.
    void flush();
};

// Evaluates a postfix list with a stack of texts: a value text is pushed as it
// is; for a sign the right and then the left operand are popped (pop reads and
// removes the top, failing on an empty stack) and apply's result is pushed as
// its "%g" text. The value is the top text read as a number; 0 for no texts.
template <typename IsSign, typename Pop, typename Apply>
double evaluatePostfix(const QList<QByteArray> &output, IsSign isSign, Pop pop, Apply apply)
{
    QList<QByteArray> stack;
    for (const QByteArray &text : output) {
        if (!isSign(text)) {
            stack.append(text);
            continue;
        }
        const double right = pop(stack);
        const double left = pop(stack);
        stack.append(write(apply(left, right, text)));
    }
    return stack.isEmpty() ? 0 : read(stack.last());
}

} // namespace FormulaText
