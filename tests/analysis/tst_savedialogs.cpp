// The save dialogs of the record page's exports, of "Save as" and of the
// records' zip export, as the user sees them: Qt's own dialog, made as the
// program makes it, proposes the record's whole name with the suffix of the
// filter it shows, and choosing another filter changes only that suffix. A
// recorded record is named by its start to the millisecond
// ("2026.12.15-08.57.10.132.edf"): no part of that name is a suffix, nor of
// a name with dots that a user gave.

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordPageRig.h"
#include "RecordsSteps.h"
#include "ScriptedDialogs.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/RecordPageActions.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/ZipActions.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>

#include <memory>

using analysistest::RecordPageRig;

namespace {

const QString kRecorded = QStringLiteral("2026.12.15-08.57.10.132");
const QString kNamed = QStringLiteral("alice-rest");
const QString kDotted = QStringLiteral("Ivanova A.V. 12.03 rest");

QString rrFilter(const char *word, const char *pattern)
{
    return QCoreApplication::translate("RRIntervalExport", word) + QLatin1String(pattern);
}

// What the dialog showed.
struct Shown
{
    int dialogs = 0;
    QString folder;   // the folder it lists
    QString opened;   // the file name as it opened
    QString name;     // the file name once the filter is chosen
    QString filter;   // the filter it shows then
    QString selected; // the file it gives when accepted now
};

// Chooses the filter in the dialog's list of file types as a user does with
// the keyboard; whether it is chosen.
bool chooseFilter(QFileDialog *dialog, const QString &filter)
{
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    const int wanted = types ? types->findText(filter) : -1;
    if (wanted < 0)
        return false;
    for (int k = 0; k < types->count() && types->currentIndex() != wanted; ++k)
        QTest::keyClick(types, types->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    return dialog->selectedNameFilter() == filter;
}

} // namespace

class TestSaveDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordPageRig> m_rig;
    analysistest::RecordingLauncher m_launcher;

    RecordsTableWidget *table() const { return m_rig->page->recordsTable(); }
    QString recordPath(const QString &base) const
    {
        return m_rig->recordsFolder() + QLatin1Char('/') + base + QStringLiteral(".edf");
    }

    // Runs the action with the real dialog standing in for the user's: it is
    // made as UserDialogs::saveFileName() makes it, shown, the filter chosen
    // (none: as it opens), and cancelled.
    Shown showDialog(const std::function<void()> &action, const QString &choose, const QString &screenshot)
    {
        Shown shown;
        UserDialogs::setSaveFileName([&](QWidget *parent, const QString &caption, const QString &dir,
                                         const QString &filter, QString *selected, QFileDialog::Options options) {
            ++shown.dialogs;
            std::unique_ptr<QFileDialog> dialog = UserDialogs::makeSaveDialog(
                parent, caption, dir, filter, selected ? *selected : QString(), options);
            dialog->resize(900, 560);
            dialog->show();
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            shown.folder = dialog->directory().absolutePath();
            shown.opened = edit ? edit->text() : QStringLiteral("(no name field)");
            if (!choose.isEmpty() && !chooseFilter(dialog.get(), choose))
                shown.filter = QStringLiteral("(not chosen: %1)").arg(choose);
            else
                shown.filter = dialog->selectedNameFilter();
            shown.name = edit ? edit->text() : QString();
            shown.selected = dialog->selectedFiles().value(0);
            if (!screenshot.isEmpty()) {
                // Once the list shows the folder's files of that type.
                auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
                QTest::qWaitFor([list] { return list && list->model()->rowCount(list->rootIndex()) > 0; }, 10000);
                krtest::saveScreenshots(dialog.get(), screenshot);
            }
            dialog->reject();
            return QString();
        });
        const auto restore = qScopeGuard([] { UserDialogs::setSaveFileName({}); });
        action();
        return shown;
    }

private slots:
    void initTestCase()
    {
        analysistest::installEnglishLook();
        Platform::setLauncher(&m_launcher);
        m_rig = std::make_unique<RecordPageRig>();
        for (const QString &base : {kRecorded, kNamed, kDotted})
            QVERIFY(analysistest::writeSyntheticRecord(recordPath(base), 250, 20, 2));
        // An export of an earlier day, listed by the dialog.
        QVERIFY(analysistest::writeAll(m_rig->recordsFolder() + QStringLiteral("/2026.12.14-17.20.03.518-RR.xlsx"),
                                       "earlier export"));
        m_rig->page->resize(1600, 900);
        m_rig->page->show();
        table()->refresh();
    }

    void cleanupTestCase()
    {
        m_rig.reset();
        Platform::setLauncher(nullptr);
        analysistest::forgetDialogAnswers();
    }

    // One row per export and filter, for each kind of record name: what the
    // dialog shows as it opens, or once the filter named is chosen. The RR
    // export opens on the format it wrote last.
    void proposedNames_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("lastFormat"); // the RR export's
        QTest::addColumn<QString>("choose");     // the filter the user chooses; empty: none
        QTest::addColumn<QString>("shown");      // the file name then
        const QString spreadsheet = rrFilter("Spreadsheet", " (*.xlsx)");
        const QString csv = rrFilter("CSV", " (*.csv)");
        for (const QString &base : {kRecorded, kNamed, kDotted}) {
            const auto row = [&base](const char *what, const QString &action, const QString &format,
                                     const QString &choose, const QString &suffix) {
                QTest::addRow("%s, %s", qPrintable(base), what)
                    << action << base << format << choose << base + suffix;
            };
            row("RR, spreadsheet as opened", "rr", "XLSX", QString(), "-RR.xlsx");
            row("RR, CSV chosen", "rr", "XLSX", csv, "-RR.csv");
            row("RR, CSV as opened after a CSV export", "rr", "CSV", QString(), "-RR.csv");
            row("RR, spreadsheet chosen after a CSV export", "rr", "CSV", spreadsheet, "-RR.xlsx");
            row("text data", "tdf", QString(), QString(), ".tdf");
            row("report PDF", "report", QString(), QString(), ".pdf");
            row("signal PDF", "signal", QString(), QString(), "-signal.pdf");
            row("save as", "saveas", QString(), QString(), ".edf");
            row("zip", "zip", QString(), QString(), ".zip");
        }
    }
    void proposedNames()
    {
        QFETCH(QString, action);
        QFETCH(QString, record);
        QFETCH(QString, lastFormat);
        QFETCH(QString, choose);
        QFETCH(QString, shown);
        const QString path = recordPath(record);
        PageAmbrelViewRecord *page = m_rig->page;
        page->openFile(path);
        QCOMPARE(page->recordPath(), path);
        QVERIFY(page->openExperiment());
        if (!lastFormat.isEmpty())
            m_rig->settings()->setExportRRFormat(lastFormat);

        ScriptedDialogs boxes;
        boxes.onBox = analysistest::clickSaveAs; // "Save as" in the question of "Save changes"
        const std::function<void()> run = [&] {
            if (action == QLatin1String("rr"))
                analysistest::pageAction(page, "RR intervals to Excel")->trigger();
            else if (action == QLatin1String("tdf"))
                analysistest::pageAction(page, "Export to TDF")->trigger();
            else if (action == QLatin1String("report"))
                analysistest::pageAction(page, "Отчёт в PDF")->trigger();
            else if (action == QLatin1String("signal"))
                analysistest::pageAction(page, "Signal to PDF")->trigger();
            else if (action == QLatin1String("saveas")) {
                page->openExperiment()->setHPF(0.5f); // a filtered copy to save
                RecordPageActions::saveRecordChanges(page, page->recordPath(), page->openExperiment());
            } else if (action == QLatin1String("zip")) {
                table()->uncheckAll();
                BaseItem *item = table()->findItem(path);
                QVERIFY(item);
                item->setCheckedState(true);
                ExportToZipAction(table()).trigger();
            }
        };
        const bool pictured = record == kRecorded && action == QLatin1String("rr") && choose.isEmpty() &&
                              lastFormat == QLatin1String("XLSX");
        const Shown seen = showDialog(run, choose, pictured ? QStringLiteral("savedialog-rr-recorded") : QString());

        QCOMPARE(seen.dialogs, 1);
        QCOMPARE(seen.folder, QFileInfo(path).absolutePath());
        QVERIFY2(!seen.filter.startsWith(QLatin1Char('(')), qPrintable(seen.filter));
        QCOMPARE(seen.name, shown);
        // What the dialog gives when the user accepts it now.
        QCOMPARE(seen.selected, QFileInfo(path).absolutePath() + QLatin1Char('/') + shown);
        // The filter shown names the suffix the name ends in.
        QVERIFY2(seen.filter.contains(QStringLiteral("*.") + QFileInfo(shown).suffix()), qPrintable(seen.filter));
        if (choose.isEmpty())
            QCOMPARE(seen.opened, shown);
        // Cancelled: nothing was written, nothing opened; only "Save
        // changes" asked its question.
        QCOMPARE(boxes.boxes.size(), action == QLatin1String("saveas") ? 1 : 0);
        QVERIFY(m_launcher.opened.isEmpty() && m_launcher.revealed.isEmpty());
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath() + QLatin1Char('/') + shown) ||
                action == QLatin1String("saveas"));
    }
};

KR_TEST_MAIN(TestSaveDialogs)
#include "tst_savedialogs.moc"
