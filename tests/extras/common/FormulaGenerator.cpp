/*
 * Builds random formulas by recursive descent: low joins sums with comparison or logic signs, sum
 * joins products with + or -, product joins atoms with * or /, and an atom is a number, a word or
 * a parenthesised lower level. Each level adds zero to two extra operands. Depth drops only inside
 * parentheses, so the public entry points nest at most two levels deep. Every choice draws from
 * the one seeded generator, so changing the order of below() calls changes every formula produced
 * for a given seed.
 */
#include "FormulaGenerator.h"

QString FormulaGenerator::number(bool longNegative)
{
    QString text;
    switch (below(4)) {
    case 0:
        text = QString::number(below(10));
        break;
    case 1:
        text = QString::number(below(100));
        break;
    case 2:
        text = QString::number(below(100)) + QLatin1Char('.') + QString::number(below(1000));
        break;
    default:
        // The last digit is 1 to 9, so this form never ends in zero; for example, it can give
        // "3.07".
        text = QString::number(below(10)) + QLatin1Char('.') + QString::number(below(10)) + QString::number(1 + below(9));
        break;
    }
    // One number in five gets a minus. With longNegative, a one-character text such as "7" stays
    // positive, so every negative number in a condition has at least three characters.
    if (below(5) == 0 && (!longNegative || text.size() >= 2))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString FormulaGenerator::atom(int depth, bool condition)
{
    // At depth 0 an atom is never parenthesised, which ends the recursion.
    if (depth > 0 && below(4) == 0)
        return QLatin1Char('(') + (condition ? low(depth - 1) : sum(depth - 1, false)) + QLatin1Char(')');
    if (condition && below(4) == 0) {
        static const QStringList words{"true", "false", "!true", "!false"};
        return words.at(below(words.size()));
    }
    return number(condition);
}

QString FormulaGenerator::product(int depth, bool condition)
{
    QString text = atom(depth, condition);
    for (int n = below(3); n > 0; --n)
        text += QLatin1Char(below(2) ? '*' : '/') + atom(depth, condition);
    return text;
}

QString FormulaGenerator::sum(int depth, bool condition)
{
    QString text = product(depth, condition);
    for (int n = below(3); n > 0; --n)
        text += QLatin1Char(below(2) ? '+' : '-') + product(depth, condition);
    return text;
}

QString FormulaGenerator::low(int depth)
{
    static const QStringList signs{"<", ">", "<=", ">=", "==", "!=", "&&", "||"};
    QString text = sum(depth, true);
    for (int n = below(3); n > 0; --n)
        text += signs.at(below(signs.size())) + sum(depth, true);
    return text;
}

QString FormulaGenerator::withBlanks(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // A blank goes before each character with chance one in eight, so blanks can split
        // multi-character signs such as "<=".
        if (below(8) == 0)
            out += QLatin1Char(' ');
        out += c;
    }
    return out;
}

QString FormulaGenerator::arithmetic()
{
    return withBlanks(sum(2, false));
}

QString FormulaGenerator::condition()
{
    return withBlanks(low(2));
}

QString FormulaGenerator::scramble()
{
    static const QStringList pieces{"0",  "1",   "2",    "9",     ".", "(",  ")",  "+",  "-",  "*",  "/",  "^",
                                    " ",  "x",   "ab",   "<",     ">", "=",  "!",  "&",  "|",  "<=", "&&", "||",
                                    "==", "!=",  "true", "false", "5", "7.", "-3", "1e", "e9", "%",  "\t", "\xc3\xa9"};
    QString text;
    // Between zero and nineteen pieces are joined with no separator, so the result may be empty.
    for (int n = below(20); n > 0; --n)
        text += pieces.at(below(pieces.size()));
    return text;
}
