// The application model with the signal generator and the fake Bluetooth
// devices: the favourite countdown, the accepted names, the live heart rate,
// the pulse-range lines and the record sidecar, the labels and the belt keys.

#include "FakeBle.h"
#include "KrFileFaults.h"
#include "KrHeldRecordStart.h"
#include "KrNameWatcher.h"
#include "KrReplacedName.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "app/CorvaneModel.h"
#include "app/PostProcessingSettings.h"
#include "app/RecordLabelsModel.h"
#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "devices/MonotonicClock.h"
#include "devices/belt/LinvaraDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/AppFlags.h"
#include "foundation/FileReport.h"
#include "foundation/StagedFile.h"
#include "kit/StyleHelper.h"
#include "records/edf/EDFReader.h"
#include "signal/ecg/ECGProcessor.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <memory>

namespace {

QList<int> ints(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values << args.at(0).toInt();
    return values;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A model over a fresh data folder, with the fake Bluetooth devices, a
// hand-driven clock and the signal generator offered as a one-channel ECG
// (72 bpm, no rate variability, 250 Hz unless given).
struct ModelRig
{
    using Prepare = std::function<void(CorvaneSettings &)>;

    explicit ModelRig(const Prepare &prepare = {}, int bpm = 72, int samplingRate = 250, float hrv = 0.0f)
    {
        data = dir.path() + QStringLiteral("/Data/");
        QDir().mkpath(data);
        BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
        {
            VirtualDevicesSettings generator(data + QStringLiteral("VirtualDevices.xml"));
            generator.setSignalType(GeneratorVirtualDevice::ECG);
            generator.setGeneratorECGbpm(bpm);
            generator.setGeneratorECGHRV(hrv);
            generator.setGeneratorSamplingRate(samplingRate);
            generator.setGeneratorChannelNames(QStringLiteral("ECG"));
        }
        {
            CorvaneSettings settings;
            settings.setDeviceDebug(true);
            settings.setStartDeviceSearchOnStartup(false);
            if (prepare)
                prepare(settings);
        }
        model = std::make_unique<CorvaneModel>(data);
        QCoreApplication::processEvents();
    }
    ~ModelRig() { model.reset(); }

    RizevuCore *core() const { return model->core(); }
    krtest::FakeAgent *agent() const { return ble.agent(); }

    // Searches and returns the generator's offer (after the queued handlers).
    DeviceInfo findGenerator()
    {
        core()->startDeviceSearch();
        QCoreApplication::processEvents();
        for (const DeviceInfo &info : model->foundDevices)
            if (info.name == GeneratorVirtualDevice::deviceName)
                return info;
        return DeviceInfo();
    }
    bool startGenerator() { return core()->startDevice(findGenerator(), {}, -1); }
    // Starts the generator and half a second later a recording of it,
    // "2024.05.06-10.11.12.345" in the records folder, and lets 3 s of it
    // arrive; the record's base path, empty when either did not start.
    QString recordThreeSeconds()
    {
        if (!startGenerator())
            return QString();
        run(500);
        const QString base = model->recordsFolder() + QStringLiteral("2024.05.06-10.11.12.345");
        if (!core()->startRecord(base, true))
            return QString();
        run(3000);
        return base;
    }

    // Lets `ms` of generator signal arrive, one tick (of `tickMs`) at a time.
    void run(int ms, int tickMs = GeneratorVirtualDevice::tickIntervalMs)
    {
        for (int t = 0; t < ms; t += tickMs) {
            clock.advance(tickMs);
            if (auto *dev = core()->currentDevice())
                QMetaObject::invokeMethod(dev, "onDataTimer", Qt::DirectConnection);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    // One heart-rate step now, as the model's timer runs it.
    bool heartRateStep()
    {
        return QMetaObject::invokeMethod(model.get(), "heartRateStep", Qt::DirectConnection);
    }

    QTemporaryDir dir;
    QString data;
    krtest::FakeBleScope ble;
    ManualClock clock;
    std::unique_ptr<CorvaneModel> model;
};

// Holds the model's heart-rate timer off for the models made in its scope:
// the test runs the step itself, at the buffer lengths it chooses.
struct HeartRateStepsByHand
{
    QScopedValueRollback<int> period{CorvaneModel::heartRatePeriodMs, std::numeric_limits<int>::max()};
};

} // namespace

class TestModel : public QObject
{
    Q_OBJECT

    // Whether the user was told once (`failed`), naming the sidecar once,
    // that what stands at its name was left as it is and the subject not
    // saved in it; nothing else was told, and no copy of it was kept.
    static void verifyToldOnceOfTheSidecar(const QSignalSpy &failed, const QString &sidecar)
    {
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), sidecar);
        const QString message = failed.at(0).at(1).toString();
        QCOMPARE(message.count(QDir::toNativeSeparators(sidecar)), 1);
        for (const QString &part :
             {QStringLiteral("Another user or program put it at the name of the record's settings file; it is left "
                             "as it is"),
              QStringLiteral("the subject's name and comment entered for this record are not saved")})
            QVERIFY2(message.contains(part), qPrintable(message));
        QCOMPARE(FileReport::pendingCount(), 0);
        QCOMPARE(QDir(QFileInfo(sidecar).absolutePath())
                     .entryList({"*.damaged*", ".*.part"}, QDir::AllEntries | QDir::System | QDir::Hidden),
                 QStringList());
    }

private slots:
    void initTestCase()
    {
        CorvaneModel::countdownTickMs = 10;
        CorvaneModel::heartRatePeriodMs = 20;
        krtest::installLook();
    }

    void construction()
    {
        QVERIFY(!CorvaneModel::Instance());
        ModelRig rig([](CorvaneSettings &s) {
            s.setHPF(1.5f);
            s.setLPF(40);
            s.setBSF(60);
            s.setBSF2(25);
            s.setRecordRawEDFAlongside(false);
            s.setDimensionRR(AmbrelCommon::MS);
            s.setCalcBloodPressure(true);
        });
        CorvaneModel &m = *rig.model;
        QCOMPARE(CorvaneModel::Instance(), &m);
        QVERIFY(QFileInfo(rig.data + "Records").isDir());
        QVERIFY(QFileInfo(rig.data + "Montages").isDir());
        QCOMPARE(m.recordsFolder(), rig.data + "Records/");
        QCOMPARE(m.montagesFolder(), rig.data + "Montages/");
        QCOMPARE(m.currentRecordFolder, m.recordsFolder());
        QCOMPARE(m.core()->getDataFolder(), m.recordsFolder());
        QCOMPARE(m.core()->parent(), &m);
        QCOMPARE(m.core()->discoveryAgent, rig.agent());
        float lpf, hpf, bsf, bsf2;
        m.core()->getFilters(lpf, hpf, bsf, bsf2);
        QCOMPARE(lpf, 40.0f);
        QCOMPARE(hpf, 1.5f);
        QCOMPARE(bsf, 60.0f);
        QCOMPARE(bsf2, 0.0f); // BSF2 is not passed
        QVERIFY(m.settings()->virtualDevicesSettings()->getIsEnabled());
        QCOMPARE(AmbrelCommon::currentDimensionRR, AmbrelCommon::MS);
        QVERIFY(CalcBloodPressure);
        QCOMPARE(rig.agent()->starts, 0); // no search at start with the setting off
        QCOMPARE(StyleHelper::Instance()->currentTheme(), QStringLiteral("dark"));

        // The process-wide copies follow the settings.
        m.settings()->setDimensionRR(AmbrelCommon::BPM);
        m.settings()->setCalcBloodPressure(false);
        m.settings()->setDeviceDebug(false);
        m.settings()->setColorTheme(StyleHelper::Light);
        QCOMPARE(StyleHelper::Instance()->currentTheme(), QStringLiteral("light"));
        QCOMPARE(AmbrelCommon::currentDimensionRR, AmbrelCommon::BPM);
        QVERIFY(!CalcBloodPressure);
        QVERIFY(!m.settings()->virtualDevicesSettings()->getIsEnabled());

        rig.model.reset();
        QVERIFY(!CorvaneModel::Instance());
    }

    void searchAtStart()
    {
        ModelRig rig([](CorvaneSettings &s) { s.setStartDeviceSearchOnStartup(true); });
        QCOMPARE(rig.agent()->starts, 1);
        QVERIFY(rig.core()->isSearchingDevices());
        QCOMPARE(rig.model->foundDevices.size(), 1); // the generator, before any window
    }

    // The favourite is found, counts down 4..0, starts, and -1 follows the
    // start. A new search finds it again but does not start it again.
    void favouriteCountdown()
    {
        ModelRig rig([](CorvaneSettings &s) { s.setFavoriteDevice(GeneratorVirtualDevice::deviceName); });
        QSignalSpy countdown(rig.model.get(), &CorvaneModel::favoriteDeviceTimeout);
        QSignalSpy started(rig.core(), &RizevuCore::deviceStarted);
        rig.core()->startDeviceSearch();
        QTRY_COMPARE(ints(countdown).mid(0, 6), (QList<int>{4, 3, 2, 1, 0, -1}));
        QCOMPARE(rig.model->currentDeviceName(), GeneratorVirtualDevice::deviceName);
        QVERIFY(!started.isEmpty());
        // The core reports the start twice (the start itself and the first
        // data); each report stops the countdown again with -1.
        QTRY_COMPARE(countdown.size(), 7);
        QCOMPARE(countdown.last().at(0).toInt(), -1);

        rig.core()->startDeviceSearch();
        QCoreApplication::processEvents();
        QVERIFY(rig.model->foundDevices.size() == 1);
        QTest::qWait(10 * CorvaneModel::countdownTickMs);
        QCOMPARE(ints(countdown).mid(5), (QList<int>{-1, -1, -1})); // the search's stop only
        QVERIFY(rig.model->currentDeviceName().isEmpty());
    }

    void clearingTheFavouriteStopsTheCountdown()
    {
        CorvaneModel::countdownTickMs = 200;
        struct Restore
        {
            ~Restore() { CorvaneModel::countdownTickMs = 10; }
        } restore;
        ModelRig rig([](CorvaneSettings &s) { s.setFavoriteDevice(GeneratorVirtualDevice::deviceName); });
        QSignalSpy countdown(rig.model.get(), &CorvaneModel::favoriteDeviceTimeout);
        QSignalSpy changed(rig.model.get(), &CorvaneModel::favoriteDeviceChanged);
        rig.findGenerator();
        QTRY_COMPARE(ints(countdown), QList<int>{4});
        rig.model->setFavoriteDevice("");
        QCOMPARE(ints(countdown), (QList<int>{4, -1}));
        QCOMPARE(rig.model->favoriteDevice(), QString());
        QCOMPARE(changed.size(), 0); // queued
        QTRY_COMPARE(changed.size(), 1);
        QTest::qWait(600);
        QCOMPARE(ints(countdown), (QList<int>{4, -1}));
        QVERIFY(rig.model->currentDeviceName().isEmpty());
        // Choosing it again arms the start again: the found device counts down.
        rig.model->setFavoriteDevice(GeneratorVirtualDevice::deviceName);
        QCOMPARE(ints(countdown), (QList<int>{4, -1, -1})); // the (stopped) timer is stopped again
        QTRY_COMPARE(ints(countdown).last(), 3);
        rig.model->manualCancelFavoriteDeviceAutoStart();
        QCOMPARE(ints(countdown).last(), -1);
    }

    // The favourite is the device it was chosen on: another advertiser of its
    // name is never started; a favourite stored without an address is known
    // by its name.
    void favouriteIsBoundToTheDevice_data()
    {
        QTest::addColumn<QString>("storedAddress");
        QTest::addColumn<QString>("reportedAddress");
        QTest::addColumn<bool>("starts");
        QTest::newRow("same device") << "00:11:22:33:44:55" << "00:11:22:33:44:55" << true;
        QTest::newRow("same name, other device") << "00:11:22:33:44:55" << "66:77:88:99:AA:BB" << false;
        QTest::newRow("stored without address") << "" << "66:77:88:99:AA:BB" << true;
    }
    void favouriteIsBoundToTheDevice()
    {
        QFETCH(QString, storedAddress);
        QFETCH(QString, reportedAddress);
        QFETCH(bool, starts);
        ModelRig rig([&](CorvaneSettings &s) {
            s.setDeviceDebug(false);
            s.setFavoriteDevice("Ambrel-2 (0042)");
            s.setFavoriteDeviceAddress(storedAddress);
        });
        QSignalSpy countdown(rig.model.get(), &CorvaneModel::favoriteDeviceTimeout);
        rig.core()->startDeviceSearch();
        rig.agent()->report(krtest::bleReport("Ambrel-2 (0042)", reportedAddress));
        QCoreApplication::processEvents();
        QTRY_COMPARE(rig.model->foundDevices.size(), 1);
        QCOMPARE(rig.model->foundDevices[0].address, reportedAddress);
        if (starts) {
            QTRY_COMPARE(ints(countdown), (QList<int>{4, 3, 2, 1, 0}));
            QCOMPARE(rig.model->currentDeviceName(), QStringLiteral("Ambrel-2 (0042)"));
            QCOMPARE(krtest::FakeBleDevice::made.last()->startedAt, 500);
        } else {
            QTest::qWait(10 * CorvaneModel::countdownTickMs);
            QVERIFY(countdown.isEmpty());
            QVERIFY(rig.model->currentDeviceName().isEmpty());
        }
    }

    // Choosing a found device stores its address with its name.
    void choosingAFavouriteStoresItsAddress()
    {
        ModelRig rig([](CorvaneSettings &s) { s.setDeviceDebug(false); });
        rig.core()->startDeviceSearch();
        rig.agent()->report(krtest::bleReport("Ambrel-2 (0042)", "66:77:88:99:AA:BB"));
        QTRY_COMPARE(rig.model->foundDevices.size(), 1);
        QSignalSpy countdown(rig.model.get(), &CorvaneModel::favoriteDeviceTimeout);
        rig.model->setFavoriteDevice("Ambrel-2 (0042)");
        QCOMPARE(rig.model->favoriteDeviceAddress(), QStringLiteral("66:77:88:99:AA:BB"));
        QTRY_COMPARE(ints(countdown).value(0), 4);
        rig.model->manualCancelFavoriteDeviceAutoStart();
        // The same choice again changes nothing.
        const int ticks = int(countdown.size());
        rig.model->setFavoriteDevice("Ambrel-2 (0042)");
        QTest::qWait(5 * CorvaneModel::countdownTickMs);
        QCOMPARE(countdown.size(), ticks);
    }

    void acceptedNames()
    {
        const QStringList saved = RizevuCore::ALLOWED_DEVICES;
        ModelRig rig;
        CorvaneSettings *s = rig.model->settings();
        QVERIFY(!RizevuCore::ALLOWED_DEVICES.contains("lq2"));
        s->setAllowNonECGDevices(true);
        rig.model->updateAllowedDevices();
        QCOMPARE(RizevuCore::ALLOWED_DEVICES.count("lq2"), 1);
        QCOMPARE(RizevuCore::ALLOWED_DEVICES.count("corvane"), 1);
        QCOMPARE(RizevuCore::ALLOWED_DEVICES.mid(0, saved.size()), saved);
        RizevuCore::ALLOWED_DEVICES << "corvane"
                                    << "LQ2";
        s->setAllowNonECGDevices(false);
        QCOMPARE(RizevuCore::ALLOWED_DEVICES.count("lq2"), 0);
        QCOMPARE(RizevuCore::ALLOWED_DEVICES.count("corvane"), 0);
        QCOMPARE(RizevuCore::ALLOWED_DEVICES.count("LQ2"), 1); // exact comparison
        RizevuCore::ALLOWED_DEVICES = saved;
    }

    // The heart-rate step on the generator's ECG: the rate within 1 bpm, the
    // intervals passed to the pulse ranges, and the rodent divisor.
    void heartRate()
    {
        ModelRig rig;
        QVERIFY(rig.startGenerator());
        QSignalSpy rates(rig.model.get(), &CorvaneModel::newHeartRate);
        rig.run(10000);
        rates.clear();
        rig.model->pulseRangeCalculator->clear();
        QVERIFY(rates.wait(2000));
        const float human = rates.last().at(0).toFloat();
        QVERIFY2(qAbs(human - 72.0f) <= 1.0f, qPrintable(QString::number(human)));
        const PulseRangeSample range = rig.model->pulseRangeCalculator->calculateRange();
        QVERIFY2(qAbs(range.min - 72) <= 1 && qAbs(range.max - 72) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(range.min).arg(range.max)));

        QList<QList<float>> buffer = rig.core()->getFilteredData();
        ECGProcessor reference;
        const float rodent = reference.process(true, buffer[0], 250.0f, 4.0f, 1.0f);
        const float human1 = reference.process(true, buffer[0], 250.0f, 1.0f, 1.0f);
        QCOMPARE(human1, human);
        QVERIFY2(rodent != human1, "the divisor does not show in the result");
        rig.model->settings()->setECGTemplate(AmbrelCommon::Rodent);
        rates.clear();
        QVERIFY(rates.wait(2000));
        QCOMPARE(rates.last().at(0).toFloat(), rodent);
    }

    // The live pulse ranges of a steady rhythm stay at that rhythm at every
    // length of the buffer: while it holds only a few beats the detector may
    // take the T wave at its end for an R peak, and such an interval must not
    // reach the ranges any more than it reaches the shown heart rate. The step
    // runs after every 10 ms of signal, from the first second to a full buffer
    // and on.
    void pulseRangesOfSteadyRate_data()
    {
        QTest::addColumn<int>("samplingRate");
        QTest::addColumn<int>("bpm");
        for (int rate : {250, 500, 1000})
            for (int bpm : {40, 72, 150})
                QTest::addRow("%d Hz, %d bpm", rate, bpm) << rate << bpm;
    }
    void pulseRangesOfSteadyRate()
    {
        QFETCH(int, samplingRate);
        QFETCH(int, bpm);
        HeartRateStepsByHand byHand;
        ModelRig rig({}, bpm, samplingRate);
        QVERIFY(rig.startGenerator());
        PulseRangeCalculator *ranges = rig.model->pulseRangeCalculator;
        ranges->stop(); // every interval of the run stays in the values
        // The device feeds a tick every 10 ms. While the buffer holds only a
        // few beats, the step runs after every tick, at every place in the
        // beat where the buffer may end; later, with the buffer's length
        // the only other change, every seventh tick does: 70 ms is no
        // divisor of the beat at any of these rhythms, so the buffer's end
        // still comes round every part of the beat.
        for (int ms = 10; ms <= 12000; ms += 10) {
            rig.run(10, 10);
            if (ms > 4000 && ms % 70 != 0)
                continue;
            QVERIFY(rig.heartRateStep());
            const PulseRangeSample range = ranges->calculateRange();
            QVERIFY2(range.min == 0 || (qAbs(range.min - bpm) <= 2 && qAbs(range.max - bpm) <= 2),
                     qPrintable(QStringLiteral("%1 .. %2 bpm after the step at %3 ms of signal")
                                    .arg(range.min)
                                    .arg(range.max)
                                    .arg(ms)));
        }
        QVERIFY2(ranges->calculateRange().min > 0, "no interval reached the pulse ranges");
    }

    // Real variability still reaches the ranges.
    void pulseRangesFollowVariability()
    {
        HeartRateStepsByHand byHand;
        ModelRig rig({}, 72, 250, 2.0f);
        QVERIFY(rig.startGenerator());
        rig.model->pulseRangeCalculator->stop();
        for (int ms = 500; ms <= 20000; ms += 500) {
            rig.run(500);
            QVERIFY(rig.heartRateStep());
        }
        const PulseRangeSample range = rig.model->pulseRangeCalculator->calculateRange();
        QVERIFY2(range.max - range.min >= 3 && range.min >= 60 && range.max <= 90,
                 qPrintable(QStringLiteral("%1 .. %2 bpm").arg(range.min).arg(range.max)));
    }

    void heartRateWaitsForOneSecond()
    {
        ModelRig rig;
        QSignalSpy rates(rig.model.get(), &CorvaneModel::newHeartRate);
        QTest::qWait(5 * CorvaneModel::heartRatePeriodMs);
        QVERIFY(rates.isEmpty()); // no device
        QVERIFY(rig.startGenerator());
        rig.run(800);
        QTest::qWait(5 * CorvaneModel::heartRatePeriodMs);
        QVERIFY(rates.isEmpty()); // less than a second
        rig.run(400);
        QVERIFY(rates.wait(2000));
    }

    void pulseRangeLines_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("min");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("recording") << true << false << 61 << QByteArray("3;80;61\r\n");
        QTest::newRow("no RR values") << true << false << 0 << QByteArray();
        QTest::newRow("paused") << true << true << 61 << QByteArray("3;80;61\r\n");
        QTest::newRow("not recording") << false << false << 61 << QByteArray();
    }
    void pulseRangeLines()
    {
        QFETCH(bool, recording);
        QFETCH(bool, paused);
        QFETCH(int, min);
        QFETCH(QByteArray, lines);
        ModelRig rig;
        const QString base = rig.recordThreeSeconds();
        QVERIFY(!base.isEmpty());
        if (paused)
            QVERIFY(rig.core()->pauseRecord());
        if (!recording)
            rig.core()->stopRecord();
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(min, 80);
        QCOMPARE(readAll(base + "-bp.csv"), lines);
        if (lines.isEmpty())
            return;
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(min + 1, 81);
        QCOMPARE(readAll(base + "-bp.csv"), lines + QByteArray("3;81;62\r\n"));
    }

    // A pulse-range line the disk cannot take is taken back (the file keeps
    // whole lines) and told once, until a line is written again; the
    // recording goes on.
    void pulseRangeLineOnAFullDisk()
    {
        ModelRig rig;
        const QString base = rig.recordThreeSeconds();
        QVERIFY(!base.isEmpty());
        const QString csv = base + "-bp.csv";
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(61, 80);
        const QByteArray first = readAll(csv);
        QCOMPARE(first, QByteArray("3;80;61\r\n"));
        QSignalSpy failed(rig.core(), &RizevuCore::recordFailed);
        {
            krtest::WriteFault full(krtest::WriteFault::FullDisk, rig.model->recordsFolder(), first.size() + 4);
            QVERIFY(full.isActive());
            emit rig.model->pulseRangeCalculator->pulseRangeCalculated(62, 81);
            emit rig.model->pulseRangeCalculator->pulseRangeCalculated(63, 82);
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), csv);
        QVERIFY2(failed.at(0).at(1).toString().contains(QDir::toNativeSeparators(csv)),
                 qPrintable(failed.at(0).at(1).toString()));
        QCOMPARE(readAll(csv), first);
        QVERIFY(rig.core()->isRecording());

        rig.run(1000);
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(64, 83);
        QCOMPARE(readAll(csv), first + QByteArray("4;83;64\r\n"));
        QCOMPARE(failed.size(), 1);
        {
            krtest::WriteFault full(krtest::WriteFault::FullDisk, rig.model->recordsFolder(), 4);
            emit rig.model->pulseRangeCalculator->pulseRangeCalculated(65, 84);
        }
        QCOMPARE(failed.size(), 2);
        rig.run(1000);
        QVERIFY(rig.core()->isRecording());
        rig.core()->stopRecord();
        QCOMPARE(failed.size(), 2);
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        QVERIFY2(reader.durationSeconds() >= 4.0, qPrintable(QString::number(reader.durationSeconds())));
    }

    // The pulse-range file in a folder that a group shares: after its first
    // line a colleague puts her link to the owner's private file, her pipe or
    // a regular file of hers at its name, or removes or moves the file; or
    // the name is taken before the first line (also by the user's own
    // link). Nothing is written through the name, the user is told once
    // which file, and the recording goes on to its stop with its sidecar.
    void pulseRangeFileReplaced_data()
    {
        QTest::addColumn<bool>("beforeFirstLine");
        QTest::addColumn<int>("how");
        for (const auto &[name, how] : krtest::replacements())
            QTest::addRow("after the first line, %s", name) << false << int(how);
        for (const auto &[name, how] : krtest::takenNames())
            QTest::addRow("before the first line, %s", name) << true << int(how);
    }
    void pulseRangeFileReplaced()
    {
        QFETCH(bool, beforeFirstLine);
        QFETCH(int, how);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        ModelRig rig;
        krtest::ReplacedName scene(rig.dir.path());
        QVERIFY(scene.isReady());
        const QString base = rig.recordThreeSeconds();
        QVERIFY(!base.isEmpty());
        const QString csv = base + "-bp.csv";
        QSignalSpy failed(rig.core(), &RizevuCore::recordFailed);
        if (!beforeFirstLine) {
            emit rig.model->pulseRangeCalculator->pulseRangeCalculated(61, 80);
            QCOMPARE(readAll(csv), QByteArray("3;80;61\r\n"));
        }
        QVERIFY(scene.apply(krtest::Replacement(how), csv));
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(62, 81);
        rig.run(1000);
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(63, 82);
        rig.run(1000);
        QVERIFY(rig.core()->isRecording());
        const QStringList paths = rig.core()->stopRecord();
        const QString what = scene.whatWasWritten();
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), csv);
        QVERIFY2(failed.at(0).at(1).toString().contains(QDir::toNativeSeparators(csv)),
                 qPrintable(failed.at(0).at(1).toString()));
        QVERIFY(!paths.contains(csv));
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        QVERIFY2(reader.durationSeconds() >= 5.0, qPrintable(QString::number(reader.durationSeconds())));
        QVERIFY(QFileInfo::exists(base + ".edf.settings"));
    }

    // A generator recording's sidecar holds the template and the subject
    // texts, read back by the sidecar class and by an outside reader; values
    // already in the sidecar stay.
    void sidecar()
    {
        ModelRig rig([](CorvaneSettings &s) { s.setECGTemplate(AmbrelCommon::Rodent); });
        QVERIFY(rig.startGenerator());
        rig.model->setLastPatientName(QString::fromUtf8("Иванов И. И."));
        rig.model->setLastPatientComment("after <load> & rest");
        const QString base = rig.model->recordsFolder() + "sub/2024.05.06-10.11.12.345";
        QVERIFY(rig.core()->startRecord(base, true));
        {
            PostProcessingSettings earlier(base + ".edf.settings");
            earlier.setChannelIndex(3);
        }
        rig.run(2000);
        const QStringList paths = rig.core()->stopRecord();
        QCOMPARE(paths.first(), base + ".edf");

        PostProcessingSettings back(base + ".edf.settings");
        QVERIFY(back.reload());
        QCOMPARE(back.getECGTemplate(), AmbrelCommon::Rodent);
        QCOMPARE(back.getPatientName(), QString::fromUtf8("Иванов И. И."));
        QCOMPARE(back.getPatientComment(), QStringLiteral("after <load> & rest"));
        QCOMPARE(back.getChannelIndex(), 3);
        QVERIFY(!QFile::exists(base + ".raw.bdf.settings"));
        QVERIFY(!QFile::exists(base + ".log.settings"));
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        const QJsonObject out =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_settings.py",
                                                      {"xml", base + ".edf.settings", "ECGTemplate:str",
                                                       "PatientName:str", "PatientComment:str"}))
                .object();
        QCOMPARE(out["root"].toString(), QStringLiteral("PostProcessingSettings"));
        const QJsonObject v = out["values"].toObject();
        QCOMPARE(v["ECGTemplate"].toString(), QStringLiteral("Rodent"));
        QCOMPARE(v["PatientName"].toString(), QString::fromUtf8("Иванов И. И."));
        QCOMPARE(v["PatientComment"].toString(), QStringLiteral("after <load> & rest"));
    }

    // During a recording a colleague puts her link to the owner's private
    // file, her pipe, her folder or a regular file of hers at the name of
    // the record's sidecar, which the recording wrote at its start; or she
    // renames it over the name in the instant the program's staged copy is
    // about to take it. The user stops, or first types a comment (which the
    // recording writes to its sidecar at once). What she put there is left
    // as it is, nothing is written through it, and the user is told once,
    // naming the file, that the subject's name and comment were not saved.
    void sidecarNameTaken_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("atTheRename");
        QTest::newRow("her link to his private file") << int(krtest::Replacement::ColleagueLink) << false << false;
        QTest::newRow("her pipe") << int(krtest::Replacement::Pipe) << false << false;
        QTest::newRow("her folder") << int(krtest::Replacement::Folder) << false << false;
        QTest::newRow("a regular file of hers") << int(krtest::Replacement::ColleagueFile) << false << false;
        QTest::newRow("her pipe, a comment typed") << int(krtest::Replacement::Pipe) << true << false;
        QTest::newRow("a regular file of hers, a comment typed")
            << int(krtest::Replacement::ColleagueFile) << true << false;
        const QList<QPair<const char *, krtest::Replacement>> ways = {
            {"a regular file of hers", krtest::Replacement::ColleagueFile},
            {"her link to his private file", krtest::Replacement::ColleagueLink},
            {"her pipe", krtest::Replacement::Pipe},
            {"her folder", krtest::Replacement::Folder}};
        for (const bool typed : {false, true}) {
            for (const auto &[name, how] : ways)
                QTest::addRow("%s%s, at the rename", name, typed ? ", a comment typed" : "")
                    << int(how) << typed << true;
        }
    }
    void sidecarNameTaken()
    {
        QFETCH(int, how);
        QFETCH(bool, typed);
        QFETCH(bool, atTheRename);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        ModelRig rig;
        krtest::ReplacedName scene(rig.dir.path());
        QVERIFY(scene.isReady());
        rig.model->setLastPatientName("Petrova");
        const QString base = rig.recordThreeSeconds();
        QVERIFY(!base.isEmpty());
        const QString sidecar = base + ".edf.settings";
        QVERIFY(QFileInfo(sidecar).isFile());
        QSignalSpy failed(rig.core(), &RizevuCore::recordFailed);
        bool put = false;
        if (atTheRename) {
            StagedFile::setBeforeRenameHook([&](const QString &, const QString &to) {
                if (!put && QFileInfo(to).fileName() == QFileInfo(sidecar).fileName())
                    put = scene.apply(krtest::Replacement(how), sidecar);
            });
        } else {
            put = scene.apply(krtest::Replacement(how), sidecar);
        }
        const auto unhook = qScopeGuard([] { StagedFile::setBeforeRenameHook({}); });
        if (typed) {
            rig.model->setLastPatientComment("after rest");
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 60000);
        }
        rig.run(1000);
        QVERIFY(rig.core()->isRecording());
        rig.core()->stopRecord();
        QCoreApplication::processEvents();
        QVERIFY(put);
        const QString what = scene.whatWasWritten();
        QVERIFY2(what.isEmpty(), qPrintable(what));
        verifyToldOnceOfTheSidecar(failed, sidecar);
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        QVERIFY2(reader.durationSeconds() >= 4.0, qPrintable(QString::number(reader.durationSeconds())));
    }

    // The colleague watches the folder their group shares and puts her file,
    // her link to his private file or her pipe at the name of the record's
    // pulse-range file the instant its EDF file appears (she is let act
    // before the recording goes on). The recording takes "<base>(2)" for all
    // its files, its pulse ranges go into a file of its own, hers stays as
    // it is, and there is nothing to tell.
    void pulseRangeNameTakenAsTheRecordAppears_data()
    {
        QTest::addColumn<int>("kind");
        for (krtest::Hers kind : {krtest::Hers::File, krtest::Hers::Link, krtest::Hers::Pipe})
            QTest::newRow(krtest::describe(kind)) << int(kind);
    }
    void pulseRangeNameTakenAsTheRecordAppears()
    {
        QFETCH(int, kind);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        QTemporaryDir place;
        const QString shared = place.filePath("shared");
        const QString notes = place.filePath("private/notes.txt");
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(place.filePath("private")));
        QVERIFY(krtest::putBytes(notes, "his private notes\n"));
        QVERIFY(::chmod(QFile::encodeName(place.path()).constData(), 0711) == 0);
        QVERIFY(krtest::setOwner(shared, krtest::kOwner, krtest::kClinicGroup, 02775));
        QVERIFY(krtest::setOwner(place.filePath("private"), krtest::kOwner, krtest::kOwner, 0700));
        QVERIFY(krtest::setOwner(notes, krtest::kOwner, krtest::kOwner, 0600));
        const QString base = shared + "/2024.05.06-10.11.12.345";
        const QByteArray target = QFile::encodeName(notes);
        krtest::NameWatcher her(shared, [kind, target](int folder, const QByteArray &name) {
            return name == "2024.05.06-10.11.12.345.edf"
                       ? krtest::putHers(krtest::Hers(kind), folder, "2024.05.06-10.11.12.345-bp.csv", target)
                       : QByteArray();
        });
        QVERIFY(her.isReady());

        ModelRig rig([](CorvaneSettings &s) { s.setRecordTDFAlongside(true); });
        QVERIFY(rig.startGenerator());
        rig.run(500);
        QSignalSpy failed(rig.core(), &RizevuCore::recordFailed);
        QSignalSpy started(rig.core(), &RizevuCore::recordStarted);
        QByteArray report;
        {
            const krtest::HeldRecordStart held([&her, &report] { report = her.nextReport(); });
            QVERIFY(rig.core()->startRecord(base, true));
        }
        QCOMPARE(report, QByteArray("won"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toString(), base + "(2).edf");
        rig.run(3000);
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(61, 80);
        const QStringList paths = rig.core()->stopRecord();
        QCoreApplication::processEvents();
        her.stop();

        const QString what = krtest::hersAt(krtest::Hers(kind), base + "-bp.csv");
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QCOMPARE(krtest::bytesOf(notes), QByteArray("his private notes\n"));
        QCOMPARE(readAll(base + "(2)-bp.csv"), QByteArray("3;80;61\r\n"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
        QCOMPARE(paths.first(), base + "(2).edf");
        QVERIFY(!QFileInfo::exists(base + ".edf"));
        QVERIFY(QFileInfo::exists(base + "(2).edf.settings"));
    }

    // At the stop, the colleague renames her file over the record's sidecar
    // in the instant the stop reads it (after its look at the name): a file
    // that reads only in part, or a whole one. It is not taken for his
    // sidecar: it stays as it is, nothing of it is kept as a copy in a file
    // of his, and he is told once, naming the file.
    void sidecarSwappedInAsTheStopReadsIt_data()
    {
        QTest::addColumn<QByteArray>("hers");
        QTest::newRow("her file, read only in part")
            << QByteArray("<?xml version=\"1.0\"?>\n<PostProcessingSettings>\n    <PatientName>hers</Pat");
        QTest::newRow("her whole file") << QByteArray("<?xml version=\"1.0\"?>\n<PostProcessingSettings>\n    "
                                                      "<PatientName>hers</PatientName>\n</PostProcessingSettings>\n");
    }
    void sidecarSwappedInAsTheStopReadsIt()
    {
        QFETCH(QByteArray, hers);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        ModelRig rig;
        rig.model->setLastPatientName("Petrova");
        const QString base = rig.recordThreeSeconds();
        QVERIFY(!base.isEmpty());
        const QString sidecar = base + ".edf.settings";
        const QString folder = QFileInfo(base).absolutePath();
        const QString staging = folder + "/hers";
        QVERIFY(krtest::putBytes(staging, hers));
        QVERIFY(krtest::setOwner(staging, krtest::kColleague, krtest::kClinicGroup, 0644));
        QSignalSpy failed(rig.core(), &RizevuCore::recordFailed);
        bool swapped = false;
        krtest::SystemAnswers answers = krtest::systemAnswers();
        answers.beforeOpen = [&](const char *path) {
            if (!swapped && QByteArray(path).endsWith(".edf.settings")) {
                swapped = true;
                QVERIFY(::rename(QFile::encodeName(staging).constData(), QFile::encodeName(sidecar).constData()) == 0);
            }
        };
        {
            const krtest::AnswersSet set(answers);
            rig.core()->stopRecord();
        }
        QCoreApplication::processEvents();
        QVERIFY(swapped);
        QCOMPARE(krtest::bytesOf(sidecar), hers);
        QCOMPARE(QFileInfo(sidecar).ownerId(), krtest::kColleague);
        verifyToldOnceOfTheSidecar(failed, sidecar);
    }

    void sidecarNeedsTheEDFFile_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("sidecar");
        QTest::newRow("empty list") << QStringList() << "";
        QTest::newRow("no EDF file") << QStringList{"r.raw.bdf", "r.log"} << "";
        QTest::newRow("EDF not first") << QStringList{"r.raw.bdf", "R.EDF"} << "R.EDF.settings";
    }
    void sidecarNeedsTheEDFFile()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, sidecar);
        ModelRig rig;
        rig.model->setLastPatientName("P");
        QStringList full;
        for (const QString &p : paths)
            full << rig.data + p;
        emit rig.core()->recordStopped(full, 1.0f);
        const QStringList written = QDir(rig.data).entryList({"*.settings"}, QDir::Files);
        QCOMPARE(written, sidecar.isEmpty() ? QStringList() : QStringList{sidecar});
    }

    // Destroying the model stops an open recording; its sidecar is written.
    void recordingStoppedByDestruction()
    {
        ModelRig rig;
        QVERIFY(rig.startGenerator());
        rig.model->setLastPatientName("Closing");
        const QString base = rig.model->recordsFolder() + "r";
        QVERIFY(rig.core()->startRecord(base, false));
        rig.run(1000);
        rig.model.reset();
        PostProcessingSettings back(base + ".edf.settings");
        QVERIFY(back.reload());
        QCOMPARE(back.getPatientName(), QStringLiteral("Closing"));
    }

    void labelsSurviveARestart()
    {
        ModelRig rig;
        rig.model->recordLabels->setText(0, "Start");
        rig.model->recordLabels->setKey(0, Qt::Key_F5);
        rig.model->recordLabels->setText(9, QString::fromUtf8("Стоп"));
        CorvaneSettings again;
        QVERIFY(again.reload());
        RecordLabelsModel labels(&again, "RecordLabels");
        QCOMPARE(labels.labels()[0]->text, QStringLiteral("Start"));
        QCOMPARE(labels.labels()[0]->key, int(Qt::Key_F5));
        QCOMPARE(labels.labels()[9]->text, QString::fromUtf8("Стоп"));
        QCOMPARE(labels.labelFor(Qt::Key_F5), QStringLiteral("Start"));
    }

    // The signing keys come from "BeltKeys.xml" in the data folder, which the
    // model reads and never writes; no key reaches the debug output.
    void beltKeys()
    {
        const QString beltKey = "00112233445566778899AABBCCDDEEFF";
        const QString sensorKey = "FFEEDDCCBBAA99887766554433221100";
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
        {
            LinvaraDevice::clearFamilyKeys();
            ModelRig rig;
            QVERIFY(!LinvaraDevice::hasFamilyKey(LinvaraDevice::BeltFamily));
            QVERIFY(!QFile::exists(rig.data + "BeltKeys.xml"));
            QVERIFY(messages.join("\n").contains("belt and sensor devices cannot start"));
        }
        {
            QTemporaryDir dir;
            const QString data = dir.path() + "/";
            QFile file(data + "BeltKeys.xml");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<BeltKeySettings><BeltFamilyKey>%1</BeltFamilyKey>"
                                      "<SensorFamilyKey>%2</SensorFamilyKey></BeltKeySettings>\n")
                           .arg(beltKey, sensorKey)
                           .toUtf8());
            file.close();
            const QByteArray before = readAll(data + "BeltKeys.xml");
            BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
            CorvaneModel model(data);
            QVERIFY(LinvaraDevice::hasFamilyKey(LinvaraDevice::BeltFamily));
            QVERIFY(LinvaraDevice::hasFamilyKey(LinvaraDevice::SensorFamily));
            QCOMPARE(readAll(data + "BeltKeys.xml"), before);
        }
        qInstallMessageHandler(previous);
        LinvaraDevice::clearFamilyKeys();
        for (const QString &m : std::as_const(messages)) {
            QVERIFY2(!m.contains(beltKey, Qt::CaseInsensitive) && !m.contains(sensorKey, Qt::CaseInsensitive),
                     qPrintable(m));
        }
    }
};

KR_TEST_MAIN(TestModel)
#include "tst_model.moc"
