// The record open on the record page goes whole with the records it is
// moved or removed with. A record never opened before in which no R peak is
// found gets its sidecar (its segments) only as the page lets it go; a
// paste, a drop, a removal to the trash, a rename and a zip import let the
// page go before they look at the record's files, so that the sidecar goes
// with its EDF file and its log, or gives way to the archive's, and nothing
// of the record stays behind or is written after. A change kept on the page
// until it lets the record go (the segment's RR offset) is in the sidecar
// moved, also of a record whose peaks were written at its open.

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordPageRig.h"
#include "RecordsSteps.h"
#include "ScriptedDialogs.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "app/SidecarText.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/ZipActions.h"
#include "kit/UserDialogs.h"
#include "records/RecordFileGroup.h"
#include "records/edf/EDFWriter.h"
#include "records/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using analysistest::readAll;
using analysistest::sidecarValue;

namespace {

QString trash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// Twenty seconds of a flat line, as the program stores its recordings: no
// R peak is found in it.
bool writeFlatRecord(const QString &path)
{
    constexpr int rate = 250;
    EDFWriter writer(path, {QStringLiteral("ECG")}, rate);
    if (!writer.isFileOpen())
        return false;
    for (int s = 0; s < 20; ++s)
        writer.writeData(QList<QList<float>>{QList<float>(rate, 0.0f)});
    return writer.close();
}

// The records A, B and C (each its EDF file and its log, no sidecar: never
// opened) in the records folder's "Study", an empty "Other", and the record
// page on them. A holds an ECG (`ecg`) or a flat line.
struct Records
{
    bool setUp(bool ecg)
    {
        study = rig.recordsFolder() + QStringLiteral("Study");
        other = rig.recordsFolder() + QStringLiteral("Other");
        if (!QDir().mkpath(study) || !QDir().mkpath(other))
            return false;
        for (const char *name : {"A", "B", "C"}) {
            const QString base = study + QLatin1Char('/') + QLatin1String(name);
            const QString edf = base + QStringLiteral(".edf");
            if (!(ecg || *name != 'A' ? analysistest::writeSyntheticRecord(edf, 250, 60) : writeFlatRecord(edf)) ||
                !analysistest::writeAll(base + QStringLiteral(".log"), "log of " + QByteArray(name)))
                return false;
        }
        table()->refresh();
        table()->tree->expandAll();
        return item(QStringLiteral("Study/A.edf")) != nullptr;
    }

    RecordsTableWidget *table() const { return rig.page->recordsTable(); }
    BaseItem *item(const QString &relative) const { return table()->findItem(rig.recordsFolder() + relative); }

    // Opens A on the page as a click on its segment does: whether it opened.
    bool openA()
    {
        emit table()->tree->itemClicked(item(QStringLiteral("Study/A.edf"))->child(0), 0);
        Experiment *open = rig.page->openExperiment();
        return open && open->recordPath() == study + QStringLiteral("/A.edf");
    }

    analysistest::RecordPageRig rig;
    QString study;
    QString other;
};

} // namespace

class TestOpenRecordMoves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { analysistest::installEnglishLook(); }
    void init() { QDir(trash()).removeRecursively(); }
    void cleanup() { analysistest::forgetDialogAnswers(); }

    // Opened for the first time, A is pasted, dropped or removed with B and
    // C, or alone, or renamed: its EDF file, its log and its sidecar, with
    // the peaks and the RR offset the page kept, are all at the new place;
    // nothing of its files is left in Study. Without peaks its sidecar is
    // written as the page lets it go; with them, at its open, and again
    // then.
    void openRecordGoesWhole_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ecg");
        QTest::addColumn<bool>("offsetChanged");
        QTest::addColumn<QString>("landed"); // A's EDF file after it, relative to the records folder
        for (const bool offset : {false, true}) {
            const char *with = offset ? ", its RR offset changed" : "";
            QTest::addRow("pasted with others%s", with) << "paste" << false << offset << "Other/A.edf";
            QTest::addRow("dropped with others%s", with) << "drop" << false << offset << "Other/A.edf";
            QTest::addRow("removed to the trash with others%s", with) << "remove" << false << offset << "";
        }
        QTest::newRow("pasted with others, its peaks written at its open, its RR offset changed")
            << "paste" << true << true << "Other/A.edf";
        QTest::newRow("pasted alone") << "paste alone" << false << false << "Other/A.edf";
        QTest::newRow("renamed, its RR offset changed") << "rename" << false << true << "Study/Renamed.edf";
    }
    void openRecordGoesWhole()
    {
        QFETCH(QString, action);
        QFETCH(bool, ecg);
        QFETCH(bool, offsetChanged);
        QFETCH(QString, landed);
        Records r;
        QVERIFY(r.setUp(ecg));
        QVERIFY(r.openA());
        const QString peaks = SidecarText::rrDataText(r.rig.page->openExperiment()->rPeaks());
        QCOMPARE(peaks.isEmpty(), !ecg);
        QCOMPARE(QFile::exists(r.study + QStringLiteral("/A.edf.settings")), ecg);
        if (offsetChanged)
            r.rig.page->openExperiment()->setSpectrumOffset(7);
        const QByteArray edf = readAll(r.study + QStringLiteral("/A.edf"));

        const QList<BaseItem *> all = {r.item(QStringLiteral("Study/A.edf")), r.item(QStringLiteral("Study/B.edf")),
                                       r.item(QStringLiteral("Study/C.edf"))};
        BaseItem *other = r.item(QStringLiteral("Other"));
        {
            ScriptedDialogs dialogs;
            if (action == "paste" || action == "paste alone") {
                QList<QTreeWidgetItem *> cut(all.cbegin(), action == "paste" ? all.cend() : all.cbegin() + 1);
                CutAction(cut, r.table()).trigger();
                PasteAction(other, r.table()).trigger();
            } else if (action == "drop") {
                QVERIFY(analysistest::dropOnto(r.table(), all, other));
            } else if (action == "remove") {
                r.table()->removeItems({all.cbegin(), all.cend()});
            } else {
                ModalScript name({analysistest::typeName(QStringLiteral("Renamed"))});
                RenameAction(all.first(), r.table()).trigger();
            }
            // The question before a removal alone.
            QVERIFY2(dialogs.boxes.size() == (action == "remove" ? 1 : 0), qPrintable(analysistest::boxTexts(dialogs)));
        }
        QVERIFY(!r.rig.page->openExperiment());

        // Nothing of A's files is left in Study, and nothing is written there later.
        QCOMPARE(RecordFileGroup(r.study + QStringLiteral("/A.edf")).names(), QStringList());
        emit r.table()->filesSelected({});
        QCOMPARE(RecordFileGroup(r.study + QStringLiteral("/A.edf")).names(), QStringList());

        const QString record =
            landed.isEmpty() ? trash() + QStringLiteral("/files/A.edf") : r.rig.recordsFolder() + landed;
        const QString base = record.chopped(4);
        QCOMPARE(readAll(record), edf);
        QCOMPARE(readAll(base + QStringLiteral(".log")), QByteArray("log of A"));
        QCOMPARE(sidecarValue(record, QStringLiteral("RRData")), peaks);
        const QString segments = sidecarValue(record, QStringLiteral("SegmentsData"));
        QVERIFY2(segments.endsWith(offsetChanged ? QStringLiteral(":7\n") : QStringLiteral(":0\n")),
                 qPrintable(segments));
        if (action != "paste alone" && action != "rename") {
            const QString others = landed.isEmpty() ? trash() + QStringLiteral("/files") : r.other;
            for (const char *name : {"B.edf", "B.log", "C.edf", "C.log"})
                QVERIFY2(QFile::exists(others + QLatin1Char('/') + QLatin1String(name)), name);
        }
        if (!landed.isEmpty())
            QVERIFY(r.item(landed));
    }

    // A zip import that replaces the open record's files (the user chose
    // "Overwrite") leaves the archive's record and sidecar, and the page
    // neither writes over them afterwards nor takes them for another
    // program's change of its record.
    void zipImportOverTheOpenRecord()
    {
        Records r;
        QVERIFY(r.setUp(false));
        QVERIFY(r.openA());
        const QString scratch = r.rig.dir.path() + QStringLiteral("/scratch");
        QVERIFY(QDir().mkpath(scratch));
        const QByteArray sidecar = "<Experiment>\n<PatientName>From the archive</PatientName>\n"
                                   "<RRData>500\n1300\n2100\n</RRData>\n</Experiment>\n";
        QVERIFY(analysistest::writeAll(scratch + QStringLiteral("/sidecar"), sidecar));
        const QString archive = r.rig.dir.path() + QStringLiteral("/records.zip");
        QVERIFY(ZipArchive::compressFiles(
            archive, {{r.study + QStringLiteral("/B.edf"), QStringLiteral("Study/A.edf")},
                      {scratch + QStringLiteral("/sidecar"), QStringLiteral("Study/A.edf.settings")}}));
        {
            // One question: "Overwrite"; no word that another program
            // changed what the import wrote.
            ScriptedDialogs dialogs;
            UserDialogs::setOpenFileName([archive](QWidget *, const QString &, const QString &, const QString &,
                                                   QString *, QFileDialog::Options) { return archive; });
            ImportFromZipAction(r.table()->rootItem, r.table()).trigger();
            emit r.table()->filesSelected({});
            QCoreApplication::processEvents();
            QVERIFY2(dialogs.boxes.size() == 1, qPrintable(analysistest::boxTexts(dialogs)));
        }
        QVERIFY(!r.rig.page->openExperiment());
        QCOMPARE(readAll(r.study + QStringLiteral("/A.edf")), readAll(r.study + QStringLiteral("/B.edf")));
        QCOMPARE(readAll(r.study + QStringLiteral("/A.edf.settings")), sidecar);
    }
};

KR_TEST_MAIN(TestOpenRecordMoves)
#include "tst_openrecordmoves.moc"
