/*
 * Checks the property views one behaviour at a time: how typing, clicks and code reach a setting,
 * when the view catches up, the default button, unit texts, stepping, the two-number views, file
 * and folder pickers, colours and lists. Most tests build a Row, a one-property
 * PropertyListControl over a fresh EditorFixtureSettings. They act on it, then compare the setting
 * and krtest::shownValue before and after krtest::settle, since a value set by code shows only
 * after that pass. The language and the UserDialogs replacements are shared state, reset by
 * cleanup after each test. Each _data function feeds the test of the same name, row by row.
 */
#include "EditorFixtureSettings.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "PropertyTestSupport.h"
#include "foundation/LanguageContext.h"
#include "kit/UserDialogs.h"
#include "kit/properties/ChoicePropertyViews.h"
#include "kit/properties/ColorDatePropertyViews.h"
#include "kit/properties/DualDoubleSpinBox.h"
#include "kit/properties/NumericPropertyViews.h"
#include "kit/properties/PropertyListControl.h"
#include "kit/properties/TextPropertyViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// A single-property editor over the fixture, the way the program builds one.
struct Row
{
    // control is declared before view, so it is built first and viewOf can search it; swapping the
    // two member declarations would look the view up in an unbuilt control.
    explicit Row(EditorFixtureSettings &settings, const QString &name)
        : control(&settings, name, PropertyListControl::ViewMode_Property)
        , view(krtest::viewOf(control, name))
    {
    }
    PropertyListControl control;
    // Null when viewOf finds no view for the name; QVERIFY(row.view) turns that into a failure
    // instead of a crash.
    BasePropertyView *view;
};

// Joins the parts with the current locale's decimal point so the typed text parses in the spin
// boxes: decimal("57", "3") gives 57.3 with a point and 57,3 with a comma.
QString decimal(const QString &whole, const QString &fraction)
{
    return whole + QLocale().decimalPoint() + fraction;
}

// The unit text shown after a numeric view's value.
QString shownSuffix(BasePropertyView *view)
{
    // The two-number view's unit is a label inside its editor; the last QLabel found is taken,
    // with the separator label expected before it.
    if (auto *dual = qobject_cast<DualDoubleSpinBox *>(view)) {
        const QList<QLabel *> labels = dual->getEditor()->findChildren<QLabel *>();
        return labels.isEmpty() ? QString() : labels.last()->text();
    }
    // The slider view shows its unit in its own spin box, reached through spinBox().
    if (auto *slider = qobject_cast<SliderPropertyView *>(view))
        return slider->spinBox()->suffix();
    if (auto *spin = qobject_cast<QSpinBox *>(view->getEditor()))
        return spin->suffix();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(view->getEditor()))
        return spin->suffix();
    // Views without a spin box show no unit.
    return QString();
}

// Only a spin-box editor can carry a prefix here; every other view gives an empty text.
QString shownPrefix(BasePropertyView *view)
{
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(view->getEditor()))
        return spin->prefix();
    if (auto *spin = qobject_cast<QSpinBox *>(view->getEditor()))
        return spin->prefix();
    return QString();
}

} // namespace

class TestPropertyViews : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The data functions take paths from m_dir, so it must exist before any test runs.
        QVERIFY(m_dir.isValid());
        krtest::installLook();
        // The expected English texts below depend on this language.
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("en_US")), QStringLiteral("en_US"));
    }

    // Runs after every row of every test, so a test that switches language or installs a dialog
    // replacement cannot leak it into the next.
    void cleanup()
    {
        LanguageContext::setLanguage(QStringLiteral("en_US"));
        // Replacements capture a test's locals by reference; leaving one installed would call into
        // a finished test's stack.
        UserDialogs::setOpenFileName({});
        UserDialogs::setExistingDirectory({});
    }

    // Typing into a view writes the setting: at once, or (the text views) on
    // the next pass of the event loop; nothing is written back afterwards.
    void typingWritesTheSetting_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QVariant>("expected");
        // True for the text views, whose typing reaches the setting only on the next event-loop
        // pass.
        QTest::addColumn<bool>("queued");

        // An empty typed text skips typing and a key of 0 skips the key press, so each row does
        // one or the other.
        QTest::newRow("int with step") << "SweepSpeed" << "125" << 0 << QVariant(125) << false;
        QTest::newRow("int without step") << "Scale" << "75" << 0 << QVariant(75) << false;
        QTest::newRow("float with suggestions")
            << "Notch" << decimal("57", "3") << 0 << QVariant(57.3f) << false;
        QTest::newRow("float with prefix and suffix")
            << "Amplitude" << decimal("12", "5") << 0 << QVariant(12.5f) << false;
        QTest::newRow("double with a blank before its unit")
            << "Epoch" << decimal("42", "25") << 0 << QVariant(42.25) << false;
        QTest::newRow("range, first number")
            << "Band" << decimal("0", "1") << 0 << QVariant(QPointF(0.1, 0.4)) << false;
        QTest::newRow("point of floats, first number")
            << "Offset" << decimal("1", "5") << 0 << QVariant(QPointF(1.5, -2.25)) << false;
        QTest::newRow("point of integers, first number") << "Origin" << "25" << 0 << QVariant(QPoint(25, -7)) << false;
        QTest::newRow("slider's spin box") << "Gain" << "75" << 0 << QVariant(75) << false;
        // Space toggles the check box from false to true.
        QTest::newRow("check box") << "AdvancedSettings" << "" << int(Qt::Key_Space) << QVariant(true) << false;
        // Key_Up in the combo box moves to the previous item, from the default Dark to Light.
        QTest::newRow("enumeration") << "Theme" << "" << int(Qt::Key_Up) << QVariant::fromValue(StyleHelper::Light)
                                     << false;
        // Key_Down moves from index 0 to 1, and the setting stores the index.
        QTest::newRow("choice by index") << "Lead" << "" << int(Qt::Key_Down) << QVariant(1) << false;
        // Down from the default "uV" stores the untranslated text "mV".
        QTest::newRow("choice by text") << "Unit" << "" << int(Qt::Key_Down) << QVariant(QStringLiteral("mV"))
                                        << false;
        // The year section is made current below, so one Up adds a year: the fixture's date must
        // be 1984-03-14 for 1985-03-14 to come out.
        QTest::newRow("date, year up") << "BirthDate" << "" << int(Qt::Key_Up) << QVariant(QDate(1985, 3, 14))
                                       << false;
        // The stored QDateTime comes back at midnight: the view edits only the date part.
        QTest::newRow("date and time keeps only the date")
            << "RecordStart" << "" << int(Qt::Key_Up) << QVariant(QDateTime(QDate(2025, 2, 12), QTime(0, 0)))
            << false;
        // The text views write only after the event loop runs, so queued is true for them alone.
        QTest::newRow("text") << "Title" << "Holter 24 h" << 0 << QVariant(QStringLiteral("Holter 24 h")) << true;
        QTest::newRow("several lines") << "Notes" << "Sleep study" << 0 << QVariant(QStringLiteral("Sleep study"))
                                       << true;
        QTest::newRow("file path") << "RecordFile" << "/data/100.edf" << 0
                                   << QVariant(QStringLiteral("/data/100.edf")) << true;
    }

    void typingWritesTheSetting()
    {
        QFETCH(QString, property);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QVariant, expected);
        QFETCH(bool, queued);

        // A fresh fixture for each row, so one row's writes cannot reach the next.
        EditorFixtureSettings settings;
        Row row(settings, property);
        QVERIFY(row.view);
        QWidget *target = krtest::typingTarget(row.view);
        QVERIFY(target);
        // Otherwise Key_Up would step whatever section the date edit picked, not the year.
        if (auto *date = qobject_cast<QDateEdit *>(target))
            date->setCurrentSection(QDateTimeEdit::YearSection);
        // Kept to prove that queued views have not written yet.
        const QVariant before = settings.property(property.toLatin1());

        if (!typed.isEmpty()) {
            // The typed text then replaces the current value instead of being inserted into it;
            // invokeMethod returns false if the target has no selectAll slot.
            QVERIFY(QMetaObject::invokeMethod(target, "selectAll"));
            QTest::keyClicks(target, typed);
        }
        if (key)
            QTest::keyClick(target, Qt::Key(key));

        if (queued) {
            // Right after typing, a queued view must still leave the old value.
            QCOMPARE(settings.property(property.toLatin1()), before);
            krtest::settle();
        }
        QCOMPARE(settings.property(property.toLatin1()), expected);
        // A second pass checks that the view does not write a different value back once it shows
        // the one typed.
        krtest::settle();
        QCOMPARE(settings.property(property.toLatin1()), expected);
    }

    // A value set by code reaches the view only through the event loop.
    void valueSetByCodeShowsAfterTheEventLoop_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");

        // The number texts follow the current locale, as the views show them: one decimal for
        // Notch, and two for each number of a pair, with the two joined by ';' in the expected
        // text.
        const QLocale locale;
        QTest::newRow("int") << "SweepSpeed" << QVariant(120) << "120";
        QTest::newRow("float") << "Notch" << QVariant(60.0f) << locale.toString(60.0, 'f', 1);
        QTest::newRow("range") << "Band" << QVariant(QPointF(1.25, 2.5))
                               << locale.toString(1.25, 'f', 2) + ";" + locale.toString(2.5, 'f', 2);
        QTest::newRow("point") << "Origin" << QVariant(QPoint(3, 4))
                               << locale.toString(3.0, 'f', 2) + ";" + locale.toString(4.0, 'f', 2);
        // The slider row is compared by the number its view shows.
        QTest::newRow("slider") << "Gain" << QVariant(150) << "150";
        QTest::newRow("check box") << "AdvancedSettings" << QVariant(true) << "true";
        QTest::newRow("enumeration") << "Theme" << QVariant::fromValue(StyleHelper::Light) << "Light";
        // Index 2 shows the third item's text.
        QTest::newRow("choice by index") << "Lead" << QVariant(2) << "Y";
        QTest::newRow("choice by text") << "Unit" << QVariant(QStringLiteral("mV")) << "mV";
        QTest::newRow("text") << "Title" << QVariant(QStringLiteral("Night record")) << "Night record";
        QTest::newRow("several lines") << "Notes" << QVariant(QStringLiteral("two\nlines")) << "two\nlines";
        QTest::newRow("file path") << "RecordFile" << QVariant(QStringLiteral("/data/100.edf")) << "/data/100.edf";
        // Colours show as upper-case hex names.
        QTest::newRow("colour") << "GridColour" << QVariant(QColor(0, 255, 0)) << "#00FF00";
        QTest::newRow("date") << "BirthDate" << QVariant(QDate(2000, 1, 2)) << "2000-01-02";
    }

    void valueSetByCodeShowsAfterTheEventLoop()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);

        EditorFixtureSettings settings;
        Row row(settings, property);
        QVERIFY(row.view);
        const QString before = krtest::shownValue(row.view);
        // If the view already showed the target text, the later comparison would prove nothing.
        QVERIFY(before != shown);

        QVERIFY(settings.setProperty(property.toLatin1(), value));
        // Still the old text: the view has not heard of the change yet.
        QCOMPARE(krtest::shownValue(row.view), before);
        krtest::settle();
        QCOMPARE(krtest::shownValue(row.view), shown);
        // Showing the value must leave the setting as the code wrote it.
        QCOMPARE(settings.property(property.toLatin1()), value);
    }

    // Two changes within one pass of the event loop reach the view as two
    // queued updates; showing them must not write them back, or the view and
    // the setting hand the two values to each other for ever (and a settings
    // file is saved on every change).
    void burstOfChangesSettles_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");

        // Two different values set back to back without an event-loop pass between them, so the
        // view gets both as queued updates.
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

    void burstOfChangesSettles()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);

        EditorFixtureSettings settings;
        Row row(settings, property);
        // Lets the view's own start-up updates run, so the burst below starts from a quiet state.
        krtest::settle();
        QVERIFY(settings.setProperty(property.toLatin1(), first));
        QVERIFY(settings.setProperty(property.toLatin1(), second));
        // Ten passes give any echo between view and setting room to run before it is measured.
        for (int i = 0; i < 10; ++i)
            krtest::settle();
        // The spy starts only now, so it counts only changes still going on after things should
        // have settled.
        QSignalSpy changes(settings.description(property), &AbstractMetaDescription::valueChanged);
        for (int i = 0; i < 10; ++i)
            krtest::settle();
        // Zero means the two queued updates ended; the later value must win.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(settings.property(property.toLatin1()), second);
    }

    // Keys typed faster than the event loop turns: the path typed stays.
    void fastTypingIntoAPathSettles()
    {
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("RecordFile"));
        krtest::settle();
        // keyClicks sends every character without letting queued updates run, so updates queued
        // for the shorter intermediate paths arrive only afterwards and must not replace the final
        // one.
        QTest::keyClicks(row.view->getEditor(), QStringLiteral("/data/100.edf"));
        for (int i = 0; i < 10; ++i)
            krtest::settle();
        QSignalSpy changes(settings.description(QStringLiteral("RecordFile")), &AbstractMetaDescription::valueChanged);
        for (int i = 0; i < 10; ++i)
            krtest::settle();
        QCOMPARE(changes.size(), 0);
        QCOMPARE(settings.property("RecordFile").toString(), QStringLiteral("/data/100.edf"));
        // The view ends on the full path, not on an echo of a shorter one.
        QCOMPARE(krtest::shownValue(row.view), QStringLiteral("/data/100.edf"));
    }

    // Checked means "not the default". Each view compares in its own way:
    // the integer view numbers ("060" is 60), the slider view texts.
    void defaultButtonState_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("checked");

        // SweepSpeed's default is 50, so 55 counts as changed.
        QTest::newRow("int at default") << "SweepSpeed" << QVariant(50) << false;
        QTest::newRow("int off default") << "SweepSpeed" << QVariant(55) << true;
        // Scale's default text reads "060"; compared as a number it equals 60, so the button stays
        // unchecked.
        QTest::newRow("int default written 060") << "Scale" << QVariant(60) << false;
        // Gain's default text also reads "060", but the slider view compares texts and "60"
        // differs, so the button is checked.
        QTest::newRow("slider default written 060") << "Gain" << QVariant(60) << true;
        QTest::newRow("slider off default") << "Gain" << QVariant(61) << true;
        // Stored as a float, 0.1f must still match the default 0.1.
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
        QTest::newRow("colour named by Qt::red") << "GridColour" << QVariant(QColor(Qt::red)) << false;
        // The same red, green and blue as the default at full alpha match; the next row differs
        // only in alpha and is checked.
        QTest::newRow("colour at default") << "Accent" << QVariant(QColor(0xcc, 0x44, 0x44)) << false;
        QTest::newRow("translucent colour") << "Accent" << QVariant(QColor(0xcc, 0x44, 0x44, 0x80)) << true;
    }

    void defaultButtonState()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(bool, checked);

        EditorFixtureSettings settings;
        Row row(settings, property);
        QVERIFY(row.view);
        QVERIFY(row.view->defaultButton());
        QVERIFY(settings.setProperty(property.toLatin1(), value));
        // The button state is updated through the event loop, like the shown value.
        krtest::settle();
        QCOMPARE(row.view->defaultButton()->isChecked(), checked);
    }

    void defaultButtonRestoresTheDefault_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("changed");
        QTest::addColumn<QVariant>("restored");

        // Each row moves the value away from the default and expects the click to bring back the
        // restored value.
        QTest::newRow("int") << "SweepSpeed" << QVariant(120) << QVariant(50);
        QTest::newRow("float") << "Smoothing" << QVariant(0.5f) << QVariant(0.1f);
        QTest::newRow("range") << "Band" << QVariant(QPointF(1, 2)) << QVariant(QPointF(0.15, 0.4));
        QTest::newRow("enumeration") << "Theme" << QVariant::fromValue(StyleHelper::Light)
                                     << QVariant::fromValue(StyleHelper::Dark);
        QTest::newRow("choice by text") << "Unit" << QVariant(QStringLiteral("mV")) << QVariant(QStringLiteral("uV"));
        QTest::newRow("text") << "Title" << QVariant(QStringLiteral("abc")) << QVariant(QString());
    }

    void defaultButtonRestoresTheDefault()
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
        QVERIFY(button->isChecked());
        const QString shownChanged = krtest::shownValue(row.view);

        // The click writes the default at once, before any event-loop pass; the button and the
        // shown value follow only after settle.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(settings.property(property.toLatin1()), restored);
        krtest::settle();
        QVERIFY(!button->isChecked());
        // The shown text must change back once the update arrives.
        QVERIFY(krtest::shownValue(row.view) != shownChanged);
        QCOMPARE(settings.property(property.toLatin1()), restored);
    }

    void defaultButtonTooltip_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("tooltip");

        // No blank between number and unit; Amplitude's unit texts use the "!-" marker and show as
        // written; Epoch's unit keeps its leading blank.
        QTest::newRow("unit") << "en_US" << "Notch" << "Set default to '50.0Hz'";
        QTest::newRow("shown-as-written prefix and suffix") << "en_US" << "Amplitude" << "Set default to '±250.0µV'";
        QTest::newRow("unit after a blank") << "en_US" << "Epoch" << "Set default to '300 s'";
        QTest::newRow("Russian") << "ru_RU" << "Notch" << "Значение по умолчанию '50.0Гц'";
        QTest::newRow("Russian unit after a blank") << "ru_RU" << "Epoch" << "Значение по умолчанию '300 с'";
    }

    void defaultButtonTooltip()
    {
        QFETCH(QString, language);
        QFETCH(QString, property);
        QFETCH(QString, tooltip);

        QCOMPARE(LanguageContext::setLanguage(language), language);
        EditorFixtureSettings settings;
        Row row(settings, property);
        QVERIFY(row.view->defaultButton());
        QCOMPARE(row.view->defaultButton()->toolTip(), tooltip);
        // The button is a fixed 10 by 10 checkable toggle.
        QCOMPARE(row.view->defaultButton()->size(), QSize(10, 10));
        QVERIFY(row.view->defaultButton()->isCheckable());
    }

    // No default, "NoDefault" or "ReadOnly": no button, and the calls that
    // act on it do nothing.
    void viewsWithoutDefaultButton_data()
    {
        QTest::addColumn<QString>("property");
        // RecordsFolder declares no default, Origin is marked NoDefault and WindowSize is
        // ReadOnly.
        QTest::newRow("no default") << "RecordsFolder";
        QTest::newRow("NoDefault") << "Origin";
        QTest::newRow("ReadOnly") << "WindowSize";
    }

    void viewsWithoutDefaultButton()
    {
        QFETCH(QString, property);
        EditorFixtureSettings settings;
        Row row(settings, property);
        QVERIFY(row.view);
        QVERIFY(!row.view->defaultButton());
        // Both calls must be harmless when there is no button.
        row.view->showDefaultButton(true);
        row.view->setDefaultButtonChecked(false);
        // At most one push button may remain: the folder view's browse button.
        QVERIFY(row.view->findChildren<QPushButton *>().size() <= 1); // only a folder button, if any
    }

    void suggestionsStepping_data()
    {
        QTest::addColumn<QList<double>>("suggestions");
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("expected");

        // By these rows the value is moved to the nearest suggestion, a tie going to the earlier
        // one, then moved the given number of places and held at the list's ends. 57.3 is nearest
        // 60, so up stays at the top and down gives 50. 55 ties between 50 and 60 and takes 50, so
        // one step down gives 0.
        const QList<double> mains{0, 50, 60};
        QTest::newRow("57.3 up") << mains << 57.3 << 1 << 60.0;
        QTest::newRow("57.3 down") << mains << 57.3 << -1 << 50.0;
        QTest::newRow("500 up") << mains << 500.0 << 1 << 60.0;
        QTest::newRow("500 down") << mains << 500.0 << -1 << 50.0;
        QTest::newRow("top stays") << mains << 60.0 << 1 << 60.0;
        QTest::newRow("bottom stays") << mains << 0.0 << -1 << 0.0;
        QTest::newRow("two steps") << mains << 1.0 << 2 << 60.0;
        QTest::newRow("equally near: the first wins") << mains << 55.0 << -1 << 0.0;
        // With no suggestions stepBy falls back to the plain step of 1: 57.3 plus 1 is 58.3, and
        // 57.3 minus 2 is 55.3.
        QTest::newRow("no suggestions: plain step") << QList<double>() << 57.3 << 1 << 58.3;
        QTest::newRow("no suggestions: plain step down") << QList<double>() << 57.3 << -2 << 55.3;
    }

    void suggestionsStepping()
    {
        QFETCH(QList<double>, suggestions);
        QFETCH(double, start);
        QFETCH(int, steps);
        QFETCH(double, expected);

        // One decimal and a range of 0 to 1000 keep 57.3 and 500 in the box unchanged.
        DoubleSpinBoxWithSuggestions box;
        box.setDecimals(1);
        box.setRange(0, 1000);
        box.setSuggestions(suggestions);
        box.setValue(start);
        box.stepBy(steps);
        QCOMPARE(box.value(), expected);
    }

    // up() and down() as the live view's mouse wheel uses them.
    void upAndDown_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QVariant>("expected");

        // From Notch's default of 50 the next suggestion up is 60 and the next one down is 0.
        QTest::newRow("float steps through its suggestions") << "Notch" << true << QVariant(60.0f);
        QTest::newRow("float down") << "Notch" << false << QVariant(0.0f);
        // SweepSpeed moves by its step of 5 from 50.
        QTest::newRow("int with step") << "SweepSpeed" << true << QVariant(55);
        QTest::newRow("int with step, down") << "SweepSpeed" << false << QVariant(45);
        // Views without a step leave the setting at its default.
        QTest::newRow("int without step stays") << "Scale" << true << QVariant(60);
        QTest::newRow("slider stays") << "Gain" << true << QVariant(60);
        QTest::newRow("range stays") << "Band" << true << QVariant(QPointF(0.15, 0.4));
    }

    void upAndDown()
    {
        QFETCH(QString, property);
        QFETCH(bool, up);
        QFETCH(QVariant, expected);

        EditorFixtureSettings settings;
        Row row(settings, property);
        if (up)
            row.view->up();
        else
            row.view->down();
        // No settle: up() and down() write the setting at once.
        QCOMPARE(settings.property(property.toLatin1()), expected);
    }

    // A first number typed above the second raises the second to it and
    // writes that pair; a pair shown later with the second below the first
    // shows the second at the first.
    void rangeKeepsTheSecondNumberAboveTheFirst()
    {
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("Band"));
        auto *dual = qobject_cast<DualDoubleSpinBox *>(row.view);
        QVERIFY(dual);
        QCOMPARE(dual->mode(), DualDoubleSpinBox::DualMode_Range);

        QVERIFY(QMetaObject::invokeMethod(dual->firstBox(), "selectAll"));
        QTest::keyClicks(dual->firstBox(), decimal("0", "5"));
        // 0.5 is above the second number, 0.4, so the second is raised and the pair (0.5, 0.5) is
        // written.
        QCOMPARE(settings.property("Band").toPointF(), QPointF(0.5, 0.5));
        // The second box's minimum follows the first, so the second cannot be set below it.
        QCOMPARE(dual->secondBox()->minimum(), 0.5);
        QCOMPARE(dual->secondBox()->value(), 0.5);

        // A pair from code with the second below the first is shown clamped but not written back:
        // the setting keeps 0.2.
        QVERIFY(settings.setProperty("Band", QPointF(0.3, 0.2)));
        krtest::settle();
        QCOMPARE(dual->firstBox()->value(), 0.3);
        QCOMPARE(dual->secondBox()->value(), 0.3);
        QCOMPARE(settings.property("Band").toPointF(), QPointF(0.3, 0.2));
    }

    void pointModeWritesWholeNumbers()
    {
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("Origin"));
        auto *dual = qobject_cast<DualDoubleSpinBox *>(row.view);
        QVERIFY(dual);
        // Two decimals are shown, yet the stored point holds integers.
        QCOMPARE(dual->firstBox()->decimals(), 2);

        QVERIFY(QMetaObject::invokeMethod(dual->firstBox(), "selectAll"));
        QTest::keyClicks(dual->firstBox(), decimal("2", "7"));
        // 2.7 is stored as 2 and, further down, -3.9 as -3: fractions are cut toward zero, not
        // rounded; -7 is Origin's second number, unchanged.
        QCOMPARE(settings.property("Origin").toPoint(), QPoint(2, -7));
        krtest::settle();
        // Once the update comes back, the box shows the whole number.
        QCOMPARE(dual->firstBox()->value(), 2.0);

        dual->secondBox()->setValue(-3.9);
        QCOMPARE(settings.property("Origin").toPoint(), QPoint(2, -3));
    }

    void separatorOfTheTwoNumbers_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("separator");
        // The range uses its own dash separator; the points use a semicolon.
        QTest::newRow("range") << "Band" << QStringLiteral("\u2014");
        QTest::newRow("point of floats") << "Offset" << ";";
        QTest::newRow("point of integers") << "Origin" << ";";
    }

    void separatorOfTheTwoNumbers()
    {
        QFETCH(QString, property);
        QFETCH(QString, separator);
        EditorFixtureSettings settings;
        Row row(settings, property);
        QList<QString> texts;
        for (QLabel *label : row.view->getEditor()->findChildren<QLabel *>())
            texts << label->text();
        // All the label texts go into the failure message.
        QVERIFY2(texts.contains(separator), qPrintable(texts.join('|')));
    }

    void translatedSuffixOrPrefix_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << "en_US" << "" << "";
        // A "!-" marker means the rest is shown as written, in any language; the marker itself is
        // dropped.
        QTest::newRow("shown as written") << "en_US" << "!-µV" << "µV";
        QTest::newRow("shown as written, Russian") << "ru_RU" << "!-µV" << "µV";
        QTest::newRow("plus-minus") << "ru_RU" << "!-±" << "±";
        // A leading blank is kept and only the rest is translated.
        QTest::newRow("blank kept") << "en_US" << " s" << " s";
        QTest::newRow("blank kept, Russian") << "ru_RU" << " s" << " с";
        QTest::newRow("translated") << "en_US" << "mkV/mm" << "μV/mm";
        QTest::newRow("translated, Russian") << "ru_RU" << "mkV/mm" << "мкВ/мм";
        QTest::newRow("hertz, Russian") << "ru_RU" << "Hz" << "Гц";
        QTest::newRow("speed, Russian") << "ru_RU" << "mm/s" << "мм/с";
        // A text with no translation comes back unchanged.
        QTest::newRow("no translation") << "ru_RU" << "furlongs" << "furlongs";
    }

    void translatedSuffixOrPrefix()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, expected);

        QCOMPARE(LanguageContext::setLanguage(language), language);
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("SweepSpeed"));
        QString result;
        // Called by name through the meta-object, so the method must stay invokable, or the call
        // fails.
        QVERIFY(QMetaObject::invokeMethod(row.view, "translatedSuffixOrPrefix", Q_RETURN_ARG(QString, result),
                                          Q_ARG(QString, text)));
        QCOMPARE(result, expected);
    }

    // The unit texts the numeric views show; the slider view translates its
    // texts as they stand (no "!-" rule).
    void unitTextsOfTheViews_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("prefix");

        QTest::newRow("int") << "en_US" << "Scale" << "μV/mm" << "";
        QTest::newRow("int, Russian") << "ru_RU" << "Scale" << "мкВ/мм" << "";
        QTest::newRow("int speed, Russian") << "ru_RU" << "SweepSpeed" << "мм/с" << "";
        // Amplitude's "!-" prefix and suffix show as written.
        QTest::newRow("float") << "en_US" << "Amplitude" << "µV" << "±";
        QTest::newRow("double, Russian") << "ru_RU" << "Epoch" << " с" << "";
        QTest::newRow("range, Russian") << "ru_RU" << "Band" << "Гц" << "";
        // The slider view's spin box carries the unit.
        QTest::newRow("slider") << "en_US" << "Gain" << "%" << "";
    }

    void unitTextsOfTheViews()
    {
        QFETCH(QString, language);
        QFETCH(QString, property);
        QFETCH(QString, suffix);
        QFETCH(QString, prefix);

        QCOMPARE(LanguageContext::setLanguage(language), language);
        EditorFixtureSettings settings;
        Row row(settings, property);
        QCOMPARE(shownSuffix(row.view), suffix);
        QCOMPARE(shownPrefix(row.view), prefix);
    }

    // The slider view translates its unit texts as they stand: no "!-" or
    // leading-blank rule there.
    void sliderUnitTextsAsTheyStand_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("shown");
        // The "!-" marker stays visible here, unlike in the other numeric views.
        QTest::newRow("marker kept") << "en_US" << "!-µV" << "!-µV";
        QTest::newRow("blank not split off") << "ru_RU" << " s" << " s";
        QTest::newRow("translated") << "ru_RU" << "Hz" << "Гц";
    }

    void sliderUnitTextsAsTheyStand()
    {
        QFETCH(QString, language);
        QFETCH(QString, suffix);
        QFETCH(QString, shown);

        QCOMPARE(LanguageContext::setLanguage(language), language);
        EditorFixtureSettings settings;
        // The description is changed before the Row is built, so the view reads these texts when
        // it is constructed; prefix and suffix get the same text.
        settings.description(QStringLiteral("Level"))->suffix = suffix;
        settings.description(QStringLiteral("Level"))->prefix = suffix;
        Row row(settings, QStringLiteral("Level"));
        auto *view = qobject_cast<SliderPropertyView *>(row.view);
        QVERIFY(view);
        QCOMPARE(view->spinBox()->suffix(), shown);
        QCOMPARE(view->spinBox()->prefix(), shown);
    }

    void sliderRangeAndStep_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        // Gain declares 0 to 200 with a step of 1, and the slider and the spin box must agree on
        // it.
        QTest::newRow("declared") << "Gain" << 0 << 200 << 1;
        // Level declares none of Minimum, Maximum and Step, so the view uses 0 to 100 in steps of
        // 1.
        QTest::newRow("without Minimum, Maximum and Step") << "Level" << 0 << 100 << 1;
    }

    void sliderRangeAndStep()
    {
        QFETCH(QString, property);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);

        EditorFixtureSettings settings;
        Row row(settings, property);
        auto *view = qobject_cast<SliderPropertyView *>(row.view);
        QVERIFY(view);
        QCOMPARE(view->slider()->minimum(), minimum);
        QCOMPARE(view->slider()->maximum(), maximum);
        QCOMPARE(view->slider()->singleStep(), step);
        QCOMPARE(view->spinBox()->minimum(), minimum);
        QCOMPARE(view->spinBox()->maximum(), maximum);
        QCOMPARE(view->spinBox()->singleStep(), step);
    }

    // Slider and spin box follow each other only through the setting.
    void sliderAndSpinBoxFollowTheSetting()
    {
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("Level"));
        auto *view = qobject_cast<SliderPropertyView *>(row.view);
        // Moving the slider writes 70 at once, but the spin box keeps Level's earlier 30 until the
        // update comes back through the event loop; the two widgets are not wired to each other.
        view->slider()->setValue(70);
        QCOMPARE(settings.property("Level").toInt(), 70);
        QCOMPARE(view->spinBox()->value(), 30);
        krtest::settle();
        QCOMPARE(view->spinBox()->value(), 70);
    }

    void integerViewRange()
    {
        EditorFixtureSettings settings;
        Row withRange(settings, QStringLiteral("SweepSpeed"));
        auto *spin = qobject_cast<QSpinBox *>(withRange.view->getEditor());
        QCOMPARE(spin->minimum(), 10);
        QCOMPARE(spin->maximum(), 1000);
        QCOMPARE(spin->singleStep(), 5);
        Row without(settings, QStringLiteral("Scale"));
        spin = qobject_cast<QSpinBox *>(without.view->getEditor());
        // An integer view without a declared range accepts the whole int range, in steps of 1.
        QCOMPARE(spin->minimum(), INT_MIN);
        QCOMPARE(spin->maximum(), INT_MAX);
        QCOMPARE(spin->singleStep(), 1);
    }

    void fileFilter_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("caption");

        QTest::newRow("patterns") << "en_US" << "RecordFile" << "(*.edf *.bdf)" << "Open";
        // Without a filter parameter, or with a plain *.*, the filter becomes the translated "Any
        // file" entry.
        QTest::newRow("no parameter") << "en_US" << "AnyFile" << "Any file(*.*)" << "Open";
        QTest::newRow("*.*") << "en_US" << "AllFiles" << "Any file(*.*)" << "Open";
        QTest::newRow("no parameter, Russian") << "ru_RU" << "AnyFile" << "Любой файл(*.*)" << "Открыть";
    }

    // The file dialog gets the filter and caption, and no parent.
    void fileFilter()
    {
        QFETCH(QString, language);
        QFETCH(QString, property);
        QFETCH(QString, filter);
        QFETCH(QString, caption);

        QCOMPARE(LanguageContext::setLanguage(language), language);
        EditorFixtureSettings settings;
        Row row(settings, property);
        auto *view = qobject_cast<SpecialPropertyView *>(row.view);
        QVERIFY(view);
        QCOMPARE(view->fileFilter(), filter);

        int calls = 0;
        // Starts at the view, so a nullptr seen afterwards can only come from the call.
        QWidget *parent = view;
        QString askedFilter;
        QString askedCaption;
        UserDialogs::setOpenFileName([&](QWidget *p, const QString &c, const QString &, const QString &f, QString *,
                                         QFileDialog::Options) {
            ++calls;
            parent = p;
            askedCaption = c;
            askedFilter = f;
            return QString();
        });
        QTest::mouseClick(view->button(), Qt::LeftButton);
        QCOMPARE(calls, 1);
        // The file dialog is opened without a parent.
        QCOMPARE(parent, nullptr);
        QCOMPARE(askedFilter, filter);
        QCOMPARE(askedCaption, caption);
    }

    // The dialog starts in the current value's folder when it exists; a
    // cancelled dialog writes nothing, a chosen path is written whole.
    void pickingWritesOnlyAChosenPath_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // The folder the dialog is expected to open in.
        QTest::addColumn<QString>("start");
        // True for the folder property, which uses the folder dialog instead of the file dialog.
        QTest::addColumn<bool>("folderDialog");

        const QString dir = m_dir.path();
        const QString file = dir + "/100.edf";
        QTest::newRow("file cancelled") << "RecordFile" << file << "" << file << dir << false;
        // With an empty current value, the dialog starts with an empty folder.
        QTest::newRow("file chosen") << "RecordFile" << "" << "/data/records/101.bdf" << "/data/records/101.bdf" << ""
                                     << false;
        // A current path whose folder does not exist gives no start folder.
        QTest::newRow("missing file: no start folder")
            << "RecordFile" << dir + "/gone/1.edf" << "/x/2.edf" << "/x/2.edf" << "" << false;
        QTest::newRow("folder chosen") << "RecordsFolder" << dir << "/data/records" << "/data/records" << dir << true;
        QTest::newRow("folder cancelled") << "RecordsFolder" << dir << "" << dir << dir << true;
        QTest::newRow("missing folder: no start folder")
            << "RecordsFolder" << dir + "/gone" << "/data" << "/data" << "" << true;
    }

    void pickingWritesOnlyAChosenPath()
    {
        QFETCH(QString, property);
        QFETCH(QString, current);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(QString, start);
        QFETCH(bool, folderDialog);

        // The "file cancelled" row's current file must exist for its folder to become the dialog's
        // start.
        QFile touch(m_dir.filePath("100.edf"));
        QVERIFY(touch.open(QIODevice::WriteOnly));
        touch.close();

        EditorFixtureSettings settings;
        // Set before the Row is built, so the view starts with this value.
        QVERIFY(settings.setProperty(property.toLatin1(), current));
        Row row(settings, property);
        auto *view = qobject_cast<SpecialPropertyView *>(row.view);
        QVERIFY(view);

        // A marker distinct from the empty string, so a dialog that never ran differs from one
        // started with no folder.
        QString askedStart = QStringLiteral("<not asked>");
        int fileCalls = 0;
        int folderCalls = 0;
        QWidget *folderParent = nullptr;
        UserDialogs::setOpenFileName(
            [&](QWidget *, const QString &, const QString &d, const QString &, QString *, QFileDialog::Options) {
                ++fileCalls;
                askedStart = d;
                return answer;
            });
        UserDialogs::setExistingDirectory(
            [&](QWidget *p, const QString &, const QString &d, QFileDialog::Options options) {
                ++folderCalls;
                folderParent = p;
                askedStart = d;
                // A folder dialog that shows files returns a path that no row expects, which fails
                // the test.
                if (!options.testFlag(QFileDialog::ShowDirsOnly))
                    return QStringLiteral("<files shown>");
                return answer;
            });

        QTest::mouseClick(view->button(), Qt::LeftButton);
        QCOMPARE(folderCalls, folderDialog ? 1 : 0);
        QCOMPARE(fileCalls, folderDialog ? 0 : 1);
        // Unlike the file dialog, the folder dialog gets the view as its parent.
        if (folderDialog)
            QCOMPARE(folderParent, view);
        QCOMPARE(askedStart, start);
        // An empty answer, the cancelled case, leaves the value as it was.
        QCOMPARE(settings.property(property.toLatin1()).toString(), expected);
        // The value must hold after the queued update, and the view must show it.
        krtest::settle();
        QCOMPARE(settings.property(property.toLatin1()).toString(), expected);
        QCOMPARE(krtest::shownValue(view), expected);
    }

    // Without a screen the standard dialogs answer at once, cancelled; a
    // replacement answers instead until an empty one restores them.
    void dialogsWithoutAScreen()
    {
        // Holds only where no screen is available; in a desktop session this check fails.
        QVERIFY(!UserDialogs::canShowDialogs());
        QCOMPARE(UserDialogs::openFileName(nullptr, QStringLiteral("Open"), QString(), QStringLiteral("(*.edf)")),
                 QString());
        QCOMPARE(UserDialogs::existingDirectory(), QString());
        UserDialogs::setOpenFileName(
            [](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
                return QStringLiteral("/data/100.edf");
            });
        UserDialogs::setExistingDirectory(
            [](QWidget *, const QString &, const QString &, QFileDialog::Options) { return QStringLiteral("/data"); });
        QCOMPARE(UserDialogs::openFileName(), QStringLiteral("/data/100.edf"));
        QCOMPARE(UserDialogs::existingDirectory(), QStringLiteral("/data"));
        UserDialogs::setOpenFileName({});
        UserDialogs::setExistingDirectory({});
        // Empty replacements bring back the standard dialogs, which again answer with an empty
        // string.
        QCOMPARE(UserDialogs::openFileName(), QString());
        QCOMPARE(UserDialogs::existingDirectory(), QString());
    }

    // The label shows the colour's name in upper case; the swatch's style
    // carries the value as given.
    void colourTexts_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("style");

        // An opaque colour shows as #RRGGBB, without alpha.
        QTest::newRow("red") << QColor(Qt::red) << "#FF0000" << "border: 1px solid #000000; background-color:#ff0000;";
        // Alpha comes first in the ARGB name: (0x12, 0xab, 0x34, 0x80) gives #8012AB34 in the
        // label and the same in lower case in the style.
        QTest::newRow("translucent") << QColor(0x12, 0xab, 0x34, 0x80) << "#8012AB34"
                                     << "border: 1px solid #000000; background-color:#8012ab34;";
    }

    void colourTexts()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, label);
        QFETCH(QString, style);

        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("Accent"));
        auto *view = qobject_cast<ColorPropertyView *>(row.view);
        QVERIFY(view);
        QVERIFY(settings.setProperty("Accent", colour));
        krtest::settle();
        QCOMPARE(view->textLabel()->text(), label);
        QCOMPARE(view->getEditor()->styleSheet(), style);
        // The swatch has a fixed 20 by 20 size.
        QCOMPARE(view->getEditor()->size(), QSize(20, 20));
    }

    // The dialog is not modal; a colour selected in it is written and shown
    // at once. Only the special type "Alpha" lets it edit the alpha channel.
    void colourDialogUpdatesAtOnce_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("with alpha") << "Accent" << true;
        QTest::newRow("without alpha") << "GridColour" << false;
    }

    void colourDialogUpdatesAtOnce()
    {
        QFETCH(QString, property);
        QFETCH(bool, alpha);

        EditorFixtureSettings settings;
        Row row(settings, property);
        auto *view = qobject_cast<ColorPropertyView *>(row.view);
        QVERIFY(view);
        // No dialog exists until the swatch is clicked.
        QVERIFY(!view->dialog());
        QTest::mouseClick(view->getEditor(), Qt::LeftButton);
        QColorDialog *dialog = view->dialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->parent(), view);
        QCOMPARE(dialog->testOption(QColorDialog::ShowAlphaChannel), alpha);
        QCOMPARE(dialog->currentColor(), settings.property(property.toLatin1()).value<QColor>());

        const QColor chosen(0x12, 0x34, 0x56);
        // accept() is called without exec, so the write must happen with no event-loop pass.
        dialog->setCurrentColor(chosen);
        dialog->accept();
        QCOMPARE(settings.property(property.toLatin1()).value<QColor>(), chosen);
        QCOMPARE(view->textLabel()->text(), QStringLiteral("#123456"));
        QVERIFY(view->getEditor()->styleSheet().contains(QLatin1String("#123456")));
    }

    // A translucent colour shows the grey and white checker under the swatch.
    void swatchShowsTheChecker()
    {
        EditorFixtureSettings settings;
        // A fully transparent colour leaves only the checker visible; it is set before the Row so
        // the first paint uses it.
        QVERIFY(settings.setProperty("Accent", QColor(0, 0, 0, 0)));
        Row row(settings, QStringLiteral("Accent"));
        row.control.resize(300, 40);
        row.control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row.control));
        krtest::settle();
        auto *view = qobject_cast<ColorPropertyView *>(row.view);
        const QImage image = view->grab().toImage();
        const QRect swatch = view->getEditor()->geometry();
        // Reads a pixel relative to the swatch's top-left corner in the grabbed view.
        auto grey = [&](int x, int y) { return QColor(image.pixel(swatch.left() + x, swatch.top() + y)); };
        // The 20 by 20 swatch is sampled at one point in each 10 by 10 quarter: grey at top left
        // and bottom right, white in the other two.
        QCOMPARE(grey(5, 5), QColor(204, 204, 204));
        QCOMPARE(grey(14, 14), QColor(204, 204, 204));
        QCOMPARE(grey(14, 5), QColor(Qt::white));
        QCOMPARE(grey(5, 14), QColor(Qt::white));
    }

    // A list of texts stores the choice itself, untranslated, whatever the
    // interface language; a value stored in its translated form still shows.
    void textListStoresTheUntranslatedChoice()
    {
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("ru_RU")), QStringLiteral("ru_RU"));
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("Unit"));
        auto *combo = qobject_cast<QComboBox *>(row.view->getEditor());
        QVERIFY(combo);
        // The items show the Russian texts, while the stored values stay untranslated.
        QCOMPARE(combo->itemText(0), QStringLiteral("мкВ"));
        QCOMPARE(combo->itemText(1), QStringLiteral("мВ"));
        QCOMPARE(combo->currentIndex(), 0);

        QTest::keyClick(combo, Qt::Key_Down);
        // The setting gets the untranslated "mV", not the Russian text shown.
        QCOMPARE(settings.property("Unit").toString(), QStringLiteral("mV"));
        krtest::settle();
        QCOMPARE(combo->currentIndex(), 1);

        QVERIFY(settings.setProperty("Unit", QStringLiteral("uV")));
        krtest::settle();
        QCOMPARE(combo->currentIndex(), 0);

        // A value stored in translated form still selects the matching item and is not rewritten
        // in its untranslated form.
        QVERIFY(settings.setProperty("Unit", QStringLiteral("мВ")));
        krtest::settle();
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(settings.property("Unit").toString(), QStringLiteral("мВ"));
    }

    void indexListShowsNoItemForAnIndexOutOfRange_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("in range") << 2 << 2;
        // An index past the list, or -1, selects no item and leaves the stored value as it was.
        QTest::newRow("past the end") << 5 << -1;
        QTest::newRow("none") << -1 << -1;
    }

    void indexListShowsNoItemForAnIndexOutOfRange()
    {
        QFETCH(int, value);
        QFETCH(int, shown);
        EditorFixtureSettings settings;
        QVERIFY(settings.setProperty("Lead", value));
        Row row(settings, QStringLiteral("Lead"));
        auto *view = qobject_cast<EnumStringListPropertyView *>(row.view);
        QVERIFY(view);
        // In index mode the setting holds the item's position rather than its text.
        QVERIFY(view->indexMode());
        QCOMPARE(qobject_cast<QComboBox *>(view->getEditor())->currentIndex(), shown);
        QCOMPARE(settings.property("Lead").toInt(), value);
    }

    void enumerationKeysAreTranslatedUnderItsName()
    {
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("ru_RU")), QStringLiteral("ru_RU"));
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("Theme"));
        auto *combo = qobject_cast<QComboBox *>(row.view->getEditor());
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Светлая"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Тёмная"));
        // The item data holds the enumeration's integer value, here Dark's, which is also the
        // current item.
        QCOMPARE(combo->itemData(1).toInt(), int(StyleHelper::Dark));
        QCOMPARE(combo->currentIndex(), 1);
    }

    // The editor widens to its text as the user types and does not narrow again.
    void textEditorGrowsWithTyping()
    {
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("Title"));
        auto *editor = qobject_cast<EditableLabel *>(row.view->getEditor());
        QVERIFY(editor);
        // The editor takes focus only by click, not by tab.
        QCOMPARE(editor->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(editor->placeholderText(), QStringLiteral("Patient and test"));
        // An empty editor asks for 50 pixels of width.
        QCOMPARE(editor->sizeHint().width(), 50);

        QTest::keyClicks(editor, QStringLiteral("Ambulatory Holter recording, 24 hours"));
        const int widest = editor->width();
        QVERIFY2(widest > 150, qPrintable(QString::number(widest)));
        // The minimum width is raised to the widest width reached, which keeps the editor from
        // narrowing.
        QCOMPARE(editor->minimumWidth(), widest);
        // Twenty backspaces take the 37-character text down to its first 17 characters,
        // "Ambulatory Holter".
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(editor->width(), widest);
        // The text reaches the setting only after the event-loop pass.
        krtest::settle();
        QCOMPARE(settings.property("Title").toString(), QStringLiteral("Ambulatory Holter"));
    }

    // A text dropped by substitution stops listening to its description.
    void droppedTextEditorStopsListening()
    {
        EditorFixtureSettings settings;
        Row row(settings, QStringLiteral("Title"));
        // A QPointer turns null when its widget is deleted, which shows below that the editor was
        // destroyed.
        QPointer<QWidget> editor = row.view->getEditor();
        // After this the view has no editor, and a later change must not reach one.
        row.view->nullifyEditor();
        QVERIFY(editor.isNull());
        QVERIFY(!row.view->getEditor());
        QVERIFY(settings.setProperty("Title", QStringLiteral("after")));
        krtest::settle();
        // Title's default is empty and "after" differs from it, yet the button stays unchecked:
        // the view no longer follows its description.
        QVERIFY(!row.view->defaultButton()->isChecked());
    }
};

KR_TEST_MAIN(TestPropertyViews)
#include "tst_propertyviews.moc"
