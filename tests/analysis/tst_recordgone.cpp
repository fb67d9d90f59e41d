// A record that another program moves away or removes while it is open on
// the record page, before the records folder is looked at again: a peak
// edit's "File not saved" and "Save changes" tell it as gone, naming it,
// with what becomes of the changes and where to look for it, never that it
// be opened again; "Save changes" of a filtered signal offers "Save as"
// alone. Nothing is written at its old names, and the files another program
// moved stay as it left them. A record that another program replaced at
// its name is still told as changed, to be opened again.

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordPageRig.h"
#include "ScriptedDialogs.h"

#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/RecordPageActions.h"
#include "browser/RecordsTableWidget.h"
#include "records/providers/EDFDataProvider.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>

using analysistest::readAll;
using analysistest::RecordPageRig;

namespace {

QString text(const char *context, const char *source)
{
    return QCoreApplication::translate(context, source);
}

} // namespace

class TestRecordGone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { analysistest::installEnglishLook(); }
    void cleanup() { analysistest::forgetDialogAnswers(); }

    void goneRecordIsToldAsGone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("gone");
        QTest::newRow("moved with its sidecar") << "moved" << true;
        QTest::newRow("moved, its sidecar left") << "moved alone" << true;
        QTest::newRow("removed with its sidecar") << "removed" << true;
        QTest::newRow("replaced by a copy") << "replaced" << false;
    }
    void goneRecordIsToldAsGone()
    {
        QFETCH(QString, how);
        QFETCH(bool, gone);
        ScriptedDialogs dialogs(false);
        RecordPageRig rig;
        const QString record = rig.record100();
        QVERIFY(!record.isEmpty());
        const QString sidecar = record + QStringLiteral(".settings");
        QVERIFY(QFile::exists(sidecar));
        rig.page->resize(1600, 900);
        rig.page->show();
        rig.page->recordsTable()->refresh();
        rig.page->openFile(record);
        const QPointer<Experiment> open = rig.page->openExperiment();
        QVERIFY(open);
        QCoreApplication::processEvents();
        dialogs.boxes.clear();

        // Another program's hand, between two looks at the folder.
        const QString elsewhere = rig.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString movedRecord = elsewhere + QStringLiteral("/100.edf");
        const QString movedSidecar = movedRecord + QStringLiteral(".settings");
        const QByteArray recordBytes = readAll(record);
        const QByteArray sidecarBytes = readAll(sidecar);
        if (how == QLatin1String("moved") || how == QLatin1String("moved alone")) {
            QVERIFY(QFile::rename(record, movedRecord));
            if (how == QLatin1String("moved"))
                QVERIFY(QFile::rename(sidecar, movedSidecar));
        } else if (how == QLatin1String("removed")) {
            QVERIFY(QFile::remove(record) && QFile::remove(sidecar));
        } else {
            QVERIFY(QFile::copy(record, movedRecord));
            QCOMPARE(std::rename(QFile::encodeName(movedRecord).constData(), QFile::encodeName(record).constData()), 0);
        }

        const QString goneWords = QDir::toNativeSeparators(record) + QStringLiteral(" is gone from its folder");
        const QString outcome =
            text("Experiment", "The changes stay on the page only as long as the record is shown there; they "
                               "are not saved while it is gone. If another program moved it, look for it in "
                               "the folder it was moved to, or in the trash, and open it from there: the "
                               "changes made here are not in it.");
        const auto toldGone = [&](const QString &told) {
            QVERIFY2(told.contains(goneWords), qPrintable(told));
            QVERIFY2(told.contains(outcome), qPrintable(told));
            QVERIFY2(!told.contains(QStringLiteral("again"), Qt::CaseInsensitive), qPrintable(told));
            QCOMPARE(told.count(goneWords), 1);
        };

        // A peak edit: the failed save of its sidecar, told once.
        dialogs.onBox = [&](QMessageBox *box) {
            if (how == QLatin1String("moved"))
                QVERIFY(krtest::saveScreenshots(box, QStringLiteral("record-gone-file-not-saved")));
        };
        // The page keeps the record until the folder is looked at again.
        QCOMPARE(rig.page->openExperiment(), open.data());
        rig.page->findChild<ECGGraphic *>()->replaceRPeak(-1, 300);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, text("FileReport", "File not saved"));
        if (!gone) {
            QVERIFY2(dialogs.boxes.first().text.contains(
                         text("KRSettings", "%1 was changed or replaced by another program after it was read here; "
                                            "this change is not written. Open it again to go on.")
                             .arg(QDir::toNativeSeparators(record))),
                     qPrintable(dialogs.boxes.first().text));
            return;
        }
        toldGone(dialogs.boxes.first().text);
        QVERIFY2(!dialogs.boxes.first().text.contains(
                     text("FileReport", "The changes are kept by the program, which writes the file again at the "
                                        "next change.")),
                 qPrintable(dialogs.boxes.first().text));

        // "Save changes" of the edit.
        dialogs.boxes.clear();
        dialogs.onBox = [&](QMessageBox *box) {
            if (how == QLatin1String("moved"))
                QVERIFY(krtest::saveScreenshots(box, QStringLiteral("record-gone-save-changes")));
        };
        QCOMPARE(RecordPageActions::saveRecordChanges(rig.page, record, open), QString());
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, text("PageAmbrelViewRecord", "Save changes"));
        toldGone(dialogs.boxes.first().text);

        // "Save changes" of a filtered signal: "Save as" alone.
        dialogs.boxes.clear();
        QStringList buttons;
        dialogs.onBox = [&](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            if (how == QLatin1String("moved") && box->buttons().size() > 1)
                QVERIFY(krtest::saveScreenshots(box, QStringLiteral("record-gone-save-changes-filtered")));
        };
        open->setHPF(0.5f);
        QVERIFY(!open->dataProvider()->copyPath().isEmpty());
        QCoreApplication::processEvents();
        dialogs.boxes.clear();
        buttons.clear();
        dialogs.setAnswerRole(QMessageBox::RejectRole);
        QCOMPARE(RecordPageActions::saveRecordChanges(rig.page, record, open), QString());
        QCOMPARE(dialogs.boxes.size(), 1);
        toldGone(dialogs.boxes.first().text);
        QVERIFY(buttons.contains(text("PageAmbrelViewRecord", "Save as")));
        QVERIFY2(!buttons.contains(text("PageAmbrelViewRecord", "Save")), qPrintable(buttons.join(", ")));

        // Nothing at the old names; what was moved is as the other program left it.
        QVERIFY(!QFile::exists(record));
        if (how == QLatin1String("moved alone"))
            QCOMPARE(readAll(sidecar), sidecarBytes);
        else
            QVERIFY(!QFile::exists(sidecar));
        if (how != QLatin1String("removed")) {
            QCOMPARE(readAll(movedRecord), recordBytes);
            if (how == QLatin1String("moved"))
                QCOMPARE(readAll(movedSidecar), sidecarBytes);
        }
    }
};

KR_TEST_MAIN(TestRecordGone)
#include "tst_recordgone.moc"
