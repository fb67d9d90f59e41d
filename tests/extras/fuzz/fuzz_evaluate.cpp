// libFuzzer target: arbitrary text into both formula evaluators. The first
// byte picks the evaluator; the rest is the formula (for the arithmetic one
// also analysed, its variables set and the stored formula evaluated).
// Whatever arrives: no crash, a failure gives 0 (false) and one of the known
// messages, and a fresh evaluator gives what a used one gives.

#include "extras/eval/BooleanEvaluate.h"
#include "extras/eval/Evaluate.h"
#include "FormulaMessages.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

Evaluate &usedArithmetic()
{
    static Evaluate evaluate;
    return evaluate;
}

BooleanEvaluate &usedBoolean()
{
    static BooleanEvaluate evaluate;
    return evaluate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString formula = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (data[0] & 1) {
        bool ok = false;
        const bool holds = usedBoolean().makeCalculate(formula, ok);
        BooleanEvaluate fresh;
        bool freshOk = false;
        check(fresh.makeCalculate(formula, freshOk) == holds && freshOk == ok);
        if (!ok)
            check(!holds && booleanFormulaMessages().contains(fresh.getErrorString()));
        return 0;
    }

    bool ok = false;
    const double value = usedArithmetic().makeCalculate(formula, ok);
    Evaluate fresh;
    bool freshOk = false;
    check(same(fresh.makeCalculate(formula, freshOk), value) && freshOk == ok);
    if (!ok)
        check(value == 0 && arithmeticFormulaMessages().contains(fresh.getErrorString()));

    QList<QString> names;
    if (!fresh.makeAnalyzeFormula(formula, names)) {
        check(isAnalysisFailure(fresh.getErrorString()));
        return 0;
    }
    const QString values[] = {"2", "-1.5", "^", "(", "", "0"};
    for (int i = 0; i < names.size(); ++i)
        check(fresh.setVariablesValue(names.at(i), values[((data[0] >> 1) + i) % 6]));
    check(fresh.isReady());
    const double bound = fresh.makeCalculate(ok);
    if (!ok)
        check(bound == 0 && arithmeticFormulaMessages().contains(fresh.getErrorString()));
    return 0;
}
