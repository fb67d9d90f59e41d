// The "Annotations" panel over the application's record labels: what a
// stored value shows, edits that are stored and survive, texts that could
// not be read back, the recording state, and firing labels.

#include "KrTest.h"
#include "KrUiTest.h"
#include "LiveRig.h"

#include "app/RecordLabelsModel.h"
#include "app/settings/CorvaneSettings.h"
#include "app/window/CorvaneMainWindow.h"
#include "app/window/Page.h"
#include "core/RizevuCore.h"
#include "live/RecordLabelsWidget.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using livetest::LiveRig;

namespace {

// A rig whose settings file holds the labels value before the model reads it.
std::unique_ptr<LiveRig> rigWithLabels(const QString &stored)
{
    return std::make_unique<LiveRig>([stored](CorvaneSettings &s) { s.setRecordLabels(stored); });
}

// Collects the first argument of each captured newAnnotation emission as text, in emission order,
// so a test can compare every filed annotation at once; an empty spy gives an empty list.
QStringList annotationTexts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy)
        texts << args.at(0).toString();
    return texts;
}

} // namespace

// Each slot builds its own LiveRig and panel, and drives the panel only through its text edits,
// key boxes, fire buttons and hint label.
class TestRecordLabelsPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    void keyChoices()
    {
        const QStringList &keys = RecordLabelsWidget::keyChoices();
        // 43 choices, traced from the checks below: one "unknown" entry, ten digits at 1 to 10, F1
        // to F12 at 11 to 22, and twenty letters from 23 on, so 1 + 10 + 12 + 20 = 43; A, C, V, W,
        // X and Z are not among the letters.
        QCOMPARE(keys.size(), 43);
        QCOMPARE(keys.first(), QStringLiteral("unknown"));
        QCOMPARE(keys.mid(1, 10), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
        QCOMPARE(keys.at(11), QStringLiteral("F1"));
        QCOMPARE(keys.at(22), QStringLiteral("F12"));
        QCOMPARE(keys.mid(23).join(' '), QStringLiteral("B D E F G H I J K L M N O P Q R S T U Y"));
        // Two calls return the same list object, a reference to one shared list rather than a
        // fresh one per call.
        QCOMPARE(&RecordLabelsWidget::keyChoices(), &keys);
    }

    // What a stored value shows in the panel's rows.
    void storedValueShows_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        // Twelve stored lines but only ten rows, so only the first ten are shown: row 9 holds L10
        // with F10.
        QString twelve;
        for (int i = 1; i <= 12; ++i)
            twelve += QStringLiteral("L%1;Key_F%1\n").arg(i);
        QTest::newRow("12 lines: the tenth") << twelve << 9 << "L10"
                                             << "F10";
        QTest::newRow("3 lines: the third") << "a;Key_B\nb;Key_D\nc;Key_E" << 2 << "c"
                                            << "E";
        // A row with no stored line keeps its default key, the digit after its row index, so row 3
        // shows 4.
        QTest::newRow("3 lines: the fourth keeps its default") << "a;Key_B\nb;Key_D\nc;Key_E" << 3 << ""
                                                               << "4";
        QTest::newRow("text and key") << "Start;Key_F5" << 0 << "Start"
                                      << "F5";
        // The box shows "?" when there is no usable key: a line without a key, a key name that is
        // not recognised, or a key outside the 43 choices.
        QTest::newRow("text alone") << "Pause" << 0 << "Pause"
                                    << "?";
        // Only the text up to the first ';' is taken, and "b" is no key name, so the row shows "a"
        // with "?".
        QTest::newRow("older line with a semicolon in its text") << "a;b;Key_1" << 0 << "a"
                                                                 << "?";
        QTest::newRow("unknown key name") << "Go;Key_Nothing" << 0 << "Go"
                                          << "?";
        QTest::newRow("key the list lacks") << "Mark;Key_A" << 0 << "Mark"
                                            << "?";
        // An empty stored value still gives ten rows; the tenth defaults to 0, so its shortcut is
        // Ctrl+0.
        QTest::newRow("last label: Ctrl+0") << "" << 9 << ""
                                            << "0";
    }
    void storedValueShows()
    {
        QFETCH(QString, stored);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, key);
        auto rig = rigWithLabels(stored);
        RecordLabelsWidget panel(rig->model.get(), rig->core());
        QCOMPARE(panel.textEdits().size(), 10);
        // Fire buttons are numbered from 1, so row 9's button reads 10.
        QCOMPARE(panel.fireButtons().at(row)->text(), QString::number(row + 1));
        QCOMPARE(panel.textEdits().at(row)->text(), text);
        QCOMPARE(panel.keyBoxes().at(row)->count(), 43);
        QCOMPARE(panel.keyBoxes().at(row)->currentText(), key);
        // Showing a key the list lacks does not change the label.
        QCOMPARE(rig->model->settings()->getRecordLabels(), stored);
    }

    // A key the list lacks stays until the user picks one; "?" means no key.
    void pickingKeys()
    {
        auto rig = rigWithLabels("Mark;Key_A");
        RecordLabelsModel *labels = rig->model->recordLabels;
        RecordLabelsWidget panel(rig->model.get(), rig->core());
        // The model holds Key_A even though the box can only show "?" for it.
        QCOMPARE(labels->labels().at(0)->key, int(Qt::Key_A));
        QComboBox *box = panel.keyBoxes().at(0);
        box->setCurrentIndex(box->findText("F5"));
        QCOMPARE(labels->labels().at(0)->key, int(Qt::Key_F5));
        // Index 0 is the "unknown" entry; picking it stores Key_unknown rather than dropping the
        // key.
        box->setCurrentIndex(0);
        QCOMPARE(labels->labels().at(0)->key, int(Qt::Key_unknown));
        // Each stored line is text;Key_name followed by a line break, so the first label sits at
        // the very start.
        QVERIFY(rig->model->settings()->getRecordLabels().startsWith("Mark;Key_unknown\n"));
    }

    // Edits made in the panel are in the settings file for the next start.
    void labelsSurviveANewSettingsObject()
    {
        // The panel lives in an inner scope, so it is destroyed before the settings are read back.
        LiveRig rig;
        {
            RecordLabelsWidget panel(rig.model.get(), rig.core());
            QTest::keyClicks(panel.textEdits().at(0), "Start");
            // Cyrillic text with spaces, to check that non-ASCII text makes the round trip through
            // the settings file.
            panel.textEdits().at(4)->insert(QString::fromUtf8("Боль в груди"));
            panel.keyBoxes().at(4)->setCurrentIndex(panel.keyBoxes().at(4)->findText("P"));
        }
        // A separate settings object reloaded from the file, rather than the rig's own, shows that
        // the edits were written out.
        CorvaneSettings fresh;
        fresh.reload();
        RecordLabelsModel back(&fresh, "RecordLabels");
        QCOMPARE(back.labels().at(0)->text, QStringLiteral("Start"));
        // Row 0 keeps its default key 1 because only its text was edited; row 9 keeps its default
        // 0.
        QCOMPARE(back.labels().at(0)->key, int(Qt::Key_1));
        QCOMPARE(back.labels().at(4)->text, QString::fromUtf8("Боль в груди"));
        QCOMPARE(back.labels().at(4)->key, int(Qt::Key_P));
        QCOMPARE(back.labels().at(9)->key, int(Qt::Key_0));
    }

    // ";" and line breaks would split the stored line: they never reach the model.
    void separatorsAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        // A typed ';' is dropped on its own, and the rest of the typing is kept.
        QTest::newRow("typed semicolon") << "a;b"
                                         << ""
                                         << "ab";
        // A paste that contains a line break or a ';' is refused whole, so the text stays as
        // typed.
        QTest::newRow("pasted line break") << "Start"
                                           << "x\ny"
                                           << "Start";
        QTest::newRow("pasted CR LF") << "Start"
                                      << "x\r\ny"
                                      << "Start";
        QTest::newRow("pasted semicolon") << "Start"
                                          << "x;Key_F5"
                                          << "Start";
        // A paste without separators is appended after the typed text.
        QTest::newRow("pasted plain text") << "Start"
                                           << " now"
                                           << "Start now";
    }
    void separatorsAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, text);
        LiveRig rig;
        RecordLabelsWidget panel(rig.model.get(), rig.core());
        QLineEdit *edit = panel.textEdits().at(0);
        QTest::keyClicks(edit, typed);
        if (!pasted.isEmpty()) {
            // paste() reads the application clipboard, so the text is placed there first.
            QGuiApplication::clipboard()->setText(pasted);
            edit->paste();
        }
        QCOMPARE(edit->text(), text);
        QCOMPARE(rig.model->recordLabels->labels().at(0)->text, text);
        const QString stored = rig.model->settings()->getRecordLabels();
        // Ten labels joined by line breaks give 9 '\n'; a separator leaking into a text would add
        // a line.
        QCOMPARE(stored.count('\n'), 9);
        QVERIFY(stored.startsWith(text + ";Key_1\n"));
    }

    // The hint and the ten buttons switch together with the recording; the
    // texts and keys stay editable.
    void recordingState()
    {
        LiveRig rig;
        QVERIFY(rig.startBelt());
        RecordLabelsWidget panel(rig.model.get(), rig.core());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Counts the enabled fire buttons, from 0 to 10.
        auto buttonsEnabled = [&panel] {
            int enabled = 0;
            for (QPushButton *b : panel.fireButtons())
                enabled += b->isEnabled() ? 1 : 0;
            return enabled;
        };
        QVERIFY(panel.hintLabel()->isVisible());
        QCOMPARE(panel.hintLabel()->text(), QStringLiteral("Available during record only"));
        QCOMPARE(buttonsEnabled(), 0);
        QVERIFY(rig.startRecording());
        // The recording state can reach the panel after the call returns, so the check waits for
        // it.
        QTRY_VERIFY(!panel.hintLabel()->isVisible());
        QCOMPARE(buttonsEnabled(), 10);
        for (int i = 0; i < 10; ++i) {
            QVERIFY(panel.textEdits().at(i)->isEnabled());
            QVERIFY(panel.keyBoxes().at(i)->isEnabled());
        }
        // A panel made during a recording starts in that state.
        RecordLabelsWidget later(rig.model.get(), rig.core());
        // `later` is never shown, so isVisible would be false whatever its state; isHidden checks
        // that the panel hid the hint itself.
        QVERIFY(later.hintLabel()->isHidden());
        QVERIFY(later.fireButtons().at(9)->isEnabled());

        // Stopping disables the buttons and shows the hint again, while the texts stay editable.
        rig.core()->stopRecord();
        QTRY_VERIFY(panel.hintLabel()->isVisible());
        QCOMPARE(buttonsEnabled(), 0);
        QVERIFY(panel.textEdits().at(0)->isEnabled());
    }

    // A button files its label's text once; an empty label files nothing.
    void firingByButton()
    {
        // Row 1 has an empty text and row 3 has no stored line at all; neither may file anything.
        auto rig = rigWithLabels("Rest;Key_1\n;Key_2\nPain;Key_1");
        QVERIFY(rig->startBelt());
        RecordLabelsWidget panel(rig->model.get(), rig->core());
        QVERIFY(rig->startRecording());
        QTRY_VERIFY(panel.fireButtons().at(0)->isEnabled());
        QSignalSpy annotations(rig->core(), &RizevuCore::newAnnotation);
        panel.fireButtons().at(1)->click();
        panel.fireButtons().at(3)->click();
        // Lets any queued emission arrive before checking that none came.
        QCoreApplication::processEvents();
        QVERIFY(annotations.isEmpty());
        panel.fireButtons().at(2)->click();
        panel.fireButtons().at(0)->click();
        // The annotations are expected straight after the clicks, in click order.
        QCOMPARE(annotationTexts(annotations), (QStringList{"Pain", "Rest"}));
        // The text as it stands now.
        panel.textEdits().at(0)->setText("Rest again");
        panel.fireButtons().at(0)->click();
        QCOMPARE(annotationTexts(annotations).last(), QStringLiteral("Rest again"));
    }

    // Ctrl+key files its label once, however many device pages show the
    // panel and after a second device window was opened and closed; Alt does
    // not matter; a shared key fires the lower label; an empty label nothing.
    void hotkey_data()
    {
        QTest::addColumn<bool>("secondWindow");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("filed");
        // Each row releases one key on the main window; `filed` is the one annotation expected, or
        // empty for none.
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("two pages: Ctrl+1") << false << int(Qt::Key_1) << ctrl << "Rest";
        QTest::newRow("second window opened and closed: Ctrl+1") << true << int(Qt::Key_1) << ctrl << "Rest";
        QTest::newRow("Ctrl+Alt+1") << false << int(Qt::Key_1) << int(ctrl | Qt::AltModifier) << "Rest";
        // Without Ctrl the key does nothing, even though label 1 uses it.
        QTest::newRow("1 without Ctrl") << false << int(Qt::Key_1) << int(Qt::NoModifier) << "";
        // Pain (row 1) and Cramp (row 3) share F5, and the lower row index wins.
        QTest::newRow("shared key: the lower label") << false << int(Qt::Key_F5) << ctrl << "Pain";
        // Row 2 has Key_3 but no text, so nothing is filed.
        QTest::newRow("empty label") << false << int(Qt::Key_3) << ctrl << "";
    }
    void hotkey()
    {
        QFETCH(bool, secondWindow);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, filed);
        // Every device page, the second device window's too, shows the panel.
        PageFactories::setDevicePageFactory([](CorvaneModel *model) {
            auto *page = new Page(model, nullptr);
            auto *layout = new QVBoxLayout(page);
            layout->addWidget(new RecordLabelsWidget(model, model->core()));
            return page;
        });
        auto rig = rigWithLabels("Rest;Key_1\nPain;Key_F5\n;Key_3\nCramp;Key_F5");
        QVERIFY(rig->startBelt());
        CorvaneMainWindow *window = rig->openMainWindow();
        QVERIFY(window->devicePage()->findChild<RecordLabelsWidget *>());
        // With the device page's own panel and this one, at least two panels listen for the same
        // key, yet only one annotation may result.
        RecordLabelsWidget another(rig->model.get(), rig->core());
        if (secondWindow) {
            // Releasing Ctrl+F1 on the main window opens the second device window here.
            QTest::keyRelease(window, Qt::Key_F1, Qt::ControlModifier);
            QPointer<Page> second = window->deviceWindow();
            QVERIFY(second && second->findChild<RecordLabelsWidget *>());
            // Closing must delete the page, which clears the QPointer; its panel must not file
            // anything afterwards.
            second->close();
            QTRY_VERIFY(!second);
        }
        QVERIFY(rig->startRecording());
        QSignalSpy annotations(rig->core(), &RizevuCore::newAnnotation);
        QTest::keyRelease(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (!filed.isEmpty())
            QTRY_COMPARE(annotations.size(), 1);
        // A short wait after the first annotation lets a duplicate from another panel arrive
        // before the count is checked.
        QTest::qWait(50);
        QCOMPARE(annotationTexts(annotations), filed.isEmpty() ? QStringList() : QStringList{filed});
        // Restores the default device page factory for the tests that follow.
        PageFactories::setDevicePageFactory({});
    }

    void withoutCoreOrModel()
    {
        LiveRig rig;
        RecordLabelsWidget noCore(rig.model.get(), nullptr);
        // With either pointer missing, the panel builds no layout and no rows.
        QVERIFY(!noCore.layout());
        QVERIFY(noCore.fireButtons().isEmpty());
        RecordLabelsWidget noModel(nullptr, rig.core());
        QVERIFY(!noModel.layout());
    }
};

KR_TEST_MAIN(TestRecordLabelsPanel)
#include "tst_recordlabels.moc"
