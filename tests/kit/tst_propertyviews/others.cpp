/*
 * Tests the non-numeric property views: file and folder pickers, the UserDialogs hooks they call,
 * the colour view and its dialog, lists of texts, indices and enumeration keys, and the editable
 * text label. Dialogs are replaced through UserDialogs::setOpenFileName and setExistingDirectory
 * with lambdas that capture test locals by reference, so each test can count calls, record the
 * arguments and choose the answer. Passing an empty function restores the standard dialogs, which
 * return an empty string when no screen is available. Most tests read the setting right after an
 * action and again after krtest::settle.
 */
#include "KrTest.h"
#include "PropertyViewsTest.h"
#include "foundation/LanguageContext.h"
#include "kit/UserDialogs.h"
#include "kit/properties/ChoicePropertyViews.h"
#include "kit/properties/ColorDatePropertyViews.h"
#include "kit/properties/TextPropertyViews.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

void TestPropertyViews::fileFilter_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("caption");

    QTest::newRow("patterns") << "en_US" << "RecordFile" << "(*.edf *.bdf)" << "Open";
    // A file property without patterns, or with "*.*", gets a generic "Any file" filter that
    // follows the interface language, as does the caption.
    QTest::newRow("no parameter") << "en_US" << "AnyFile" << "Any file(*.*)" << "Open";
    QTest::newRow("*.*") << "en_US" << "AllFiles" << "Any file(*.*)" << "Open";
    QTest::newRow("no parameter, Russian") << "ru_RU" << "AnyFile" << "Любой файл(*.*)" << "Открыть";
}

// The file dialog gets the filter and caption, and no parent.
void TestPropertyViews::fileFilter()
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
    // parent starts as the view, so the later comparison with nullptr proves the dialog was given
    // no parent rather than the lambda never being called.
    QWidget *parent = view;
    QString askedFilter;
    QString askedCaption;
    UserDialogs::setOpenFileName([&](QWidget *p, const QString &c, const QString &, const QString &f, QString *,
                                     QFileDialog::Options) {
        ++calls;
        parent = p;
        askedCaption = c;
        askedFilter = f;
        // An empty answer stands for a cancelled dialog.
        return QString();
    });
    QTest::mouseClick(view->button(), Qt::LeftButton);
    QCOMPARE(calls, 1);
    QCOMPARE(parent, nullptr);
    QCOMPARE(askedFilter, filter);
    QCOMPARE(askedCaption, caption);
}

// The dialog starts in the current value's folder when it exists; a
// cancelled dialog writes nothing, a chosen path is written whole.
void TestPropertyViews::pickingWritesOnlyAChosenPath_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("folderDialog");

    const QString dir = m_dir.path();
    const QString file = dir + "/100.edf";
    // The current file exists (it is created in the test body), so its folder is the start; a
    // cancel leaves the current path in the setting.
    QTest::newRow("file cancelled") << "RecordFile" << file << "" << file << dir << false;
    QTest::newRow("file chosen") << "RecordFile" << "" << "/data/records/101.bdf" << "/data/records/101.bdf" << ""
                                 << false;
    // The current path points into a folder that does not exist, so the dialog gets an empty start
    // folder.
    QTest::newRow("missing file: no start folder")
        << "RecordFile" << dir + "/gone/1.edf" << "/x/2.edf" << "/x/2.edf" << "" << false;
    // For a folder property the start is the current folder itself, not its parent.
    QTest::newRow("folder chosen") << "RecordsFolder" << dir << "/data/records" << "/data/records" << dir << true;
    QTest::newRow("folder cancelled") << "RecordsFolder" << dir << "" << dir << dir << true;
    QTest::newRow("missing folder: no start folder")
        << "RecordsFolder" << dir + "/gone" << "/data" << "/data" << "" << true;
}

void TestPropertyViews::pickingWritesOnlyAChosenPath()
{
    QFETCH(QString, property);
    QFETCH(QString, current);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    QFETCH(QString, start);
    QFETCH(bool, folderDialog);

    // The file is created before the view is built, so the "file cancelled" row's current path
    // exists when the dialog is opened.
    QFile touch(m_dir.filePath("100.edf"));
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();

    EditorFixtureSettings settings;
    QVERIFY(settings.setProperty(property.toLatin1(), current));
    Row row(settings, property);
    auto *view = qobject_cast<SpecialPropertyView *>(row.view);
    QVERIFY(view);

    // The marker stays in place if neither dialog is called, so a missing call fails the start
    // comparison.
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
            // Without ShowDirsOnly the lambda answers a marker that can never match the expected
            // path, so that option is checked through the written value.
            if (!options.testFlag(QFileDialog::ShowDirsOnly))
                return QStringLiteral("<files shown>");
            return answer;
        });

    QTest::mouseClick(view->button(), Qt::LeftButton);
    QCOMPARE(folderCalls, folderDialog ? 1 : 0);
    QCOMPARE(fileCalls, folderDialog ? 0 : 1);
    // The folder dialog is given the view as parent, unlike the file dialog in fileFilter.
    if (folderDialog)
        QCOMPARE(folderParent, view);
    QCOMPARE(askedStart, start);
    // The setting is checked at once, again after settle, and as the text the view shows, so a
    // cancel must not overwrite it at any of these points.
    QCOMPARE(settings.property(property.toLatin1()).toString(), expected);
    krtest::settle();
    QCOMPARE(settings.property(property.toLatin1()).toString(), expected);
    QCOMPARE(krtest::shownValue(view), expected);
}

// Without a screen the standard dialogs answer at once, cancelled; a
// replacement answers instead until an empty one restores them.
void TestPropertyViews::dialogsWithoutAScreen()
{
    // The test expects to run without a screen; only then do the standard dialogs return an empty
    // answer without showing anything.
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
    // Empty functions remove the replacements, and the calls below fall back to the standard,
    // screenless behaviour.
    UserDialogs::setOpenFileName({});
    UserDialogs::setExistingDirectory({});
    QCOMPARE(UserDialogs::openFileName(), QString());
    QCOMPARE(UserDialogs::existingDirectory(), QString());
}

// The label shows the colour's name in upper case; the swatch's style
// carries the value as given.
void TestPropertyViews::colourTexts_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("style");

    // An opaque colour is labelled as #RRGGBB in upper case; the style uses Qt's lower-case name.
    QTest::newRow("red") << QColor(Qt::red) << "#FF0000" << "border: 1px solid #000000; background-color:#ff0000;";
    // A translucent colour puts its alpha first: alpha 0x80 with red 0x12, green 0xab and blue
    // 0x34 gives "#8012AB34" in the label and "#8012ab34" in the style.
    QTest::newRow("translucent") << QColor(0x12, 0xab, 0x34, 0x80) << "#8012AB34"
                                 << "border: 1px solid #000000; background-color:#8012ab34;";
}

void TestPropertyViews::colourTexts()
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
    // The swatch keeps a fixed 20 by 20 size whatever colour it shows.
    QCOMPARE(view->getEditor()->size(), QSize(20, 20));
}

// The dialog is not modal; a colour selected in it is written and shown
// at once. Only the special type "Alpha" lets it edit the alpha channel.
void TestPropertyViews::colourDialogUpdatesAtOnce_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("with alpha") << "Accent" << true;
    QTest::newRow("without alpha") << "GridColour" << false;
}

void TestPropertyViews::colourDialogUpdatesAtOnce()
{
    QFETCH(QString, property);
    QFETCH(bool, alpha);

    EditorFixtureSettings settings;
    Row row(settings, property);
    auto *view = qobject_cast<ColorPropertyView *>(row.view);
    QVERIFY(view);
    // The dialog does not exist until the swatch is clicked for the first time.
    QVERIFY(!view->dialog());
    QTest::mouseClick(view->getEditor(), Qt::LeftButton);
    QColorDialog *dialog = view->dialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->parent(), view);
    QCOMPARE(dialog->testOption(QColorDialog::ShowAlphaChannel), alpha);
    // The dialog opens on the colour currently stored in the setting.
    QCOMPARE(dialog->currentColor(), settings.property(property.toLatin1()).value<QColor>());

    const QColor chosen(0x12, 0x34, 0x56);
    dialog->setCurrentColor(chosen);
    // Accepting writes the colour and refreshes the label and swatch without a settle.
    dialog->accept();
    QCOMPARE(settings.property(property.toLatin1()).value<QColor>(), chosen);
    QCOMPARE(view->textLabel()->text(), QStringLiteral("#123456"));
    QVERIFY(view->getEditor()->styleSheet().contains(QLatin1String("#123456")));
}

// A translucent colour shows the grey and white checker under the swatch.
void TestPropertyViews::swatchShowsTheChecker()
{
    EditorFixtureSettings settings;
    // A fully transparent colour is stored before the Row is built, so the view starts with it.
    QVERIFY(settings.setProperty("Accent", QColor(0, 0, 0, 0)));
    Row row(settings, QStringLiteral("Accent"));
    row.control.resize(300, 40);
    // The row is shown and waited on because grab() needs a laid-out, painted widget.
    row.control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row.control));
    krtest::settle();
    auto *view = qobject_cast<ColorPropertyView *>(row.view);
    const QImage image = view->grab().toImage();
    const QRect swatch = view->getEditor()->geometry();
    // Pixels are sampled at offsets inside the swatch rectangle. The expected pattern is grey on
    // the two diagonal samples and white on the other two.
    auto grey = [&](int x, int y) { return QColor(image.pixel(swatch.left() + x, swatch.top() + y)); };
    QCOMPARE(grey(5, 5), QColor(204, 204, 204));
    QCOMPARE(grey(14, 14), QColor(204, 204, 204));
    QCOMPARE(grey(14, 5), QColor(Qt::white));
    QCOMPARE(grey(5, 14), QColor(Qt::white));
}

// A list of texts stores the choice itself, untranslated, whatever the
// interface language; a value stored in its translated form still shows.
void TestPropertyViews::textListStoresTheUntranslatedChoice()
{
    QCOMPARE(LanguageContext::setLanguage(QStringLiteral("ru_RU")), QStringLiteral("ru_RU"));
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("Unit"));
    auto *combo = qobject_cast<QComboBox *>(row.view->getEditor());
    QVERIFY(combo);
    // The items show the Russian texts, while the setting holds the untranslated ones.
    QCOMPARE(combo->itemText(0), QStringLiteral("мкВ"));
    QCOMPARE(combo->itemText(1), QStringLiteral("мВ"));
    QCOMPARE(combo->currentIndex(), 0);

    QTest::keyClick(combo, Qt::Key_Down);
    // Key_Down moves to the second item and writes its untranslated text at once.
    QCOMPARE(settings.property("Unit").toString(), QStringLiteral("mV"));
    krtest::settle();
    QCOMPARE(combo->currentIndex(), 1);

    QVERIFY(settings.setProperty("Unit", QStringLiteral("uV")));
    krtest::settle();
    QCOMPARE(combo->currentIndex(), 0);

    // A value stored in its translated form still selects the matching item, and the view does not
    // rewrite it to the untranslated text.
    QVERIFY(settings.setProperty("Unit", QStringLiteral("мВ")));
    krtest::settle();
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(settings.property("Unit").toString(), QStringLiteral("мВ"));
}

void TestPropertyViews::indexListShowsNoItemForAnIndexOutOfRange_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("in range") << 2 << 2;
    // An index past the last item, or -1, leaves the combo with no current item.
    QTest::newRow("past the end") << 5 << -1;
    QTest::newRow("none") << -1 << -1;
}

void TestPropertyViews::indexListShowsNoItemForAnIndexOutOfRange()
{
    QFETCH(int, value);
    QFETCH(int, shown);
    EditorFixtureSettings settings;
    QVERIFY(settings.setProperty("Lead", value));
    Row row(settings, QStringLiteral("Lead"));
    auto *view = qobject_cast<EnumStringListPropertyView *>(row.view);
    QVERIFY(view);
    QVERIFY(view->indexMode());
    QCOMPARE(qobject_cast<QComboBox *>(view->getEditor())->currentIndex(), shown);
    // The view does not clamp or write back an out-of-range index; the setting keeps it.
    QCOMPARE(settings.property("Lead").toInt(), value);
}

void TestPropertyViews::enumerationKeysAreTranslatedUnderItsName()
{
    QCOMPARE(LanguageContext::setLanguage(QStringLiteral("ru_RU")), QStringLiteral("ru_RU"));
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("Theme"));
    auto *combo = qobject_cast<QComboBox *>(row.view->getEditor());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Светлая"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Тёмная"));
    // Each item's data holds the enumeration value, not its position in the list.
    QCOMPARE(combo->itemData(1).toInt(), int(StyleHelper::Dark));
    // Index 1 is current because the fixture stores the Dark value for Theme.
    QCOMPARE(combo->currentIndex(), 1);
}

// The editor widens to its text as the user types and does not narrow again.
void TestPropertyViews::textEditorGrowsWithTyping()
{
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("Title"));
    auto *editor = qobject_cast<EditableLabel *>(row.view->getEditor());
    QVERIFY(editor);
    QCOMPARE(editor->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(editor->placeholderText(), QStringLiteral("Patient and test"));
    // Before any typing the size hint is 50 pixels wide, whatever the placeholder text.
    QCOMPARE(editor->sizeHint().width(), 50);

    QTest::keyClicks(editor, QStringLiteral("Ambulatory Holter recording, 24 hours"));
    const int widest = editor->width();
    QVERIFY2(widest > 150, qPrintable(QString::number(widest)));
    // The reached width becomes the minimum width, which is why deleting text does not narrow the
    // editor.
    QCOMPARE(editor->minimumWidth(), widest);
    // Twenty backspaces remove " recording, 24 hours", leaving "Ambulatory Holter".
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(editor->width(), widest);
    krtest::settle();
    // The setting is read after settle and holds the text left after the deletions.
    QCOMPARE(settings.property("Title").toString(), QStringLiteral("Ambulatory Holter"));
}

// A text dropped by substitution stops listening to its description.
void TestPropertyViews::droppedTextEditorStopsListening()
{
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("Title"));
    QPointer<QWidget> editor = row.view->getEditor();
    // nullifyEditor deletes the editor, as the null QPointer shows, and leaves getEditor()
    // returning null.
    row.view->nullifyEditor();
    QVERIFY(editor.isNull());
    QVERIFY(!row.view->getEditor());
    // The write and settle run with the editor gone; the default button must then still be
    // unchecked.
    QVERIFY(settings.setProperty("Title", QStringLiteral("after")));
    krtest::settle();
    QVERIFY(!row.view->defaultButton()->isChecked());
}
