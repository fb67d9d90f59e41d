// "Save changes" and peak edits of a record in a folder that a group shares
// (2775), as the owner of the record (uid 1000) and a colleague (uid 1002)
// meet there: the colleague swaps a link to a private file of the owner's
// (0600 in the owner's 0700 home, which she can neither read nor write) in
// at the name of each file the owner's program makes in the folder, held at
// that moment or as a plain race with a watcher; the owner's private file
// never receives anything, the record and its sidecar stay regular files
// where she swaps at a held moment, and what the owner was told is saved is
// on disk. Her link at the sidecar's name (one the race may leave there) is
// never followed: the owner is told, and nothing of the file it leads to is
// read or written anywhere. Other programs' locks on
// the record and its sidecar (a backup's flock, an editor's lockf or fcntl
// lock) never stop a save or an edit. What killed saves leave goes at the
// next listing of the folder, also where no locks can be had.
//
// The other users are this test's children with another user id (root
// only).

#include "AnalysisTestUtil.h"
#include "KrAccounts.h"
#include "KrFileSetups.h"
#include "KrForeignLocks.h"
#include "KrFuseMount.h"
#include "KrLockHolder.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "SaveFixtures.h"

#include "analysis/Experiment.h"
#include "analysis/RecordPageActions.h"
#include "app/SidecarText.h"
#include "browser/RecordInProgress.h"
#include "browser/RecordsTableWidget.h"
#include "foundation/NameLock.h"
#include "foundation/StagedFile.h"
#include "records/providers/EDFDataProvider.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using analysistest::readAll;
using analysistest::saveModelAsThePage;
using analysistest::sidecarText;
using analysistest::sidecarValue;
using analysistest::writeAll;

using krtest::kColleague;
using krtest::kOwner;

namespace {

constexpr gid_t kClinic = krtest::kClinicGroup;

QString providerText(const char *source)
{
    return QCoreApplication::translate("EDFDataProvider", source);
}

// The peaks of the edit.
const QList<double> kEditedPeaks = {700.0, 1500.0, 2300.0, 3100.0};

// Whether the record's sidecar holds the edited peaks.
bool holdsEditedPeaks(const QString &record)
{
    return analysistest::sidecarValue(record, QStringLiteral("RRData")).trimmed() ==
           SidecarText::rrDataText(kEditedPeaks).trimmed();
}

// Runs `work` in a child process as the owner, in the clinic's group; its
// result is the child's exit code, -1 when it did not end by itself.
int asOwner(const std::function<int()> &work)
{
    const pid_t child = krtest::forkAlone();
    if (child == 0) {
        if (::setgroups(1, &kClinic) != 0 || ::setresgid(kOwner, kOwner, kOwner) != 0 ||
            ::setresuid(kOwner, kOwner, kOwner) != 0)
            ::_exit(250);
        ::_exit(work());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The colleague: a process of hers that puts a link to `secret` at a name
// of the folder, each name it is told (swap()), or, watching the folder,
// each temporary name of the program's staged writes as soon as it is made.
class Colleague
{
public:
    explicit Colleague(const QString &secret, const QString &watched = QString())
        : m_process(kColleague, kColleague, kClinic, [&secret, &watched](analysistest::TalkingProcess &process) {
              return watched.isEmpty() ? serve(process, secret) : watch(process, secret, watched);
          })
    {
    }
    ~Colleague() { stop(); }

    bool isReady() const { return m_process.isReady(); }
    // Puts the link at the name; whether she could.
    bool swap(const QString &name) { return m_process.send(QFile::encodeName(name) + '\n') && m_process.reply() == 's'; }
    // Ends her process; the number of names she took over.
    int stop()
    {
        const int count = m_process.finish();
        if (count >= 0)
            m_swaps = count;
        return m_swaps;
    }

private:
    static bool takeOver(const QString &secret, const QByteArray &name)
    {
        return ::unlink(name.constData()) == 0 && ::symlink(QFile::encodeName(secret).constData(), name.constData()) == 0;
    }
    static int serve(analysistest::TalkingProcess &process, const QString &secret)
    {
        process.answer('r');
        QByteArray name;
        for (char c = 0; ::read(process.commands(), &c, 1) == 1;) {
            if (c != '\n') {
                name += c;
                continue;
            }
            process.answer(takeOver(secret, name) ? 's' : 'x');
            name.clear();
        }
        process.answer(0);
        return 0;
    }
    static int watch(analysistest::TalkingProcess &process, const QString &secret, const QString &folder)
    {
        const int watcher = ::inotify_init1(IN_CLOEXEC);
        if (watcher < 0 || ::inotify_add_watch(watcher, QFile::encodeName(folder).constData(), IN_CREATE) < 0)
            return 91;
        process.answer('r');
        int swaps = 0;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{watcher, POLLIN, 0}, {process.commands(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                break; // told to stop
            const ssize_t n = ::read(watcher, buffer, sizeof buffer);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (StagedFile::isTemporaryName(name) &&
                    takeOver(secret, QFile::encodeName(folder + QLatin1Char('/') + name)))
                    ++swaps;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        process.answer(char(qMin(swaps, 255)));
        return 0;
    }

    analysistest::TalkingProcess m_process;
    int m_swaps = 0;
};

bool isRegular(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The temporary files of staged writes in the folder, by name, sorted.
QStringList temporariesIn(const QString &folder)
{
    QStringList found;
    for (const QString &name : krtest::allEntries(folder))
        if (StagedFile::isTemporaryName(name))
            found << name;
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

class TestSaveLinks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_recorded; // the record as recorded
    QByteArray m_saved;    // the record as "Save changes" makes it
    QString m_secret;      // the owner's private file
    const QByteArray m_secretBytes = "the owner's private notes\n";

    QString folder(const QString &name)
    {
        const QString path = m_dir.filePath(QString(name).replace(QRegularExpression("\\W+"), "-"));
        QDir().mkpath(path);
        return path;
    }

    // A folder the group shares (2775, the superuser's), with the owner's
    // record in it (0664), its sidecar asking for the filters or not.
    QString sharedRecord(const QString &name, bool filtered)
    {
        const QString records = folder(name);
        const QString record = records + QStringLiteral("/rec.edf");
        writeAll(record, m_recorded);
        writeAll(record + QStringLiteral(".settings"), sidecarText(filtered));
        for (const QString &file : {record, record + QStringLiteral(".settings")}) {
            ::chown(QFile::encodeName(file).constData(), kOwner, kClinic);
            ::chmod(QFile::encodeName(file).constData(), 0664);
        }
        ::chown(QFile::encodeName(records).constData(), 0, kClinic);
        ::chmod(QFile::encodeName(records).constData(), 02775);
        return record;
    }

    // The owner's private file as it was made, and no other file anywhere
    // in her home.
    void verifySecretUntouched(const QString &step)
    {
        struct stat st {};
        QVERIFY2(::lstat(QFile::encodeName(m_secret).constData(), &st) == 0 && S_ISREG(st.st_mode),
                 qPrintable(step));
        QVERIFY2(readAll(m_secret) == m_secretBytes, qPrintable(step + ": the private file was written"));
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QCOMPARE(st.st_uid, kOwner);
        QCOMPARE(krtest::allEntries(QFileInfo(m_secret).absolutePath()), QStringList{"notes.txt"});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        const QString home = folder(QStringLiteral("home-owner"));
        m_secret = home + QStringLiteral("/notes.txt");
        QVERIFY(writeAll(m_secret, m_secretBytes));
        ::chown(QFile::encodeName(m_secret).constData(), kOwner, kOwner);
        ::chmod(QFile::encodeName(m_secret).constData(), 0600);
        ::chown(QFile::encodeName(home).constData(), kOwner, kOwner);
        ::chmod(QFile::encodeName(home).constData(), 0700);

        const QString plain = m_dir.filePath(QStringLiteral("plain.edf"));
        QVERIFY(analysistest::writeSyntheticRecord(plain, 250, 10, 1));
        m_recorded = readAll(plain);
        QVERIFY(writeAll(plain + QStringLiteral(".settings"), sidecarText(true)));
        {
            Experiment experiment(plain);
            experiment.reload();
            QString why;
            QVERIFY2(saveModelAsThePage(&experiment, plain, &why), qPrintable(why));
        }
        m_saved = readAll(plain);
        QVERIFY(m_saved != m_recorded);
    }

    void cleanup() { StagedFile::setBeforeRenameHook({}); }

    // The colleague puts her link at the name of the n-th file the owner's
    // program makes in the record's folder, right after it was made or once
    // it was written (just before its data are synced), for every n, during
    // "Save changes" (the filtered copy, the sidecars) and a peak edit (the
    // sidecar).
    void colleaguesLinkAtEachCreation_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("written");
        for (const bool written : {false, true}) {
            const char *when = written ? "once written" : "once made";
            QTest::addRow("save changes, %s", when) << true << written;
            QTest::addRow("peak edit, %s", when) << false << written;
        }
    }
    void colleaguesLinkAtEachCreation()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        QFETCH(bool, save);
        QFETCH(bool, written);
        int swapped = 0;
        for (int creation = 1; creation < 16; ++creation) {
            const QString step = QStringLiteral("her link at creation %1").arg(creation);
            const QString record =
                sharedRecord(QString::fromLatin1(QTest::currentDataTag()) + QString::number(creation), save);
            const QString records = QFileInfo(record).absolutePath();
            const QString sidecar = record + QStringLiteral(".settings");
            const QByteArray sidecarBefore = readAll(sidecar);
            Colleague colleague(m_secret);
            QVERIFY(colleague.isReady());
            const int result = asOwner([&] {
                int made = 0;
                QString chosen; // the n-th file made in the folder
                krtest::SystemAnswers answers;
                answers.afterCreate = [&](const char *path) {
                    const QString created = QFile::decodeName(path);
                    if (QFileInfo(created).absolutePath() != records || ++made != creation)
                        return;
                    chosen = created;
                    if (!written)
                        colleague.swap(created);
                };
                answers.beforeSync = [&](const char *path) {
                    if (written && !chosen.isEmpty() && QFile::decodeName(path) == chosen)
                        colleague.swap(chosen);
                };
                const krtest::AnswersSet pausing(answers);
                bool done = false;
                {
                    Experiment experiment(record);
                    experiment.reload();
                    if (save) {
                        done = saveModelAsThePage(&experiment, record);
                    } else {
                        experiment.setRPeaks(kEditedPeaks);
                        done = experiment.saveError().isEmpty();
                    }
                }
                return qMin(made, 100) * 2 + (done ? 1 : 0);
            });
            QVERIFY2(result >= 0 && result < 250, qPrintable(step));
            const int made = result / 2;
            const bool done = result & 1;
            verifySecretUntouched(step);
            QVERIFY2(isRegular(record) && isRegular(sidecar), qPrintable(step + ": " + krtest::allEntries(records).join(' ')));
            const QByteArray bytes = readAll(record);
            QVERIFY2(bytes == m_recorded || bytes == m_saved, qPrintable(step + ": the record is neither"));
            if (save) {
                // Told saved: saved, and it opens with no filter pending;
                // otherwise as it was, with its filters pending.
                QVERIFY2((bytes == m_saved) == done, qPrintable(step));
                Experiment reopened(record, Experiment::Access::ReadOnly);
                QVERIFY(reopened.reload());
                QVERIFY2(reopened.getHPF() == (done ? 0.0f : 0.5f), qPrintable(step));
            } else {
                // Told written: on disk. Otherwise as it was, or written by
                // the model's next write (when it was closed).
                QVERIFY2(holdsEditedPeaks(record) || (!done && readAll(sidecar) == sidecarBefore),
                         qPrintable(step + ": " + sidecarValue(record, QStringLiteral("RRData"))));
            }
            if (made < creation)
                break; // the owner's program made no more files: each was tried
            ++swapped;
        }
        QVERIFY2(swapped >= (save ? 3 : 1), qPrintable(QString::number(swapped)));
    }

    // The colleague puts a link to the owner's private sidecar (0600 in the
    // owner's 0700 folder, with a private comment and peaks of its own; of
    // this record or of another one) at the name of the record's sidecar.
    // The owner opens the record, edits its peaks, adds a segment in the
    // records tree or saves its changes, with the program's write guard: the
    // link is not followed, the owner is told so, naming it, nothing of the
    // private sidecar is taken (the record has the peaks it gets without a
    // sidecar, found afresh; no comment) nor written into any file in the
    // shared folder, nothing is written at the sidecar's name while her link
    // stands there (each write refused with the reason, the record as it
    // was), and the private sidecar stays as it was.
    void colleaguesLinkAtTheSidecar_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("sameRecord");
        for (const bool sameRecord : {true, false}) {
            const char *whose = sameRecord ? "this record's" : "another record's";
            for (const char *action : {"open", "peak edit", "segment edit in the tree", "save changes"})
                QTest::addRow("%s, %s private sidecar", action, whose) << QString::fromLatin1(action) << sameRecord;
        }
    }
    void colleaguesLinkAtTheSidecar()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        QFETCH(QString, action);
        QFETCH(bool, sameRecord);
        const QByteArray secretText = "SECRET-DIAGNOSIS-4711";
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString record = sharedRecord(tag, true);
        const QString records = QFileInfo(record).absolutePath();
        const QString sidecar = record + QStringLiteral(".settings");
        const QString privateFolder = folder(QStringLiteral("private ") + tag);
        const QString privateSidecar =
            privateFolder + (sameRecord ? QStringLiteral("/rec.edf.settings") : QStringLiteral("/secret.edf.settings"));
        QByteArray privateBytes = sidecarText(false);
        privateBytes.replace("<HPF>", "<PatientComment>" + secretText + "</PatientComment>\n<HPF>");
        QVERIFY(writeAll(privateSidecar, privateBytes));
        QVERIFY(::chown(QFile::encodeName(privateSidecar).constData(), kOwner, kOwner) == 0 &&
                ::chmod(QFile::encodeName(privateSidecar).constData(), 0600) == 0 &&
                ::chown(QFile::encodeName(privateFolder).constData(), kOwner, kOwner) == 0 &&
                ::chmod(QFile::encodeName(privateFolder).constData(), 0700) == 0);
        Colleague colleague(privateSidecar);
        QVERIFY(colleague.isReady());
        QVERIFY(colleague.swap(sidecar));
        QCOMPARE(colleague.stop(), 0);
        struct stat planted {};
        QVERIFY(::lstat(QFile::encodeName(sidecar).constData(), &planted) == 0 && S_ISLNK(planted.st_mode));
        QCOMPARE(planted.st_uid, kColleague);

        const QString linkText = QCoreApplication::translate(
                                     "FileUtilities",
                                     "%1 is another user's link; it is not followed.")
                                     .arg(sidecar);
        const QString notWritten =
            QCoreApplication::translate("KRSettings", "The file was not read, so it is not written over: %1")
                .arg(linkText);
        // The peaks of the record without a sidecar.
        QList<double> detected;
        {
            const QString fresh = folder(QStringLiteral("fresh ") + tag) + QStringLiteral("/rec.edf");
            QVERIFY(writeAll(fresh, m_recorded));
            Experiment experiment(fresh);
            QVERIFY(experiment.reload());
            detected = experiment.rPeaks();
            QVERIFY(!detected.isEmpty());
        }
        // 1: not told; 2: something of the private sidecar was read, or the
        // peaks not found afresh; 3: the action was told done, or refused
        // without the reason; 4: something was written at the sidecar's name.
        const int result = asOwner([&] {
            RecordInProgress::installWriteGuard(); // as the program does
            Experiment experiment(record);
            if (experiment.reload() || experiment.readError() != linkText)
                return 1;
            const int taken = experiment.getPatientComment().contains(QString::fromLatin1(secretText)) ||
                                      experiment.rPeaks() != detected
                                  ? 2
                                  : 0;
            const auto herLinkStands = [&sidecar] {
                struct stat st {};
                return ::lstat(QFile::encodeName(sidecar).constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
                       st.st_uid == kColleague;
            };
            if (action == QLatin1String("peak edit")) {
                experiment.setRPeaks(kEditedPeaks);
                if (!herLinkStands())
                    return 4;
                return experiment.saveError() == notWritten && experiment.rPeaks() == kEditedPeaks ? taken : 3;
            }
            if (action == QLatin1String("segment edit in the tree")) {
                QString why;
                const bool done = Experiment::editStoredSegments(
                    record, [](QList<Segment> &segments) { segments.append(Segment{QStringLiteral("Added"), 0}); },
                    &why);
                return !done && why == linkText ? taken : 3;
            }
            if (action == QLatin1String("save changes")) {
                // The filters the page shows, set by the owner.
                experiment.setHPF(0.5f);
                experiment.setLPF(40.0f);
                experiment.setScale(2.0f);
                QString why;
                const bool done = saveModelAsThePage(&experiment, record, &why);
                if (!herLinkStands() || readAll(record) != m_recorded)
                    return 4;
                return !done && why == notWritten ? taken : 3;
            }
            return herLinkStands() ? taken : 4;
        });
        QCOMPARE(result, 0);
        // The private sidecar as it was, and nothing of it anywhere in the
        // shared folder.
        QCOMPARE(readAll(privateSidecar), privateBytes);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(privateSidecar).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QCOMPARE(krtest::allEntries(privateFolder), QStringList{QFileInfo(privateSidecar).fileName()});
        for (const QString &name : krtest::allEntries(records)) {
            const QString path = records + QLatin1Char('/') + name;
            if (isRegular(path))
                QVERIFY2(!readAll(path).contains(secretText), qPrintable(name));
        }
        // The record as it was.
        QCOMPARE(readAll(record), m_recorded);
    }

    // The same as a plain race: the colleague's watcher swaps her link in at
    // each temporary name as soon as it appears, while the owner edits peaks
    // and saves the record again and again. A link she put at a temporary
    // name after the last check may take the record's or the sidecar's name
    // with the rename; what holds is that the owner's private file never
    // changes and nothing of it reaches a file in the shared folder: a link
    // found at the sidecar's name is not followed, and the owner is told.
    void colleaguesWatcherRace()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        const QString record = sharedRecord(QStringLiteral("race"), true);
        const QString records = QFileInfo(record).absolutePath();
        const QString sidecar = record + QStringLiteral(".settings");
        Colleague watcher(m_secret, records);
        QVERIFY(watcher.isReady());
        const int result = asOwner([&] {
            for (int round = 0; round < 10; ++round) {
                struct stat st {};
                const bool linked =
                    ::lstat(QFile::encodeName(sidecar).constData(), &st) == 0 && S_ISLNK(st.st_mode);
                Experiment experiment(record);
                const bool read = experiment.reload();
                // A link at the sidecar's name: not read, and the owner told.
                if (linked && (read || !experiment.readError().contains(QDir::toNativeSeparators(sidecar)) ||
                               !experiment.readError().contains(QStringLiteral("another user"))))
                    return 10 + round;
                experiment.setRPeaks(kEditedPeaks.mid(round % 2));
                if (round > 0)
                    experiment.setHPF(1.0f + float(round));
                saveModelAsThePage(&experiment, record);
            }
            return 0;
        });
        const int swaps = watcher.stop();
        QCOMPARE(result, 0);
        QVERIFY2(swaps > 0, "the watcher took over no name");
        verifySecretUntouched(QStringLiteral("after the race"));
        for (const QString &name : krtest::allEntries(records)) {
            const QString path = records + QLatin1Char('/') + name;
            if (isRegular(path))
                QVERIFY2(!readAll(path).contains(m_secretBytes), qPrintable(name));
        }
        // A record still a file of the owner's opens.
        if (isRegular(record)) {
            Experiment reopened(record);
            reopened.reload();
            QVERIFY(reopened.dataProvider()->isValid());
        }
    }

    // Another program's lock on the record or on its sidecar (a backup's
    // flock, shared or exclusive, an editor's lockf or fcntl lock on a byte
    // or on the whole file) neither stops a peak edit nor "Save changes",
    // nor is it named as a save. Only the program's own lock, held by
    // another copy of it, is.
    void otherProgramsLocksNeverBlock_data()
    {
        using krtest::ForeignLock;
        QTest::addColumn<int>("kind"); // -1: the program's own lock, held by another copy
        QTest::addColumn<bool>("onSidecar");
        for (const bool onSidecar : {false, true}) {
            const char *on = onSidecar ? "sidecar" : "record";
            for (ForeignLock kind : {ForeignLock::FlockShared, ForeignLock::FlockExclusive, ForeignLock::LockfByte,
                                     ForeignLock::LockfWhole, ForeignLock::FcntlSharedByte,
                                     ForeignLock::FcntlSharedWhole, ForeignLock::FcntlExclusiveWhole,
                                     ForeignLock::OfdSharedWhole})
                QTest::addRow("%s on the %s", krtest::describe(kind), on) << int(kind) << onSidecar;
            QTest::addRow("another copy of the program on the %s", on) << -1 << onSidecar;
        }
    }
    void otherProgramsLocksNeverBlock()
    {
        QFETCH(int, kind);
        QFETCH(bool, onSidecar);
        const QString record = folder(QString::fromLatin1(QTest::currentDataTag())) + QStringLiteral("/rec.edf");
        QVERIFY(writeAll(record, m_recorded) && writeAll(record + QStringLiteral(".settings"), sidecarText(true)));
        const QString locked = onSidecar ? record + QStringLiteral(".settings") : record;
        krtest::LockHolder other(kind >= 0 ? krtest::foreignLock(krtest::ForeignLock(kind), locked)
                                           : krtest::LockHolder::TakeLock([locked] {
                                                 return (new NameLock(locked))->isHeld();
                                             }));
        QVERIFY(other.isHeld());
        auto experiment = std::make_unique<Experiment>(record);
        experiment->reload();
        experiment->setRPeaks(kEditedPeaks);
        const QString editError = experiment->saveError();
        QString why;
        const bool saved = saveModelAsThePage(experiment.get(), record, &why);
        other.release();
        if (kind < 0) {
            // The other copy writes the file: the one locked is not written.
            if (onSidecar) {
                QVERIFY(editError.contains(QStringLiteral("Another program is writing")));
                QVERIFY(!saved);
            } else {
                QVERIFY2(editError.isEmpty(), qPrintable(editError));
                QCOMPARE(why, providerText("Another program is saving this record; try again when it has finished."));
            }
            QCOMPARE(readAll(record), m_recorded);
            return;
        }
        QVERIFY2(editError.isEmpty(), qPrintable(editError));
        QVERIFY2(saved, qPrintable(why));
        QCOMPARE(readAll(record), m_saved);
        QCOMPARE(sidecarValue(record, QStringLiteral("HPF")), QStringLiteral("0"));
        QVERIFY(holdsEditedPeaks(record));
    }

    // Saves killed before their first rename (three, on the local disk and
    // on a FUSE FAT stick, with locks and where none can be had) leave their
    // filtered copies and sidecars beside the record (each save removes
    // what the one before it left, where the locks tell). The next listing of
    // the folder removes them where their writers' locks tell they are
    // abandoned; where no lock can be had, once nothing has changed them for
    // a day. The filtered copy of the record open here and that of another
    // program's window stay.
    // When the leftovers go: at the first listing where the writers' locks
    // tell; a day later where they cannot (no locks, or a FUSE file system
    // that other machines may share); never where the file system keeps no
    // extended attributes, which hold the program's mark on its files.
    void leftoversGoAtTheListing_data()
    {
        QTest::addColumn<int>("lockError");
        QTest::addColumn<int>("mount"); // a FuseMount kind, -1 for the local disk
        QTest::addColumn<QString>("when");
        QTest::newRow("locks, local disk") << 0 << -1 << "at once";
        QTest::newRow("no locks (ENOLCK), local disk") << ENOLCK << -1 << "after a day";
        QTest::newRow("locks, FUSE share") << 0 << int(krtest::FuseMount::OneOwner) << "after a day";
        QTest::newRow("locks, FUSE FAT (no marks)") << 0 << int(krtest::FuseMount::Fat) << "never";
        QTest::newRow("no locks (ENOLCK), FUSE FAT (no marks)") << ENOLCK << int(krtest::FuseMount::Fat) << "never";
    }
    void leftoversGoAtTheListing()
    {
        QFETCH(int, lockError);
        QFETCH(int, mount);
        QFETCH(QString, when);
        QString where = folder(QString::fromLatin1(QTest::currentDataTag()));
        std::unique_ptr<krtest::FuseMount> stick;
        if (mount >= 0) {
            stick = std::make_unique<krtest::FuseMount>(krtest::FuseMount::Kind(mount), where + QStringLiteral("/stick"),
                                                        ::geteuid(), ::getegid());
            if (!stick->isMounted())
                QSKIP(qPrintable(stick->why()));
            where = stick->path();
        }
        // Whether the file system keeps extended attributes is as the row says.
        const QByteArray probe = QFile::encodeName(where + QStringLiteral("/probe"));
        QVERIFY(writeAll(QFile::decodeName(probe), "probe"));
        QCOMPARE(::setxattr(probe.constData(), "user.probe", "1", 1, 0) == 0, when != QLatin1String("never"));
        QVERIFY(::unlink(probe.constData()) == 0);
        krtest::SystemAnswers answers;
        answers.locks = lockError;
        const krtest::AnswersSet set(answers);
        const QString killed = where + QStringLiteral("/rec.edf");
        const QString open = where + QStringLiteral("/open.edf");
        const QString theirs = where + QStringLiteral("/theirs.edf");
        for (const QString &record : {killed, open, theirs})
            QVERIFY(writeAll(record, m_recorded) && writeAll(record + QStringLiteral(".settings"), sidecarText(true)));
        // The live copies first: a write into the folder also removes what
        // killed writes left there (see tst_stagedfile), so the leftovers
        // are made last.
        const QString copies = where + QStringLiteral("/theirs-copy.txt");
        krtest::LockHolder otherWindow(krtest::LockHolder::TakeLock([theirs, copies] {
            auto *window = new Experiment(theirs);
            window->reload();
            return writeAll(copies, window->dataProvider()->copyPath().toUtf8());
        }));
        QVERIFY(otherWindow.isHeld());
        Experiment here(open);
        here.reload();
        for (int kill = 0; kill < 3; ++kill) {
            QVERIFY(krtest::killedBeforeRename([&] {
                Experiment experiment(killed);
                experiment.reload();
                saveModelAsThePage(&experiment, killed);
            }));
        }
        const QStringList live = {QFileInfo(here.dataProvider()->copyPath()).fileName(),
                                  QFileInfo(QString::fromUtf8(readAll(copies))).fileName()};
        QVERIFY(!live.contains(QString()));
        QStringList leftovers = temporariesIn(where);
        for (const QString &name : live)
            QVERIFY(leftovers.removeOne(name));
        QVERIFY(!leftovers.isEmpty());

        // A listing at once: the leftovers go where their writers' locks
        // tell; elsewhere they are too recent to tell.
        RecordsTableWidget table(nullptr);
        table.setRootFolder(where);
        QStringList expected = live + (when == QLatin1String("at once") ? QStringList() : leftovers);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(temporariesIn(where), expected);

        // A day later (their times set back; this program's own copy too),
        // the next listing removes them, but for those without the mark; the
        // live ones stay.
        for (const QString &name : leftovers + QStringList{live.first()}) {
            const QByteArray path = QFile::encodeName(where + QLatin1Char('/') + name);
            struct timespec times[2] = {{::time(nullptr) - 25 * 3600, 0}, {::time(nullptr) - 25 * 3600, 0}};
            if (QFileInfo::exists(QFile::decodeName(path)) && ::utimensat(AT_FDCWD, path.constData(), times, 0) != 0)
                QSKIP("the file system here keeps no times set back");
        }
        table.refresh();
        expected = live + (when == QLatin1String("never") ? leftovers : QStringList());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(temporariesIn(where), expected);
        otherWindow.release();
    }
};

KR_TEST_MAIN(TestSaveLinks)
#include "tst_savelinks.moc"
