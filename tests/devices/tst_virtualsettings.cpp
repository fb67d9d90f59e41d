/*
 * Tests VirtualDevicesSettings through its Qt meta-object and its XML file. It checks defaults,
 * the shape of each property (setter, reset, notify signal, getter), the exact class-info entries,
 * and setters that clamp and save only on a real change. Saving, reloading, keeping a copy of a
 * damaged file and clamping on load are checked against files in a temporary directory. A
 * GeneratorVirtualDevice is then driven by the settings and a manual clock, and its ECG output is
 * inspected sample by sample.
 */
#include "KrTest.h"
#include "devices/MonotonicClock.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/AppHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using Entries = QList<QPair<QString, QString>>;

namespace {
// Property names in declaration order. Both the meta-object and getPropertiesNames must list them
// in exactly this order.
const QStringList kProperties{"IsEnabled",
                              "SignalType",
                              "GeneratorECGbpm",
                              "GeneratorECGHRV",
                              "GeneratorSamplingRate",
                              "GeneratorBaseFrequency",
                              "GeneratorSecondFrequency",
                              "GeneratorAmplitude",
                              "GeneratorFrequencyIncrement",
                              "GeneratorChannelNames",
                              "EDFPath"};

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestVirtualSettings : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        QTemporaryDir dir;
        // The settings file lives in a fresh temporary directory and is created only by a saving
        // change.
        VirtualDevicesSettings s(dir.filePath("VirtualDevices.xml"));
        QCOMPARE(s.getIsEnabled(), false);
        QCOMPARE(s.getSignalType(), GeneratorVirtualDevice::Random);
        QCOMPARE(s.getGeneratorECGbpm(), 60.0f);
        QCOMPARE(s.getGeneratorECGHRV(), 0.1f);
        QCOMPARE(s.getGeneratorSamplingRate(), 125);
        QCOMPARE(s.getGeneratorBaseFrequency(), 10.0f);
        QCOMPARE(s.getGeneratorSecondFrequency(), 2.0f);
        QCOMPARE(s.getGeneratorAmplitude(), 250.0f);
        QCOMPARE(s.getGeneratorFrequencyIncrement(), 0.0f);
        QCOMPARE(s.getGeneratorChannelNames(), QStringLiteral("O1,T3,Fp1,Fp2,T4,O2"));
        QCOMPARE(s.getEDFPath(), QString());
        QVERIFY(!QFile::exists(dir.filePath("VirtualDevices.xml"))); // construction writes nothing
    }

    void propertiesAreDescribed()
    {
        const QMetaObject *mo = &VirtualDevicesSettings::staticMetaObject;
        QStringList names;
        // Starting at propertyOffset skips properties inherited from base classes.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            names << p.name();
            QVERIFY2(p.isWritable() && p.isResettable() && p.hasNotifySignal(), p.name());
            // Each notify signal must be named "changed" followed by the property name.
            QCOMPARE(QString::fromLatin1(p.notifySignal().name()), QStringLiteral("changed") + p.name());
            // A getter named get<Name>() must exist; the signature is normalised before the
            // lookup.
            QVERIFY(mo->indexOfMethod(QMetaObject::normalizedSignature(
                                          (QByteArray("get") + p.name() + "()").constData())) >= 0);
        }
        QCOMPARE(names, kProperties);
        const QMetaProperty type = mo->property(mo->indexOfProperty("SignalType"));
        QVERIFY(type.isEnumType());
        QCOMPARE(QByteArray(type.enumerator().name()), QByteArray("GeneratorType"));

        // Every property is saved, IsEnabled included.
        QTemporaryDir dir;
        VirtualDevicesSettings s(dir.filePath("VirtualDevices.xml"));
        QCOMPARE(s.getPropertiesNames(), kProperties);
        // All 11 properties appear as keys in the variant map.
        QCOMPARE(s.getQVariantMap().keys().size(), 11);
    }

    // The class information, entry by entry, in order.
    void classInformation()
    {
        // Defaults are recorded as source text, such as "60.0f" with its suffix, or a string
        // literal in quotes. The amplitude suffix and prefix are non-ASCII UTF-8, and both begin
        // with "!-".
        const Entries expected{
            {"IsEnabledNotVisible", "true"},
            {"IsEnabledEditable", "true"},
            {"IsEnabledDefault", "false"},
            {"SignalTypeCategory", "VirtualDevices"},
            {"SignalTypeEditable", "true"},
            {"SignalTypeDefault", "GeneratorVirtualDevice::GeneratorType::Random"},
            {"GeneratorECGbpmSuffix", "bpm"},
            {"GeneratorECGbpmCategory", "VirtualDevices"},
            {"GeneratorECGbpmPrecision", "1"},
            {"GeneratorECGbpmVisibleBound", "SignalType:ECG"},
            {"GeneratorECGbpmEditable", "true"},
            {"GeneratorECGbpmDefault", "60.0f"},
            {"GeneratorECGbpmMinimum", "1.0f"},
            {"GeneratorECGbpmMaximum", "500.0f"},
            {"GeneratorECGbpmStep", "0.1f"},
            {"GeneratorECGHRVCategory", "VirtualDevices"},
            {"GeneratorECGHRVPrecision", "1"},
            {"GeneratorECGHRVVisibleBound", "SignalType:ECG"},
            {"GeneratorECGHRVEditable", "true"},
            {"GeneratorECGHRVDefault", "0.1f"},
            {"GeneratorECGHRVMinimum", "0.0f"},
            {"GeneratorECGHRVMaximum", "2.0f"},
            {"GeneratorECGHRVStep", "0.01f"},
            {"GeneratorSamplingRateSuffix", "Hz"},
            {"GeneratorSamplingRateCategory", "VirtualDevices"},
            {"GeneratorSamplingRateEditable", "true"},
            {"GeneratorSamplingRateDefault", "125"},
            {"GeneratorSamplingRateMinimum", "10"},
            {"GeneratorSamplingRateMaximum", "2000"},
            {"GeneratorSamplingRateStep", "1"},
            {"GeneratorBaseFrequencySuffix", "Hz"},
            {"GeneratorBaseFrequencyCategory", "VirtualDevices"},
            {"GeneratorBaseFrequencyPrecision", "1"},
            {"GeneratorBaseFrequencyVisibleBound", "SignalType:!Random&&!ECG"},
            {"GeneratorBaseFrequencyEditable", "true"},
            {"GeneratorBaseFrequencyDefault", "10.0f"},
            {"GeneratorBaseFrequencyMinimum", "0.0f"},
            {"GeneratorBaseFrequencyMaximum", "100.0f"},
            {"GeneratorBaseFrequencyStep", "0.1f"},
            {"GeneratorSecondFrequencySuffix", "Hz"},
            {"GeneratorSecondFrequencyCategory", "VirtualDevices"},
            {"GeneratorSecondFrequencyVisibleBound", "SignalType:DoubleSine|ModulatedSine"},
            {"GeneratorSecondFrequencyPrecision", "1"},
            {"GeneratorSecondFrequencyEditable", "true"},
            {"GeneratorSecondFrequencyDefault", "2.0f"},
            {"GeneratorSecondFrequencyMinimum", "0.0f"},
            {"GeneratorSecondFrequencyMaximum", "100.0f"},
            {"GeneratorSecondFrequencyStep", "0.1f"},
            {"GeneratorAmplitudeSuffix", QString::fromUtf8("!-\xC2\xB5V")},
            {"GeneratorAmplitudePrefix", QString::fromUtf8("!-\xC2\xB1")},
            {"GeneratorAmplitudeCategory", "VirtualDevices"},
            {"GeneratorAmplitudePrecision", "1"},
            {"GeneratorAmplitudeEditable", "true"},
            {"GeneratorAmplitudeDefault", "250.0f"},
            {"GeneratorAmplitudeMinimum", "1.0f"},
            {"GeneratorAmplitudeMaximum", "10000.0f"},
            {"GeneratorAmplitudeStep", "0.1f"},
            {"GeneratorFrequencyIncrementSuffix", "Hz"},
            {"GeneratorFrequencyIncrementCategory", "VirtualDevices"},
            {"GeneratorFrequencyIncrementVisibleBound", "SignalType:!Random&&!ECG"},
            {"GeneratorFrequencyIncrementPrecision", "1"},
            {"GeneratorFrequencyIncrementEditable", "true"},
            {"GeneratorFrequencyIncrementDefault", "0.0f"},
            {"GeneratorFrequencyIncrementMinimum", "0.0f"},
            {"GeneratorFrequencyIncrementMaximum", "100.0f"},
            {"GeneratorFrequencyIncrementStep", "0.1f"},
            {"GeneratorChannelNamesCategory", "VirtualDevices"},
            {"GeneratorChannelNamesEditable", "true"},
            {"GeneratorChannelNamesDefault", "\"O1,T3,Fp1,Fp2,T4,O2\""},
            {"EDFPathCategory", "VirtualDevices"},
            {"EDFPathSpecialType", "PickFile:*.edf *.bdf"},
            {"EDFPathEditable", "true"},
            {"EDFPathDefault", "\"\""},
        };
        const QMetaObject *mo = &VirtualDevicesSettings::staticMetaObject;
        Entries got;
        // Starting at classInfoOffset skips entries belonging to base classes.
        for (int i = mo->classInfoOffset(); i < mo->classInfoCount(); ++i)
            got << qMakePair(QString::fromUtf8(mo->classInfo(i).name()), QString::fromUtf8(mo->classInfo(i).value()));
        // The size is compared first, so a missing or extra entry is reported before the pairwise
        // checks.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(got.at(i), expected.at(i));
        // The stored default keeps its quotes: 19 characters of names plus 2 quotes make 21.
        QCOMPARE(QString::fromUtf8(mo->classInfo(mo->indexOfClassInfo("GeneratorChannelNamesDefault")).value()).size(), 21);
    }

    // setValue goes through the property's setter: clamped, and saved and
    // announced only when the stored value changes.
    void clampedSetters_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("changes");
        // The NaN and infinity rows expect NaN to clamp to the minimum and infinity to the
        // maximum.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("rate below minimum") << "GeneratorSamplingRate" << QVariant(5) << QVariant(10) << true;
        QTest::newRow("rate above maximum") << "GeneratorSamplingRate" << QVariant(5000) << QVariant(2000) << true;
        QTest::newRow("rate unchanged") << "GeneratorSamplingRate" << QVariant(125) << QVariant(125) << false;
        QTest::newRow("rate in range") << "GeneratorSamplingRate" << QVariant(500) << QVariant(500) << true;
        // Writing a value equal to the current one is no change: no signal, no save, no file.
        QTest::newRow("amplitude default is no change") << "GeneratorAmplitude" << QVariant(250.0f) << QVariant(250.0f) << false;
        QTest::newRow("amplitude above") << "GeneratorAmplitude" << QVariant(1e6f) << QVariant(10000.0f) << true;
        QTest::newRow("amplitude infinite") << "GeneratorAmplitude" << QVariant(inf) << QVariant(10000.0f) << true;
        QTest::newRow("amplitude zero") << "GeneratorAmplitude" << QVariant(0.0f) << QVariant(1.0f) << true;
        QTest::newRow("bpm not a number") << "GeneratorECGbpm" << QVariant(nan) << QVariant(1.0f) << true;
        QTest::newRow("bpm above") << "GeneratorECGbpm" << QVariant(501.0f) << QVariant(500.0f) << true;
        QTest::newRow("hrv negative") << "GeneratorECGHRV" << QVariant(-1.0f) << QVariant(0.0f) << true;
        QTest::newRow("hrv above") << "GeneratorECGHRV" << QVariant(2.5f) << QVariant(2.0f) << true;
        QTest::newRow("base above") << "GeneratorBaseFrequency" << QVariant(150.0f) << QVariant(100.0f) << true;
        // 0 lies within 0 to 100 and differs from the default of 10, so it counts as a change.
        QTest::newRow("base zero is allowed") << "GeneratorBaseFrequency" << QVariant(0.0f) << QVariant(0.0f) << true;
        QTest::newRow("second negative") << "GeneratorSecondFrequency" << QVariant(-3.0f) << QVariant(0.0f) << true;
        QTest::newRow("increment above") << "GeneratorFrequencyIncrement" << QVariant(101.0f) << QVariant(100.0f) << true;
        QTest::newRow("increment zero is no change") << "GeneratorFrequencyIncrement" << QVariant(0.0f) << QVariant(0.0f) << false;
        QTest::newRow("enabled") << "IsEnabled" << QVariant(true) << QVariant(true) << true;
        QTest::newRow("enabled unchanged") << "IsEnabled" << QVariant(false) << QVariant(false) << false;
        QTest::newRow("names") << "GeneratorChannelNames" << QVariant("ECG") << QVariant("ECG") << true;
        // Values are compared case-sensitively, so changing only the case is still a change.
        QTest::newRow("names differ in case only")
            << "GeneratorChannelNames" << QVariant("o1,T3,Fp1,Fp2,T4,O2") << QVariant("o1,T3,Fp1,Fp2,T4,O2") << true;
        QTest::newRow("path") << "EDFPath" << QVariant("/data/x.edf") << QVariant("/data/x.edf") << true;
        QTest::newRow("type") << "SignalType" << QVariant::fromValue(GeneratorVirtualDevice::ECG)
                              << QVariant::fromValue(GeneratorVirtualDevice::ECG) << true;
    }
    void clampedSetters()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        QFETCH(bool, changes);
        QTemporaryDir dir;
        const QString path = dir.filePath("VirtualDevices.xml");
        VirtualDevicesSettings s(path);
        const QMetaObject *mo = s.metaObject();
        const QMetaProperty p = mo->property(mo->indexOfProperty(property.toLatin1().constData()));
        // Three spies: the property's own notify signal, the shared propertyChanged, and saved.
        QSignalSpy own(&s, p.notifySignal());
        QSignalSpy named(&s, &AbstractSettings::propertyChanged);
        QSignalSpy saved(&s, &KRSettings::saved);
        QVERIFY(p.write(&s, input));
        QCOMPARE(s.property(property.toLatin1().constData()), stored);
        QCOMPARE(own.count(), changes ? 1 : 0);
        QCOMPARE(named.count(), changes ? 1 : 0);
        QCOMPARE(saved.count(), changes ? 1 : 0);
        // The file exists exactly when a saving change happened, since construction writes
        // nothing.
        QCOMPARE(QFile::exists(path), changes);
        if (changes) {
            // The notify signal carries the clamped value, and propertyChanged carries the
            // property's name.
            QCOMPARE(own.first().first(), stored);
            QCOMPARE(named.first().first().toString(), property);
            // Setting the stored value again is no change.
            QVERIFY(p.write(&s, stored));
            QCOMPARE(own.count(), 1);
        }
    }

    void resettersRestoreDefaults()
    {
        QTemporaryDir dir;
        VirtualDevicesSettings s(dir.filePath("VirtualDevices.xml"));
        // Set before the spy is attached, so the spy counts only the signal from the reset.
        s.setGeneratorChannelNames("A,B");
        QSignalSpy names(&s, &VirtualDevicesSettings::changedGeneratorChannelNames);
        s.resetGeneratorChannelNames();
        QCOMPARE(s.getGeneratorChannelNames(), QStringLiteral("O1,T3,Fp1,Fp2,T4,O2"));
        QCOMPARE(names.count(), 1);
        s.setGeneratorSamplingRate(1000);
        s.setGeneratorECGbpm(90);
        s.setIsEnabled(true);
        s.setSignalType(GeneratorVirtualDevice::Saw);
        s.setEDFPath("x.edf");
        const QMetaObject *mo = s.metaObject();
        // Every own property must accept a reset through the meta-object.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            QVERIFY(mo->property(i).reset(&s));
        QCOMPARE(s.getGeneratorSamplingRate(), 125);
        QCOMPARE(s.getGeneratorECGbpm(), 60.0f);
        QCOMPARE(s.getIsEnabled(), false);
        QCOMPARE(s.getSignalType(), GeneratorVirtualDevice::Random);
        QCOMPARE(s.getEDFPath(), QString());
    }

    void signalTypeTakesAnyValue()
    {
        QTemporaryDir dir;
        VirtualDevicesSettings s(dir.filePath("VirtualDevices.xml"));
        // The setter does not check the enum, and 42 is stored as given.
        s.setSignalType(GeneratorVirtualDevice::GeneratorType(42));
        QCOMPARE(int(s.getSignalType()), 42);
    }

    void roundTripThroughTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("VirtualDevices.xml");
        {
            VirtualDevicesSettings s(path);
            s.setIsEnabled(true);
            s.setSignalType(GeneratorVirtualDevice::ModulatedSine);
            s.setGeneratorECGbpm(72.5f);
            s.setGeneratorECGHRV(0.35f);
            s.setGeneratorSamplingRate(250);
            s.setGeneratorBaseFrequency(12.3f);
            s.setGeneratorSecondFrequency(0.7f);
            s.setGeneratorAmplitude(1234.5f);
            s.setGeneratorFrequencyIncrement(1.5f);
            // Characters that XML must escape, and non-ASCII text, check escaping and UTF-8 both
            // ways.
            s.setGeneratorChannelNames(QString::fromUtf8("ECG, Ω <&>"));
            s.setEDFPath(QString::fromUtf8("/home/пациент/a b.edf"));
        }
        const QByteArray xml = readAll(path);
        QVERIFY(xml.contains("<VirtualDevicesSettings>"));
        for (const QString &name : kProperties)
            QVERIFY2(xml.contains(("<" + name + ">").toUtf8()), qPrintable(name));
        // The enum is written by its key name, not by its number.
        QVERIFY(xml.contains("<SignalType>ModulatedSine</SignalType>"));

        VirtualDevicesSettings r(path);
        QSignalSpy saved(&r, &KRSettings::saved);
        QSignalSpy reloaded(&r, &KRSettings::reloaded);
        // reload reports success and emits reloaded once without saving.
        QVERIFY(r.reload());
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(saved.count(), 0); // loading writes nothing back
        QCOMPARE(r.getIsEnabled(), true);
        QCOMPARE(r.getSignalType(), GeneratorVirtualDevice::ModulatedSine);
        QCOMPARE(r.getGeneratorECGbpm(), 72.5f);
        QCOMPARE(r.getGeneratorECGHRV(), 0.35f);
        QCOMPARE(r.getGeneratorSamplingRate(), 250);
        QCOMPARE(r.getGeneratorBaseFrequency(), 12.3f);
        QCOMPARE(r.getGeneratorSecondFrequency(), 0.7f);
        QCOMPARE(r.getGeneratorAmplitude(), 1234.5f);
        QCOMPARE(r.getGeneratorFrequencyIncrement(), 1.5f);
        QCOMPARE(r.getGeneratorChannelNames(), QString::fromUtf8("ECG, Ω <&>"));
        QCOMPARE(r.getEDFPath(), QString::fromUtf8("/home/пациент/a b.edf"));
    }

    // A VirtualDevices.xml damaged by a hand edit (an unescaped "&" in the
    // channel names): the values before it are used, and the first change
    // keeps the file's bytes beside it before it writes (the playback path
    // after the damage is in the copy), telling the user once.
    void damagedFileIsKeptBeforeItIsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("VirtualDevices.xml");
        {
            VirtualDevicesSettings s(path);
            s.setGeneratorSamplingRate(250);
            s.setGeneratorChannelNames("ECG");
            s.setEDFPath("/data/playback.edf");
        }
        // An unescaped "&" makes the XML invalid from the channel names on, so the later EDFPath
        // element cannot be read back.
        QByteArray damaged = readAll(path).replace("<GeneratorChannelNames>ECG", "<GeneratorChannelNames>ECG & Resp");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damaged);
        }
        QStringList boxes;
        // Captures each message box's text instead of showing it.
        AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) { boxes << box->text(); });
        VirtualDevicesSettings r(path);
        QVERIFY(r.reload());
        QCOMPARE(r.getGeneratorSamplingRate(), 250);
        // Loading the damaged file leaves its bytes untouched.
        QCOMPARE(readAll(path), damaged);
        // Two saving changes in a row: only the first makes a copy and shows a box.
        r.setIsEnabled(!r.getIsEnabled());
        r.setGeneratorECGbpm(80.0f);
        // Lets queued events run while the answerer is still in place, before it is cleared.
        QCoreApplication::processEvents();
        AppHelper::setDialogAnswerer({});
        // The copy holds the damaged bytes exactly, including the playback path the parser could
        // not reach.
        QCOMPARE(readAll(path + ".damaged"), damaged);
        QVERIFY(readAll(path + ".damaged").contains("/data/playback.edf"));
        QVERIFY(!QFile::exists(path + ".damaged.2"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QDir::toNativeSeparators(path + ".damaged")), qPrintable(boxes.first()));
        // A fresh reader sees the new bpm and also the sampling rate read before the damage, so
        // the rewrite kept the values that could be loaded.
        VirtualDevicesSettings back(path);
        QVERIFY(back.reload());
        QCOMPARE(back.getGeneratorECGbpm(), 80.0f);
        QCOMPARE(back.getGeneratorSamplingRate(), 250);
    }

    // Values out of range in the file are clamped on load; the file itself is
    // not rewritten by the load.
    void loadClampsOutOfRangeValues()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("VirtualDevices.xml");
        // 5000 is above the rate maximum, 0 is below the bpm minimum, nan is not a number, and 0.5
        // lies in range.
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VirtualDevicesSettings>"
                               "<GeneratorSamplingRate>5000</GeneratorSamplingRate>"
                               "<GeneratorECGbpm>0</GeneratorECGbpm>"
                               "<GeneratorAmplitude>nan</GeneratorAmplitude>"
                               "<GeneratorECGHRV>0.5</GeneratorECGHRV>"
                               "<SignalType>ECG</SignalType>"
                               "</VirtualDevicesSettings>\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
        f.close();
        VirtualDevicesSettings s(path);
        QVERIFY(s.reload());
        QCOMPARE(s.getGeneratorSamplingRate(), 2000);
        QCOMPARE(s.getGeneratorECGbpm(), 1.0f);
        // NaN read from the file clamps to the minimum, as it does in the setter.
        QCOMPARE(s.getGeneratorAmplitude(), 1.0f);
        QCOMPARE(s.getGeneratorECGHRV(), 0.5f);
        QCOMPARE(s.getSignalType(), GeneratorVirtualDevice::ECG);
        QCOMPARE(s.getGeneratorChannelNames(), QStringLiteral("O1,T3,Fp1,Fp2,T4,O2")); // absent: kept
        // Clamping on load changes only the values in memory, never the file.
        QCOMPARE(readAll(path), xml);
    }

    // The generator takes its rate, names, waveform and beat from the settings.
    void settingsDriveTheGenerator()
    {
        QTemporaryDir dir;
        VirtualDevicesSettings s(dir.filePath("VirtualDevices.xml"));
        // Blank and empty entries are dropped and the rest are trimmed, leaving ECG and Resp.
        s.setGeneratorChannelNames(" ECG , ,Resp,  ");
        s.setSignalType(GeneratorVirtualDevice::ECG);
        s.setGeneratorECGbpm(120);
        s.setGeneratorECGHRV(0);
        s.setGeneratorAmplitude(1000);

        ManualClock clock;
        GeneratorVirtualDevice gen;
        gen.setSettings(nullptr); // nothing happens
        QCOMPARE(gen.channelCount(), 0);
        gen.setSettings(&s);
        QCOMPARE(gen.channelNames(), (QStringList{"ECG", "Resp"}));
        QCOMPARE(gen.channelCount(), 2);
        // The rate is the default of 125, since this test never sets it.
        QCOMPARE(gen.samplingRate(), 125.0f);

        QList<float> ecg;
        // Only channel 0, the ECG, is collected from each emitted block.
        connect(&gen, &AbstractDevice::dataReady, this, [&](const QList<QList<float>> &b) { ecg << b[0]; });
        // The slot is called by name with a direct connection, so no real timer or event loop is
        // needed. The first call plus 40 advances of 50 must yield 250 samples, two seconds at 125
        // Hz.
        QVERIFY(QMetaObject::invokeMethod(&gen, "onDataTimer", Qt::DirectConnection));
        for (int i = 0; i < 40; ++i) {
            clock.advance(50);
            QVERIFY(QMetaObject::invokeMethod(&gen, "onDataTimer", Qt::DirectConnection));
        }
        QCOMPARE(ecg.size(), 250);
        // 120 bpm at 125 Hz: a 62-sample beat, spike at 29 % = 17, no variation.
        QList<int> spikes;
        for (int n = 0; n < ecg.size(); ++n)
            if (ecg[n] == -1000.0f)
                spikes << n;
        QCOMPARE(spikes, (QList<int>{17, 79, 141, 203}));
    }
};

KR_TEST_MAIN(TestVirtualSettings)
#include "tst_virtualsettings.moc"
