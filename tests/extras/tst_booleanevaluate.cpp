/*
 * Tests BooleanEvaluate in six slots. The first captures the self test's log lines through a
 * message handler, and the second checks a table of formulas with the expected truth and error
 * text. Others check number parsing under a comma locale and that an error text survives a later
 * success. The last two compare 4000 generated conditions with a python3 reference evaluator and
 * run 20000 scrambled formulas, on which a reused evaluator must answer as a fresh one does.
 */
#include "FormulaChecks.h"
#include "FormulaGenerator.h"
#include "FormulaMessages.h"
#include "KrTest.h"
#include "extras/eval/BooleanEvaluate.h"

namespace {

// Global so that the plain function handler can append to it; it is cleared before each use.
QStringList captured;

// Type and context are ignored: every message, whatever its level, is kept as its text only.
void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured << text;
}

} // namespace

class TestBooleanEvaluate : public QObject
{
    Q_OBJECT
private slots:
    void selfTestWritesOneLinePerFormula()
    {
        captured.clear();
        // The handler is in place only around the self test and the previous one is restored
        // before any check, so failures are reported as usual.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const bool passed = testBooleanEvaluate();
        qInstallMessageHandler(previous);
        QVERIFY(passed);
        // 39 lines: one per formula of the self test.
        QCOMPARE(captured.size(), 39);
        // In text order, every formula succeeding.
        QCOMPARE(captured.first(), QString("CORRECT \"!false\" = true -> true"));
        QCOMPARE(captured.at(1), QString("CORRECT \"!true\" = false -> true"));
        QVERIFY(captured.contains("CORRECT \"(2 <= 2)!=1\" = false -> true"));
        QCOMPARE(captured.last(), QString("CORRECT \"true||0\" = true -> true"));
        QString previousFormula;
        for (const QString &line : qAsConst(captured)) {
            QVERIFY2(line.startsWith("CORRECT \"") && line.endsWith(" -> true"), qPrintable(line));
            // mid(9) skips the 9 characters of `CORRECT "`, and the length runs up to the last `"
            // = `, so `CORRECT "!false" = true -> true` gives `!false`.
            const QString formula = line.mid(9, line.lastIndexOf("\" = ") - 9);
            // Strictly rising: the self test walks its formulas in string order and none appears
            // twice.
            QVERIFY2(previousFormula < formula, qPrintable(formula));
            previousFormula = formula;
        }
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<QString>("error"); // empty: success

        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("product before comparison") << "2*3==6" << true << "";
        QTest::newRow("sum before comparison") << "1+1<3" << true << "";
        // Without brackets this pair of comparisons is false, while the bracketed row below is
        // true; the rows pin how the evaluator groups them.
        QTest::newRow("comparisons group from the right") << "1<2&&3<4" << false << "";
        QTest::newRow("bracketed comparisons") << "(1<2)&&(3<4)" << true << "";
        QTest::newRow("and before or from the right") << "0&&1||1" << false << "";
        QTest::newRow("minus from the left") << "5-3-1==1" << true << "";
        QTest::newRow("decimal point") << "1.5<1.6" << true << "";
        QTest::newRow("third through its text") << "1/3*3==0.999999" << true << "";
        QTest::newRow("lone negation") << "!0" << true << "";
        QTest::newRow("negated word anywhere") << "!true||0" << false << "";
        QTest::newRow("negated word in a formula") << "!false&&1" << true << "";
        // Rows in pairs pin the length rules: a three-byte name reads 0 while a one-byte name is
        // an unknown symbol, and "-10" is a number while "-5" is taken as a sign.
        QTest::newRow("three-byte name reads 0") << "abc<1" << true << "";
        QTest::newRow("three-byte negative") << "-10<0" << true << "";
        QTest::newRow("blanks") << " 4 >= 4 " << true << "";

        QTest::newRow("two-byte negation in a formula") << "!0||1" << false << "BooleanEvaluate::isZnak unknown symbols";
        QTest::newRow("one-byte name") << "x<1" << false << "BooleanEvaluate::isZnak unknown symbols";
        QTest::newRow("two-byte negative is a sign") << "-5<0" << false << "BooleanEvaluate::takeLastValue stack is empty";
        QTest::newRow("division by zero") << "1/0>0" << false << "BooleanEvaluate::calc division by zero";
        QTest::newRow("trailing two-byte sign") << "1&&" << false << "BooleanEvaluate::takeLastSymbols last symbols is empty";
        QTest::newRow("negated bracket") << "!(1<2)" << false << "BooleanEvaluate::isZnak unknown symbols";
        QTest::newRow("leading plus") << "+1>0" << false << "BooleanEvaluate::parce incorrect data";
        QTest::newRow("unopened bracket") << "1<2)" << false << "BooleanEvaluate::processBackBrace front brace not found";
    }
    void conditions()
    {
        QFETCH(QString, formula);
        QFETCH(bool, holds);
        QFETCH(QString, error);
        BooleanEvaluate evaluate;
        // ok starts opposite to the expected outcome, which proves makeCalculate sets it in both
        // directions.
        bool ok = !error.isEmpty();
        QCOMPARE(evaluate.makeCalculate(formula, ok), holds);
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(evaluate.getErrorString(), error);
    }

    void numbersIgnoreTheLocale()
    {
        // The ru_RU.UTF-8 locale writes decimals with a comma; the formulas must still read "1.5"
        // with a point.
        CommaLocale comma;
        if (!comma.ok())
            QSKIP("the ru_RU.UTF-8 locale is not installed");
        BooleanEvaluate evaluate;
        bool ok = false;
        QVERIFY(evaluate.makeCalculate("1.5<1.6", ok));
        QVERIFY(evaluate.makeCalculate("1/3*3==0.999999", ok));
        QVERIFY(!evaluate.makeCalculate("0.5==0", ok));
        // The three calls share ok, so only the last one's flag is checked.
        QVERIFY(ok);
    }

    void failureTextOutlivesSuccess()
    {
        BooleanEvaluate evaluate;
        bool ok = true;
        evaluate.makeCalculate("x<1", ok);
        QVERIFY(!ok);
        QVERIFY(evaluate.makeCalculate("2>1", ok));
        QVERIFY(ok);
        // The success just before did not clear the error text of the failed call.
        QCOMPARE(evaluate.getErrorString(), QString("BooleanEvaluate::isZnak unknown symbols"));
    }

    void agreesWithReference()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        // The fixed seed makes the 4000 conditions the same on every run, so a disagreement can be
        // reproduced.
        FormulaGenerator generator(1789);
        QStringList formulas;
        for (int i = 0; i < 4000; ++i)
            formulas << generator.condition();
        BooleanEvaluate evaluate;
        const ReferenceComparison c = compareWithReference("bool", formulas, [&evaluate](const QString &formula) {
            bool ok = false;
            const bool holds = evaluate.makeCalculate(formula, ok);
            // Each answer is written as "ok true", "ok false" or "error <message>" and is compared
            // with the reference's answer for the same formula.
            return ok ? QString(holds ? "ok true" : "ok false") : "error " + evaluate.getErrorString();
        });
        QCOMPARE(c.answered, formulas.size());
        QCOMPARE(c.disagreements, 0);
        // Both outcomes occur often enough to mean something.
        QVERIFY(c.holding > formulas.size() / 5);
        QVERIFY(c.holding < formulas.size() * 4 / 5);
    }

    void scrambledFormulas()
    {
        FormulaGenerator generator(11);
        BooleanEvaluate reused;
        for (int i = 0; i < 20000; ++i) {
            const QString formula = generator.scramble();
            bool ok = false;
            const bool holds = reused.makeCalculate(formula, ok);
            BooleanEvaluate fresh;
            bool freshOk = false;
            // A fresh evaluator per formula must give the same value and flag as the reused one,
            // so nothing from earlier formulas may change a result.
            QVERIFY2(fresh.makeCalculate(formula, freshOk) == holds && ok == freshOk, qPrintable(formula));
            if (!ok) {
                QVERIFY(!holds);
                // A failure must give false and one of the known messages.
                QVERIFY2(booleanFormulaMessages().contains(reused.getErrorString()), qPrintable(reused.getErrorString()));
            }
        }
    }
};

KR_TEST_MAIN(TestBooleanEvaluate)
#include "tst_booleanevaluate.moc"
