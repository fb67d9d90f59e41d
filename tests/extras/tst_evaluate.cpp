/*
 * Tests the Evaluate formula evaluator on direct calculation, variable analysis and failure
 * messages. makeCalculate(formula, ok) returns a value and reports success through ok.
 * makeAnalyzeFormula collects variable names, setVariablesValue fills them, and isReady reports
 * whether the one-argument makeCalculate can run. The table rows fix how signs, brackets and
 * blanks are read, that results are rounded to six significant digits, and the exact error text
 * for each failure. Generated formulas are compared against an external reference, and scrambled
 * text checks that a reused evaluator behaves like a fresh one.
 */
#include "FormulaChecks.h"
#include "FormulaGenerator.h"
#include "FormulaMessages.h"
#include "KrTest.h"
#include "extras/eval/Evaluate.h"

#include <cmath>

namespace {

bool sameValue(double a, double b)
{
    // NaN never equals itself, so two NaN results count as the same only through the explicit
    // check.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

class TestEvaluate : public QObject
{
    Q_OBJECT
private slots:
    void selfTest() { QVERIFY(testEvaluate()); }

    void formulas_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("value");
        // A non-empty error also means the expected value is 0, because every failing row lists
        // 0.0.
        QTest::addColumn<QString>("error"); // empty: success

        QTest::newRow("empty") << "" << 0.0 << "";
        QTest::newRow("blanks only") << "   " << 0.0 << "";
        QTest::newRow("empty brackets") << "()" << 0.0 << "";
        QTest::newRow("number") << "5" << 5.0 << "";
        QTest::newRow("bracketed") << "(5)" << 5.0 << "";
        // Reading stops at the second point without an error, so only 1.5 is used.
        QTest::newRow("two points") << "1.5.2" << 1.5 << "";
        QTest::newRow("a lone number keeps its digits") << "123456789" << 123456789.0 << "";
        // A lone number keeps all its digits, but the result of an operation is rounded to six
        // significant digits: 123456789 becomes 123457000.
        QTest::newRow("results keep six digits") << "123456789+0" << 123457000.0 << "";
        // 1/3 is rounded to 0.333333 before the multiplication, so the product is 0.999999, not 1.
        QTest::newRow("third through its text") << "1/3*3" << 0.999999 << "";
        QTest::newRow("tenths") << "0.1+0.2" << 0.3 << "";
        QTest::newRow("decimal point") << "1.5*2" << 3.0 << "";
        QTest::newRow("blanks between") << " 1 + 2 * 3 " << 7.0 << "";
        QTest::newRow("minus from the left") << "10-2-3-4" << 1.0 << "";
        QTest::newRow("product before sum") << "2-3*4+5" << -5.0 << "";
        QTest::newRow("division from the left") << "8/2/2" << 2.0 << "";
        QTest::newRow("products") << "2*3*4*5" << 120.0 << "";
        QTest::newRow("minus after bracket subtracts") << "(1)-2" << -1.0 << "";
        QTest::newRow("negative factor after bracket") << "(1)*-2" << -2.0 << "";
        QTest::newRow("negative factor") << "2*-3" << -6.0 << "";
        QTest::newRow("negative number after minus") << "5--3" << 8.0 << "";

        // A minus before a bracket is read as the start of a name, which then fails as an unknown
        // variable.
        QTest::newRow("minus before bracket") << "-(2)" << 0.0 << "Evaluate::addValue Unknown variable";
        QTest::newRow("leading plus") << "+2" << 0.0 << "Evaluate::parce incorrect data";
        QTest::newRow("plus after bracket") << "3*(+2)" << 0.0 << "Evaluate::takeLastValue stack is empty";
        QTest::newRow("unclosed bracket") << "(2+3" << 0.0 << "Evaluate::isZnak unknown symbols";
        QTest::newRow("unopened bracket") << "2+3)" << 0.0 << "Evaluate::processBackBrace front brace not found";
        QTest::newRow("trailing sign") << "2*" << 0.0 << "Evaluate::takeLastSymbols last symbols is empty";
        QTest::newRow("division by zero") << "7/0" << 0.0 << "Evaluate::calc division by zero";
        QTest::newRow("division by a zero result") << "1/(2-2)" << 0.0 << "Evaluate::calc division by zero";
        QTest::newRow("power is no sign") << "2^3" << 0.0 << "Evaluate::addValue Unknown variable";
        QTest::newRow("unknown name") << "a+1" << 0.0 << "Evaluate::addValue Unknown variable";
        // Only spaces are stripped; a tab stays in the text and cannot be read as a number or a
        // sign.
        QTest::newRow("only blanks are removed") << "1\t+2" << 0.0 << "Evaluate::addValue Unknown variable";
    }
    void formulas()
    {
        QFETCH(QString, formula);
        QFETCH(double, value);
        QFETCH(QString, error);
        Evaluate evaluate;
        // ok starts as the opposite of the expected outcome, so the comparison shows that
        // makeCalculate sets it in both directions.
        bool ok = !error.isEmpty();
        const double result = evaluate.makeCalculate(formula, ok);
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(result, value);
        QCOMPARE(evaluate.getErrorString(), error);
    }

    // Qt sets the C library's locale from the environment; under a locale
    // with a decimal comma the C conversions would read "1.5" as 1.
    void numbersIgnoreTheLocale()
    {
        // If the comma locale cannot be set, the test is skipped instead of passing without
        // checking anything.
        CommaLocale comma;
        if (!comma.ok())
            QSKIP("the ru_RU.UTF-8 locale is not installed");
        Evaluate evaluate;
        bool ok = false;
        QCOMPARE(evaluate.makeCalculate("1.5*2", ok), 3.0);
        QCOMPARE(evaluate.makeCalculate("1/3*3", ok), 0.999999);
        QCOMPARE(evaluate.makeCalculate("0.25+0.5", ok), 0.75);
        QVERIFY(ok);
    }

    void failureTextOutlivesSuccess()
    {
        Evaluate evaluate;
        bool ok = true;
        evaluate.makeCalculate("7/0", ok);
        QVERIFY(!ok);
        QCOMPARE(evaluate.makeCalculate("1+1", ok), 2.0);
        QVERIFY(ok);
        // A later success does not clear the message, so getErrorString alone cannot tell whether
        // the last call failed.
        QCOMPARE(evaluate.getErrorString(), QString("Evaluate::calc division by zero"));
    }

    void variables()
    {
        Evaluate evaluate;
        QList<QString> names{"before"};
        // Names are appended after what the list already holds, not in place of it.
        QVERIFY(evaluate.makeAnalyzeFormula("a*b+c", names));
        QCOMPARE(names, QList<QString>({"before", "a", "b", "c"}));
        QVERIFY(!evaluate.isReady());
        QVERIFY(!evaluate.setVariablesValue("d", "1"));
        QVERIFY(evaluate.setVariablesValue("a", "2"));
        QVERIFY(evaluate.setVariablesValue("b", "3"));
        QVERIFY(!evaluate.isReady());
        bool ok = true;
        // With c still unset the calculation fails, returns 0 and sets ok to false.
        QCOMPARE(evaluate.makeCalculate(ok), 0.0);
        QVERIFY(!ok);
        QCOMPARE(evaluate.getErrorString(), QString("Evaluate::addValue uninitialized variable ####"));
        QVERIFY(evaluate.setVariablesValue("c", "4"));
        QVERIFY(evaluate.isReady());
        QCOMPARE(evaluate.makeCalculate(ok), 10.0);
        QVERIFY(ok);

        // The same formula again: nothing is listed, the values stay.
        names.clear();
        // Analysing the same formula again lists no names and keeps the values already set.
        QVERIFY(evaluate.makeAnalyzeFormula("a*b+c", names));
        QVERIFY(names.isEmpty());
        QCOMPARE(evaluate.makeCalculate(ok), 10.0);
        // A new formula forgets the old names.
        QVERIFY(evaluate.makeAnalyzeFormula("x-2", names));
        QCOMPARE(names, QList<QString>({"x"}));
        // After the new formula, the earlier name a is no longer known and setting it fails.
        QVERIFY(!evaluate.setVariablesValue("a", "1"));
    }

    void analysedNames_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("names");
        // A minus at the start is taken into the name, so the variable is "-x", not x.
        QTest::newRow("leading minus belongs to the name") << "-x+1" << QStringList{"-x"};
        QTest::newRow("minus after a name subtracts") << "x-2" << QStringList{"x"};
        QTest::newRow("numbers are no names") << "1.5*2-.5" << QStringList{};
        // Names come back sorted and without duplicates, whatever their order or count in the
        // formula.
        QTest::newRow("sorted, each once") << "zeta+alpha*zeta" << QStringList{"alpha", "zeta"};
        QTest::newRow("blanks removed") << " tick - tock " << QStringList{"tick", "tock"};
        QTest::newRow("names in UTF-8") << QString::fromUtf8("ширина*2") << QStringList{QString::fromUtf8("ширина")};
    }
    void analysedNames()
    {
        QFETCH(QString, formula);
        Evaluate evaluate;
        QList<QString> names;
        QVERIFY(evaluate.makeAnalyzeFormula(formula, names));
        QTEST(QStringList(names), "names");
    }

    void analysisFailures_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("leading plus") << "+a" << "Evaluate::parce incorrect data" << QStringList{};
        QTest::newRow("trailing sign") << "a*b+" << "Evaluate::takeLastSymbols last symbols is empty"
                                       << QStringList{"a", "b"};
    }
    void analysisFailures()
    {
        QFETCH(QString, formula);
        QFETCH(QString, error);
        QFETCH(QStringList, kept);
        Evaluate evaluate;
        QList<QString> names;
        QVERIFY(!evaluate.makeAnalyzeFormula(formula, names));
        // On failure the output list stays empty, yet the names read before the failing point are
        // kept internally.
        QVERIFY(names.isEmpty());
        QCOMPARE(evaluate.getErrorString(), error);
        // The names met before the failure stay in the table.
        for (const QString &name : kept)
            QVERIFY(evaluate.setVariablesValue(name, "1"));
        // The failed formula stays stored: analysing it again succeeds at once.
        QVERIFY(evaluate.makeAnalyzeFormula(formula, names));
    }

    void elements()
    {
        Evaluate evaluate;
        QList<QString> names;
        QVERIFY(evaluate.makeAnalyzeFormula("a", names));
        QVERIFY(evaluate.makeAnalyzeFormula("b", names));
        QList<QString> pieces;
        // Elements from successive analyses accumulate: after "a" and then "b" both are listed.
        QVERIFY(evaluate.getAllElements(pieces));
        QCOMPARE(pieces, QList<QString>({"a", "b"}));

        Evaluate other;
        QList<QString> none;
        // Before any analysis there are no elements, and the call returns false.
        QVERIFY(!other.getAllElements(none));
        QVERIFY(other.makeAnalyzeFormula("(a+b)*c", names));
        QVERIFY(other.makeAnalyzeFormula("a+", names) == false);
        QVERIFY(other.getAllElements(none));
        // The failed "a+" still added its pieces after those of the first formula, including the
        // empty entries shown after brackets and after the trailing sign.
        QCOMPARE(none, QList<QString>({"(", "", "a", "+", "b", ")", "", "*", "c", "a", "+", ""}));
    }

    // A variable whose value is the one-byte text "^" brings the power sign.
    void powerThroughAVariable()
    {
        Evaluate evaluate;
        QList<QString> names;
        QVERIFY(evaluate.makeAnalyzeFormula("(2)(3)p", names));
        QCOMPARE(names, QList<QString>({"p"}));
        // The value "^" is placed between the two bracketed numbers, so the formula works out as 2
        // to the power 3, giving 8.
        QVERIFY(evaluate.setVariablesValue("p", "^"));
        bool ok = false;
        QCOMPARE(evaluate.makeCalculate(ok), 8.0);
        QVERIFY(ok);
    }

    // An independent reference (recursive descent, every step rounded through
    // its "%g" text) on generated formulas.
    void agreesWithReference()
    {
        // The reference runs in python3, so without it there is nothing to compare against.
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        FormulaGenerator generator(20240611);
        QStringList formulas;
        for (int i = 0; i < 4000; ++i)
            formulas << generator.arithmetic();
        Evaluate evaluate;
        const ReferenceComparison c = compareWithReference("arith", formulas, [&evaluate](const QString &formula) {
            bool ok = false;
            const double value = evaluate.makeCalculate(formula, ok);
            // Seventeen significant digits print the double exactly, so any difference from the
            // reference shows as a disagreement.
            return ok ? "ok " + QString::number(value, 'g', 17) : "error " + evaluate.getErrorString();
        });
        // Every formula must get an answer, so the reference must not skip any.
        QCOMPARE(c.answered, formulas.size());
        QCOMPARE(c.disagreements, 0);
        // Some formulas divide by zero: the failure path was compared too.
        QVERIFY(c.failures > 0);
        // The upper bound keeps most generated formulas on the success path.
        QVERIFY(c.failures < formulas.size() / 4);
    }

    // Any text: no crash, a failure gives 0 and one of the known messages,
    // and a reused evaluator gives what a fresh one gives.
    void scrambledFormulas()
    {
        FormulaGenerator generator(7);
        Evaluate reused;
        for (int i = 0; i < 20000; ++i) {
            const QString formula = generator.scramble();
            bool ok = false;
            const double value = reused.makeCalculate(formula, ok);
            Evaluate fresh;
            bool freshOk = false;
            const double freshValue = fresh.makeCalculate(formula, freshOk);
            // The fresh evaluator has never held state, so any difference points to state carried
            // over in the reused one.
            QVERIFY2(ok == freshOk && sameValue(value, freshValue), qPrintable(formula));
            if (!ok) {
                QCOMPARE(value, 0.0);
                // A failure must give one of the known arithmetic messages and nothing else.
                QVERIFY2(arithmeticFormulaMessages().contains(reused.getErrorString()),
                         qPrintable(reused.getErrorString()));
            }
            QList<QString> names;
            if (fresh.makeAnalyzeFormula(formula, names)) {
                for (const QString &name : names)
                    QVERIFY(fresh.setVariablesValue(name, "2"));
                QVERIFY(fresh.isReady());
                // The result is not checked; the call must only finish without crashing once all
                // variables hold values.
                fresh.makeCalculate(ok);
            } else {
                QVERIFY2(isAnalysisFailure(fresh.getErrorString()), qPrintable(formula));
            }
        }
    }
};

KR_TEST_MAIN(TestEvaluate)
#include "tst_evaluate.moc"
