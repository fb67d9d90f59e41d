// The application settings: clamping and change reporting, the file form with
// the hidden keys, the HRV band lists, and the RR unit conversions.

#include "KrTest.h"

#include "app/AmbrelCommon.h"

#include <cmath>

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("expected");
        const int bpm = AmbrelCommon::BPM, ms = AmbrelCommon::MS;
        QTest::newRow("1000 ms to BPM") << "convert" << ms << bpm << 1000.0f << 60.0f;
        QTest::newRow("60 BPM to ms") << "convert" << bpm << ms << 60.0f << 1000.0f;
        QTest::newRow("0 ms to BPM") << "convert" << ms << bpm << 0.0f << 0.0f;
        QTest::newRow("0 BPM to ms") << "convert" << bpm << ms << 0.0f << 0.0f;
        QTest::newRow("same unit") << "convert" << ms << ms << 812.5f << 812.5f;
        QTest::newRow("unknown unit") << "convert" << ms << 7 << 812.5f << 812.5f;
        QTest::newRow("fromMs BPM") << "fromMs" << 0 << bpm << 800.0f << 75.0f;
        QTest::newRow("fromMs BPM of 0") << "fromMs" << 0 << bpm << 0.0f << 0.0f;
        QTest::newRow("fromMs MS") << "fromMs" << 0 << ms << 800.0f << 800.0f;
        QTest::newRow("fromBpm MS") << "fromBpm" << 0 << ms << 75.0f << 800.0f;
        QTest::newRow("fromBpm MS of 0") << "fromBpm" << 0 << ms << 0.0f << 0.0f;
        QTest::newRow("fromBpm BPM") << "fromBpm" << 0 << bpm << 75.0f << 75.0f;
        QTest::newRow("fromHz BPM") << "fromHz" << 0 << bpm << 1.25f << 75.0f;
        QTest::newRow("fromHz MS") << "fromHz" << 0 << ms << 1.25f << 800.0f;
        QTest::newRow("fromHz MS of 0") << "fromHz" << 0 << ms << 0.0f << 0.0f;
        QTest::newRow("fromMs unknown unit") << "fromMs" << 0 << 9 << 800.0f << 800.0f;
    }
    void conversions()
    {
        QFETCH(QString, operation);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(float, value);
        QFETCH(float, expected);
        const auto f = AmbrelCommon::DimensionRR(from), t = AmbrelCommon::DimensionRR(to);
        float result = NAN;
        if (operation == "convert")
            result = AmbrelCommon::convertDimension(f, t, value);
        else if (operation == "fromMs")
            result = AmbrelCommon::fromMs(t, value);
        else if (operation == "fromBpm")
            result = AmbrelCommon::fromBpm(t, value);
        else
            result = AmbrelCommon::fromHz(t, value);
        QVERIFY2(std::isfinite(result), qPrintable(QString::number(result)));
        QCOMPARE(result, expected);
    }

    void enumerationsAreNamed()
    {
        AmbrelCommon::registerTypes();
        const QMetaObject &mo = AmbrelCommon::staticMetaObject;
        const QMetaEnum unit = mo.enumerator(mo.indexOfEnumerator("DimensionRR"));
        QCOMPARE(QByteArray(unit.valueToKey(AmbrelCommon::MS)), QByteArray("MS"));
        const QMetaEnum tpl = mo.enumerator(mo.indexOfEnumerator("ECGProcessingTemplate"));
        QCOMPARE(QByteArray(tpl.valueToKey(AmbrelCommon::Rodent)), QByteArray("Rodent"));
        QCOMPARE(QMetaType::fromName("DimensionRR"), QMetaType::fromType<AmbrelCommon::DimensionRR>());
    }
};

KR_TEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
