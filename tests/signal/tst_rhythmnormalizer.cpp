#include "KrTest.h"
#include "signal/spectrum/RhythmNormalizer.h"

namespace {

// Low and top never move (history sizes 0): the result is the reading itself.
RhythmNormalizer fixedRange(int window, bool limit = true)
{
    return RhythmNormalizer(0, 100, 0, 100, 0, 0, 100, 0, 10, window, limit);
}

} // namespace

class TestRhythmNormalizer : public QObject
{
    Q_OBJECT
private slots:
    void construction()
    {
        RhythmNormalizer r(5, 50, 10, 20, 4, 60, 80, 4, 6, 3, false);
        // Initial low and top are raised to their floors, not lowered to their ceilings.
        QCOMPARE(r.getLow(), 10.0f);
        QCOMPARE(r.getTop(), 60.0f);
        QCOMPARE(r.getLastValue(), 0.0f);
        QCOMPARE(r.current.value, -1.0f);
        QCOMPARE(r.current.low, -1.0f);
        QCOMPARE(r.current.top, -1.0f);
        QCOMPARE(r.current.level, -1.0f);
        QCOMPARE(r.current.extraFlag, false);
        QCOMPARE(r.current.timestampMs, qint64(0));
        QCOMPARE(r.getHistorySize(), 6);
        QCOMPARE(r.getHistorySizeLow(), 4);
        QCOMPARE(r.getHistorySizeTop(), 4);
        QVERIFY(!r.isLimitedTo100());
        QVERIFY(r.getHistoryOfValues().isEmpty());
    }

    // init(0, 100, 0, 100, 4, 0, 100, 4, 4, 2, true) seeds 0, 100, 0, 100;
    // the readings 50, 80 and 10 then move low, top, result and level as listed.
    void workedExample()
    {
        struct Row
        {
            float reading, low, top, result, level;
        };
        const Row rows[] = {
            {50, 25, 100, 33.333332f, 33}, // mean 62.5; below: 0, 50; at or above: 100, 100
            {80, 25, 90, 84.615387f, 58},  // mean 57.5; below: 0, 50; at or above: 100, 80
            {10, 30, 90, 0, 42},           // mean 60; below: 50, 10; result -33.3 becomes 0
        };
        RhythmNormalizer r(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, false);
        r.current.extraFlag = true; // the owner's flag survives init and readings
        r.init(0, 100, 0, 100, 4, 0, 100, 4, 4, 2, true);
        for (const Row &row : rows) {
            const qint64 time = qint64(row.reading) * 1000;
            r.addValue(row.reading, time);
            const QByteArray at = QByteArray::number(row.reading);
            QVERIFY2(r.getLow() == row.low && r.current.low == row.low, at);
            QVERIFY2(r.getTop() == row.top && r.current.top == row.top, at);
            QVERIFY2(r.getLastValue() == row.result && r.getHistoryOfValues().last() == row.result, at);
            QVERIFY2(r.current.level == row.level, at);
            QVERIFY2(r.current.value == row.reading && r.current.timestampMs == time, at);
            QVERIFY(r.current.extraFlag);
        }
        QCOMPARE(r.getHistoryOfLow(), (QList<float>{25, 25, 30}));
        QCOMPARE(r.getHistoryOfTop(), (QList<float>{100, 90, 90}));
        QCOMPARE(r.getHistoryOfValues(), (QList<float>{33.333332f, 84.615387f, 0}));

        // init starts the histories again but keeps the last value and current reading.
        r.init(0, 100, 0, 100, 4, 0, 100, 4, 4, 2, true);
        QVERIFY(r.getHistoryOfValues().isEmpty());
        QVERIFY(r.getHistoryOfLow().isEmpty());
        QCOMPARE(r.getLastValue(), 0.0f);
        QCOMPARE(r.current.level, 42.0f);
        QCOMPARE(r.getLow(), 0.0f);
        r.addValue(50, 1); // and the levels: 33 alone, not (0 + 33) / 2
        QCOMPARE(r.current.level, 33.0f);
    }

    void clampsReadings_data()
    {
        QTest::addColumn<bool>("limit");
        QTest::addColumn<float>("reading");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("result");
        QTest::newRow("limit, 150") << true << 150.0f << 100.0f << 100.0f;
        QTest::newRow("limit, -5") << true << -5.0f << 0.0f << 0.0f;
        QTest::newRow("no limit, 150") << false << 150.0f << 150.0f << 150.0f;
        QTest::newRow("no limit, -5") << false << -5.0f << 0.0f << 0.0f;
    }

    void clampsReadings()
    {
        QFETCH(bool, limit);
        QFETCH(float, reading);
        RhythmNormalizer r = fixedRange(1, limit);
        r.addValue(reading, 1);
        QTEST(r.current.value, "value");
        QTEST(r.getLastValue(), "result");
    }

    // A low learnt at or above top pushes top to low + 0.01.
    void topStaysAboveLow()
    {
        // Low may rise to 90 while top is held to at most 50.
        RhythmNormalizer r(0, 10, 0, 90, 2, 0, 50, 2, 2, 1, false);
        r.addValue(80, 1); // values 10, 80: low = 10, top = min(50, 80) = 50
        r.addValue(90, 2); // values 80, 90: low = 80, top = 50 -> 80.01
        QCOMPARE(r.getLow(), 80.0f);
        QCOMPARE(r.getTop(), float(80.0 + 0.01));
        QCOMPARE(r.getLastValue(), float((90.0f - 80.0f) * 100 / (float(80.0 + 0.01) - 80.0f)));
        QVERIFY(r.getLastValue() > 100); // no limit: above 100 is allowed
    }

    void historySizesDecideWhatIsLearnt_data()
    {
        QTest::addColumn<int>("lowSize");
        QTest::addColumn<float>("low");
        QTest::newRow("more than kept") << 5 << 20.0f; // unchanged
        QTest::newRow("none") << 0 << 20.0f;           // unchanged
        QTest::newRow("all kept") << 4 << 15.0f;       // mean 52.5; below it: 20 and 10
    }

    void historySizesDecideWhatIsLearnt()
    {
        QFETCH(int, lowSize);
        // Seeds 20, 90, 20, 90; the reading 10 makes 90, 20, 90, 10.
        RhythmNormalizer r(20, 90, 0, 100, lowSize, 0, 100, 0, 4, 1, true);
        r.addValue(10, 1);
        QTEST(r.getLow(), "low");
        QCOMPARE(r.getTop(), 90.0f);
    }

    void partialValues()
    {
        RhythmNormalizer r = fixedRange(1);
        QVERIFY(!r.addValueFromPartial(5)); // nothing collected: nothing changes
        QVERIFY(r.getHistoryOfValues().isEmpty());
        QCOMPARE(r.current.timestampMs, qint64(0));

        r.addPartialValue(10);
        r.addPartialValue(20);
        r.addPartialValue(60);
        QCOMPARE(r.partialValuesCount(), 3);
        QVERIFY(r.addValueFromPartial(7));
        QCOMPARE(r.partialValuesCount(), 0);
        QCOMPARE(r.current.value, 30.0f);
        QCOMPARE(r.current.timestampMs, qint64(7));

        r.addPartialValue(1);
        r.clearPartialValues();
        QVERIFY(!r.addValueFromPartial(8));
        r.addPartialValue(1);
        r.init(0, 100, 0, 100, 0, 0, 100, 0, 10, 1, true); // init drops them too
        QCOMPARE(r.partialValuesCount(), 0);
    }

    void historySizeSetters_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("stored");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("-3") << -3 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("250000") << 250000 << 100000;
    }

    void historySizeSetters()
    {
        QFETCH(int, size);
        RhythmNormalizer r = fixedRange(1);
        r.setHistorySize(size);
        r.setHistorySizeLow(size);
        r.setHistorySizeTop(size);
        QTEST(r.getHistorySize(), "stored");
        QTEST(r.getHistorySizeLow(), "stored");
        QTEST(r.getHistorySizeTop(), "stored");
    }

    // The level averages the last `window` integer results; the window is
    // the low eight bits of the argument and at least 1.
    void levelWindow_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("zeros");
        QTest::addColumn<float>("level");
        QTest::newRow("1") << 1 << 0 << 100.0f;
        QTest::newRow("256 acts as 1") << 256 << 1 << 0.0f;
        QTest::newRow("300 is 44, 100 still inside") << 300 << 43 << 2.0f; // 100 / 44
        QTest::newRow("300 is 44, 100 gone") << 300 << 44 << 0.0f;
        QTest::newRow("45 keeps it") << 45 << 44 << 2.0f; // 100 / 45
    }

    void levelWindow()
    {
        QFETCH(int, window);
        QFETCH(int, zeros);
        RhythmNormalizer r = fixedRange(window);
        r.addValue(100, 0);
        for (int i = 0; i < zeros; ++i)
            r.addValue(0, i + 1);
        QTEST(r.current.level, "level");
    }

    void levelIsAnIntegerMean()
    {
        RhythmNormalizer r = fixedRange(2, false);
        r.addValue(33.3f, 1);
        r.addValue(84.6f, 2);
        QCOMPARE(r.current.level, 58.0f); // (33 + 84) / 2 in integers
        r.addValue(1e12f, 3);             // an enormous result saturates instead of overflowing
        QVERIFY(r.current.level > 1e9f);
    }

    void emptyValueHistoryKeepsNothing_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("0") << 0;
        QTest::newRow("negative") << -4;
    }

    void emptyValueHistoryKeepsNothing()
    {
        QFETCH(int, size);
        RhythmNormalizer r(0, 100, 0, 100, 1, 0, 100, 1, size, 1, true);
        r.addValue(50, 9);
        r.addValue(70, 10);
        QCOMPARE(r.current.value, -1.0f);
        QCOMPARE(r.current.timestampMs, qint64(0));
        QVERIFY(r.getHistoryOfValues().isEmpty());
        QCOMPARE(r.getLastValue(), 0.0f);
    }
};

KR_TEST_MAIN(TestRhythmNormalizer)
#include "tst_rhythmnormalizer.moc"
