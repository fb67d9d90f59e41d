/*
 * Tests how a property view and its setting pass values to each other, and how the per-view
 * default button behaves. Each test builds a fresh EditorFixtureSettings and a Row, acts either
 * through the editor widget or through setProperty, runs krtest::settle, and then compares the
 * stored setting, the text the view shows, or the default button. Because views update through the
 * event loop, many checks come in pairs: one before settling and one after. cleanup puts the
 * language and the dialog answers back after every test.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "PropertyViewsTest.h"
#include "foundation/LanguageContext.h"
#include "kit/UserDialogs.h"

#include <QDateEdit>
#include <QPushButton>
#include <QSignalSpy>

void TestPropertyViews::initTestCase()
{
    // An unusable temporary directory fails here and stops the run before any test slot.
    QVERIFY(m_dir.isValid());
    krtest::installLook();
    // setLanguage returns the language now in effect. Comparing it confirms that English was
    // accepted, since the expected tooltips and shown texts are in English.
    QCOMPARE(LanguageContext::setLanguage(QStringLiteral("en_US")), QStringLiteral("en_US"));
}

void TestPropertyViews::cleanup()
{
    // The tooltip test switches to Russian, so the language is put back for the tests that follow.
    LanguageContext::setLanguage(QStringLiteral("en_US"));
    // Clears any answer a test queued for the open-file and folder dialogs, so a later pick does
    // not get a stale path.
    UserDialogs::setOpenFileName({});
    UserDialogs::setExistingDirectory({});
}

// Typing into a view writes the setting: at once, or (the text views) on
// the next pass of the event loop; nothing is written back afterwards.
void TestPropertyViews::typingWritesTheSetting_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("typed");
    // A key pressed after the typed text, or 0 for none; check boxes and choice views are driven
    // by this key alone.
    QTest::addColumn<int>("key");
    QTest::addColumn<QVariant>("expected");
    // True for the views that write only on the next pass of the event loop, so the test first
    // checks that nothing has been written yet.
    QTest::addColumn<bool>("queued");

    QTest::newRow("int with step") << "SweepSpeed" << "125" << 0 << QVariant(125) << false;
    QTest::newRow("int without step") << "Scale" << "75" << 0 << QVariant(75) << false;
    QTest::newRow("float with suggestions")
        << "Notch" << decimal("57", "3") << 0 << QVariant(57.3f) << false;
    QTest::newRow("float with prefix and suffix")
        << "Amplitude" << decimal("12", "5") << 0 << QVariant(12.5f) << false;
    QTest::newRow("double with a blank before its unit")
        << "Epoch" << decimal("42", "25") << 0 << QVariant(42.25) << false;
    // Only the first number is replaced: typing 0.1 over the fixture's (0.15, 0.4) gives (0.1,
    // 0.4).
    QTest::newRow("range, first number")
        << "Band" << decimal("0", "1") << 0 << QVariant(QPointF(0.1, 0.4)) << false;
    // The second number, -2.25, is kept from the fixture value.
    QTest::newRow("point of floats, first number")
        << "Offset" << decimal("1", "5") << 0 << QVariant(QPointF(1.5, -2.25)) << false;
    QTest::newRow("point of integers, first number") << "Origin" << "25" << 0 << QVariant(QPoint(25, -7)) << false;
    QTest::newRow("slider's spin box") << "Gain" << "75" << 0 << QVariant(75) << false;
    QTest::newRow("check box") << "AdvancedSettings" << "" << int(Qt::Key_Space) << QVariant(true) << false;
    // Up moves the enumeration from its default, Dark, to Light.
    QTest::newRow("enumeration") << "Theme" << "" << int(Qt::Key_Up) << QVariant::fromValue(StyleHelper::Light)
                                 << false;
    QTest::newRow("choice by index") << "Lead" << "" << int(Qt::Key_Down) << QVariant(1) << false;
    QTest::newRow("choice by text") << "Unit" << "" << int(Qt::Key_Down) << QVariant(QStringLiteral("mV"))
                                    << false;
    QTest::newRow("date, year up") << "BirthDate" << "" << int(Qt::Key_Up) << QVariant(QDate(1985, 3, 14))
                                   << false;
    // The expected value has a midnight time, so only the date part of the value is edited.
    QTest::newRow("date and time keeps only the date")
        << "RecordStart" << "" << int(Qt::Key_Up) << QVariant(QDateTime(QDate(2025, 2, 12), QTime(0, 0)))
        << false;
    QTest::newRow("text") << "Title" << "Holter 24 h" << 0 << QVariant(QStringLiteral("Holter 24 h")) << true;
    QTest::newRow("several lines") << "Notes" << "Sleep study" << 0 << QVariant(QStringLiteral("Sleep study"))
                                   << true;
    QTest::newRow("file path") << "RecordFile" << "/data/100.edf" << 0
                               << QVariant(QStringLiteral("/data/100.edf")) << true;
}

void TestPropertyViews::typingWritesTheSetting()
{
    QFETCH(QString, property);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QVariant, expected);
    QFETCH(bool, queued);

    EditorFixtureSettings settings;
    Row row(settings, property);
    QVERIFY(row.view);
    QWidget *target = krtest::typingTarget(row.view);
    QVERIFY(target);
    // Up changes whichever section has focus, so the year section is chosen to make the expected
    // year step certain.
    if (auto *date = qobject_cast<QDateEdit *>(target))
        date->setCurrentSection(QDateTimeEdit::YearSection);
    // Saved so that, for queued views, the test can show that the setting is still unchanged right
    // after typing.
    const QVariant before = settings.property(property.toLatin1());

    if (!typed.isEmpty()) {
        // Called through the meta-object so that one call works for any editor type. invokeMethod
        // returns false if the target has no selectAll, which fails the row instead of typing onto
        // the old text.
        QVERIFY(QMetaObject::invokeMethod(target, "selectAll"));
        QTest::keyClicks(target, typed);
    }
    if (key)
        QTest::keyClick(target, Qt::Key(key));

    if (queued) {
        QCOMPARE(settings.property(property.toLatin1()), before);
        krtest::settle();
    }
    QCOMPARE(settings.property(property.toLatin1()), expected);
    // A second settle, followed by the same comparison, shows that no later update writes a
    // different value back.
    krtest::settle();
    QCOMPARE(settings.property(property.toLatin1()), expected);
}

// A value set by code reaches the view only through the event loop.
void TestPropertyViews::valueSetByCodeShowsAfterTheEventLoop_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");

    // Expected texts use the same default locale as the views, so float rows hold for any decimal
    // separator. Ranges and points are shown with two decimals joined by ";", for example 1.25 and
    // 2.5 shown as "1.25;2.50".
    const QLocale locale;
    QTest::newRow("int") << "SweepSpeed" << QVariant(120) << "120";
    QTest::newRow("float") << "Notch" << QVariant(60.0f) << locale.toString(60.0, 'f', 1);
    QTest::newRow("range") << "Band" << QVariant(QPointF(1.25, 2.5))
                           << locale.toString(1.25, 'f', 2) + ";" + locale.toString(2.5, 'f', 2);
    QTest::newRow("point") << "Origin" << QVariant(QPoint(3, 4))
                           << locale.toString(3.0, 'f', 2) + ";" + locale.toString(4.0, 'f', 2);
    QTest::newRow("slider") << "Gain" << QVariant(150) << "150";
    // A check box's shown value is compared as the text "true".
    QTest::newRow("check box") << "AdvancedSettings" << QVariant(true) << "true";
    QTest::newRow("enumeration") << "Theme" << QVariant::fromValue(StyleHelper::Light) << "Light";
    QTest::newRow("choice by index") << "Lead" << QVariant(2) << "Y";
    QTest::newRow("choice by text") << "Unit" << QVariant(QStringLiteral("mV")) << "mV";
    QTest::newRow("text") << "Title" << QVariant(QStringLiteral("Night record")) << "Night record";
    QTest::newRow("several lines") << "Notes" << QVariant(QStringLiteral("two\nlines")) << "two\nlines";
    QTest::newRow("file path") << "RecordFile" << QVariant(QStringLiteral("/data/100.edf")) << "/data/100.edf";
    QTest::newRow("colour") << "GridColour" << QVariant(QColor(0, 255, 0)) << "#00FF00";
    QTest::newRow("date") << "BirthDate" << QVariant(QDate(2000, 1, 2)) << "2000-01-02";
}

void TestPropertyViews::valueSetByCodeShowsAfterTheEventLoop()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);

    EditorFixtureSettings settings;
    Row row(settings, property);
    QVERIFY(row.view);
    const QString before = krtest::shownValue(row.view);
    // The shown text must differ at the start; otherwise the comparison after settling would pass
    // without anything happening.
    QVERIFY(before != shown);

    QVERIFY(settings.setProperty(property.toLatin1(), value));
    // Right after setProperty the view still shows the old text: the value reaches it only through
    // the event loop.
    QCOMPARE(krtest::shownValue(row.view), before);
    krtest::settle();
    QCOMPARE(krtest::shownValue(row.view), shown);
    // Showing the value must leave the setting as it was set.
    QCOMPARE(settings.property(property.toLatin1()), value);
}

// Two changes within one pass of the event loop reach the view as two
// queued updates; showing them must not write them back, or the view and
// the setting hand the two values to each other for ever (and a settings
// file is saved on every change).
void TestPropertyViews::burstOfChangesSettles_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");

    QTest::newRow("check box") << "AdvancedSettings" << QVariant(true) << QVariant(false);
    QTest::newRow("file path") << "RecordFile" << QVariant(QStringLiteral("/a.edf")) << QVariant(QStringLiteral("/b.edf"));
    QTest::newRow("folder") << "RecordsFolder" << QVariant(QStringLiteral("/a")) << QVariant(QStringLiteral("/b"));
    QTest::newRow("text") << "Title" << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("b"));
    QTest::newRow("several lines") << "Notes" << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("b"));
    QTest::newRow("int") << "SweepSpeed" << QVariant(20) << QVariant(30);
    QTest::newRow("float") << "Notch" << QVariant(1.0f) << QVariant(2.0f);
    QTest::newRow("range") << "Band" << QVariant(QPointF(1, 2)) << QVariant(QPointF(3, 4));
    QTest::newRow("slider") << "Gain" << QVariant(10) << QVariant(20);
    QTest::newRow("enumeration") << "Theme" << QVariant::fromValue(StyleHelper::Light)
                                 << QVariant::fromValue(StyleHelper::Dark);
    QTest::newRow("choice by index") << "Lead" << QVariant(1) << QVariant(2);
    QTest::newRow("choice by text") << "Unit" << QVariant(QStringLiteral("mV")) << QVariant(QStringLiteral("uV"));
    QTest::newRow("colour") << "GridColour" << QVariant(QColor(Qt::blue)) << QVariant(QColor(Qt::green));
    QTest::newRow("date") << "BirthDate" << QVariant(QDate(2001, 1, 1)) << QVariant(QDate(2002, 2, 2));
}

void TestPropertyViews::burstOfChangesSettles()
{
    QFETCH(QString, property);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);

    EditorFixtureSettings settings;
    Row row(settings, property);
    // Lets the updates from building the row pass first, so they do not mix with the two changes
    // below.
    krtest::settle();
    QVERIFY(settings.setProperty(property.toLatin1(), first));
    QVERIFY(settings.setProperty(property.toLatin1(), second));
    // Ten passes give any ping-pong between the view and the setting time to start before anything
    // is counted.
    for (int i = 0; i < 10; ++i)
        krtest::settle();
    // The spy starts only after the first passes, so it counts only changes that keep coming; a
    // loop would keep emitting valueChanged here.
    QSignalSpy changes(settings.description(property), &AbstractMetaDescription::valueChanged);
    for (int i = 0; i < 10; ++i)
        krtest::settle();
    QCOMPARE(changes.size(), 0);
    // The last value set must win over the earlier queued one.
    QCOMPARE(settings.property(property.toLatin1()), second);
}

// Keys typed faster than the event loop turns: the path typed stays.
void TestPropertyViews::fastTypingIntoAPathSettles()
{
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("RecordFile"));
    krtest::settle();
    // Keys go straight to the editor widget, and the whole path is sent before the first settle.
    QTest::keyClicks(row.view->getEditor(), QStringLiteral("/data/100.edf"));
    for (int i = 0; i < 10; ++i)
        krtest::settle();
    QSignalSpy changes(settings.description(QStringLiteral("RecordFile")), &AbstractMetaDescription::valueChanged);
    for (int i = 0; i < 10; ++i)
        krtest::settle();
    // Any queued update that wrote a partial path back would show up here as further changes.
    QCOMPARE(changes.size(), 0);
    QCOMPARE(settings.property("RecordFile").toString(), QStringLiteral("/data/100.edf"));
    // The editor must still show the full path, so no late update replaced it with a shorter one.
    QCOMPARE(krtest::shownValue(row.view), QStringLiteral("/data/100.edf"));
}

// Checked means "not the default". Each view compares in its own way:
// the integer view numbers ("060" is 60), the slider view texts.
void TestPropertyViews::defaultButtonState_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("checked");

    QTest::newRow("int at default") << "SweepSpeed" << QVariant(50) << false;
    QTest::newRow("int off default") << "SweepSpeed" << QVariant(55) << true;
    // The integer view compares numbers, so 60 matches the default written as 060 and the button
    // stays unchecked.
    QTest::newRow("int default written 060") << "Scale" << QVariant(60) << false;
    // The slider view compares texts: 60 shows as "60", which differs from the default text "060",
    // so the button is checked.
    QTest::newRow("slider default written 060") << "Gain" << QVariant(60) << true;
    QTest::newRow("slider off default") << "Gain" << QVariant(61) << true;
    // A float stored as 0.1f must count as equal to its own default.
    QTest::newRow("float default 0.1f") << "Smoothing" << QVariant(0.1f) << false;
    QTest::newRow("float off default") << "Smoothing" << QVariant(0.2f) << true;
    QTest::newRow("double at default") << "Epoch" << QVariant(300.0) << false;
    QTest::newRow("double off default") << "Epoch" << QVariant(300.5) << true;
    QTest::newRow("range at default") << "Band" << QVariant(QPointF(0.15, 0.4)) << false;
    QTest::newRow("range off default") << "Band" << QVariant(QPointF(0.15, 0.5)) << true;
    QTest::newRow("enumeration at default") << "Theme" << QVariant::fromValue(StyleHelper::Dark) << false;
    QTest::newRow("enumeration off default") << "Theme" << QVariant::fromValue(StyleHelper::Light) << true;
    QTest::newRow("check box at default") << "AdvancedSettings" << QVariant(false) << false;
    QTest::newRow("check box off default") << "AdvancedSettings" << QVariant(true) << true;
    QTest::newRow("choice by index at default") << "Lead" << QVariant(0) << false;
    QTest::newRow("choice by index off default") << "Lead" << QVariant(2) << true;
    QTest::newRow("choice by text at default") << "Unit" << QVariant(QStringLiteral("uV")) << false;
    QTest::newRow("choice by text off default") << "Unit" << QVariant(QStringLiteral("mV")) << true;
    QTest::newRow("text at default") << "Title" << QVariant(QString()) << false;
    QTest::newRow("text off default") << "Title" << QVariant(QStringLiteral("x")) << true;
    QTest::newRow("file at default") << "RecordFile" << QVariant(QString()) << false;
    QTest::newRow("file off default") << "RecordFile" << QVariant(QStringLiteral("/a.edf")) << true;
    // The default is written by the name Qt::red, and the same colour set from Qt::red counts as
    // the default.
    QTest::newRow("colour named by Qt::red") << "GridColour" << QVariant(QColor(Qt::red)) << false;
    QTest::newRow("colour at default") << "Accent" << QVariant(QColor(0xcc, 0x44, 0x44)) << false;
    // Only the alpha differs from the opaque default, yet the button is checked, so alpha is part
    // of the comparison.
    QTest::newRow("translucent colour") << "Accent" << QVariant(QColor(0xcc, 0x44, 0x44, 0x80)) << true;
}

void TestPropertyViews::defaultButtonState()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(bool, checked);

    EditorFixtureSettings settings;
    Row row(settings, property);
    QVERIFY(row.view);
    // A button must exist for these properties before its state can be read.
    QVERIFY(row.view->defaultButton());
    QVERIFY(settings.setProperty(property.toLatin1(), value));
    // The checked state is read only after settling, because the view takes up the new value
    // through the event loop.
    krtest::settle();
    QCOMPARE(row.view->defaultButton()->isChecked(), checked);
}

void TestPropertyViews::defaultButtonRestoresTheDefault_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("changed");
    QTest::addColumn<QVariant>("restored");

    QTest::newRow("int") << "SweepSpeed" << QVariant(120) << QVariant(50);
    QTest::newRow("float") << "Smoothing" << QVariant(0.5f) << QVariant(0.1f);
    QTest::newRow("range") << "Band" << QVariant(QPointF(1, 2)) << QVariant(QPointF(0.15, 0.4));
    QTest::newRow("enumeration") << "Theme" << QVariant::fromValue(StyleHelper::Light)
                                 << QVariant::fromValue(StyleHelper::Dark);
    QTest::newRow("choice by text") << "Unit" << QVariant(QStringLiteral("mV")) << QVariant(QStringLiteral("uV"));
    QTest::newRow("text") << "Title" << QVariant(QStringLiteral("abc")) << QVariant(QString());
}

void TestPropertyViews::defaultButtonRestoresTheDefault()
{
    QFETCH(QString, property);
    QFETCH(QVariant, changed);
    QFETCH(QVariant, restored);

    EditorFixtureSettings settings;
    Row row(settings, property);
    QVERIFY(settings.setProperty(property.toLatin1(), changed));
    krtest::settle();
    QPushButton *button = row.view->defaultButton();
    QVERIFY(button);
    // Precondition: the changed value must mark the button as checked; otherwise the click proves
    // nothing.
    QVERIFY(button->isChecked());
    const QString shownChanged = krtest::shownValue(row.view);

    QTest::mouseClick(button, Qt::LeftButton);
    // The click writes the default at once, before any settle.
    QCOMPARE(settings.property(property.toLatin1()), restored);
    krtest::settle();
    QVERIFY(!button->isChecked());
    // After settling, the view must show the default instead of the changed value, and the button
    // must be cleared.
    QVERIFY(krtest::shownValue(row.view) != shownChanged);
    QCOMPARE(settings.property(property.toLatin1()), restored);
}

void TestPropertyViews::defaultButtonTooltip_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("tooltip");

    // The tooltip shows the default together with its unit; here there is no blank before Hz.
    QTest::newRow("unit") << "en_US" << "Notch" << "Set default to '50.0Hz'";
    QTest::newRow("shown-as-written prefix and suffix") << "en_US" << "Amplitude" << "Set default to '±250.0µV'";
    // A blank between number and unit is kept in the tooltip.
    QTest::newRow("unit after a blank") << "en_US" << "Epoch" << "Set default to '300 s'";
    // The tooltip wording and the unit are both translated.
    QTest::newRow("Russian") << "ru_RU" << "Notch" << "Значение по умолчанию '50.0Гц'";
    QTest::newRow("Russian unit after a blank") << "ru_RU" << "Epoch" << "Значение по умолчанию '300 с'";
}

void TestPropertyViews::defaultButtonTooltip()
{
    QFETCH(QString, language);
    QFETCH(QString, property);
    QFETCH(QString, tooltip);

    // The language is set before the settings and row are built, because the tooltip is read
    // without settling.
    QCOMPARE(LanguageContext::setLanguage(language), language);
    EditorFixtureSettings settings;
    Row row(settings, property);
    QVERIFY(row.view->defaultButton());
    QCOMPARE(row.view->defaultButton()->toolTip(), tooltip);
    // The button has a fixed 10 by 10 size and can be toggled.
    QCOMPARE(row.view->defaultButton()->size(), QSize(10, 10));
    QVERIFY(row.view->defaultButton()->isCheckable());
}

// No default, "NoDefault" or "ReadOnly": no button, and the calls that
// act on it do nothing.
void TestPropertyViews::viewsWithoutDefaultButton_data()
{
    QTest::addColumn<QString>("property");
    QTest::newRow("no default") << "RecordsFolder";
    QTest::newRow("NoDefault") << "Origin";
    QTest::newRow("ReadOnly") << "WindowSize";
}

void TestPropertyViews::viewsWithoutDefaultButton()
{
    QFETCH(QString, property);
    EditorFixtureSettings settings;
    Row row(settings, property);
    QVERIFY(row.view);
    QVERIFY(!row.view->defaultButton());
    // These calls must be harmless when there is no button. The test passes if they neither crash
    // nor add a push button.
    row.view->showDefaultButton(true);
    row.view->setDefaultButtonChecked(false);
    QVERIFY(row.view->findChildren<QPushButton *>().size() <= 1); // only a folder button, if any
}

KR_TEST_MAIN(TestPropertyViews)
