// The application settings: clamping and change reporting, the file form with
// the hidden keys, the HRV band lists, and the RR unit conversions.

#include "KrTest.h"

#include "app/AmbrelCommon.h"
#include "app/PostProcessingSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "foundation/settings/AbstractMetaDescription.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// Every setting in declaration order, with the kind tools/ref_settings.py
// decodes it as.
const QList<QPair<QString, QString>> kSettings{
    {"Language", "str"},
    {"StartDeviceSearchOnStartup", "bool"},
    {"AdvancedSettings", "bool"},
    {"HPF", "float"},
    {"LPF", "float"},
    {"BSF", "float"},
    {"BSF2", "float"},
    {"HPFOrder", "int"},
    {"LPFOrder", "int"},
    {"UseFIR", "bool"},
    {"FullScreen", "bool"},
    {"VisualYScale", "int"},
    {"VisualXSeconds", "int"},
    {"VisualYOfflineScaleMKVPerMM", "int"},
    {"VisualXOfflineMMPerSecond", "int"},
    {"VisualAntialiasing", "bool"},
    {"VisualRawGraphicMode", "bool"},
    {"FavoriteDevice", "str"},
    {"FavoriteDeviceAddress", "str"},
    {"CheckForNewVersion", "bool"},
    {"ForcedVersionCheck", "bool"},
    {"DeviceDebug", "bool"},
    {"RecordRawEDFAlongside", "bool"},
    {"RecordTDFAlongside", "bool"},
    {"AllowCustomMontage", "bool"},
    {"ColorTheme", "str"},
    {"ECGTemplate", "str"},
    {"RodentVLF", "point"},
    {"RodentLF", "point"},
    {"RodentHF", "point"},
    {"RodentUHF", "point"},
    {"RodentTP", "point"},
    {"HumanVLF", "point"},
    {"HumanLF", "point"},
    {"HumanHF", "point"},
    {"HumanUHF", "point"},
    {"HumanTP", "point"},
    {"ErasePatientNameAfterRecord", "bool"},
    {"OpenExportedExcel", "bool"},
    {"CalcBloodPressure", "bool"},
    {"PulseRangeInterval", "int"},
    {"LimitRR300", "bool"},
    {"DimensionRR", "str"},
    {"AutoPoincareScale", "bool"},
    {"PoincareMinBpm", "float"},
    {"PoincareMaxBpm", "float"},
    {"ExportRRFormat", "str"},
    {"AllowNonECGDevices", "bool"},
    {"RecordLabels", "str"},
};

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Application settings over Settings.xml in a fresh folder.
struct SettingsFolder
{
    // The static file path is set first, because the settings object built next works on that
    // path. The path stays set after this folder is gone, so each test that needs it makes its own
    // folder.
    SettingsFolder()
    {
        BaseCorvaneSettings::settingsFilePath = dir.filePath("Settings.xml");
        settings = std::make_unique<CorvaneSettings>();
    }
    QString path() const { return dir.filePath("Settings.xml"); }

    // Declared before settings so that it is destroyed after settings, since members are destroyed
    // in reverse order. The folder therefore still exists while the settings object is torn down.
    QTemporaryDir dir;
    std::unique_ptr<CorvaneSettings> settings;
};

} // namespace

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    // Getter, setter, reset and change signal for every setting, in the
    // order the file and the editor use.
    void everySettingIsDeclared()
    {
        // In Qt's meta-object, the base class's properties come first. Starting at KRSettings'
        // property count therefore visits only the properties CorvaneSettings adds.
        const QMetaObject *mo = &CorvaneSettings::staticMetaObject;
        QStringList names;
        for (int i = KRSettings::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            names << p.name();
            QVERIFY2(p.isWritable() && p.isResettable() && p.hasNotifySignal(), p.name());
            // The notify signal must be named "changed" plus the property name, for example
            // changedHPF.
            QCOMPARE(QByteArray(p.notifySignal().name()), "changed" + QByteArray(p.name()));
            // A "get" plus name method must also be invokable through the meta-object, for example
            // getHPF().
            QVERIFY2(mo->indexOfMethod(QByteArray("get") + p.name() + "()") >= 0, p.name());
        }
        QStringList expected;
        for (const auto &entry : kSettings)
            expected << entry.first;
        QCOMPARE(names, expected);
        SettingsFolder f;
        // Every declared property is also in the saved list, in the same order.
        QCOMPARE(f.settings->getPropertiesNames(), expected); // every one is saved
    }

    void clamping_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        // HPF is kept between 0 and 100: 150 is stored as 100 and -1 as 0.
        QTest::newRow("HPF above") << "HPF" << 150.0 << 100.0;
        QTest::newRow("HPF below") << "HPF" << -1.0 << 0.0;
        QTest::newRow("HPF inside") << "HPF" << 1.5 << 1.5;
        QTest::newRow("LPF above") << "LPF" << 5000.0 << 1000.0;
        QTest::newRow("VisualXSeconds below") << "VisualXSeconds" << 5.0 << 10.0;
        QTest::newRow("VisualYScale below") << "VisualYScale" << 0.0 << 1.0;
        QTest::newRow("PulseRangeInterval above") << "PulseRangeInterval" << 5000.0 << 1200.0;
        // HPFOrder is capped at 1001, so 2000 is stored as 1001.
        QTest::newRow("HPFOrder above") << "HPFOrder" << 2000.0 << 1001.0;
        QTest::newRow("PoincareMaxBpm above") << "PoincareMaxBpm" << 2500.0 << 2000.0;
        QTest::newRow("VisualYOffline above") << "VisualYOfflineScaleMKVPerMM" << 20000.0 << 10000.0;
    }
    // One change signal and one save per effective change; none when the
    // stored value stays (also after clamping).
    void clamping()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(double, stored);
        SettingsFolder f;
        CorvaneSettings &s = *f.settings;
        const QMetaObject *mo = s.metaObject();
        // The property is looked up by name at run time, so one row can cover any numeric setting,
        // int or float.
        const QMetaProperty p = mo->property(mo->indexOfProperty(name.toLatin1()));
        QSignalSpy changed(&s, p.notifySignal());
        QSignalSpy saved(&s, &KRSettings::saved);
        QSignalSpy reported(&s, &AbstractSettings::propertyChanged);
        // Writing through the meta-property goes through the setter, where the clamping happens.
        QVERIFY(p.write(&s, QVariant(value)));
        QCOMPARE(p.read(&s).toDouble(), stored);
        QCOMPARE(changed.size(), 1);
        // The change signal carries the clamped value, not the one written.
        QCOMPARE(changed.at(0).at(0).toDouble(), stored);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(reported.size(), 1);
        // The generic propertyChanged signal reports the setting by its name.
        QCOMPARE(reported.at(0).at(0).toString(), name);
        QVERIFY(QFile::exists(f.path()));
        // The same value again, and one that clamps to it: nothing.
        QVERIFY(p.write(&s, QVariant(stored)));
        // The original out-of-range value clamps to what is already stored, so it must count as no
        // change either.
        QVERIFY(p.write(&s, QVariant(value)));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(saved.size(), 1);
        // The reset restores the default with one more change.
        QVERIFY(p.reset(&s));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(saved.size(), 2);
    }

    void unchangedValuesAreNotSaved()
    {
        // Each setter below is given the value the fresh object already holds.
        SettingsFolder f;
        CorvaneSettings &s = *f.settings;
        QSignalSpy saved(&s, &KRSettings::saved);
        QSignalSpy reported(&s, &AbstractSettings::propertyChanged);
        s.setStartDeviceSearchOnStartup(true);
        s.setColorTheme(StyleHelper::Dark);
        s.setFavoriteDevice(QString());
        s.setECGTemplate(AmbrelCommon::Human);
        s.setExportRRFormat("XLSX");
        // The tiny offset lies within Qt's fuzzy comparison of points, so it counts as no change.
        s.setHumanLF(QPointF(0.04, 0.15 + 1e-15)); // equal for Qt's fuzzy comparison
        s.setLanguage(BaseCorvaneSettings::ru_RU);
        QCOMPARE(saved.size(), 0);
        QCOMPARE(reported.size(), 0);
        QVERIFY(!QFile::exists(f.path())); // construction writes nothing either
    }

    // The file as an outside reader sees it: every setting, the hidden ones
    // included; and a second settings object reads the same values back.
    void fileHoldsEverySetting()
    {
        // The outside reader is a Python script, so the test is skipped rather than failed where
        // python3 is missing.
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        SettingsFolder f;
        CorvaneSettings &s = *f.settings;
        s.setLanguage(BaseCorvaneSettings::en_US);
        s.setHPF(0.3f);
        s.setVisualXSeconds(25);
        s.setFavoriteDevice("Ambrel-2 (0042)");
        s.setFavoriteDeviceAddress("00:11:22:33:44:55");
        s.setAllowCustomMontage(true);
        s.setColorTheme(StyleHelper::Light);
        s.setECGTemplate(AmbrelCommon::Rodent);
        s.setRodentHF(QPointF(1.25, 3));
        s.setCalcBloodPressure(true);
        s.setDimensionRR(AmbrelCommon::MS);
        s.setAutoPoincareScale(false);
        s.setPoincareMaxBpm(450.5);
        s.setExportRRFormat("CSV");
        s.setRecordLabels(QString::fromUtf8("Старт;Key_1\nStop;Key_F5"));

        // Arguments are the format, the file, and one name:kind pair per setting, which tells the
        // script how to decode each value.
        QStringList args{"xml", f.path()};
        for (const auto &entry : kSettings)
            args << entry.first + ":" + entry.second;
        const QJsonObject out = QJsonDocument::fromJson(krtest::runPython("tools/ref_settings.py", args)).object();
        QStringList expected;
        for (const auto &entry : kSettings)
            expected << entry.first;
        // The file must hold the settings in declaration order.
        QCOMPARE(out["order"].toVariant().toStringList(), expected);
        const QJsonObject v = out["values"].toObject();
        // One value per setting, including the hidden ones and those never set in this test.
        QCOMPARE(v.size(), kSettings.size());
        QCOMPARE(v["Language"].toString(), QStringLiteral("en_US"));
        QCOMPARE(float(v["HPF"].toDouble()), 0.3f);
        QCOMPARE(v["VisualXSeconds"].toInt(), 25);
        QCOMPARE(v["FavoriteDevice"].toString(), QStringLiteral("Ambrel-2 (0042)"));
        QCOMPARE(v["FavoriteDeviceAddress"].toString(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(v["AllowCustomMontage"].toBool(), true);
        QCOMPARE(v["ColorTheme"].toString(), QStringLiteral("Light"));
        QCOMPARE(v["ECGTemplate"].toString(), QStringLiteral("Rodent"));
        QCOMPARE(v["RodentHF"].toArray(), QJsonArray({1.25, 3.0}));
        // HumanTP was not set, so the file holds its default range, the same one the bands test
        // expects for Human TP.
        QCOMPARE(v["HumanTP"].toArray(), QJsonArray({0.003, 0.4}));
        QCOMPARE(v["CalcBloodPressure"].toBool(), true);
        QCOMPARE(v["DimensionRR"].toString(), QStringLiteral("MS"));
        QCOMPARE(v["AutoPoincareScale"].toBool(), false);
        QCOMPARE(v["PoincareMaxBpm"].toDouble(), 450.5);
        QCOMPARE(v["ExportRRFormat"].toString(), QStringLiteral("CSV"));
        QCOMPARE(v["RecordLabels"].toString(), QString::fromUtf8("Старт;Key_1\nStop;Key_F5"));
        // Also never set here: the file holds the default.
        QCOMPARE(v["StartDeviceSearchOnStartup"].toBool(), true);

        // A second object on the same static path reads the file back. Every value must compare
        // equal to the writer's.
        CorvaneSettings back;
        QVERIFY(back.reload());
        for (const auto &entry : kSettings)
            QVERIFY2(back.getValue(entry.first) == s.getValue(entry.first), qPrintable(entry.first));
    }

    // Values from the file pass through the setters: out of range is clamped.
    void fileValuesAreClamped()
    {
        SettingsFolder f;
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // HPF 400 lies above its range and PulseRangeInterval 3 lies below its range.
        file.write("<?xml version=\"1.0\"?>\n<CorvaneSettings><HPF>400</HPF><PulseRangeInterval>3"
                   "</PulseRangeInterval><Language>en_US</Language></CorvaneSettings>\n");
        file.close();
        // The spy is attached only after construction, so it sees just what reload does.
        QSignalSpy saved(f.settings.get(), &KRSettings::saved);
        QVERIFY(f.settings->reload());
        QCOMPARE(f.settings->getHPF(), 100.0f);
        // Clamped up to the lower bound of 10.
        QCOMPARE(f.settings->getPulseRangeInterval(), 10);
        QCOMPARE(f.settings->getLanguage(), BaseCorvaneSettings::en_US);
        QCOMPARE(f.settings->getLPF(), 100.0f); // missing in the file: default kept
        // Clamping while loading does not save, so the file keeps its out-of-range values.
        QCOMPARE(saved.size(), 0);
    }

    // A Settings.xml damaged by a hand edit (an unescaped "&" in the favourite
    // device's name): the values before it are used, and the first settings
    // change keeps the file's bytes beside it before it writes defaults over
    // what followed the damage, telling the user once.
    void damagedFileIsKeptBeforeItIsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.xml");
        // The static path is set directly, without a SettingsFolder, so this test controls both
        // the file and the objects on it.
        BaseCorvaneSettings::settingsFilePath = path;
        {
            // Its own scope, so the writing object is gone before the file is damaged by hand.
            CorvaneSettings s;
            s.setHPF(1.5f);
            s.setFavoriteDevice("Belt 7");
            s.setDeviceDebug(true);
            s.setExportRRFormat("CSV");
        }
        // The unescaped "&" breaks the XML from that point on. Settings written after it, such as
        // DeviceDebug and ExportRRFormat, cannot be read.
        const QByteArray damaged = readAll(path).replace("<FavoriteDevice>Belt 7", "<FavoriteDevice>Belt & Co");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damaged);
        }
        QStringList boxes;
        // Collects the text of every message box instead of showing it.
        AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) { boxes << box->text(); });
        CorvaneSettings s;
        QVERIFY(s.reload());
        // HPF comes before the damage in the file, so its value is still read.
        QCOMPARE(s.getHPF(), 1.5f);
        // Reading alone leaves the damaged file untouched.
        QCOMPARE(readAll(path), damaged);
        s.setLPF(30.0f);
        // A second change must make neither a second copy nor a second message.
        s.setLPF(35.0f);
        // Gives events queued by the changes a chance to run before the checks.
        QCoreApplication::processEvents();
        AppHelper::setDialogAnswerer({});
        QCOMPARE(readAll(path + ".damaged"), damaged);
        // The copy keeps the values that were lost after the damage.
        QVERIFY(damaged.contains("<DeviceDebug>true</DeviceDebug>"));
        QVERIFY(!QFile::exists(path + ".damaged.2"));
        QCOMPARE(boxes.size(), 1);
        // The message names the settings file, followed by a line break, and the copy, both with
        // native separators.
        QVERIFY2(boxes.first().contains(QDir::toNativeSeparators(path) + "\n"), qPrintable(boxes.first()));
        QVERIFY(boxes.first().contains(QDir::toNativeSeparators(path + ".damaged")));
    }

    // The virtual-device settings live beside Settings.xml and are loaded at once.
    void virtualDevicesBeside()
    {
        QTemporaryDir dir;
        {
            // Its own scope, so this object is gone before the application settings read the file.
            VirtualDevicesSettings v(dir.filePath("VirtualDevices.xml"));
            v.setGeneratorSamplingRate(250);
        }
        BaseCorvaneSettings::settingsFilePath = dir.filePath("Settings.xml");
        CorvaneSettings s;
        // The application settings built their virtual-device settings at construction, on the
        // file beside Settings.xml.
        QVERIFY(s.virtualDevicesSettings());
        QCOMPARE(s.virtualDevicesSettings()->getFilepath(), dir.filePath("VirtualDevices.xml"));
        QCOMPARE(s.virtualDevicesSettings()->getGeneratorSamplingRate(), 250);
        delete s.virtualDevicesSettings();
    }

    void bands_data()
    {
        // Each row gives, in pairs, the from and to of VLF, LF, HF, UHF and TP. For Human, LF runs
        // from 0.04 to 0.15.
        QTest::addColumn<int>("ecgTemplate");
        QTest::addColumn<QList<float>>("ranges");
        QTest::newRow("Human") << int(AmbrelCommon::Human)
                               << QList<float>{0.003f, 0.04f, 0.04f, 0.15f, 0.15f, 0.4f, 0.4f, 10, 0.003f, 0.4f};
        QTest::newRow("Rodent") << int(AmbrelCommon::Rodent)
                                << QList<float>{0.15f, 0.32f, 0.32f, 0.9f, 0.9f, 3.5f, 3.5f, 10, 0.15f, 3.5f};
    }
    void bands()
    {
        QFETCH(int, ecgTemplate);
        QFETCH(QList<float>, ranges);
        SettingsFolder f;
        const auto t = AmbrelCommon::ECGProcessingTemplate(ecgTemplate);
        QList<SpectrumBand> list = f.settings->spectrumBands(t);
        QCOMPARE(list.size(), 5);
        const QStringList names{"VLF", "LF", "HF", "UHF", "TP"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(list[i].name, names[i]);
            QCOMPARE(list[i].from, ranges[2 * i]);
            QCOMPARE(list[i].to, ranges[2 * i + 1]);
        }
        // A changed range is read at the next call, passed on as stored even
        // when from is above to.
        const QString lf = (t == AmbrelCommon::Human ? "Human" : "Rodent") + QStringLiteral("LF");
        // setValue by name takes the range as a point holding from and to.
        QVERIFY(f.settings->setValue(lf, QPointF(0.5, 0.2)));
        list = f.settings->spectrumBands(t);
        QCOMPARE(list[1].from, 0.5f);
        // The reversed range comes back unchanged, neither sorted nor clamped.
        QCOMPARE(list[1].to, 0.2f);
    }

    // Display names, categories, units and enumeration keys as the editor
    // shows them.
    void translations_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        QTest::newRow("HPF") << "Generic" << "HPF" << "HPF" << QString::fromUtf8("ФВЧ");
        // Both band ranges are displayed as "SF" in either language.
        QTest::newRow("band as SF") << "Generic" << "HumanTP" << "SF" << "SF";
        // A description is looked up under the setting's name followed by "Description".
        QTest::newRow("description") << "Generic" << "RodentTPDescription" << "Max observed spectrum frequency (for TP)"
                                     << QString::fromUtf8("Маскимальная частота спектра (для TP)");
        QTest::newRow("category") << "Generic" << "1.Common" << "Common" << QString::fromUtf8("Общее");
        QTest::newRow("unit") << "Generic" << "mkV/mm" << QString::fromUtf8("μV/mm") << QString::fromUtf8("мкВ/мм");
        QTest::newRow("virtual device file") << "Generic" << "EDFPath" << "EDF file" << QString::fromUtf8("Файл EDF");
        QTest::newRow("generator rate") << "Generic" << "GeneratorSamplingRate" << "Sampling rate"
                                        << QString::fromUtf8("Частота дискретизации");
        QTest::newRow("template") << "ECGProcessingTemplate" << "Rodent" << "Rodent" << QString::fromUtf8("Грызун");
        QTest::newRow("unit key") << "DimensionRR" << "BPM" << "BPM" << QString::fromUtf8("уд/мин");
        QTest::newRow("language") << "CorvaneLanguage" << "ru_RU" << QString::fromUtf8("Русский")
                                  << QString::fromUtf8("Русский");
    }
    void translations()
    {
        QFETCH(QString, context);
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        QCOMPARE(LanguageContext::translate(context, key, "en_US"), english);
        QCOMPARE(LanguageContext::translate(context, key, "ru_RU"), russian);
    }

    // Every name an editor of settings shows (the application's settings
    // with the advanced ones, a record's sidecar in the Recalculation
    // popup, the virtual devices) and every choice it offers is a word in
    // both languages, never the key as the program spells it: in Russian
    // nothing stays as the key, in English no key written in camel case.
    void shownNamesAreWords_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("application settings") << "application";
        QTest::newRow("record sidecar") << "sidecar";
        QTest::newRow("virtual devices") << "virtual";
    }
    void shownNamesAreWords()
    {
        QFETCH(QString, which);
        SettingsFolder folder;
        std::unique_ptr<KRSettings> other;
        // The sidecar settings are named after a record file in the same folder.
        if (which == "sidecar")
            other = std::make_unique<PostProcessingSettings>(folder.dir.filePath("100.edf.settings"));
        else if (which == "virtual")
            other = std::make_unique<VirtualDevicesSettings>(folder.dir.filePath("VirtualDevices.xml"));
        KRSettings *settings = other ? other.get() : folder.settings.get();
        QStringList raw;
        // A setting is flagged when its Russian translation equals its key. In English it is
        // flagged only if the key also has a lower-case letter directly before an upper-case one,
        // so plain words such as "HPF" may stand as themselves.
        const auto check = [&raw](const QString &context, const QString &key) {
            static const QRegularExpression camel(QStringLiteral("[a-z][A-Z]"));
            if (LanguageContext::translate(context, key, "ru_RU") == key)
                raw << "ru_RU " + context + "/" + key;
            if (LanguageContext::translate(context, key, "en_US") == key && key.contains(camel))
                raw << "en_US " + context + "/" + key;
        };
        int shown = 0;
        for (AbstractMetaDescription *d : settings->metaDescriptor()->getProperties()) {
            // Shown, or shown once another setting (the advanced ones) is on.
            if (!d->editable || (!d->visible && d->visibleBound.isEmpty()))
                continue;
            ++shown;
            check("Generic", d->displayName);
            // Enumeration keys are translated under the enumeration's own name as context.
            if (d->isEnumType()) {
                const QMetaEnum e = d->enumerator();
                for (int i = 0; i < e.keyCount(); ++i)
                    check(QString::fromLatin1(e.enumName()), QString::fromLatin1(e.key(i)));
            }
        }
        // Guards against the loop passing with nothing checked.
        QVERIFY(shown > 5);
        // The failure message lists every untranslated name at once.
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(", ")));
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("expected");
        // The units are held as plain ints, so rows can also give unknown values such as 7 and 9.
        const int bpm = AmbrelCommon::BPM, ms = AmbrelCommon::MS;
        // Milliseconds and beats per minute convert as 60000 divided by the value, so 1000 ms
        // gives 60 BPM and 800 ms gives 75 BPM.
        QTest::newRow("1000 ms to BPM") << "convert" << ms << bpm << 1000.0f << 60.0f;
        QTest::newRow("60 BPM to ms") << "convert" << bpm << ms << 60.0f << 1000.0f;
        // Zero maps to zero rather than to infinity.
        QTest::newRow("0 ms to BPM") << "convert" << ms << bpm << 0.0f << 0.0f;
        QTest::newRow("0 BPM to ms") << "convert" << bpm << ms << 0.0f << 0.0f;
        QTest::newRow("same unit") << "convert" << ms << ms << 812.5f << 812.5f;
        // An unknown target unit leaves the value unchanged.
        QTest::newRow("unknown unit") << "convert" << ms << 7 << 812.5f << 812.5f;
        QTest::newRow("fromMs BPM") << "fromMs" << 0 << bpm << 800.0f << 75.0f;
        QTest::newRow("fromMs BPM of 0") << "fromMs" << 0 << bpm << 0.0f << 0.0f;
        QTest::newRow("fromMs MS") << "fromMs" << 0 << ms << 800.0f << 800.0f;
        QTest::newRow("fromBpm MS") << "fromBpm" << 0 << ms << 75.0f << 800.0f;
        QTest::newRow("fromBpm MS of 0") << "fromBpm" << 0 << ms << 0.0f << 0.0f;
        QTest::newRow("fromBpm BPM") << "fromBpm" << 0 << bpm << 75.0f << 75.0f;
        // 1.25 Hz gives 75 BPM (times 60) and 800 ms (1000 divided by 1.25).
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
        // Starts as NaN, so an operation name that reaches no call fails the finite check.
        float result = NAN;
        if (operation == "convert")
            result = AmbrelCommon::convertDimension(f, t, value);
        else if (operation == "fromMs")
            result = AmbrelCommon::fromMs(t, value);
        else if (operation == "fromBpm")
            result = AmbrelCommon::fromBpm(t, value);
        else
            result = AmbrelCommon::fromHz(t, value);
        // Catches an infinite or NaN result, as from a division by zero, with the value in the
        // failure message.
        QVERIFY2(std::isfinite(result), qPrintable(QString::number(result)));
        QCOMPARE(result, expected);
    }

    void enumerationsAreNamed()
    {
        // Registers the enumerations before they are looked up by name.
        AmbrelCommon::registerTypes();
        const QMetaObject &mo = AmbrelCommon::staticMetaObject;
        const QMetaEnum unit = mo.enumerator(mo.indexOfEnumerator("DimensionRR"));
        QCOMPARE(QByteArray(unit.valueToKey(AmbrelCommon::MS)), QByteArray("MS"));
        const QMetaEnum tpl = mo.enumerator(mo.indexOfEnumerator("ECGProcessingTemplate"));
        QCOMPARE(QByteArray(tpl.valueToKey(AmbrelCommon::Rodent)), QByteArray("Rodent"));
        // The bare name "DimensionRR" must resolve to the same metatype as the enumeration type.
        QCOMPARE(QMetaType::fromName("DimensionRR"), QMetaType::fromType<AmbrelCommon::DimensionRR>());
    }
};

KR_TEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
