/*
 * Converts numbers to and from text in a fixed "C" numeric locale, and provides the cutting and
 * stack helpers that the evaluators use to turn a formula into postfix order. read and write share
 * one "C" locale, created on first use. split takes the blank-free UTF-8 text that prepare returns
 * and cuts it into pieces. PostfixLists keeps the output list and the operator stack: closeBracket
 * and flush move operators from the top of the stack to the output.
 */
#include "extras/eval/FormulaText.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <locale.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace {

#if defined(_WIN32)
_locale_t cLocale()
{
    // A static local is built once, so every later conversion reuses the same locale object.
    static const _locale_t locale = _create_locale(LC_NUMERIC, "C");
    return locale;
}
#else
locale_t cLocale()
{
    // A static local is built once, so every later conversion reuses the same locale object.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return locale;
}
#endif

} // namespace

namespace FormulaText {

double read(const QByteArray &text)
{
    // constData() is always terminated, so the scan stops at the end of the
    // text (or at an embedded zero byte, as atof does).
#if defined(_WIN32)
    return _strtod_l(text.constData(), nullptr, cLocale());
#else
    return strtod_l(text.constData(), nullptr, cLocale());
#endif
}

QByteArray write(double value)
{
    // Thirty-two bytes hold any "%g" result: six significant digits plus sign, point and exponent
    // take at most about 13 characters, as in "-1.23457e+308".
    char buffer[32];
#if defined(_WIN32)
    _snprintf_l(buffer, sizeof buffer, "%g", cLocale(), value);
#else
    // uselocale changes only the calling thread's locale. The previous locale is put back right
    // after the format, so other code on this thread keeps its own locale.
    const locale_t previous = uselocale(cLocale());
    std::snprintf(buffer, sizeof buffer, "%g", value);
    uselocale(previous);
#endif
    // The Windows _snprintf family leaves a truncated result unterminated, so the last byte is set
    // to zero here.
    buffer[sizeof buffer - 1] = '\0';
    return QByteArray(buffer);
}

QByteArray prepare(const QString &formula)
{
    QString text = formula;
    text.remove(QLatin1Char(' '));
    return text.toUtf8();
}

QList<Piece> split(const QByteArray &formula, const char *separators, const QList<QByteArray> &twoByteSigns,
                   bool *missingOperand)
{
    QList<Piece> pieces;
    QByteArray pending;
    char previous = 0;
    const auto placePending = [&] {
        if (!pending.isEmpty())
            pieces.append({pending, false});
        pending.clear();
    };
    for (int i = 0; i < formula.size(); ++i) {
        const char c = formula.at(i);
        const QByteArray pair = formula.mid(i, 2);
        // Two-byte signs are tested before single separators, so with "<=" listed, "a<=b" gives
        // "a", "<=", "b" rather than '<' and '=' apart.
        if (pair.size() == 2 && twoByteSigns.contains(pair)) {
            placePending();
            pieces.append({pair, true});
            // The sign's second byte becomes the previous byte, so a '-' right after "<=" starts
            // an operand.
            previous = pair.at(1);
            ++i;
            continue;
        }
        // strchr also matches the terminating zero, so without the first test an embedded zero
        // byte would count as a separator.
        if (c == '\0' || !std::strchr(separators, c)) {
            pending += c;
        } else if (c == '-' && pending.isEmpty() && previous != ')') {
            pending += c;
        } else {
            placePending();
            pieces.append({QByteArray(1, c), true});
        }
        previous = c;
    }
    if (missingOperand)
        *missingOperand = !formula.isEmpty() && pending.isEmpty() && formula.back() != ')';
    placePending();
    return pieces;
}

void PostfixLists::clear()
{
    output.clear();
    operators.clear();
    openBrackets = 0;
}

void PostfixLists::openBracket()
{
    operators.append(QByteArrayLiteral("("));
    ++openBrackets;
}

bool PostfixLists::closeBracket()
{
    // Both tests make sure a "(" is on the stack, so the loop below always stops there and never
    // calls last() on an empty list.
    if (openBrackets == 0 || !operators.contains("("))
        return false;
    while (operators.last() != "(")
        moveTop();
    operators.removeLast();
    --openBrackets;
    return true;
}

void PostfixLists::flush()
{
    while (!operators.isEmpty())
        moveTop();
}

} // namespace FormulaText
