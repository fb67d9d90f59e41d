/*
 * Tests SettingsWithLanguage: the meta description of its Language property, what the first reload
 * loads or picks, the single warning a later change shows, and what unknown, empty or repeated
 * values do. Each test installs a dialog answerer that records the text of every message box and
 * closes it with Escape, and cleanup removes it again. Settings go to files in a temporary
 * directory, which are read back as raw bytes to find the stored Language element.
 */
#include "KrTest.h"
#include "extras/settings/SettingsWithLanguage.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "foundation/settings/AbstractMetaDescription.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Given to every settings object under test; the first reload is expected to publish it as the
// Language choices and to pick its default from it.
const QList<QString> languages{"en_US", "ru_RU"};

// An absent or unreadable file yields an empty array, so the contains() checks on it fail rather
// than erroring.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the description of the property named Language; description() checks that it is not
// null, and the other tests then use it unchecked.
AbstractMetaDescription *languageDescription(SettingsWithLanguage &settings)
{
    return settings.metaDescriptor()->propertyByName("Language");
}

} // namespace

class TestSettingsWithLanguage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_boxes.clear();
        // Escape dismisses the box, so a warning never waits for a user; its text stays in m_boxes
        // for the checks.
        AppHelper::setDialogAnswerer([this](QMessageBox *box) {
            m_boxes << box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
    }
    void cleanup() { AppHelper::setDialogAnswerer(nullptr); }

    void description()
    {
        // Without a path and before any reload, the Language description already exists: editable,
        // a string list, with no default and no language set.
        SettingsWithLanguage settings(QString(), false, languages);
        AbstractMetaDescription *d = languageDescription(settings);
        QVERIFY(d);
        QVERIFY(d->editable);
        QCOMPARE(d->specialType, QString("StringList"));
        QVERIFY(d->defaultValue.isEmpty());
        QVERIFY(settings.getLanguage().isEmpty());
    }

    // Rows with a system language run only in the process started under it
    // (extras.cmake runs this test again under ru_RU and de_DE).
    void firstReload_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("language");
        // Rows with an empty system language run in every process; a null stored array means no
        // file is written.
        QTest::newRow("system ru_RU, nothing stored") << "ru_RU" << QByteArray() << "ru_RU";
        QTest::newRow("system de_DE, nothing stored") << "de_DE" << QByteArray() << "en_US";
        QTest::newRow("system en_US, nothing stored") << "en_US" << QByteArray() << "en_US";
        QTest::newRow("C locale, nothing stored") << "C" << QByteArray() << "en_US";
        QTest::newRow("stored ru_RU kept") << "" << QByteArray("<SettingsWithLanguage><Language>ru_RU</Language></SettingsWithLanguage>") << "ru_RU";
        QTest::newRow("stored en_US kept") << "" << QByteArray("<SettingsWithLanguage><Language>en_US</Language></SettingsWithLanguage>") << "en_US";
        QTest::newRow("stored unknown kept") << "" << QByteArray("<SettingsWithLanguage><Language>fr_FR</Language></SettingsWithLanguage>") << "fr_FR";
    }
    void firstReload()
    {
        QFETCH(QString, system);
        QFETCH(QByteArray, stored);
        QFETCH(QString, language);
        const QString actualSystem = LanguageContext::systemLanguage();
        // A row written for another system language can't hold in this process, so it is skipped
        // rather than failed.
        if (!system.isEmpty() && system != actualSystem)
            QSKIP(qPrintable("the system language is " + actualSystem));
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.xml");
        // Only a null array skips writing; each stored row gives the whole file content.
        if (!stored.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        SettingsWithLanguage settings(path, true, languages);
        // The spy starts before reload, so it sees the one change that reload makes.
        QSignalSpy changed(&settings, &SettingsWithLanguage::changedLanguage);
        QVERIFY(settings.reload());
        QCOMPARE(settings.getLanguage(), language);
        AbstractMetaDescription *d = languageDescription(settings);
        QCOMPARE(d->stringList, QStringList(languages));
        // The default is the system language when it is in the list, else en_US: under de_DE this
        // gives en_US, under ru_RU it gives ru_RU.
        QCOMPARE(d->defaultValue, languages.contains(actualSystem) ? actualSystem : QString("en_US"));
        // The translations of the language are installed (an unknown one falls back).
        QCOMPARE(LanguageContext::currentLanguage(),
                 LanguageContext::hasLanguage(language) ? language : LanguageContext::setLanguage(language));
        // Loaded or chosen, the language is set once and saved; the first
        // setting shows no warning.
        QCOMPARE(changed.size(), 1);
        QVERIFY(contents(path).contains("<Language>" + language.toUtf8() + "</Language>"));
        QVERIFY(m_boxes.isEmpty());
    }

    // The first setLanguage comes before any reload, so it shows nothing; the description is then
    // marked to show that later reloads don't rebuild it.
    void laterChangesWarnOnce()
    {
        QTemporaryDir dir;
        SettingsWithLanguage settings(dir.filePath("s.xml"), true, languages);
        settings.setLanguage("en_US");
        QVERIFY(settings.reload());
        AbstractMetaDescription *d = languageDescription(settings);
        d->defaultValue = "marked";
        d->stringList = QStringList{"marked"};
        QVERIFY(settings.reload());
        QVERIFY(settings.reload());
        // Later reloads leave the choices and the default alone.
        QCOMPARE(d->defaultValue, QString("marked"));
        QCOMPARE(d->stringList, QStringList{"marked"});
        QVERIFY(m_boxes.isEmpty());

        // Once the first reload has happened, each change to a different language shows one box,
        // here in Russian and then in English.
        settings.setLanguage("ru_RU");
        QCOMPARE(m_boxes.size(), 1);
        // The box speaks the new language: its translations come first.
        QCOMPARE(m_boxes.first(), QString::fromUtf8("Язык будет изменён после перезапуска программы"));
        QCOMPARE(LanguageContext::currentLanguage(), QString("ru_RU"));
        settings.setLanguage("en_US");
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes.last(), QString("Language will be changed on program restart"));
    }

    void sameLanguageTwiceSavesOnce()
    {
        QTemporaryDir dir;
        SettingsWithLanguage settings(dir.filePath("s.xml"), true, languages);
        QVERIFY(settings.reload());
        // Picks the listed language that was not loaded, so the first call is a real change.
        const QString other = settings.getLanguage() == "ru_RU" ? "en_US" : "ru_RU";
        QSignalSpy saved(&settings, &KRSettings::saved);
        QSignalSpy changed(&settings, &SettingsWithLanguage::changedLanguage);
        settings.setLanguage(other);
        // Repeating the same value must emit nothing, save nothing and show no box.
        settings.setLanguage(other);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(contents(dir.filePath("s.xml")).contains("<Language>" + other.toUtf8() + "</Language>"));
    }

    void unknownOrEmptyLanguageWarnsNot_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("value");
        // resetLanguage is expected to produce the empty text, just as setting it directly would.
        QTest::newRow("reset gives the empty text") << true << "";
        QTest::newRow("unknown code") << false << "de_DE";
    }
    void unknownOrEmptyLanguageWarnsNot()
    {
        QFETCH(bool, reset);
        QFETCH(QString, value);
        QTemporaryDir dir;
        SettingsWithLanguage settings(dir.filePath("s.xml"), true, languages);
        QVERIFY(settings.reload());
        // The translation installed before the change; neither an empty nor an unlisted value may
        // replace it.
        const QString installed = LanguageContext::currentLanguage();
        QSignalSpy changed(&settings, &SettingsWithLanguage::changedLanguage);
        if (reset)
            settings.resetLanguage();
        else
            settings.setLanguage(value);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), value);
        QCOMPARE(settings.getLanguage(), value);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(LanguageContext::currentLanguage(), installed);
        // Stored like any other text.
        QVERIFY(contents(dir.filePath("s.xml")).contains(value.isEmpty() ? QByteArray("<Language") : "<Language>" + value.toUtf8()));
    }

    void changesBeforeTheFirstReloadWarnNot()
    {
        // Before the first reload no change shows a box, whatever the value.
        SettingsWithLanguage settings(QString(), false, languages);
        settings.setLanguage("ru_RU");
        settings.setLanguage("en_US");
        QVERIFY(m_boxes.isEmpty());
    }

private:
    // Texts of the boxes shown during the current test, in order; init clears it.
    QStringList m_boxes;
};

KR_TEST_MAIN(TestSettingsWithLanguage)
#include "tst_settingswithlanguage.moc"
