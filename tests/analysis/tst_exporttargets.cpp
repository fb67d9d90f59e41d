// The files the record page writes for the user, over files set up as users
// set them up (private, group-shared, read-only, reached through a symbolic
// link, with a long name): every export of the page's menu (text data file,
// RR intervals as workbook and as CSV, signal PDF, report PDF), and the
// record's own sidecar and pulse-range file. A write reaches the file the link
// leads to and keeps its mode, a read-only file is left as it was with the
// reason, a folder that takes no new files is named with the system's reason,
// and an interrupted write leaves nothing that piles up.

#include "AnalysisTestUtil.h"
#include "GraphFixtures.h"
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrTest.h"
#include "RecordPageRig.h"
#include "ScriptedDialogs.h"
#include "ViewFixtures.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/StagedPdf.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"
#include "records/zip/ZipArchive.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>

using analysistest::RecordPageRig;

namespace {

// The page's exports and the text of their menu entries.
const QList<QPair<const char *, const char *>> kExports{{"text data", "Export to TDF"},
                                                        {"RR workbook", "RR intervals to Excel"},
                                                        {"RR CSV", "RR intervals to Excel"},
                                                        {"signal PDF", "Signal to PDF"},
                                                        {"report PDF", "Отчёт в PDF"}};

const auto kSetups = krtest::fileSetups();

QString suffixOf(const QString &exportName)
{
    if (exportName == QLatin1String("text data"))
        return QStringLiteral(".tdf");
    if (exportName == QLatin1String("RR workbook"))
        return QStringLiteral(".xlsx");
    if (exportName == QLatin1String("RR CSV"))
        return QStringLiteral(".csv");
    return QStringLiteral(".pdf");
}

QString menuText(const QString &exportName)
{
    for (const auto &e : kExports) {
        if (exportName == QLatin1String(e.first))
            return QCoreApplication::translate("PageAmbrelViewRecord", e.second);
    }
    return QString();
}

// A sidecar whose peaks are those of the synthetic record (75 per minute).
QByteArray sidecarWithPeaks(int seconds)
{
    QList<double> peaks;
    for (double t = 400.0; t < seconds * 1000.0 - 400.0; t += 800.0)
        peaks << t;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<RRData>" +
           SidecarText::rrDataText(peaks).toLatin1() + "</RRData>\n</Experiment>\n";
}

constexpr int kSeconds = 30;

} // namespace

class TestExportTargets : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordPageRig> m_rig;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    analysistest::RecordingLauncher m_launcher;
    QString m_record;
    QString m_answer; // what the save dialog answers
    QTemporaryDir m_out;
    // The bytes of each export whose bytes do not depend on the time of the
    // export, written to a new file.
    QMap<QString, QByteArray> m_reference;

    void resetRecorders()
    {
        m_dialogs->boxes.clear();
        m_launcher.opened.clear();
        m_launcher.revealed.clear();
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const ScriptedDialogs::Box &box : std::as_const(m_dialogs->boxes))
            texts << box.text;
        return texts;
    }

    // Runs the export through the page's menu with the save dialog answering
    // the target.
    void runExport(const QString &exportName, const QString &target)
    {
        m_answer = target;
        const QString text = menuText(exportName);
        QAction *chosen = nullptr;
        for (QAction *action : m_rig->page->findChildren<QAction *>()) {
            if (action->text() == text)
                chosen = action;
        }
        QVERIFY2(chosen, qPrintable(text));
        chosen->trigger();
        QCoreApplication::processEvents();
    }

    // Whether the file is a whole document of the export's kind with the
    // export's content.
    void verifyDocument(const QString &exportName, const QString &path)
    {
        if (m_reference.contains(exportName)) {
            QCOMPARE(krtest::bytesOf(path), m_reference.value(exportName));
        } else if (exportName == QLatin1String("RR workbook")) {
            QString error;
            QList<ZipArchive::Entry> entries;
            QVERIFY2(ZipArchive::entries(path, &entries, &error), qPrintable(error));
            QStringList names;
            for (const ZipArchive::Entry &entry : std::as_const(entries))
                names << entry.name;
            QVERIFY2(names.contains(QStringLiteral("xl/workbook.xml")), qPrintable(error + names.join(' ')));
            QVERIFY(names.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
        } else {
            QString problem;
            QVERIFY2(StagedPdf::isWholeDocument(path, &problem), qPrintable(problem));
            if (graphtest::havePdfTools())
                QVERIFY(graphtest::pdfPages(path) >= 1);
        }
    }

    // The export leaves the file the user wanted: one opened or revealed.
    void verifyShown(const QString &exportName, const QString &target)
    {
        const QString url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()).toString(QUrl::FullyEncoded);
        if (exportName == QLatin1String("text data")) {
            QCOMPARE(m_launcher.revealed.size(), 1);
            QVERIFY(m_launcher.opened.isEmpty());
        } else {
            QCOMPARE(m_launcher.opened.size(), 1);
            QCOMPARE(m_launcher.opened.first().toString(QUrl::FullyEncoded), url);
            QVERIFY(m_launcher.revealed.isEmpty());
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        Platform::setLauncher(&m_launcher);
        UserDialogs::setSaveFileName([this](QWidget *, const QString &, const QString &, const QString &, QString *,
                                            QFileDialog::Options) { return m_answer; });
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_rig = std::make_unique<RecordPageRig>();
        m_rig->settings()->setDimensionRR(AmbrelCommon::MS);

        // A short record of the records folder with its peaks in its
        // sidecar, opened as a click on its segment opens it.
        m_record = m_rig->recordsFolder() + QStringLiteral("/rec.edf");
        QVERIFY(analysistest::writeSyntheticRecord(m_record, 250, kSeconds, 2));
        QVERIFY(analysistest::writeAll(m_record + QStringLiteral(".settings"), sidecarWithPeaks(kSeconds)));
        PageAmbrelViewRecord *page = m_rig->page;
        page->resize(1600, 900);
        page->show();
        page->recordsTable()->refresh();
        BaseItem *item = page->recordsTable()->findItem(m_record);
        QVERIFY(item && item->childCount() > 0);
        emit page->recordsTable()->tree->itemClicked(item->child(0), 0);
        QCOMPARE(page->viewMode(), 1);
        QVERIFY(page->openExperiment());

        // The bytes of the exports that do not change from one run to the next.
        const QString reference = m_out.filePath(QStringLiteral("reference"));
        QVERIFY(QDir().mkpath(reference));
        for (const char *name : {"text data", "RR CSV"}) {
            const QString target = reference + QStringLiteral("/new") + suffixOf(QLatin1String(name));
            runExport(QLatin1String(name), target);
            QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(boxTexts().join('\n')));
            m_reference.insert(QLatin1String(name), krtest::bytesOf(target));
            QVERIFY(m_reference.value(QLatin1String(name)).size() > 1000);
        }
    }

    void cleanupTestCase()
    {
        m_rig.reset();
        m_dialogs.reset();
        UserDialogs::setSaveFileName({});
        Platform::setLauncher(nullptr);
    }

    void init() { resetRecorders(); }

    // Every export over a file set up as users set it up.
    void exportOverASetUpFile_data()
    {
        QTest::addColumn<QString>("exportName");
        QTest::addColumn<int>("setup");
        for (const auto &e : kExports) {
            for (const auto &setup : kSetups)
                QTest::addRow("%s, %s", e.first, setup.first) << QString::fromLatin1(e.first) << int(setup.second);
        }
    }
    void exportOverASetUpFile()
    {
        QFETCH(QString, exportName);
        QFETCH(int, setup);
        const QString folder = m_out.filePath(QString::fromLatin1(QTest::currentDataTag())
                                                  .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                  .remove(QLatin1Char(',')));
        const QByteArray earlier = "an earlier export";
        const krtest::SetUpFile file(krtest::FileSetup(setup), folder, QStringLiteral("export") + suffixOf(exportName),
                                     earlier);
        KR_VERIFY_SETUP(file);

        runExport(exportName, file.path);
        if (file.writable()) {
            QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(boxTexts().join('\n')));
            verifyDocument(exportName, file.real());
            file.verifyAccess();
            verifyShown(exportName, file.path);
        } else {
            const QStringList texts = boxTexts();
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts.first().contains(
                         QStringLiteral("The file %1 is read-only.").arg(QDir::toNativeSeparators(file.real()))),
                     qPrintable(texts.first()));
            file.verifyWritten(earlier);
            QVERIFY(m_launcher.opened.isEmpty() && m_launcher.revealed.isEmpty());
        }
        QCOMPARE(krtest::allEntries(folder), QStringList{QFileInfo(file.path).fileName()});
        QCOMPARE(krtest::hiddenEntries(QFileInfo(file.real()).absolutePath()), QStringList());
    }

    // In a folder that takes no new files every export names the folder and
    // the system's reason, also when the file there could be written; the
    // file stays as it was and nothing is opened.
    void folderTakesNoNewFiles_data()
    {
        QTest::addColumn<QString>("exportName");
        for (const auto &e : kExports)
            QTest::newRow(e.first) << QString::fromLatin1(e.first);
    }
    void folderTakesNoNewFiles()
    {
        QFETCH(QString, exportName);
        const QString folder =
            m_out.filePath(QStringLiteral("closed-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/export") + suffixOf(exportName);
        QVERIFY(krtest::putBytes(target, "an earlier export"));
        {
            krtest::WriteFault fault(krtest::WriteFault::UnwritableFolder, folder);
            QVERIFY(fault.isActive());
            runExport(exportName, target);
        }
        const QStringList texts = boxTexts();
        QCOMPARE(texts.size(), 1);
        const QString cause = QStringLiteral("No file can be created in the folder %1: %2")
                                  .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(EACCES)));
        QVERIFY2(texts.first().contains(cause), qPrintable(texts.first()));
        QVERIFY2(texts.first().contains(QDir::toNativeSeparators(target)), qPrintable(texts.first()));
        QCOMPARE(krtest::bytesOf(target), QByteArray("an earlier export"));
        QCOMPARE(krtest::allEntries(folder), QStringList{QFileInfo(target).fileName()});
        QVERIFY(m_launcher.opened.isEmpty() && m_launcher.revealed.isEmpty());
    }

    // An export killed just before its file takes the target's place leaves
    // its temporary file; further killed ones do not add to it, and the next
    // complete export leaves nothing beside the target.
    void killedExportLeavesNothing_data()
    {
        QTest::addColumn<QString>("exportName");
        for (const auto &e : kExports)
            QTest::newRow(e.first) << QString::fromLatin1(e.first);
    }
    void killedExportLeavesNothing()
    {
        QFETCH(QString, exportName);
        const QString folder =
            m_out.filePath(QStringLiteral("killed-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/export") + suffixOf(exportName);
        QVERIFY(krtest::putBytes(target, "an earlier export"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(krtest::killedBeforeRenameOf(target, [&] { runExport(exportName, target); }));
        QCOMPARE(krtest::allEntries(folder).size(), 2);
        QCOMPARE(krtest::bytesOf(target), QByteArray("an earlier export"));

        resetRecorders();
        runExport(exportName, target);
        QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(boxTexts().join('\n')));
        verifyDocument(exportName, target);
        QCOMPARE(krtest::allEntries(folder), QStringList{QFileInfo(target).fileName()});
    }

    // The record's own files: the sidecar (written by a peak edit) and the
    // pulse-range file (written by a recalculation) over set-up files; the
    // long name is the record's.
    void recordFileOverASetUpFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("setup");
        for (const char *kind : {"sidecar", "pulse ranges"}) {
            for (const auto &setup : kSetups)
                QTest::addRow("%s, %s", kind, setup.first) << QString::fromLatin1(kind) << int(setup.second);
        }
    }
    void recordFileOverASetUpFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, setup);
        const bool sidecar = kind == QLatin1String("sidecar");
        const QString folder = m_out.filePath(QString::fromLatin1(QTest::currentDataTag())
                                                  .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                  .remove(QLatin1Char(',')));
        const QString ending = sidecar ? QStringLiteral(".edf.settings") : QStringLiteral("-bp.csv");
        const QByteArray earlier = sidecar ? sidecarWithPeaks(kSeconds) : QByteArray("0;70;60\r\n");
        // A long name is that of the record, 240 bytes long: its own files' names are longer.
        const QString name = QStringLiteral("rec") + ending;
        const int recordNameBytes = 240;
        const krtest::SetUpFile file(krtest::FileSetup(setup), folder, name, earlier,
                                     recordNameBytes - int(sizeof(".edf") - 1) + int(ending.size()));
        KR_VERIFY_SETUP(file);
        const QString record = file.path.left(file.path.size() - ending.size()) + QStringLiteral(".edf");
        if (file.setup == krtest::FileSetup::LongName)
            QCOMPARE(QFile::encodeName(QFileInfo(record).fileName()).size(), recordNameBytes);
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, kSeconds, 2));
        if (!sidecar)
            QVERIFY(analysistest::writeAll(record + QStringLiteral(".settings"), sidecarWithPeaks(kSeconds)));
        const QStringList before = krtest::allEntries(folder);

        QByteArray expected;
        {
            Experiment experiment(record);
            QVERIFY(experiment.reload());
            experiment.recalculate(AmbrelCommon::MS);
            QString error;
            bool written = false;
            if (sidecar) {
                QList<double> peaks = experiment.rPeaks();
                peaks.removeLast();
                experiment.setRPeaks(peaks);
                expected = experiment.saveToString().toUtf8();
                error = experiment.saveError();
                written = error.isEmpty();
            } else {
                written = experiment.calculatePulseRanges();
            }
            QCOMPARE(written, file.writable());
            if (file.writable()) {
                if (sidecar)
                    QCOMPARE(krtest::bytesOf(file.real()), expected);
                else
                    QVERIFY(krtest::bytesOf(file.real()).contains(";"));
            } else if (sidecar) {
                QCOMPARE(error, QStringLiteral("The file %1 is read-only.").arg(file.real()));
            }
        }
        if (!sidecar && file.writable()) {
            // The same file as a recalculation writes into a new one.
            const QString fresh = m_out.filePath(QStringLiteral("fresh-") + QString::number(setup));
            QVERIFY(QDir().mkpath(fresh));
            QVERIFY(analysistest::writeSyntheticRecord(fresh + QStringLiteral("/rec.edf"), 250, kSeconds, 2));
            QVERIFY(analysistest::writeAll(fresh + QStringLiteral("/rec.edf.settings"), sidecarWithPeaks(kSeconds)));
            Experiment experiment(fresh + QStringLiteral("/rec.edf"));
            QVERIFY(experiment.reload());
            experiment.recalculate(AmbrelCommon::MS);
            QVERIFY(experiment.calculatePulseRanges());
            expected = krtest::bytesOf(fresh + QStringLiteral("/rec-bp.csv"));
        }
        if (file.writable()) {
            file.verifyAccess();
            if (!sidecar)
                QCOMPARE(krtest::bytesOf(file.real()), expected);
        } else {
            file.verifyWritten(earlier);
        }
        QCOMPARE(krtest::allEntries(folder), before);
        QCOMPARE(krtest::hiddenEntries(QFileInfo(file.real()).absolutePath()), QStringList());
    }

    // A recalculation killed just before its pulse-range file takes its
    // place: the next one leaves nothing beside the file.
    void killedRecalculationLeavesNothing()
    {
        const QString folder = m_out.filePath(QStringLiteral("killed-pulse-ranges"));
        QVERIFY(QDir().mkpath(folder));
        const QString record = folder + QStringLiteral("/rec.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, kSeconds, 2));
        QVERIFY(analysistest::writeAll(record + QStringLiteral(".settings"), sidecarWithPeaks(kSeconds)));
        const QString target = folder + QStringLiteral("/rec-bp.csv");
        QVERIFY(krtest::putBytes(target, "0;70;60\r\n"));
        const QStringList before = krtest::allEntries(folder);
        Experiment writer(record);
        QVERIFY(writer.reload());
        writer.recalculate(AmbrelCommon::MS);
        for (int i = 0; i < 3; ++i)
            QVERIFY(krtest::killedBeforeRenameOf(target, [&] { writer.calculatePulseRanges(); }));
        QCOMPARE(krtest::allEntries(folder).size(), before.size() + 1);
        QCOMPARE(krtest::bytesOf(target), QByteArray("0;70;60\r\n"));
        QVERIFY(writer.calculatePulseRanges());
        QVERIFY(krtest::bytesOf(target) != QByteArray("0;70;60\r\n"));
        QCOMPARE(krtest::allEntries(folder), before);
    }
};

KR_TEST_MAIN(TestExportTargets)
#include "tst_exporttargets.moc"
