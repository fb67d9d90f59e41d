/*
 * Parses a condition into a postfix list with an operator stack, then evaluates it to a number
 * that counts as true when it is not 0. makeCalculate resets the lists and lets FormulaText
 * prepare and split the text. It feeds each piece to addValue or addSign, moves the waiting signs
 * to the output, and evaluates. The static helpers are handed to FormulaText::evaluatePostfix:
 * isZnak tells signs from values, takeLastValue pops operands and calc combines them. Failures are
 * thrown as EvaluateException inside and turned into a flag and a message by catchFailure.
 */
#include "extras/eval/BooleanEvaluate.h"

#include "extras/eval/FormulaText.h"

#include <QDebug>
#include <QMap>

#include <cmath>
#include <cstring>

namespace {

// These separators are single bytes. The two-byte signs come from twoByteSigns, and '!' is among
// neither, so it stays part of a value.
const char separators[] = "()*/+-<>";

const QList<QByteArray> &twoByteSigns()
{
    // Built once on first use and shared by split and isZnak.
    static const QList<QByteArray> signs{"&&", ">=", "<=", "||", "==", "!="};
    return signs;
}

// 3: * and /; 2: + and -; 1: comparisons and logic; 0: "(".
int level(const QByteArray &sign)
{
    if (sign == "*" || sign == "/")
        return 3;
    if (sign == "+" || sign == "-")
        return 2;
    if (sign == "(")
        return 0;
    return 1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

BooleanEvaluate::BooleanEvaluate()
{
    resetEvaluate();
}

void BooleanEvaluate::resetEvaluate()
{
    m_lists.clear();
    m_result = 0;
}

bool BooleanEvaluate::makeCalculate(QString formula, bool &ok)
{
    // m_error receives the failure message, and ok is catchFailure's result.
    ok = FormulaText::catchFailure<EvaluateException>(m_error, [&] {
        resetEvaluate();
        parce(FormulaText::prepare(formula));
        m_result = makeCalc();
    });
    // A failed run returns false whatever m_result holds.
    return ok && m_result != 0;
}

QString BooleanEvaluate::getErrorString() const
{
    return m_error;
}

void BooleanEvaluate::parce(const QByteArray &formula)
{
    bool missingOperand = false;
    const QList<FormulaText::Piece> pieces = FormulaText::split(formula, separators, twoByteSigns(), &missingOperand);
    for (int i = 0; i < pieces.size(); ++i) {
        const FormulaText::Piece &piece = pieces.at(i);
        if (!piece.sign)
            addValue(piece.text);
        else if (piece.text == "(")
            m_lists.openBracket();
        else if (piece.text == ")") {
            // A false result from closeBracket ends the parse with an exception.
            if (!m_lists.closeBracket())
                throw EvaluateException(QStringLiteral("BooleanEvaluate::processBackBrace front brace not found"));
        } else if (piece.text == "+" && FormulaText::followsSign(pieces, i) && m_lists.output.isEmpty())
            throw EvaluateException(QStringLiteral("BooleanEvaluate::parce incorrect data"));
        else
            addSign(piece.text, level(piece.text));
    }
    // The flag from split is checked only after every piece has been placed.
    if (missingOperand)
        throw EvaluateException(QStringLiteral("BooleanEvaluate::takeLastSymbols last symbols is empty"));
    // Moves the signs still waiting on the stack to the output.
    m_lists.flush();
}

void BooleanEvaluate::addValue(const QByteArray &text)
{
    m_lists.output.append(text);
}

// Moves the waiting signs that go first: those of a higher level and, for the
// arithmetic levels, those of the same level (grouping from the left). Signs
// of the lowest level never move each other, so they group from the right.
void BooleanEvaluate::addSign(const QByteArray &sign, int signLevel)
{
    // Take 8-3-2. At the second '-', the waiting '-' has the same level 2 and moves out, so the
    // list becomes 8 3 - 2 - and the value is 3.
    while (!m_lists.operators.isEmpty() && m_lists.operators.last() != "(") {
        const int waiting = level(m_lists.operators.last());
        if (waiting < signLevel || (waiting == signLevel && signLevel == 1))
            break;
        m_lists.moveTop();
    }
    m_lists.operators.append(sign);
}

double BooleanEvaluate::makeCalc()
{
    // A lone operand such as !true is converted here by takeValue, giving 0.
    if (m_lists.output.size() == 1)
        return takeValue(m_lists.output.first());
    return FormulaText::evaluatePostfix(m_lists.output, isZnak, takeLastValue, calc);
}

// "true" is 1, "false" 0, anything else a number; a leading '!' negates:
// a value above 0 gives 0, any other value 1.
double BooleanEvaluate::takeValue(QByteArray text)
{
    // !0 and !-1 give 1, and !5 gives 0.
    const bool negate = text.startsWith('!');
    if (negate)
        text.remove(0, 1);
    double value = 0;
    if (text == "true")
        value = 1;
    else if (text == "false")
        value = 0;
    else
        value = FormulaText::read(text);
    if (negate)
        return value > 0 ? 0 : 1;
    return value;
}

double BooleanEvaluate::takeLastValue(QList<QByteArray> &stack)
{
    // An empty stack means a sign arrived without its operands.
    if (stack.isEmpty())
        throw EvaluateException(QStringLiteral("BooleanEvaluate::takeLastValue stack is empty"));
    return takeValue(stack.takeLast());
}

double BooleanEvaluate::calc(double left, double right, const QByteArray &sign)
{
    // Comparisons and logic give 1 or 0. && and || treat any value other than 0 as true, so 2&&-1
    // is 1.
    if (sign == "+")
        return left + right;
    if (sign == "-")
        return left - right;
    if (sign == "*")
        return left * right;
    if (sign == "/") {
        if (right == 0)
            throw EvaluateException(QStringLiteral("BooleanEvaluate::calc division by zero"));
        return left / right;
    }
    if (sign == "^")
        return std::pow(left, right);
    if (sign == "<")
        return left < right;
    if (sign == ">")
        return left > right;
    if (sign == "<=")
        return left <= right;
    if (sign == ">=")
        return left >= right;
    if (sign == "==")
        return left == right;
    if (sign == "!=")
        return left != right;
    if (sign == "&&")
        return left != 0 && right != 0;
    if (sign == "||")
        return left != 0 || right != 0;
    // Any sign not listed above gives 0.
    return 0;
}

// A text of one or two bytes is a sign when it starts with * + - / < > ^ or
// is a two-byte sign, a value when it starts with a digit, and wrong
// otherwise. Empty texts and texts of three or more bytes are values.
bool BooleanEvaluate::isZnak(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 2)
        return false;
    // For a zero byte, strchr would match the sign string's own terminator, so that byte is
    // excluded first.
    if (text.at(0) != '\0' && std::strchr("*+-/<>^", text.at(0)))
        return true;
    if (twoByteSigns().contains(text))
        return true;
    // Other first bytes, such as a letter, throw. So 10 is a value and && is a sign.
    if (isDigit(text.at(0)))
        return false;
    throw EvaluateException(QStringLiteral("BooleanEvaluate::isZnak unknown symbols"));
}

bool testBooleanEvaluate()
{
    // Run in text order.
    const QMap<QString, bool> cases{
        {"2>1", true},
        {"2<5", true},
        {"2==3.22", false},
        {"3>=3", true},
        {"4<2", false},
        {"5>10", false},
        {"4<=2", false},
        {"5>=10", false},
        {"(4>2)&&(3<5)", true},
        {"(7>1)&&true", true},
        {"(5>2)&&false", false},
        {"true||(8==8)", true},
        {"(7>=6) != false", true},
        {"(4==4)!=false", true},
        {"(2 > 2)!=true", true},
        {"(2 <= 2)!=1", false},
        {"false != (5 < 2)", false},
        {"true", true},
        {"false", false},
        {"0", false},
        {"1", true},
        {"!true", false},
        {"!false", true},
        {"true||0", true},
        {"1||true", true},
        {"false||false", false},
        {"false&&true", false},
        {"1&&1", true},
        {"1&&true", true},
        {"false||true||false", true},
        {"false||true&&false", false},
        {"true&&(true||false)", true},
        {"(true)", true},
        {"(true)||(false)", true},
        {"((true)&&(false))", false},
        {"true != false", true},
        {"(5+5)>7.9", true},
        {"(5*2)!=2", true},
        {"((false)||(5>2))&&(((7+3)==10)!=0)", true},
    };
    // Turns a flag into the word printed on the debug line.
    const auto word = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    BooleanEvaluate evaluate;
    bool allAgree = true;
    for (auto it = cases.cbegin(); it != cases.cend(); ++it) {
        bool ok = false;
        const bool outcome = evaluate.makeCalculate(it.key(), ok);
        qDebug().noquote() << (ok ? "CORRECT" : "BAD") << QStringLiteral("\"%1\"").arg(it.key()) << "="
                           << word(it.value()) << "->" << word(ok);
        // The verdict compares the returned outcome with the expected value.
        if (outcome != it.value())
            allAgree = false;
    }
    return allAgree;
}
