/*
 * Qt Test cases for the property-list editors. They build PropertyListControl and
 * PropertyTabWidget over the fixture settings or the virtual-device settings. They check which
 * view each property gets, where header and editor sit in the grid, and how condition strings
 * decide row visibility. They also check how category labels and tabs follow those rows, and how
 * headers, editors, focus and extra widgets can be changed afterwards. Each test builds its own
 * settings and controls on the stack; only the temporary directory and the language, set in
 * initTestCase and reset after each test, are shared.
 */
#include "EditorFixtureSettings.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "PropertyTestSupport.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/LanguageContext.h"
#include "kit/properties/DualDoubleSpinBox.h"
#include "kit/properties/PropertyListControl.h"
#include "kit/properties/PropertyTabWidget.h"
#include "kit/properties/TextPropertyViews.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Grid position of a widget: row, column, row span, column span.
struct Cell
{
    // Defaults mark a widget that is not in the grid: row and column -1, spans 0.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
};

// Looks the widget up by its layout index and reads its position; a widget the grid does not
// manage leaves the default Cell, so a row of -1 shows absence.
Cell cellOf(QGridLayout *grid, QWidget *widget)
{
    Cell cell;
    const int index = grid->indexOf(widget);
    if (index >= 0)
        grid->getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
    return cell;
}

// A row counts as shown only when it has a header and neither header nor editor is hidden.
// isHidden reads the widget's own flag, so this works without ever showing the control. A row
// whose header was removed reads as not shown, and the editor is then not touched.
bool rowShown(const BasePropertyListWidget &list, const QString &name)
{
    const auto info = list.getWidgetInfo(name);
    return info.header && !info.header->isHidden() && !info.editor->isHidden();
}

// Collects the tab texts in index order, for comparing the whole tab sequence at once.
QStringList tabTitles(QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

} // namespace

// The private slots run as test functions; each one with a _data companion gets one run per data
// row.
class TestPropertyLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs once before all tests: the temporary directory holds the settings files, the look is
    // installed, and setLanguage must report en_US back, because the header texts compared later
    // are English.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        krtest::installLook();
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("en_US")), QStringLiteral("en_US"));
    }

    // Resets the language after every test, so the Russian row of the tab test does not carry into
    // later tests.
    void cleanup() { LanguageContext::setLanguage(QStringLiteral("en_US")); }

    // Which view each property gets, in the order the tests are tried.
    void dispatch_data()
    {
        // Columns: property name, expected class name of its view, expected DualDoubleSpinBox mode
        // or -1 for any other view, and the editor's column span in the grid.
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("dualMode");
        QTest::addColumn<int>("columnSpan");

        // Row names start with the step number of the view choice. In these rows the file, folder,
        // multiline and string views span two columns, and the others span one.
        QTest::newRow("1 PickFile") << "RecordFile" << "SpecialPropertyView" << -1 << 2;
        QTest::newRow("1 PickFile without patterns") << "AnyFile" << "SpecialPropertyView" << -1 << 2;
        QTest::newRow("2 PickFolder") << "RecordsFolder" << "SpecialPropertyView" << -1 << 2;
        QTest::newRow("3 Multiline") << "Notes" << "MultilinePropertyView" << -1 << 2;
        QTest::newRow("4 Slider") << "Gain" << "SliderPropertyView" << -1 << 1;
        QTest::newRow("5 EnumStringList") << "Lead" << "EnumStringListPropertyView" << -1 << 1;
        QTest::newRow("6 QString StringList") << "Unit" << "EnumStringListPropertyView" << -1 << 1;
        QTest::newRow("7 Range") << "Band" << "DualDoubleSpinBox" << int(DualDoubleSpinBox::DualMode_Range) << 1;
        QTest::newRow("8 enumeration") << "Theme" << "EnumPropertyView" << -1 << 1;
        QTest::newRow("9 QPointF") << "Offset" << "DualDoubleSpinBox" << int(DualDoubleSpinBox::DualMode_PointF) << 1;
        QTest::newRow("10 QPoint") << "Origin" << "DualDoubleSpinBox" << int(DualDoubleSpinBox::DualMode_Point) << 1;
        QTest::newRow("11 bool") << "AdvancedSettings" << "BoolPropertyView" << -1 << 1;
        QTest::newRow("12 int") << "SweepSpeed" << "IntPropertyView" << -1 << 1;
        QTest::newRow("13 QDate") << "BirthDate" << "DatePropertyView" << -1 << 1;
        QTest::newRow("13 QDateTime") << "RecordStart" << "DatePropertyView" << -1 << 1;
        QTest::newRow("14 float") << "Notch" << "DoublePropertyView" << -1 << 1;
        QTest::newRow("14 double") << "Epoch" << "DoublePropertyView" << -1 << 1;
        QTest::newRow("15 QColor, special type Alpha falls through") << "Accent" << "ColorPropertyView" << -1 << 1;
        QTest::newRow("15 QColor") << "GridColour" << "ColorPropertyView" << -1 << 1;
        // A QSize property still gets the plain string view; rowHeader shows that this editor
        // comes out disabled.
        QTest::newRow("16 QSize") << "WindowSize" << "StringPropertyView" << -1 << 2;
        QTest::newRow("16 QString") << "Title" << "StringPropertyView" << -1 << 2;
    }

    // Builds the all-scrolled control and checks the view class by meta-object name, the
    // description it holds, its grid cells and its margins.
    void dispatch()
    {
        QFETCH(QString, property);
        QFETCH(QString, view);
        QFETCH(int, dualMode);
        QFETCH(int, columnSpan);

        EditorFixtureSettings settings;
        // The control is built after this change, so it starts with AdvancedSettings already on.
        settings.setProperty("AdvancedSettings", true);
        PropertyListControl control(&settings, QString(), PropertyListControl::ViewMode_AllScrolled);
        const auto info = control.getWidgetInfo(property);
        QCOMPARE(info.name, property);
        // The cast fails unless the editor derives from BasePropertyView, so a plain widget in the
        // editor slot stops the test here.
        auto *base = qobject_cast<BasePropertyView *>(info.editor);
        QVERIFY(base);
        // Compares the exact most-derived class name, so a subclass of the expected view fails the
        // row.
        QCOMPARE(QString::fromLatin1(base->metaObject()->className()), view);
        QCOMPARE(base->description(), settings.description(property));
        // Only the two-number editor carries a mode; for every other view the data must hold -1.
        if (auto *dual = qobject_cast<DualDoubleSpinBox *>(base))
            QCOMPARE(int(dual->mode()), dualMode);
        else
            QCOMPARE(dualMode, -1);

        // Editor in column 1 and header in column 0, both on the row that the widget info reports.
        const Cell editorCell = cellOf(control.getLayout(), info.editor);
        QCOMPARE(editorCell.row, info.row);
        QCOMPARE(editorCell.column, 1);
        QCOMPARE(editorCell.columnSpan, columnSpan);
        const Cell headerCell = cellOf(control.getLayout(), info.header);
        QCOMPARE(headerCell.row, info.row);
        QCOMPARE(headerCell.column, 0);
        // Each view in the data must have 5 pixels of margin on the right and none elsewhere.
        QCOMPARE(base->contentsMargins(), QMargins(0, 0, 5, 0));
    }

    // The header: the display name translated under "Generic", a style
    // hook, the description as tooltip; an icon puts it into a container.
    void rowHeader()
    {
        // The description is expected to match Title's display name, tooltip and enabled state as
        // set up by the fixture.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QString(), PropertyListControl::ViewMode_AllScrolled);

        const auto title = control.getWidgetInfo(QStringLiteral("Title"));
        auto *label = qobject_cast<QLabel *>(title.header);
        QVERIFY(label);
        // The header shows the English display text, and the description is the tooltip on both
        // header and editor.
        QCOMPARE(label->text(), QStringLiteral("Record title"));
        QCOMPARE(label->objectName(), QStringLiteral("propertyHeaderLabel"));
        QCOMPARE(label->toolTip(), QStringLiteral("Written into the record header"));
        QCOMPARE(title.editor->toolTip(), QStringLiteral("Written into the record header"));

        const auto advanced = control.getWidgetInfo(QStringLiteral("AdvancedSettings"));
        // AdvancedSettings has an icon, so its header is a container: first a 16 by 16 label with
        // a pixmap, then the text label, in child order.
        QVERIFY(!qobject_cast<QLabel *>(advanced.header));
        const QList<QLabel *> labels = advanced.header->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels.at(0)->size(), QSize(16, 16));
        QVERIFY(!labels.at(0)->pixmap().isNull());
        QCOMPARE(labels.at(1)->text(), QStringLiteral("Advanced settings"));

        // WindowSize's editor is expected to be built disabled, while Title's stays enabled.
        QVERIFY(!control.getWidgetInfo(QStringLiteral("WindowSize")).editor->isEnabled());
        QVERIFY(control.getWidgetInfo(QStringLiteral("Title")).editor->isEnabled());
    }

    // Conditions: the two of the virtual-device settings over every waveform,
    // and the corner cases of the condition text. A bound row follows its condition.
    void checkVisibility_data()
    {
        // Columns: the waveform set first, the property the condition reads, the condition text,
        // the expected result, and a bound row to check (empty when none).
        QTest::addColumn<QString>("signalType");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("boundRow");

        // Loops over every key of the generator enum, so a new waveform is covered without new
        // rows. Expected values come from the key names. For Sine, periodic is true and
        // twoFrequencies false, so the base-frequency row must show and the second-frequency row
        // must be hidden.
        const QMetaEnum types = QMetaEnum::fromType<GeneratorVirtualDevice::GeneratorType>();
        for (int i = 0; i < types.keyCount(); ++i) {
            const QString type = QString::fromLatin1(types.key(i));
            const bool periodic = type != "Random" && type != "ECG";
            const bool twoFrequencies = type == "DoubleSine" || type == "ModulatedSine";
            // GeneratorBaseFrequency is bound to the non-random types, GeneratorSecondFrequency to
            // the two sines, and GeneratorECGbpm to ECG alone.
            QTest::addRow("%s, not Random and not ECG", types.key(i))
                << type << "SignalType" << "!Random&&!ECG" << periodic << "GeneratorBaseFrequency";
            QTest::addRow("%s, either sine", types.key(i))
                << type << "SignalType" << "DoubleSine|ModulatedSine" << twoFrequencies << "GeneratorSecondFrequency";
            QTest::addRow("%s, ECG", types.key(i)) << type << "SignalType" << "ECG" << (type == "ECG")
                                                   << "GeneratorECGbpm";
        }
        // These rows leave boundRow empty, so only the return value is compared. Without a leading
        // | any term may match, even with && in the text. With a leading | all terms must hold.
        // For Sine, "|Sine&&Saw" fails while "|!Saw&&!ECG" holds.
        QTest::newRow("first | at the start: AND") << "Sine" << "SignalType" << "|Sine&&Saw" << false << "";
        QTest::newRow("first | at the start, all hold") << "Sine" << "SignalType" << "|!Saw&&!ECG" << true << "";
        QTest::newRow("one term after a leading |") << "Sine" << "SignalType" << "|Sine" << true << "";
        QTest::newRow("| and && mixed: OR") << "Sine" << "SignalType" << "Sine|Saw&&ECG" << true << "";
        // Terms are not trimmed: "Sine " and " Saw" match neither Sine nor Saw, while "Sine|Saw"
        // matches Saw.
        QTest::newRow("untrimmed terms") << "Sine" << "SignalType" << "Sine | Saw" << false << "";
        QTest::newRow("untrimmed terms, second") << "Saw" << "SignalType" << "Sine | Saw" << false << "";
        QTest::newRow("trimmed terms") << "Saw" << "SignalType" << "Sine|Saw" << true << "";
        // Matching is exact and case-sensitive: "!ECG" fails for ECG, and "ecg" does not match
        // ECG.
        QTest::newRow("negation") << "ECG" << "SignalType" << "!ECG" << false << "";
        QTest::newRow("case counts") << "ECG" << "SignalType" << "ecg" << false << "";
        // A condition with no text between the separators has no term and returns false.
        QTest::newRow("empty condition fails") << "Sine" << "SignalType" << "" << false << "";
        QTest::newRow("only separators fail") << "Sine" << "SignalType" << "|&&|" << false << "";
        // A numeric property is compared as text: GeneratorSamplingRate is expected to read 125
        // with these settings as created.
        QTest::newRow("number as text") << "Sine" << "GeneratorSamplingRate" << "125" << true << "";
        // IsEnabled gets no row in this control (categoryLabels shows this), and Nope is no
        // property. Both return false, even for a negation that would otherwise hold.
        QTest::newRow("property not in the index fails") << "Sine" << "IsEnabled" << "false" << false << "";
        QTest::newRow("unknown property fails") << "Sine" << "Nope" << "!x" << false << "";
    }

    // Builds the plain control over the virtual-device settings, sets the waveform, and then
    // evaluates the condition.
    void checkVisibility()
    {
        QFETCH(QString, signalType);
        QFETCH(QString, property);
        QFETCH(QString, condition);
        QFETCH(bool, expected);
        QFETCH(QString, boundRow);

        // The settings use a file in the temporary directory; the plain mode builds the rows
        // without a scroll area.
        VirtualDevicesSettings settings(m_dir.filePath(QStringLiteral("VirtualDevices.xml")));
        PropertyListControl control(&settings, QString(), PropertyListControl::ViewMode_AllPlain);
        bool known = false;
        // keyToValue sets known to false for an unknown key, so a misspelt waveform in the data
        // fails here instead of being cast from -1.
        const int type = QMetaEnum::fromType<GeneratorVirtualDevice::GeneratorType>().keyToValue(
            signalType.toLatin1().constData(), &known);
        QVERIFY(known);
        // No event loop runs after this call, so the bound row and its descriptor must already
        // follow the new type when compared below.
        settings.setSignalType(GeneratorVirtualDevice::GeneratorType(type));

        // Evaluates the condition text against the property's current value.
        QCOMPARE(control.checkVisibility(property, condition), expected);
        if (!boundRow.isEmpty()) {
            QCOMPARE(rowShown(control, boundRow), expected);
            // The descriptor's visible flag must agree with the row.
            QCOMPARE(settings.metaDescriptor()->propertyByName(boundRow)->visible, expected);
        }
    }

    // Visibility updates run inside the change: no event loop needed.
    void boundRowShowsWithinTheSameEvent()
    {
        // All checks run straight after setProperty, with no event loop in between.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QString(), PropertyListControl::ViewMode_AllScrolled);
        // With AdvancedSettings off, the three advanced rows start hidden; SweepSpeed has no such
        // condition.
        QVERIFY(!rowShown(control, "Smoothing"));
        QVERIFY(!rowShown(control, "Trace"));
        QVERIFY(!rowShown(control, "TraceDepth"));
        QVERIFY(rowShown(control, "SweepSpeed"));

        settings.setProperty("AdvancedSettings", true);
        QVERIFY(rowShown(control, "Smoothing"));
        QVERIFY(rowShown(control, "Trace"));
        QVERIFY(rowShown(control, "TraceDepth"));
        // The descriptor's visible flag follows the row as well.
        QVERIFY(settings.description("Smoothing")->visible);

        // Two bindings: both must hold.
        settings.setProperty("Theme", QVariant::fromValue(StyleHelper::Light));
        // TraceDepth also needs Theme, so Light hides it while Trace stays shown.
        QVERIFY(!rowShown(control, "TraceDepth"));
        QVERIFY(rowShown(control, "Trace"));

        // Turning the setting off hides the row and clears the descriptor flag again.
        settings.setProperty("AdvancedSettings", false);
        QVERIFY(!rowShown(control, "Smoothing"));
        QVERIFY(!settings.description("Smoothing")->visible);
    }

    // In the all-categories modes the categories are labelled (row 0 stays
    // free) and a label hides with the last visible row of its category.
    void categoryLabels()
    {
        // Scans the grid built in the all-scrolled mode for category labels and checks their
        // order, style and visibility.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QString(), PropertyListControl::ViewMode_AllScrolled);
        QGridLayout *grid = control.getLayout();
        // Row 0 stays empty in this mode; the first category label goes on row 1.
        QCOMPARE(grid->itemAtPosition(0, 0), nullptr);
        QCOMPARE(grid->itemAtPosition(0, 1), nullptr);

        QStringList labels;
        QLabel *expert = nullptr;
        // Walks column 0 and keeps only labels named propertyCategoryLabel; header labels in that
        // column have another object name.
        for (int row = 0; row < grid->rowCount(); ++row) {
            QLayoutItem *item = grid->itemAtPosition(row, 0);
            auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            if (!label || label->objectName() != "propertyCategoryLabel")
                continue;
            if (labels.isEmpty())
                QCOMPARE(row, 1);
            labels << label->text();
            if (label->text() == "Expert")
                expert = label;
        }
        // Other comes first, then 1.Common in its Generic translation, then Expert and Signal.
        QCOMPARE(labels, QStringList({"Other", QCoreApplication::translate("Generic", "1.Common"), "Expert", "Signal"}));
        QVERIFY(expert);
        QCOMPARE(expert->styleSheet(), QStringLiteral("font-weight: bold"));
        QCOMPARE(expert->contentsMargins(), QMargins(0, 10, 0, 0));
        // Expert has no visible row while AdvancedSettings is off, so its label starts hidden and
        // shows once the setting turns on.
        QVERIFY(expert->isHidden());
        settings.setProperty("AdvancedSettings", true);
        QVERIFY(!expert->isHidden());

        // One category only: no labels.
        VirtualDevicesSettings devices(m_dir.filePath(QStringLiteral("labels.xml")));
        // The virtual-device settings yield a single category here, so no labels are made;
        // IsEnabled gets no row at all.
        PropertyListControl single(&devices, QString(), PropertyListControl::ViewMode_AllScrolled);
        QVERIFY(single.findChildren<QLabel *>(QStringLiteral("propertyCategoryLabel")).isEmpty());
        QVERIFY(single.getWidgetInfo(QStringLiteral("SignalType")).editor);
        QVERIFY(!single.getWidgetInfo(QStringLiteral("IsEnabled")).editor);
    }

    void tabsInCategoryOrderWithOtherFirst_data()
    {
        // Language to switch to and the tab titles expected in that language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("titles");
        // "1.Common" is titled with its translation from the program's own file.
        QTest::newRow("English") << "en_US" << QStringList({"Other", "1.Common", "Expert", "Signal"});
        // In Russian the Other title comes out translated; the 1.Common slot is replaced at run
        // time.
        QTest::newRow("Russian") << "ru_RU" << QStringList({"Другое", "1.Common", "Expert", "Signal"});
    }

    void tabsInCategoryOrderWithOtherFirst()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, titles);

        // setLanguage returns the language it applied, which must be the one requested.
        QCOMPARE(LanguageContext::setLanguage(language), language);
        // Index 1 takes the live translation, and the check below needs a real translation of
        // 1.Common to be loaded in both languages.
        titles[1] = QCoreApplication::translate("Generic", "1.Common");
        QVERIFY(titles[1] != "1.Common");
        EditorFixtureSettings settings;
        PropertyTabWidget tabs(&settings);
        QCOMPARE(tabs.tabCount(), 4);
        QCOMPARE(tabTitles(tabs.getTabWidget()), titles);
        // Tab data holds the untranslated category key: empty for Other, and 1.Common for the
        // second tab.
        QCOMPARE(tabs.getTabWidget()->tabBar()->tabData(0).toString(), QString());
        QCOMPARE(tabs.getTabWidget()->tabBar()->tabData(1).toString(), QStringLiteral("1.Common"));

        // Each page is a PropertyListControl. Other collects Operator and AnyFile but not Title,
        // and has margins of 8.
        auto *other = qobject_cast<PropertyListControl *>(tabs.getTabWidget()->widget(0));
        QVERIFY(other);
        QVERIFY(other->getWidgetInfo(QStringLiteral("Operator")).editor);
        QVERIFY(other->getWidgetInfo(QStringLiteral("AnyFile")).editor);
        QVERIFY(!other->getWidgetInfo(QStringLiteral("Title")).editor);
        QCOMPARE(other->contentsMargins(), QMargins(8, 8, 8, 8));
        // The rows live in the tab controls.
        QVERIFY(!tabs.getWidgetInfo(QStringLiteral("Operator")).editor);
    }

    // Within a category: priority, then display name; hidden and
    // non-editable properties stay out.
    void rowOrderWithinACategory()
    {
        // Lists the rows of the 1.Common category in layout order.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("1.Common"), PropertyListControl::ViewMode_Category);
        QStringList names;
        // The index-based getWidgetInfo returns a null editor past the last row, which ends the
        // loop.
        for (int i = 0; control.getWidgetInfo(i).editor; ++i)
            names << control.getWidgetInfo(i).name;
        // Theme comes before GridColour, so within a priority the sort is not by property name.
        QCOMPARE(names, QStringList({"Accent", "AdvancedSettings", "BirthDate", "Theme", "GridColour", "Notes",
                                     "RecordStart", "Title", "RecordFile", "RecordsFolder", "WindowSize"}));
    }

    // The Expert tab's visibility is tied to its control's count of visible rows.
    void tabDisappearsWhileAllItsRowsAreHidden()
    {
        EditorFixtureSettings settings;
        PropertyTabWidget tabs(&settings);
        QTabWidget *tabWidget = tabs.getTabWidget();
        const int expert = krtest::tabOfCategory(tabWidget, QStringLiteral("Expert"));
        const int signal = krtest::tabOfCategory(tabWidget, QStringLiteral("Signal"));
        QVERIFY(expert >= 0);
        // Expert starts invisible because its control has no visible row, while Signal has rows.
        QVERIFY(!tabWidget->isTabVisible(expert));
        QVERIFY(tabWidget->isTabVisible(signal));
        auto *control = qobject_cast<PropertyListControl *>(tabWidget->widget(expert));
        QCOMPARE(control->visibleProperties(), 0);

        // The spy records the visible-row count sent with each propertyVisibilityChanged.
        QSignalSpy changes(control, &PropertyListControl::propertyVisibilityChanged);
        settings.setProperty("AdvancedSettings", true);
        QVERIFY(tabWidget->isTabVisible(expert));
        QCOMPARE(control->visibleProperties(), 2);
        QVERIFY(!changes.isEmpty());
        // The last emission carries the new count, 2.
        QCOMPARE(changes.last().at(0).toInt(), 2);

        // Light hides one of the two Expert rows; the tab stays while one remains.
        settings.setProperty("Theme", QVariant::fromValue(StyleHelper::Light));
        QVERIFY(tabWidget->isTabVisible(expert));
        QCOMPARE(control->visibleProperties(), 1);

        settings.setProperty("AdvancedSettings", false);
        QVERIFY(!tabWidget->isTabVisible(expert));
        QCOMPARE(control->visibleProperties(), 0);
        auto *signalControl = qobject_cast<PropertyListControl *>(tabWidget->widget(signal));
        // Signal's 12 rows are not changed by turning AdvancedSettings back off.
        QCOMPARE(signalControl->visibleProperties(), 12);
    }

    // The category mode manages its conditions only while switched on.
    void categoryModeManagesVisibilityWhenSwitchedOn()
    {
        // Checks that a single-category control leaves bound rows shown until
        // setManageCategoryVisibility(true) makes it apply their conditions.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("Signal"), PropertyListControl::ViewMode_Category);
        QCOMPARE(control.visibleProperties(), 12); // the rows without conditions
        // Before conditions are managed, Smoothing is shown although AdvancedSettings is off.
        QVERIFY(rowShown(control, "Smoothing"));

        QSignalSpy managed(&control, &PropertyListControl::manageCategoryVisibilityChanged);
        QSignalSpy changes(&control, &PropertyListControl::propertyVisibilityChanged);
        // Switching on emits manageCategoryVisibilityChanged once and one visibility change, and
        // applies the conditions inside the call.
        control.setManageCategoryVisibility(true);
        QCOMPARE(managed.size(), 1);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!rowShown(control, "Smoothing"));
        // Hiding Smoothing leaves the count at 12, so the earlier count covered only the rows
        // without conditions.
        QCOMPARE(control.visibleProperties(), 12);
        // Setting the same value again emits nothing.
        control.setManageCategoryVisibility(true);
        QCOMPARE(managed.size(), 1);

        settings.setProperty("AdvancedSettings", true);
        QVERIFY(rowShown(control, "Smoothing"));
        QCOMPARE(control.visibleProperties(), 13);

        // Once switched off, changes no longer hide rows: Smoothing stays shown and the count
        // stays 13.
        control.setManageCategoryVisibility(false);
        settings.setProperty("AdvancedSettings", false);
        QVERIFY(rowShown(control, "Smoothing"));
        QCOMPARE(control.visibleProperties(), 13);

        // Category names are case-sensitive: "signal" matches no category and gives no rows.
        PropertyListControl missing(&settings, QStringLiteral("signal"), PropertyListControl::ViewMode_Category);
        QVERIFY(!missing.getWidgetInfo(0).editor);
        QCOMPARE(missing.visibleProperties(), 0);
    }

    // One property: no conditions, and no editable or visibility checks.
    void singlePropertyMode_data()
    {
        // Property name to build the single-property control for, and whether it should get a row.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("row");
        // Each existing property gets its row whatever its conditions, NotVisible or editable
        // flags say; only exact names match.
        QTest::newRow("bound to a setting that is off") << "Smoothing" << true;
        QTest::newRow("NotVisible") << "Serial" << true;
        QTest::newRow("not editable") << "Counter" << true;
        QTest::newRow("no such property") << "Nope" << false;
        QTest::newRow("names are exact") << "smoothing" << false;
    }

    void singlePropertyMode()
    {
        QFETCH(QString, name);
        QFETCH(bool, row);

        EditorFixtureSettings settings;
        // The property name goes where the category name goes in other modes.
        PropertyListControl control(&settings, name, PropertyListControl::ViewMode_Property);
        QCOMPARE(control.getWidgetInfo(0).editor != nullptr, row);
        QVERIFY(!control.getWidgetInfo(1).editor);
        // The single-property layout has no spacing and no scroll area.
        QCOMPARE(control.getLayout()->spacing(), 0);
        QVERIFY(!control.findChild<QScrollArea *>());
        if (row)
            QVERIFY(rowShown(control, name));
        // Toggling the setting must not hide the row, since this mode applies no conditions.
        settings.setProperty("AdvancedSettings", true);
        settings.setProperty("AdvancedSettings", false);
        if (row)
            QVERIFY(rowShown(control, name));
        // visibleProperties stays 0 in this mode even with a shown row.
        QCOMPARE(control.visibleProperties(), 0);
    }

    void scrolledModesSitInAScrollArea_data()
    {
        // View mode as an int, so an out-of-range value can be passed, and whether a scroll area
        // is expected.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("all, scrolled") << int(PropertyListControl::ViewMode_AllScrolled) << true;
        QTest::newRow("category") << int(PropertyListControl::ViewMode_Category) << true;
        QTest::newRow("all, plain") << int(PropertyListControl::ViewMode_AllPlain) << false;
        // 7 is no named ViewMode: the control still makes a scroll area but builds no rows.
        QTest::newRow("unknown mode: no rows") << 7 << true;
    }

    void scrolledModesSitInAScrollArea()
    {
        QFETCH(int, mode);
        QFETCH(bool, scrolled);
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("Signal"), PropertyListControl::ViewMode(mode));
        auto *scroll = control.findChild<QScrollArea *>();
        QCOMPARE(scroll != nullptr, scrolled);
        if (scroll) {
            // A scrolled control resizes its inner widget and has a minimum size of 30 by 20.
            QVERIFY(scroll->widgetResizable());
            QCOMPARE(scroll->minimumSize(), QSize(30, 20));
            QVERIFY(scroll->styleSheet().contains(QString(35, ' ') + "QScrollArea > QWidget > QScrollBar"));
        }
        // Rows exist in every mode except the unknown one.
        QCOMPARE(control.getWidgetInfo(0).editor != nullptr, mode != 7);
        // The size hint is the full size of all rows, also when scrolled.
        if (mode != 7)
            QVERIFY(control.sizeHint().height() >= control.getLayout()->sizeHint().height());
    }

    void headerColumnWidths()
    {
        // Checks the header column width and the width limits on headers and editors.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("Signal"), PropertyListControl::ViewMode_Category);
        // The header column width is positive with rows, and 0 when there is no row, as the empty
        // control below shows.
        QVERIFY(control.getHeaderColumnWidth() > 0);
        control.setMaximumHeaderColumnWidth(120);
        QCOMPARE(control.getWidgetInfo(0).header->maximumWidth(), 120);
        // -1 lifts the limit; every header then reports a maximum width of 16777200.
        control.setMaximumHeaderColumnWidth(-1);
        for (int i = 0; control.getWidgetInfo(i).header; ++i)
            QCOMPARE(control.getWidgetInfo(i).header->maximumWidth(), 16777200);
        // The minimum editor width lands on the editor widget in the info.
        control.setMinimumEditorWidth(140);
        QCOMPARE(control.getWidgetInfo(0).editor->minimumWidth(), 140);

        PropertyListControl empty(&settings, QStringLiteral("Nope"), PropertyListControl::ViewMode_Property);
        QCOMPARE(empty.getHeaderColumnWidth(), 0);
    }

    // Checks hiding and showing rows, headers and default buttons, enabling editors, and lookups
    // with bad names or indexes.
    void rowSwitches()
    {
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("Signal"), PropertyListControl::ViewMode_Category);
        // hideItems matches names without regard to case, unlike category names; showItems with
        // true shows the row again.
        control.hideItems({"sweepspeed", "NOTCH"});
        QVERIFY(!rowShown(control, "SweepSpeed"));
        QVERIFY(!rowShown(control, "Notch"));
        QVERIFY(rowShown(control, "Scale"));
        control.showItems({"SweepSpeed"}, true);
        QVERIFY(rowShown(control, "SweepSpeed"));

        // setEditorsEnabled switches the editor widgets of the rows on and off.
        control.setEditorsEnabled(false);
        QVERIFY(!control.getWidgetInfo("Scale").editor->isEnabled());
        control.setEditorsEnabled(true);
        QVERIFY(control.getWidgetInfo("Scale").editor->isEnabled());

        // krtest::viewOf gives the view of a row; its default button hides with
        // showDefaultButtons(false).
        control.showDefaultButtons(false);
        QVERIFY(krtest::viewOf(control, "Scale")->defaultButton()->isHidden());
        control.showHeaders(false);
        QVERIFY(control.getWidgetInfo("Scale").header->isHidden());
        // showHeader also ignores case, and it returns false for an unknown name.
        QVERIFY(control.showHeader("scale", true));
        QVERIFY(!control.getWidgetInfo("Scale").header->isHidden());
        QVERIFY(!control.showHeader("Nope", true));

        // Lookup by name ignores case too and returns the stored spelling.
        QCOMPARE(control.getWidgetInfo("NOTCH").name, QStringLiteral("Notch"));
        const auto none = control.getWidgetInfo(QStringLiteral("Nope"));
        // An unknown name, an index past the end or a negative index give an empty info: no name,
        // null widgets and row 0.
        QVERIFY(none.name.isEmpty() && !none.header && !none.editor && none.row == 0);
        const auto past = control.getWidgetInfo(99);
        QVERIFY(past.name.isEmpty() && !past.header && !past.editor && past.row == 0);
        QVERIFY(!control.getWidgetInfo(-1).editor);
    }

    // Single-property controls get their own header and editor.
    void substitutingHeaderAndEditor()
    {
        // Replaces the header and then the editor of one row, watching the old widgets through
        // QPointer.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("SweepSpeed"), PropertyListControl::ViewMode_Property);
        const auto before = control.getWidgetInfo(0);
        QPointer<QWidget> oldHeader = before.header;

        // Passing nullptr removes the header. The old widget is hidden, taken out of the grid and
        // deleted later, while the editor stays in column 1.
        QVERIFY(control.substituteHeader(QStringLiteral("sweepspeed"), nullptr));
        QVERIFY(oldHeader->isHidden());
        QCOMPARE(control.getLayout()->indexOf(oldHeader.data()), -1);
        QCOMPARE(cellOf(control.getLayout(), before.editor).column, 1);
        QVERIFY(!control.getWidgetInfo(0).header);
        // With no header left, showHeader reports false.
        QVERIFY(!control.showHeader(QStringLiteral("SweepSpeed"), true));
        // Processes the pending deferred deletes so the QPointer can show that the old header is
        // gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(oldHeader.isNull());

        auto *header = new QLabel(QStringLiteral("Speed"));
        // The new header goes on the editor's original row.
        QVERIFY(control.substituteHeader(QStringLiteral("SweepSpeed"), header, Qt::AlignRight));
        QCOMPARE(control.getWidgetInfo(0).header, header);
        QCOMPARE(cellOf(control.getLayout(), header).row, before.row);
        // An unknown name returns false.
        QVERIFY(!control.substituteHeader(QStringLiteral("Nope"), header));

        auto *view = krtest::viewOf(control, QStringLiteral("SweepSpeed"));
        // Guarded pointer to the view's own editor, which, unlike the header, is deleted within
        // the call.
        QPointer<QWidget> oldEditor = view->getEditor();
        auto *replacement = new QLabel(QStringLiteral("50 mm/s"));
        QVERIFY(control.substituteEditor(QStringLiteral("SweepSpeed"), replacement));
        QVERIFY(oldEditor.isNull());
        QVERIFY(!view->getEditor());
        // The replacement takes position 0 of the view's editing layout, and the default button is
        // kept.
        QCOMPARE(view->getEditingLayout()->itemAt(0)->widget(), replacement);
        QVERIFY(view->defaultButton());
        QVERIFY(!control.substituteEditor(QStringLiteral("Nope"), replacement));
        // No editor left to update: a later value does not reach a deleted one.
        settings.setProperty("SweepSpeed", 70);
        krtest::settle();
    }

    // The two-number editor goes whole, labels included.
    void substitutingTheTwoNumberEditor()
    {
        // Checks that the two-number editor is replaced as a whole.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("Band"), PropertyListControl::ViewMode_Property);
        auto *view = qobject_cast<DualDoubleSpinBox *>(krtest::viewOf(control, QStringLiteral("Band")));
        // getEditor gives the container that holds both boxes and their labels; after substitution
        // it is deleted and firstBox is null.
        QPointer<QWidget> container = view->getEditor();
        QVERIFY(control.substituteEditor(QStringLiteral("Band"), new QLabel(QStringLiteral("0.15 — 0.4"))));
        QVERIFY(container.isNull());
        QVERIFY(!view->getEditor());
        QVERIFY(!view->firstBox());
        // A later value still reaches the default button, which must be checked once events have
        // settled.
        settings.setProperty("Band", QPointF(1, 2));
        krtest::settle();
        QVERIFY(view->defaultButton()->isChecked());
    }

    // Showing rebuilds the tab order: click-focus editors join it and the
    // first editor takes the focus while auto-focus is on.
    void tabOrderOnShow()
    {
        // Shows the 1.Common control and then moves the focus by hand, with auto-focus both on and
        // off.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("1.Common"), PropertyListControl::ViewMode_Category);
        QWidget *title = krtest::viewOf(control, "Title")->getEditor();
        // Before showing, Title's editor takes click focus only; showing rebuilds the tab order
        // and switches it to StrongFocus.
        QCOMPARE(title->focusPolicy(), Qt::ClickFocus);
        control.resize(600, 800);
        control.show();
        QVERIFY(QTest::qWaitForWindowActive(&control));
        QCOMPARE(title->focusPolicy(), Qt::StrongFocus);
        QWidget *first = krtest::viewOf(control, "Accent")->getEditor();
        // QTRY_ waits, because the focus arrives after the window is activated; Accent is the
        // first editor of the category.
        QTRY_COMPARE(QApplication::focusWidget(), first);

        // With auto-focus off, reorderTabOrder leaves the focus where it is.
        control.setAutoFocus(false);
        QWidget *date = krtest::viewOf(control, "BirthDate")->getEditor();
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        control.reorderTabOrder();
        QVERIFY(date->hasFocus());

        // setFocusAt does not move the focus inside the call, so it is first checked as not there
        // and then waited for.
        control.setFocusAt(QStringLiteral("Theme"));
        QWidget *theme = krtest::viewOf(control, "Theme")->getEditor();
        QVERIFY(!theme->hasFocus());
        QTRY_VERIFY(theme->hasFocus());
        control.setFocusAtFirst();
        QTRY_VERIFY(first->hasFocus());
        // An unknown name and an index past the end must return without effect or crash.
        control.setFocusAt(QStringLiteral("Nope"));
        control.setFocusAt(99);
    }

    // Destroyed controls stop updating: later changes reach nothing.
    void destroyedControlsStopUpdating()
    {
        // The settings outlive the controls built inside the inner block.
        EditorFixtureSettings settings;
        {
            // Both controls are destroyed at the end of the block; the setProperty calls after it
            // must not reach their deleted widgets.
            PropertyTabWidget tabs(&settings);
            PropertyListControl list(&settings, QString(), PropertyListControl::ViewMode_AllScrolled);
        }
        settings.setProperty("AdvancedSettings", true);
        settings.setProperty("SweepSpeed", 70);
        krtest::settle();
        // A tab widget over null settings has no tabs and no QTabWidget.
        PropertyTabWidget empty(nullptr);
        QCOMPARE(empty.tabCount(), 0);
        QVERIFY(!empty.getTabWidget());
    }

    void tabWidgetOperations()
    {
        // Checks the tab style, padding, extra widgets and moving tabs.
        EditorFixtureSettings settings;
        PropertyTabWidget tabs(&settings);
        QTabWidget *tabWidget = tabs.getTabWidget();
        // Disabled tabs are drawn with zero width and transparent colours.
        QCOMPARE(tabWidget->styleSheet(),
                 QStringLiteral("QTabBar::tab:disabled {width: 0px; color: transparent; background: transparent;}"));

        // setPadding sets the margins of each page's layout; index 1 is the 1.Common page.
        tabs.setPadding(6);
        auto *common = qobject_cast<PropertyListControl *>(tabWidget->widget(1));
        QCOMPARE(common->getLayout()->contentsMargins(), QMargins(6, 6, 6, 6));

        auto *extra = new QLabel(QStringLiteral("extra"));
        // Puts the label into page 1's layout at row -1, column 0, spanning 1 row and 2 columns;
        // the label is then parented to that layout's widget.
        tabs.addWidgetToLayout(1, extra, -1, 0, 1, 2);
        QCOMPARE(extra->parentWidget(), common->getLayout()->parentWidget());
        // Page 9 does not exist, and a null widget goes to page 0; both calls must return without
        // crashing.
        tabs.addWidgetToLayout(9, new QLabel(&tabs), 0, 0);
        tabs.addWidgetToLayout(0, nullptr, 0, 0);

        // moveTab matches the category key without regard to case and, with true, makes the moved
        // tab current.
        tabs.moveTab(QStringLiteral("signal"), 0, true);
        QCOMPARE(tabWidget->tabBar()->tabData(0).toString(), QStringLiteral("Signal"));
        QCOMPARE(tabWidget->currentIndex(), 0);
        // The tab rules follow the moved tabs.
        const int expert = krtest::tabOfCategory(tabWidget, QStringLiteral("Expert"));
        // Expert's index is looked up again after the move; its visibility still follows its rows.
        QVERIFY(!tabWidget->isTabVisible(expert));
        settings.setProperty("AdvancedSettings", true);
        QVERIFY(tabWidget->isTabVisible(expert));
        QVERIFY(tabWidget->isTabVisible(0));
        // An unknown category leaves the order unchanged.
        tabs.moveTab(QStringLiteral("Nope"), 0, true);
        QCOMPARE(tabWidget->tabBar()->tabData(0).toString(), QStringLiteral("Signal"));
    }

    void addingRowsAndWidgets()
    {
        // Checks adding property rows and plain widgets to the grid of the Signal control.
        EditorFixtureSettings settings;
        PropertyListControl control(&settings, QStringLiteral("Signal"), PropertyListControl::ViewMode_Category);
        // A null description or a null layout returns -1.
        QCOMPARE(control.addPropertyToLayout(nullptr, control.getLayout()), -1);
        QCOMPARE(control.addPropertyToLayout(settings.description("Title"), nullptr), -1);

        const int rows = control.getLayout()->rowCount();
        // The added row goes onto the row after the current last one, and lookup by name finds it
        // there.
        const int row = control.addPropertyToLayout(settings.description("Title"), control.getLayout());
        QCOMPARE(row, rows);
        QCOMPARE(control.getWidgetInfo("Title").row, row);

        auto *first = new QLabel(QStringLiteral("first"));
        // addWidgetToFirstRow uses row 0, addWidgetToLastRow the row after the current last, and
        // addWidgetToLayout with row -1 also appends a row.
        control.addWidgetToFirstRow(first, 1);
        QCOMPARE(cellOf(control.getLayout(), first).row, 0);
        auto *last = new QLabel(QStringLiteral("last"));
        const int before = control.getLayout()->rowCount();
        control.addWidgetToLastRow(last);
        QCOMPARE(cellOf(control.getLayout(), last).row, before);
        auto *bottom = new QLabel(QStringLiteral("bottom"));
        control.addWidgetToLayout(bottom, -1, 1);
        QCOMPARE(cellOf(control.getLayout(), bottom).row, control.getLayout()->rowCount() - 1);
    }

    void controlOverOneDescription()
    {
        // Builds the control from one description alone instead of settings and a name.
        EditorFixtureSettings settings;
        // Building from a single description picks the property mode, with no spacing and no
        // margins.
        PropertyListControl control(settings.description(QStringLiteral("Smoothing")));
        QCOMPARE(control.viewMode(), PropertyListControl::ViewMode_Property);
        QVERIFY(rowShown(control, "Smoothing"));
        QCOMPARE(control.getLayout()->spacing(), 0);
        QCOMPARE(control.getLayout()->contentsMargins(), QMargins());
        // As in singlePropertyMode, toggling AdvancedSettings leaves Smoothing shown.
        settings.setProperty("AdvancedSettings", true);
        settings.setProperty("AdvancedSettings", false);
        QVERIFY(rowShown(control, "Smoothing"));
    }
};

// Defines the main function that runs this test class; the moc include supplies the Q_OBJECT code
// for the class in this file.
KR_TEST_MAIN(TestPropertyLists)
#include "tst_propertylists.moc"
