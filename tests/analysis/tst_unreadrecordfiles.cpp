// A record whose sidecar or pulse-range file stands at its name but is not
// read: a colleague's link, a pipe or a folder there. In a folder that the
// clinic's group shares, "b.edf" has one of them at "b.edf.settings" (or at
// "b-bp.csv"); "a.edf" is the same record without either file. The records
// tree lists b.edf with the segment a.edf gets; a click or a double click on
// it, or the open dialog, opens it with its samples and the R peaks a.edf
// gets, and the page's note says what stands at the name and why it is not
// read. Nothing is written at that name: her link, the pipe and the folder
// stay as they were whatever the user does with the record, and a change
// that cannot be saved is told, not dropped.

#include "AnalysisTestUtil.h"
#include "KrAccounts.h"
#include "KrPlanted.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordPageRig.h"
#include "ScriptedDialogs.h"

#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/PulseRangeStatsViewer.h"
#include "analysis/RecordPageActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/FileReport.h"
#include "foundation/LanguageContext.h"
#include "kit/UserDialogs.h"
#include "records/providers/EDFDataProvider.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QWindow>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using analysistest::readAll;
using analysistest::RecordPageRig;
using analysistest::writeAll;
using krtest::Planted;

namespace {

const QByteArray kMarker = "SECRET-DIAGNOSIS-4711";

// What stands at the name: her link to a private file of the user's, a pipe, a folder.
const QList<Planted> kKinds = {Planted::ColleagueLink, Planted::Pipe, Planted::Folder};

// What stands at the name, as far as a write could change it: its kind and
// mode, owner and inode; where a link leads; a folder's entries.
QString entryAt(const QString &path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("nothing");
    QString text = QStringLiteral("mode %1, owner %2, inode %3")
                       .arg(st.st_mode, 0, 8)
                       .arg(st.st_uid)
                       .arg(quint64(st.st_ino));
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(name.constData(), target, sizeof target);
        text += QStringLiteral(" -> ") + QString::fromLocal8Bit(target, n < 0 ? 0 : int(n));
    }
    if (S_ISDIR(st.st_mode))
        text += QStringLiteral(" [") +
                QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .join(QLatin1Char(',')) +
                QLatin1Char(']');
    return text;
}

// The words the safe open gives for what stands at the name.
QString doorWords(Planted kind, const QString &path)
{
    const char *text = kind == Planted::Pipe     ? "%1 is a pipe, not a file; it is not read."
                       : kind == Planted::Folder ? "%1 is a folder, not a file; it is not read."
                                                 : "%1 is another user's link; it is not followed.";
    return QCoreApplication::translate("FileUtilities", text).arg(QDir::toNativeSeparators(path));
}

QString pageText(const char *text)
{
    return QCoreApplication::translate("PageAmbrelViewRecord", text);
}

// The page's note for a sidecar or a pulse-range file that is not read.
QString noteFor(bool sidecar, const QString &words)
{
    return sidecar ? pageText("%1 The record is shown with its samples only and its R peaks found afresh. Nothing "
                              "is written at that name while it stands there: changes to the record are not saved.")
                         .arg(words)
                   : pageText("%1 The pulse ranges are computed afresh and not written at that name while it "
                              "stands there.")
                         .arg(words);
}

QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

QList<int> pulsePairs(const QList<PulseRangeSample> &samples)
{
    QList<int> pairs;
    for (const PulseRangeSample &sample : samples)
        pairs << sample.max << sample.min;
    return pairs;
}

// How the user comes to open the record.
enum class Opening
{
    Click,
    DoubleClick,
    OpenDialog // the table's open button, the record viewed where it lies
};

// The shared folder of the records tree with a.edf and b.edf in it, the
// records page on it, shown; a private file of the user's (0600, in a 0700
// folder, with a marker) that her link leads to.
struct SharedFolder
{
    explicit SharedFolder(Planted kind, bool atSidecar, bool record100 = false)
    {
        folder = QDir::cleanPath(rig.recordsFolder() + QStringLiteral("/group"));
        QDir().mkpath(folder);
        ::chown(QFile::encodeName(folder).constData(), 0, krtest::kClinicGroup);
        ::chmod(QFile::encodeName(folder).constData(), 02775);
        for (const char *name : {"a.edf", "b.edf"}) {
            QString path;
            if (record100) {
                path = rig.record100(QString::fromLatin1(name), folder);
            } else {
                path = folder + QLatin1Char('/') + QString::fromLatin1(name);
                analysistest::writeSyntheticRecord(path, 250, 120);
            }
            QFile::remove(path + QStringLiteral(".settings"));
            (a.isEmpty() ? a : b) = path;
        }
        const QString privateFolder = rig.dir.path() + QStringLiteral("/private");
        privateFile = privateFolder + (atSidecar ? QStringLiteral("/secret.edf.settings") : QStringLiteral("/secret-bp.csv"));
        privateBytes = atSidecar ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<PatientComment>" + kMarker +
                                       "</PatientComment>\n<RRData>480\n1280\n2080\n</RRData>\n<SegmentsData>Private:0\n"
                                       "</SegmentsData>\n</Experiment>\n"
                                 : QByteArray("60;250;40\r\n") + kMarker + "\r\n";
        QDir().mkpath(privateFolder);
        writeAll(privateFile, privateBytes);
        ::chmod(QFile::encodeName(privateFile).constData(), 0600);
        ::chmod(QFile::encodeName(privateFolder).constData(), 0700);
        planted = atSidecar ? b + QStringLiteral(".settings") : folder + QStringLiteral("/b-bp.csv");
        plantedOk = krtest::plant(kind, planted, privateFile);
        before = entryAt(planted);
        rig.page->resize(1600, 900);
        rig.page->show();
        rig.page->recordsTable()->refresh();
    }

    bool isReady() const { return plantedOk && !a.isEmpty() && !b.isEmpty() && QTest::qWaitForWindowExposed(rig.page); }

    PageAmbrelViewRecord *page() const { return rig.page; }
    RecordsTableWidget *table() const { return rig.page->recordsTable(); }

    // Opens the record as the user does; whether the page shows it then.
    bool open(const QString &record, Opening how)
    {
        if (how == Opening::OpenDialog) {
            UserDialogs::setOpenFileName([record](QWidget *, const QString &, const QString &, const QString &,
                                                  QString *, QFileDialog::Options) { return record; });
            emit table()->openRecord();
            UserDialogs::setOpenFileName({});
        } else {
            BaseItem *item = table()->findItem(record);
            if (!item)
                return false;
            table()->tree->scrollToItem(item);
            // Through the window, as the system sends them: a double click
            // is two presses and releases, the second press a double click.
            QWidget *viewport = table()->tree->viewport();
            const QPoint at = viewport->mapTo(page()->window(), table()->tree->visualItemRect(item).center());
            QWindow *window = page()->window()->windowHandle();
            if (how == Opening::DoubleClick)
                QTest::mouseDClick(window, Qt::LeftButton, {}, at);
            else
                QTest::mouseClick(window, Qt::LeftButton, {}, at);
        }
        // The message about the sidecar comes from the page's event loop.
        QCoreApplication::processEvents();
        return page()->openExperiment() && page()->openExperiment()->recordPath() == record &&
               page()->viewMode() == 1;
    }

    // Whatever stands at the name is as it was planted, and the private
    // file as it was, its marker in no file of the shared folder.
    void verifyUntouched() const
    {
        QCOMPARE(entryAt(planted), before);
        QCOMPARE(readAll(privateFile), privateBytes);
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString path = folder + QLatin1Char('/') + name;
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
                QVERIFY2(!readAll(path).contains(kMarker), qPrintable(name));
        }
    }

    RecordPageRig rig;
    QString folder;
    QString a, b;
    QString privateFile;
    QByteArray privateBytes;
    QString planted;
    QString before;
    bool plantedOk = false;
};

} // namespace

class TestUnreadRecordFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        analysistest::installEnglishLook();
    }

    void cleanup()
    {
        analysistest::forgetDialogAnswers();
    }

    // b.edf with another user's link, a pipe or a folder at its sidecar's
    // name is listed with the segment a.edf gets, and opened by a click, a
    // double click or the open dialog as a.edf is: its samples shown, the R
    // peaks a.edf gets found afresh, one message and the page's note that
    // name what stands there and why it is not read. Nothing of the private
    // file is shown, and nothing is written at the name.
    void sidecarNotRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("how");
        const QList<QPair<Opening, const char *>> openings = {
            {Opening::Click, "click"}, {Opening::DoubleClick, "double click"}, {Opening::OpenDialog, "open dialog"}};
        for (const Planted kind : kKinds) {
            for (const auto &opening : openings)
                QTest::addRow("%s, %s", krtest::describe(kind), opening.second) << int(kind) << int(opening.first);
        }
    }
    void sidecarNotRead()
    {
        QFETCH(int, kind);
        QFETCH(int, how);
        if (Planted(kind) == Planted::ColleagueLink && ::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        ScriptedDialogs dialogs(false); // viewed where it lies, not copied
        SharedFolder shared(Planted(kind), true);
        QVERIFY(shared.isReady());
        if (Opening(how) != Opening::OpenDialog) {
            QCOMPARE(childTexts(shared.table()->findItem(shared.b)), childTexts(shared.table()->findItem(shared.a)));
            QCOMPARE(childTexts(shared.table()->findItem(shared.b)).size(), 1);
        }

        QVERIFY(shared.open(shared.a, Opening(how)));
        const QList<double> peaks = shared.page()->openExperiment()->rPeaks();
        QVERIFY(peaks.size() > 100);
        QVERIFY(shared.page()->recordingNote()->isHidden());
        dialogs.boxes.clear();

        QVERIFY(shared.open(shared.b, Opening(how)));
        Experiment *open = shared.page()->openExperiment();
        QVERIFY(open->dataProvider()->isValid());
        QCOMPARE(shared.page()->findChild<ECGGraphic *>()->provider(), open->dataProvider());
        QCOMPARE(open->rPeaks(), peaks);
        QVERIFY(!open->getPatientComment().contains(QString::fromLatin1(kMarker)));
        const QString words = doorWords(Planted(kind), shared.planted);
        QLabel *note = shared.page()->recordingNote();
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), noteFor(true, words));
        // One message (after the open dialog's question whether to copy it).
        QTRY_COMPARE(dialogs.boxes.size(), Opening(how) == Opening::OpenDialog ? 2 : 1);
        QVERIFY2(dialogs.boxes.last().text.contains(words), qPrintable(dialogs.boxes.last().text));

        // Let go: nothing is written at the name.
        shared.table()->refresh();
        QVERIFY(!shared.page()->openExperiment());
        shared.verifyUntouched();
    }

    // What the user changes on the open record (its peaks, its subject, a
    // segment added in the tree, a filter saved with "Save changes") is not
    // written at the name of its sidecar while her link, the pipe or the
    // folder stands there: each change that cannot be saved is told with
    // the reason, the page keeps it while the record is open, and nothing
    // there changes. (Opened through the open dialog, viewed where it lies.)
    void changesNotWrittenThere_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("change");
        for (const Planted kind : kKinds) {
            for (const char *change : {"peak edit", "subject", "segment added in the tree", "Save changes"})
                QTest::addRow("%s, %s", krtest::describe(kind), change) << int(kind) << QString::fromLatin1(change);
        }
    }
    void changesNotWrittenThere()
    {
        QFETCH(int, kind);
        QFETCH(QString, change);
        if (Planted(kind) == Planted::ColleagueLink && ::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        ScriptedDialogs dialogs(false); // viewed where it lies, not copied
        SharedFolder shared(Planted(kind), true);
        QVERIFY(shared.isReady());
        QVERIFY(shared.open(shared.b, Opening::OpenDialog));
        QTRY_COMPARE(dialogs.boxes.size(), 2); // whether to copy it; the sidecar is not read
        dialogs.boxes.clear();
        Experiment *open = shared.page()->openExperiment();
        const QByteArray record = readAll(shared.b);
        const QString refusal =
            QCoreApplication::translate("KRSettings", "The file was not read, so it is not written over: %1")
                .arg(doorWords(Planted(kind), shared.planted));

        if (change == QLatin1String("peak edit")) {
            const int before = int(open->rPeaks().size());
            shared.page()->findChild<ECGGraphic *>()->replaceRPeak(-1, 300);
            QCOMPARE(open->rPeaks().size(), before + 1);
        } else if (change == QLatin1String("subject")) {
            open->setPatientName(QStringLiteral("Petrova M."));
            QCOMPARE(shared.table()->findItem(shared.b)->text(1), QStringLiteral("Petrova M."));
        } else if (change == QLatin1String("segment added in the tree")) {
            shared.table()->addSegment(shared.table()->findItem(shared.b));
            QCOMPARE(open->segments().size(), 1); // not stored: the tree shows what is stored
            QCOMPARE(shared.table()->findItem(shared.b)->childCount(), 1);
        } else {
            open->setHPF(0.5f); // as the recalculation popup sets it
            QVERIFY(!open->dataProvider()->copyPath().isEmpty());
            QTRY_VERIFY(!dialogs.boxes.isEmpty()); // the filter is not saved
            dialogs.setAnswerRole(QMessageBox::AcceptRole); // "Save as", no name chosen
            QCOMPARE(RecordPageActions::saveRecordChanges(shared.page(), shared.b, open), QString());
            QCOMPARE(readAll(shared.b), record);
        }
        QTRY_VERIFY(!dialogs.boxes.isEmpty());
        QStringList told;
        for (const ScriptedDialogs::Box &box : std::as_const(dialogs.boxes))
            told << box.text;
        // "Save changes" says why it cannot save in place, and offers "Save as" only.
        QVERIFY2(told.last().contains(change == QLatin1String("Save changes") ? doorWords(Planted(kind), shared.planted)
                                                                              : refusal),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        shared.verifyUntouched();
        shared.table()->refresh(); // the record let go
        shared.verifyUntouched();
        QCOMPARE(readAll(shared.b), record);
    }

    // The name freed (she took her link away), the next change writes a
    // sidecar of the user's own there, with the peaks the page shows.
    void changeSavedOnceTheNameIsFree()
    {
        if (::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        ScriptedDialogs dialogs;
        SharedFolder shared(Planted::ColleagueLink, true);
        QVERIFY(shared.isReady());
        QVERIFY(shared.open(shared.b, Opening::Click));
        Experiment *open = shared.page()->openExperiment();
        QVERIFY(QFile::remove(shared.planted));
        open->setPatientName(QStringLiteral("Petrova M."));
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(shared.planted).constData(), &st) == 0 && S_ISREG(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        Experiment stored(shared.b, Experiment::Access::ReadOnly);
        QVERIFY(stored.reload());
        QCOMPARE(stored.getPatientName(), QStringLiteral("Petrova M."));
        QCOMPARE(stored.rPeaks(), open->rPeaks());
        QCOMPARE(readAll(shared.privateFile), shared.privateBytes);
    }

    // A segment added in the tree beside her link, the pipe or the folder is
    // refused ("not changed"). Once it is gone, the next change (the
    // subject) writes a sidecar of the user's own with the subject and
    // without that segment, and the page's note no longer says that changes
    // are not saved; letting the record go leaves the sidecar so.
    void refusedSegmentNeverWritten_data()
    {
        QTest::addColumn<int>("kind");
        for (const Planted kind : kKinds)
            QTest::addRow("%s", krtest::describe(kind)) << int(kind);
    }
    void refusedSegmentNeverWritten()
    {
        QFETCH(int, kind);
        if (Planted(kind) == Planted::ColleagueLink && ::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        ScriptedDialogs dialogs;
        SharedFolder shared(Planted(kind), true);
        QVERIFY(shared.isReady());
        QVERIFY(shared.open(shared.b, Opening::Click));
        QTRY_COMPARE(dialogs.boxes.size(), 1); // the sidecar is not read
        dialogs.boxes.clear();
        Experiment *open = shared.page()->openExperiment();
        QCOMPARE(open->segments().size(), 1);

        shared.table()->addSegment(shared.table()->findItem(shared.b));
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, pageText("Segments"));
        QCOMPARE(open->segments().size(), 1);
        QCOMPARE(shared.table()->findItem(shared.b)->childCount(), 1);

        // Taken away; the subject changed.
        QVERIFY(Planted(kind) == Planted::Folder ? QDir().rmdir(shared.planted) : QFile::remove(shared.planted));
        open->setPatientName(QStringLiteral("Petrova M."));
        const auto verifyStored = [&shared] {
            struct stat st
            {
            };
            QVERIFY(::lstat(QFile::encodeName(shared.planted).constData(), &st) == 0 && S_ISREG(st.st_mode));
            Experiment stored(shared.b, Experiment::Access::ReadOnly);
            QVERIFY(stored.reload());
            QCOMPARE(stored.getPatientName(), QStringLiteral("Petrova M."));
            QCOMPARE(stored.segments().size(), 1);
        };
        verifyStored();
        QVERIFY2(!shared.page()->recordingNote()->isVisible(), qPrintable(shared.page()->recordingNote()->text()));
        QCOMPARE(shared.page()->recordingNote()->text(), QString());

        shared.table()->refresh(); // let go
        QVERIFY(!shared.page()->openExperiment());
        verifyStored();
        QCOMPARE(readAll(shared.privateFile), shared.privateBytes);
        QCOMPARE(dialogs.boxes.size(), 1);
    }

    // The boxes beside her link, in English and in Russian: a peak edit's
    // "File not saved", and "Save changes" with a filter, or with the
    // subject and peaks edited. Each names the sidecar once (and nothing of
    // where her link leads), says that the changes are not saved, in the
    // page's words, and what the user can do: ask her to remove the link,
    // or save the record elsewhere with "Save as" where there is a filtered
    // copy to save. "Save changes" offers no "Save", which would be refused.
    void boxesBesideHerLink_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en_US", "ru_RU"}) {
            for (const char *box : {"File not saved after a peak edit", "Save changes with a filter",
                                    "Save changes with subject and peak edits"})
                QTest::addRow("%s, %s", box, language) << box << language;
        }
    }
    void boxesBesideHerLink()
    {
        QFETCH(QString, box);
        QFETCH(QString, language);
        if (::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        const auto restoreLanguage = qScopeGuard([] { LanguageContext::setLanguage(QStringLiteral("en_US")); });
        QCOMPARE(LanguageContext::setLanguage(language), language);
        ScriptedDialogs dialogs(false);
        SharedFolder shared(Planted::ColleagueLink, true);
        QVERIFY(shared.isReady());
        QVERIFY(shared.open(shared.b, Opening::Click));
        QTRY_COMPARE(dialogs.boxes.size(), 1); // the sidecar is not read
        dialogs.boxes.clear();
        Experiment *open = shared.page()->openExperiment();
        ECGGraphic *ecg = shared.page()->findChild<ECGGraphic *>();
        const QByteArray record = readAll(shared.b);
        QStringList buttons;
        const QString screenshot = QStringLiteral("record-sidecar-link-") +
                                   (box.startsWith(QLatin1String("File"))   ? QStringLiteral("file-not-saved")
                                    : box.endsWith(QLatin1String("filter")) ? QStringLiteral("save-changes-filtered")
                                                                            : QStringLiteral("save-changes-edits")) +
                                   QLatin1Char('-') + language;
        const auto watch = [&] {
            dialogs.onBox = [&](QMessageBox *shown) {
                krtest::saveScreenshots(shown, screenshot);
                for (QAbstractButton *button : shown->buttons())
                    buttons << button->text();
            };
        };
        const auto text = [](const char *context, const char *source) {
            return QCoreApplication::translate(context, source);
        };
        const QString notSaved = text("Experiment", "The changes are kept on the page while the record is open, "
                                                    "but they are not saved: closing the record loses them.");
        QString unsaved;
        if (box.startsWith(QLatin1String("File"))) {
            watch();
            ecg->replaceRPeak(-1, 300);
            QCoreApplication::processEvents();
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes.first().title, text("FileReport", "File not saved"));
            QVERIFY2(dialogs.boxes.first().text.contains(notSaved), qPrintable(dialogs.boxes.first().text));
            QVERIFY2(!dialogs.boxes.first().text.contains(
                         text("FileReport", "The changes are kept by the program, which writes the file again at the "
                                            "next change.")),
                     qPrintable(dialogs.boxes.first().text));
        } else {
            if (box.endsWith(QLatin1String("filter"))) {
                open->setHPF(0.5f); // as the recalculation popup sets it
                QVERIFY(!open->dataProvider()->copyPath().isEmpty());
                unsaved = text("Experiment", "the filtered signal");
            } else {
                open->setPatientName(QStringLiteral("Petrova M."));
                ecg->replaceRPeak(-1, 300);
                unsaved = text("PageAmbrelViewRecord", "%1 and %2")
                              .arg(text("Experiment", "the subject"), text("Experiment", "the R peaks"));
            }
            QCoreApplication::processEvents();
            QCOMPARE(dialogs.boxes.size(), 1); // "File not saved", once
            dialogs.boxes.clear();
            watch();
            dialogs.setAnswerRole(QMessageBox::RejectRole);
            QCOMPARE(RecordPageActions::saveRecordChanges(shared.page(), shared.b, open), QString());
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes.first().title, box.endsWith(QLatin1String("filter"))
                                                      ? text("PageAmbrelViewRecord", "Сохранение изменений")
                                                      : text("PageAmbrelViewRecord", "Save changes"));
            QVERIFY2(dialogs.boxes.first().text.contains(unsaved), qPrintable(dialogs.boxes.first().text));
            QVERIFY(!buttons.contains(text("PageAmbrelViewRecord", "Save")));
            if (box.endsWith(QLatin1String("filter")))
                QVERIFY(buttons.contains(text("PageAmbrelViewRecord", "Save as")));
        }
        const QString told = dialogs.boxes.first().text;
        QCOMPARE(told.count(QDir::toNativeSeparators(shared.planted)), 1);
        QVERIFY2(!told.contains(shared.privateFile), qPrintable(told));
        QVERIFY2(told.contains(doorWords(Planted::ColleagueLink, shared.planted)), qPrintable(told));
        const passwd *colleague = ::getpwuid(krtest::kColleague);
        QVERIFY2(told.contains(text("UnreadFile", "Ask %1, who made the link, to remove it.")
                                   .arg(colleague ? QString::fromLocal8Bit(colleague->pw_name)
                                                  : QString::number(krtest::kColleague))),
                 qPrintable(told));
        if (box.endsWith(QLatin1String("filter")))
            QVERIFY2(told.contains(text("PageAmbrelViewRecord", "\"Save as\" writes the record with these changes "
                                                                "to a new file of your choice.")),
                     qPrintable(told));
        QVERIFY(!told.contains(text("PageAmbrelViewRecord", "The record has no unsaved signal changes.")));
        QCOMPARE(readAll(shared.b), record);
        shared.verifyUntouched();
    }

    // The subject and a peak edited beside her link are kept on the page;
    // once she took her link away, "Save changes" writes them (no filter:
    // the sidecar alone), says so naming the sidecar once, and the note
    // that changes are not saved is gone.
    void saveChangesWritesKeptChanges()
    {
        if (::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        ScriptedDialogs dialogs;
        SharedFolder shared(Planted::ColleagueLink, true);
        QVERIFY(shared.isReady());
        QVERIFY(shared.open(shared.b, Opening::Click));
        QTRY_COMPARE(dialogs.boxes.size(), 1); // the sidecar is not read
        Experiment *open = shared.page()->openExperiment();
        open->setPatientName(QStringLiteral("Petrova M."));
        shared.page()->findChild<ECGGraphic *>()->replaceRPeak(-1, 300);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.boxes.size(), 2); // "File not saved", once
        dialogs.boxes.clear();

        QVERIFY(QFile::remove(shared.planted));
        QCOMPARE(RecordPageActions::saveRecordChanges(shared.page(), shared.b, open), QString());
        QCOMPARE(dialogs.boxes.size(), 1);
        const QString told = dialogs.boxes.first().text;
        QCOMPARE(told.count(QDir::toNativeSeparators(shared.planted)), 1);
        QVERIFY2(told.contains(pageText("%1 and %2")
                                   .arg(QCoreApplication::translate("Experiment", "the subject"),
                                        QCoreApplication::translate("Experiment", "the R peaks"))),
                 qPrintable(told));
        Experiment stored(shared.b, Experiment::Access::ReadOnly);
        QVERIFY(stored.reload());
        QCOMPARE(stored.getPatientName(), QStringLiteral("Petrova M."));
        QCOMPARE(stored.rPeaks(), open->rPeaks());
        QCOMPARE(shared.page()->recordingNote()->text(), QString());
        QCOMPARE(readAll(shared.privateFile), shared.privateBytes);
    }

    // b-bp.csv is her link, a pipe or a folder: the record opens with the
    // pulse ranges a.edf gets, computed afresh, the note says what stands
    // at the name, and neither the open, nor "Recalc", nor letting the
    // record go writes there.
    void pulseRangeFileNotRead_data()
    {
        QTest::addColumn<int>("kind");
        for (const Planted kind : kKinds)
            QTest::addRow("%s", krtest::describe(kind)) << int(kind);
    }
    void pulseRangeFileNotRead()
    {
        QFETCH(int, kind);
        if (Planted(kind) == Planted::ColleagueLink && ::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        ScriptedDialogs dialogs;
        SharedFolder shared(Planted(kind), false);
        QVERIFY(shared.isReady());
        QVERIFY(shared.open(shared.a, Opening::Click));
        const QList<double> peaks = shared.page()->openExperiment()->rPeaks();
        const QList<int> ranges = pulsePairs(shared.page()->openExperiment()->pulseRanges());
        QVERIFY(!ranges.isEmpty());

        QVERIFY(shared.open(shared.b, Opening::Click));
        Experiment *open = shared.page()->openExperiment();
        QCOMPARE(open->rPeaks(), peaks);
        QCOMPARE(pulsePairs(open->pulseRanges()), ranges);
        QTRY_COMPARE(pulsePairs(shared.page()->findChild<PulseRangeStatsViewer *>()->values()), ranges);
        QCOMPARE(shared.page()->recordingNote()->text(),
                 noteFor(false, doorWords(Planted(kind), shared.planted)));
        QVERIFY(!open->calculatePulseRanges());
        QCOMPARE(pulsePairs(open->pulseRanges()), ranges);
        shared.table()->refresh();
        shared.verifyUntouched();
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // The page with the note, in both themes, on record 100.
    void screenshots_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("atSidecar");
        QTest::addColumn<QString>("name");
        QTest::newRow("another user's link at the sidecar")
            << int(Planted::ColleagueLink) << true << "record-sidecar-colleagues-link";
        QTest::newRow("a pipe at the sidecar") << int(Planted::Pipe) << true << "record-sidecar-pipe";
        QTest::newRow("a folder at the pulse-range file")
            << int(Planted::Folder) << false << "record-pulse-ranges-folder";
    }
    void screenshots()
    {
        QFETCH(int, kind);
        QFETCH(bool, atSidecar);
        QFETCH(QString, name);
        if (Planted(kind) == Planted::ColleagueLink && ::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        ScriptedDialogs dialogs;
        SharedFolder shared(Planted(kind), atSidecar, true);
        QVERIFY(shared.isReady());
        QVERIFY(shared.open(shared.b, Opening::Click));
        QVERIFY(shared.page()->openExperiment()->rPeaks().size() > 2000);
        QVERIFY(shared.page()->recordingNote()->isVisible());
        QVERIFY(krtest::saveScreenshots(shared.page(), name));
    }
};

KR_TEST_MAIN(TestUnreadRecordFiles)
#include "tst_unreadrecordfiles.moc"
