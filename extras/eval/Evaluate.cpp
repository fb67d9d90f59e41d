/*
 * Holds one formula, its variables and a postfix evaluator. makeAnalyzeFormula stores a formula,
 * records its pieces in m_elements, and records each non-numeric operand as a variable set to the
 * unset marker. setVariablesValue fills those variables in, and isReady checks that none is still
 * unset. makeCalculate parses the text, putting each variable's value text into the postfix list.
 * It then evaluates that list through FormulaText::evaluatePostfix with isZnak, takeLastValue and
 * calc. Variables need the analysis first, since parce rejects any operand that is neither a
 * number nor a known variable.
 */
#include "extras/eval/Evaluate.h"

#include "extras/eval/FormulaText.h"

#include <cmath>
#include <cstring>

namespace {

const char separators[] = "()*/+-";
// Marks a variable without a value. isReady and addValue compare against it.
const QByteArray unset = QByteArrayLiteral("####");

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

Evaluate::Evaluate()
{
    resetEvaluate();
}

void Evaluate::resetEvaluate()
{
    m_lists.clear();
    m_result = 0;
}

double Evaluate::makeCalculate(QString formula, bool &ok)
{
    ok = FormulaText::catchFailure<EvaluateException>(m_error, [&] {
        resetEvaluate();
        parce(FormulaText::prepare(formula));
        m_result = makeCalc();
    });
    return ok ? m_result : 0;
}

double Evaluate::makeCalculate(bool &ok)
{
    // Evaluates the stored formula with the current variable values.
    return makeCalculate(m_formula, ok);
}

bool Evaluate::makeAnalyzeFormula(QString formula, QList<QString> &variables)
{
    // Returns before touching the variables or the caller's list. Values given earlier stay, and
    // the list gets no names.
    if (formula == m_formula)
        return true;
    m_formula = formula;
    m_variables.clear();
    try {
        const QByteArray bytes = FormulaText::prepare(formula);
        takeAllElements(bytes);
        analyze(bytes);
    } catch (const EvaluateException &e) {
        m_error = e.message;
        return false;
    }
    // Names come out in QMap key order, sorted by bytes, not in the order they appear in the
    // formula.
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        variables.append(QString::fromUtf8(it.key()));
    return true;
}

bool Evaluate::setVariablesValue(QString name, QString value)
{
    const auto it = m_variables.find(name.toUtf8());
    if (it == m_variables.end())
        return false;
    // The value is stored as text. It is read as a number only during evaluation.
    it.value() = value.toUtf8();
    return true;
}

bool Evaluate::isReady()
{
    // A formula with no variables is ready.
    for (const QByteArray &value : qAsConst(m_variables))
        if (value == unset)
            return false;
    return true;
}

bool Evaluate::getAllElements(QList<QString> &elements)
{
    for (const QByteArray &element : qAsConst(m_elements))
        elements.append(QString::fromUtf8(element));
    return !m_elements.isEmpty();
}

QString Evaluate::getErrorString() const
{
    return m_error;
}

// Infix to postfix: operands go to the output list at once, signs wait on the
// operator stack until a sign of the same or a lower level (or a closing
// bracket) moves them out.
void Evaluate::parce(const QByteArray &formula)
{
    bool missingOperand = false;
    const QList<FormulaText::Piece> pieces = FormulaText::split(formula, separators, {}, &missingOperand);
    for (int i = 0; i < pieces.size(); ++i) {
        const FormulaText::Piece &piece = pieces.at(i);
        if (!piece.sign) {
            addValue(piece.text);
            continue;
        }
        // Every separator is one byte, so the first byte identifies it.
        switch (piece.text.at(0)) {
        case '(':
            m_lists.openBracket();
            break;
        case ')':
            if (!m_lists.closeBracket())
                throw EvaluateException(QStringLiteral("Evaluate::processBackBrace front brace not found"));
            break;
        case '*':
        case '/':
            addLowPriority(piece.text);
            break;
        case '+':
            // Rejects a '+' where followsSign holds before any operand is in the output.
            if (FormulaText::followsSign(pieces, i) && m_lists.output.isEmpty())
                throw EvaluateException(QStringLiteral("Evaluate::parce incorrect data"));
            addHightPriority(piece.text);
            break;
        // Only '-' is left among the separators.
        default:
            addHightPriority(piece.text);
            break;
        }
    }
    // The flag from split is checked after every piece has been placed.
    if (missingOperand)
        throw EvaluateException(QStringLiteral("Evaluate::takeLastSymbols last symbols is empty"));
    m_lists.flush();
}

void Evaluate::addValue(const QByteArray &text)
{
    const auto variable = m_variables.constFind(text);
    // Variables are looked up first, so the output gets a name's value text, not the name.
    if (variable != m_variables.cend()) {
        m_lists.output.append(variable.value());
        // An unset variable ends the parse with an exception.
        if (variable.value() == unset)
            throw EvaluateException(QStringLiteral("Evaluate::addValue uninitialized variable ")
                                    + QString::fromUtf8(variable.value()));
        return;
    }
    // Any other operand must pass isNumber.
    if (!isNumber(text))
        throw EvaluateException(QStringLiteral("Evaluate::addValue Unknown variable"));
    m_lists.output.append(text);
}

// '*' and '/': the waiting '*' and '/' go first (left to right).
void Evaluate::addLowPriority(const QByteArray &sign)
{
    // Take 8/4*2. At '*', the waiting '/' moves out first, so the list becomes 8 4 / 2 * and the
    // value is 4.
    while (!m_lists.operators.isEmpty() && (m_lists.operators.last() == "*" || m_lists.operators.last() == "/"))
        m_lists.moveTop();
    m_lists.operators.append(sign);
}

// '+' and '-': every waiting sign down to the open bracket goes first.
void Evaluate::addHightPriority(const QByteArray &sign)
{
    // Take 2*3+4. At '+', the '*' moves out, giving 2 3 * 4 +. Likewise 8-3-2 gives 8 3 - 2 -,
    // with the value 3.
    while (!m_lists.operators.isEmpty() && m_lists.operators.last() != "(")
        m_lists.moveTop();
    m_lists.operators.append(sign);
}

// An optional '-', then a digit or '.', then only digits and '.'.
bool Evaluate::isNumber(const QByteArray &text)
{
    // "-" alone and the empty text are false, while ".5" and "-2" pass.
    int i = text.startsWith('-') ? 1 : 0;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!isDigit(text.at(i)) && text.at(i) != '.')
            return false;
    return true;
}

double Evaluate::makeCalc()
{
    return FormulaText::evaluatePostfix(m_lists.output, isZnak, takeLastValue,
                                        [](double left, double right, const QByteArray &sign) {
                                            // Only the first byte of the sign reaches calc.
                                            return calc(left, right, sign.at(0));
                                        });
}

double Evaluate::takeLastValue(QList<QByteArray> &stack)
{
    if (stack.isEmpty())
        throw EvaluateException(QStringLiteral("Evaluate::takeLastValue stack is empty"));
    // Each value is read from its text by FormulaText::read.
    return FormulaText::read(stack.takeLast());
}

double Evaluate::calc(double left, double right, char sign)
{
    switch (sign) {
    case '+':
        return left + right;
    case '-':
        return left - right;
    case '*':
        return left * right;
    case '/':
        if (right == 0)
            throw EvaluateException(QStringLiteral("Evaluate::calc division by zero"));
        return left / right;
    default:
        // Reached for '^', the only other sign that isZnak accepts.
        return std::pow(left, right);
    }
}

// A one-byte text is a sign (+ - * / ^) or a digit; longer texts are values.
bool Evaluate::isZnak(const QByteArray &text)
{
    // Texts of several bytes, such as 10 or -2, are values.
    if (text.size() != 1)
        return false;
    const char c = text.at(0);
    if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^')
        return true;
    if (isDigit(c))
        return false;
    // A one-byte text such as a lone letter throws.
    throw EvaluateException(QStringLiteral("Evaluate::isZnak unknown symbols"));
}

// Records the pieces of the formula: "(" and the text before it; the text
// before any other separator and the separator; then the text after the last.
void Evaluate::takeAllElements(const QByteArray &formula)
{
    // a+(b) gives a, +, (, an empty piece, b, ), and a final empty piece.
    QByteArray pending;
    for (const char c : formula) {
        // Zero bytes are kept away from strchr, which would match the terminator of the separator
        // string.
        if (c == '\0' || !std::strchr(separators, c)) {
            pending += c;
            continue;
        }
        if (c == '(') {
            m_elements.append(QByteArray(1, c));
            m_elements.append(pending);
        } else {
            m_elements.append(pending);
            m_elements.append(QByteArray(1, c));
        }
        pending.clear();
    }
    m_elements.append(pending);
}

// The scan of parce without brackets and output: every operand that is not
// a number names a variable, which has no value yet.
void Evaluate::analyze(const QByteArray &formula)
{
    bool missingOperand = false;
    const QList<FormulaText::Piece> pieces = FormulaText::split(formula, separators, {}, &missingOperand);
    // analyze builds no output, so this flag records whether an operand came before, in place of
    // parce's empty-output test.
    bool operandMet = false;
    for (int i = 0; i < pieces.size(); ++i) {
        const FormulaText::Piece &piece = pieces.at(i);
        if (!piece.sign) {
            operandMet = true;
            addVariable(piece.text);
        } else if (piece.text == "+" && FormulaText::followsSign(pieces, i) && !operandMet) {
            throw EvaluateException(QStringLiteral("Evaluate::parce incorrect data"));
        }
    }
    if (missingOperand)
        throw EvaluateException(QStringLiteral("Evaluate::takeLastSymbols last symbols is empty"));
}

void Evaluate::addVariable(const QByteArray &text)
{
    // Numbers are skipped. A name met twice stays a single entry set to unset.
    if (!isNumber(text))
        m_variables.insert(text, unset);
}

bool testEvaluate()
{
    struct Case
    {
        const char *formula;
        double expected;
    };
    static const Case cases[] = {
        {"0*100/2", 0},          {"-2/-2", 1},
        {"4", 4},                {"(8+2*5)/(1+3*2-4)", 6},
        {"(3+7)*9-(3+7)*8", 10}, {"((1+2)*4)+3", 15},
        {"11*6-(-10+4)*2", 78},  {"3+7*9-3+7*8", 119},
    };
    Evaluate evaluate;
    for (const Case &c : cases) {
        bool ok = false;
        // Compares exactly, and the first mismatch ends the test. For example, (8+2*5)/(1+3*2-4)
        // must give 18 / 3 = 6.
        if (evaluate.makeCalculate(QString::fromLatin1(c.formula), ok) != c.expected)
            return false;
    }
    return true;
}
