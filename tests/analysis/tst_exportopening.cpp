// The record page's exports that open the file they wrote (the RR intervals
// as a workbook and as CSV, of one record and with the summary of two, the
// signal PDF and the report PDF) under the application setting "Open files
// after export": on, the written file is opened, and where no program opens
// it an information box names it; off, nothing is opened and nothing is
// said. The file is written whole either way.

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "RecordPageRig.h"
#include "RecordsSteps.h"
#include "ScriptedDialogs.h"
#include "ViewFixtures.h"

#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/StagedPdf.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"
#include "records/zip/ZipArchive.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <memory>

using analysistest::RecordPageRig;

namespace {

struct PageExport
{
    const char *name;
    const char *menuText; // of the page's export menu
    const char *suffix;
    int records; // checked in the records tree
};

const PageExport kExports[] = {{"RR workbook", "RR intervals to Excel", ".xlsx", 1},
                               {"RR CSV", "RR intervals to Excel", ".csv", 1},
                               {"RR workbook with the summary", "RR intervals to Excel", ".xlsx", 2},
                               {"signal PDF", "Signal to PDF", ".pdf", 1},
                               {"report PDF", "Отчёт в PDF", ".pdf", 1}};

constexpr int kSeconds = 30;

} // namespace

class TestExportOpening : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordPageRig> m_rig;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    analysistest::RecordingLauncher m_launcher;
    QStringList m_records;
    QString m_answer; // what the save dialog answers
    QTemporaryDir m_out;

    // The first segment of each of the first `count` records, as the tree
    // hands them to the page when they are checked.
    QList<BaseItem *> segments(int count) const
    {
        QList<BaseItem *> items;
        for (int i = 0; i < count; ++i) {
            BaseItem *record = m_rig->page->recordsTable()->findItem(m_records.at(i));
            if (record && record->childCount() > 0)
                items << dynamic_cast<BaseItem *>(record->child(0));
        }
        return items;
    }

    // Whether the file is a whole document of its kind.
    static void verifyWritten(const QString &path)
    {
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
        if (path.endsWith(QLatin1String(".pdf"))) {
            QString problem;
            QVERIFY2(StagedPdf::isWholeDocument(path, &problem), qPrintable(problem));
        } else if (path.endsWith(QLatin1String(".xlsx"))) {
            QString error;
            QList<ZipArchive::Entry> entries;
            QVERIFY2(ZipArchive::entries(path, &entries, &error), qPrintable(error));
            QVERIFY(std::any_of(entries.cbegin(), entries.cend(), [](const ZipArchive::Entry &entry) {
                return entry.name == QLatin1String("xl/workbook.xml");
            }));
        } else {
            QVERIFY(analysistest::readAll(path).startsWith("\xEF\xBB\xBF"));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        analysistest::installEnglishLook();
        Platform::setLauncher(&m_launcher);
        UserDialogs::setSaveFileName([this](QWidget *, const QString &, const QString &, const QString &, QString *,
                                            QFileDialog::Options) { return m_answer; });
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_rig = std::make_unique<RecordPageRig>();
        // Two short records of the records folder, their peaks in their sidecars.
        const QByteArray sidecar = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<RRData>" +
                                   SidecarText::rrDataText(viewtest::peaksOf(QList<int>(35, 800))).toLatin1() +
                                   "</RRData>\n</Experiment>\n";
        for (const char *name : {"first.edf", "second.edf"}) {
            const QString record = m_rig->recordsFolder() + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(analysistest::writeSyntheticRecord(record, 250, kSeconds, 2));
            QVERIFY(analysistest::writeAll(record + QStringLiteral(".settings"), sidecar));
            m_records << record;
        }
        m_rig->page->resize(1600, 900);
        m_rig->page->show();
        m_rig->page->recordsTable()->refresh();
        QCOMPARE(segments(2).size(), 2);
    }

    void cleanupTestCase()
    {
        m_rig.reset();
        m_dialogs.reset();
        analysistest::forgetDialogAnswers();
        Platform::setLauncher(nullptr);
    }

    // Every export with the setting on and off, on a desktop where a
    // program opens the file and on one where none does.
    void openedAsTheSettingSays_data()
    {
        QTest::addColumn<int>("exportIndex");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("viewer");
        for (int i = 0; i < int(std::size(kExports)); ++i) {
            for (const bool setting : {true, false}) {
                for (const bool viewer : {true, false})
                    QTest::addRow("%s, setting %s, %s", kExports[i].name, setting ? "on" : "off",
                                  viewer ? "a viewer" : "no viewer")
                        << i << setting << viewer;
            }
        }
    }
    void openedAsTheSettingSays()
    {
        QFETCH(int, exportIndex);
        QFETCH(bool, setting);
        QFETCH(bool, viewer);
        const PageExport &e = kExports[exportIndex];
        m_rig->settings()->setOpenExportedExcel(setting);
        m_launcher.opens = viewer;
        m_launcher.opened.clear();
        m_dialogs->boxes.clear();
        emit m_rig->page->recordsTable()->filesSelected(segments(e.records));
        QCOMPARE(m_rig->page->viewMode(), e.records == 1 ? 1 : 2);
        m_answer = m_out.filePath(QString::fromLatin1(QTest::currentDataTag())
                                      .replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("-")) +
                                  QLatin1String(e.suffix));

        analysistest::pageAction(m_rig->page, e.menuText)->trigger();
        QCoreApplication::processEvents();

        verifyWritten(m_answer);
        if (!setting) {
            QVERIFY(m_launcher.opened.isEmpty());
            QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(analysistest::boxTexts(*m_dialogs)));
            return;
        }
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(m_answer)}));
        if (viewer) {
            QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(analysistest::boxTexts(*m_dialogs)));
            return;
        }
        // The export went well: the box tells where the file is, no warning.
        QCOMPARE(m_dialogs->boxes.size(), 1);
        const ScriptedDialogs::Box &box = m_dialogs->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QCoreApplication::translate("Generic", "No program opens the file"));
        QCOMPARE(box.text.count(QDir::toNativeSeparators(m_answer)), 1);
    }
};

KR_TEST_MAIN(TestExportOpening)
#include "tst_exportopening.moc"
