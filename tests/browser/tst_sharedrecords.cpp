// The file actions of the records menu in a records tree that a group shares
// (2775): the owner (uid 1000) copies, exports, moves, trashes and imports
// while a colleague (uid 1002, in the same group) has put links to his private
// files at the names of records' files, in the group folder and in a
// sub-folder of her own (2755). Nothing he does hands her a byte of his
// private files or follows her links, nothing waits on what she put there,
// and he is told which name was left out and why.
//
// The users are this test's children with their user ids (root only).

#include "KrAccounts.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrLockHolder.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ModalScript.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"

#include "browser/FilenameDialog.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/ZipActions.h"
#include "foundation/LanguageContext.h"
#include "kit/UserDialogs.h"
#include "records/zip/ZipArchive.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using krtest::bytesOf;
using krtest::putBytes;

using krtest::setOwner;

using krtest::kColleague;
using krtest::kOwner;

namespace {

constexpr gid_t kClinic = krtest::kClinicGroup;
const QByteArray kMarker = "the owner's private comment 5c1e9";

// A symbolic link of that user's.
bool linkOf(uid_t uid, const QString &target, const QString &link)
{
    return QFile::link(target, link) && ::lchown(QFile::encodeName(link).constData(), uid, kClinic) == 0;
}

// The user of the link at the path and where it leads; empty when no link is there.
QString linkAt(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return QString();
    return QString::number(st.st_uid) + " -> " + QFileInfo(path).symLinkTarget();
}

bool present(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The bytes of every entry of an archive, one after the other.
QByteArray unpacked(const QString &archive)
{
    QList<ZipArchive::Entry> entries;
    if (!ZipArchive::entries(archive, &entries))
        return QByteArray();
    QTemporaryDir scratch;
    QByteArray all;
    int n = 0;
    for (const ZipArchive::Entry &entry : std::as_const(entries)) {
        const QString file = scratch.path() + QStringLiteral("/%1").arg(++n);
        if (!entry.folder && ZipArchive::extractEntry(archive, entry.name, file))
            all += bytesOf(file);
    }
    return all;
}

// Every regular file below the folder that the colleague may read and that
// holds the marker, archives looked into. Links are hers, or lead to what
// is checked where it lies.
QStringList markedAndReadableByHer(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink() || !it.fileInfo().isFile())
            continue;
        QByteArray content = bytesOf(path);
        if (path.endsWith(QLatin1String(".zip")))
            content += unpacked(path);
        if (content.contains(kMarker) && krtest::readableAs(path, kColleague, kClinic) == 1)
            found << path;
    }
    return found;
}

// Lines an action in the owner's process adds to what he saw (see asOwner).
QStringList &notes()
{
    static QStringList lines;
    return lines;
}

// What the owner saw: every message box of the action, as "title | text"
// (line breaks as " / "), then the notes the action added, or a line that
// says the action did not end.
struct Seen
{
    int code = -1;
    QStringList boxes;
    QString text() const { return boxes.join(QLatin1Char('\n')); }
};

// The owner runs `act` on a records table of his over `root`, in a process
// of his; message boxes are answered with their first button.
Seen asOwner(const QString &root, const std::function<void(RecordsTableWidget &)> &act, int timeoutMs = 60000)
{
    QByteArray output;
    Seen seen;
    seen.code = krtest::runAs(
        kOwner,
        [&root, &act](int out) {
            ScriptedDialogs dialogs(true);
            RecordingLauncher launcher;
            RecordsTableWidget table(nullptr);
            table.setRootFolder(root);
            act(table);
            QStringList lines;
            for (const ScriptedDialogs::Box &box : std::as_const(dialogs.boxes))
                lines << box.title + QStringLiteral(" | ") +
                             QString(box.text).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
            lines << notes();
            return krtest::writeText(out, lines.join(QLatin1Char('\n'))) ? 0 : 1;
        },
        &output, timeoutMs);
    seen.boxes = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return seen;
}

} // namespace

class TestSharedRecords : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_home;    // the owner's home (0700)
    QString m_private; // his private folder in it (0700)
    QString m_secret;  // his private record's sidecar there
    QString m_records; // his records tree (2775, the group's)
    QString m_group;   // a group folder of it (2775)
    QString m_hers;    // her own sub-folder of the group folder (2755)
    QByteArray m_secretBytes;

    QString records(const QString &relative) const { return m_records + QLatin1Char('/') + relative; }

    // Her links, the private sidecar (of the mode asked for) unchanged, and
    // nothing of it that she may read.
    void verifyNothingHanded(const QStringList &herLinks)
    {
        QCOMPARE(bytesOf(m_secret), m_secretBytes);
        for (const QString &link : herLinks)
            QCOMPARE(linkAt(link), QString::number(kColleague) + " -> " + m_secret);
        QCOMPARE(markedAndReadableByHer(m_records), QStringList());
    }

    // In place of her link at the group record's sidecar: his own link,
    // which leads to her link (in her folder) to his private sidecar. Her
    // link's path.
    QStringList chainAtTheSidecar()
    {
        const QString sidecar = m_group + "/100.edf.settings";
        const QString hers = m_hers + "/theirs.settings";
        if (!QFile::remove(sidecar) || !linkOf(kColleague, m_secret, hers) || !QFile::link(hers, sidecar) ||
            ::lchown(QFile::encodeName(sidecar).constData(), kOwner, kClinic) != 0)
            qWarning() << "the chain of links could not be made";
        return {hers};
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the two accounts need the superuser");
        LanguageContext::setLanguage("en_US");
        krtest::installLook();
    }

    // <dir>/home/private/secret.edf(.settings), secret.zip: the owner's, in
    // his 0700 home. <dir>/records/group: his group folder (2775) with his
    // record 100.edf and 100.log, and her link 100.edf.settings to his
    // private sidecar; group/hers: her folder (2755) with her record
    // mine.edf and her link mine.edf.settings to his private sidecar.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const QString base = QDir(m_dir->path()).canonicalPath();
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        m_home = base + "/home";
        m_private = m_home + "/private";
        m_secret = m_private + "/secret.edf.settings";
        m_records = base + "/records";
        m_group = m_records + "/group";
        m_hers = m_group + "/hers";
        QVERIFY(QDir().mkpath(m_private) && QDir().mkpath(m_hers) && QDir().mkpath(m_home + "/.local/share"));
        m_secretBytes = "<Experiment><PatientComment>" + kMarker + "</PatientComment></Experiment>\n";
        QVERIFY(putBytes(m_private + "/secret.edf", "the owner's private record"));
        QVERIFY(putBytes(m_secret, m_secretBytes));
        QString error;
        QVERIFY2(ZipArchive::compressFiles(m_private + "/secret.zip", {{m_secret, "secret.edf.settings"}}, &error),
                 qPrintable(error));
        for (const QString &path : {m_home, m_home + "/.local", m_home + "/.local/share", m_private})
            QVERIFY(setOwner(path, kOwner, kOwner, 0700));
        for (const char *name : {"/secret.edf", "/secret.edf.settings", "/secret.zip"})
            QVERIFY(setOwner(m_private + QLatin1String(name), kOwner, kOwner, 0644));
        QVERIFY(setOwner(m_records, kOwner, kClinic, 02775) && setOwner(m_group, kOwner, kClinic, 02775));
        QVERIFY(setOwner(m_hers, kColleague, kClinic, 02755));
        QVERIFY(putBytes(m_group + "/100.edf", "the group's record") && putBytes(m_group + "/100.log", "its log"));
        QVERIFY(setOwner(m_group + "/100.edf", kOwner, kClinic, 0664) &&
                setOwner(m_group + "/100.log", kOwner, kClinic, 0664));
        QVERIFY(linkOf(kColleague, m_secret, m_group + "/100.edf.settings"));
        QVERIFY(putBytes(m_hers + "/mine.edf", "her record"));
        QVERIFY(setOwner(m_hers + "/mine.edf", kColleague, kClinic, 0644));
        QVERIFY(linkOf(kColleague, m_secret, m_hers + "/mine.edf.settings"));
        QCOMPARE(markedAndReadableByHer(m_records), QStringList());
    }

    void cleanup() { m_dir.reset(); }

    // "Export chosen to .zip" into the group folder packs the record
    // without the sidecar she linked to his private one, whatever its mode,
    // in the group folder and in her own folder, and tells him so.
    void exportPacksNothingOfHis_data()
    {
        QTest::addColumn<QString>("record"); // relative to the records folder
        QTest::addColumn<int>("secretMode");
        QTest::addColumn<bool>("throughHisLink"); // his own link at the group record's sidecar leads to hers
        QTest::newRow("a group record, the private sidecar 0644") << "group/100.edf" << 0644 << false;
        QTest::newRow("a group record, the private sidecar 0600") << "group/100.edf" << 0600 << false;
        QTest::newRow("her record in her own folder") << "group/hers/mine.edf" << 0644 << false;
        QTest::newRow("a group record, his own link to her link") << "group/100.edf" << 0644 << true;
    }
    void exportPacksNothingOfHis()
    {
        QFETCH(QString, record);
        QFETCH(int, secretMode);
        QFETCH(bool, throughHisLink);
        QVERIFY(::chmod(QFile::encodeName(m_secret).constData(), mode_t(secretMode)) == 0);
        const QStringList herLinks = (throughHisLink ? chainAtTheSidecar() : QStringList{m_group + "/100.edf.settings"})
                                     << m_hers + "/mine.edf.settings";
        const QString archive = m_group + "/out.zip";
        const Seen seen = asOwner(m_records, [&](RecordsTableWidget &table) {
            UserDialogs::setSaveFileName([&archive](QWidget *, const QString &, const QString &, const QString &,
                                                    QString *, QFileDialog::Options) { return archive; });
            table.findItem(records(record))->setCheckedState(true);
            ExportToZipAction(&table).trigger();
        });
        QCOMPARE(seen.code, 0);
        QCOMPARE(entryNames(archive).filter(".edf"), QStringList{record});
        verifyNothingHanded(herLinks);
        QCOMPARE(seen.boxes.size(), 1);
        QVERIFY2(seen.boxes.first().startsWith("Export to .zip | ") &&
                     seen.boxes.first().contains(record + ".settings (another user's link, which is not followed)"),
                 qPrintable(seen.text()));
    }

    // "Copy" of the group record copies the record and its log, never the
    // private sidecar through her link, and tells him so.
    void copyMakesNoCopyOfHis_data()
    {
        QTest::addColumn<int>("secretMode");
        QTest::addColumn<bool>("throughHisLink"); // his own link at the name leads to hers
        QTest::newRow("the private sidecar 0644") << 0644 << false;
        QTest::newRow("the private sidecar 0600") << 0600 << false;
        QTest::newRow("his own link to her link, the private sidecar 0644") << 0644 << true;
    }
    void copyMakesNoCopyOfHis()
    {
        QFETCH(int, secretMode);
        QFETCH(bool, throughHisLink);
        QVERIFY(::chmod(QFile::encodeName(m_secret).constData(), mode_t(secretMode)) == 0);
        const QStringList herLinks = throughHisLink ? chainAtTheSidecar() : QStringList{m_group + "/100.edf.settings"};
        const Seen seen = asOwner(m_records, [this](RecordsTableWidget &table) {
            CopyAction(table.findItem(m_group + "/100.edf"), &table).trigger();
        });
        QCOMPARE(seen.code, 0);
        QCOMPARE(bytesOf(m_group + "/100 (1).edf"), QByteArray("the group's record"));
        QCOMPARE(bytesOf(m_group + "/100 (1).log"), QByteArray("its log"));
        QVERIFY(!present(m_group + "/100 (1).edf.settings"));
        verifyNothingHanded(herLinks);
        QCOMPARE(seen.boxes.size(), 1);
        QVERIFY2(seen.boxes.first().startsWith("Copy record | ") &&
                     seen.boxes.first().contains("group/100.edf.settings (another user's link, which is not followed)"),
                 qPrintable(seen.text()));
    }

    // A paste or a move to the trash takes the record's own files; her link
    // at its sidecar's name stays where it is, hers, and he is told.
    void movesLeaveHerLinkWhereItIs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("movedTo"); // where the record's files are afterwards
        QTest::addColumn<QString>("title");
        QTest::newRow("paste into the records folder") << "paste" << "records" << "Paste";
        QTest::newRow("move to the trash") << "trash" << "trash" << "Remove records";
    }
    void movesLeaveHerLinkWhereItIs()
    {
        QFETCH(QString, action);
        QFETCH(QString, movedTo);
        QFETCH(QString, title);
        const QString trash = m_home + "/.local/share";
        const Seen seen = asOwner(m_records, [&](RecordsTableWidget &table) {
            BaseItem *record = table.findItem(m_group + "/100.edf");
            if (action == "paste") {
                table.cutItems.insert(record);
                PasteAction(table.rootItem, &table).trigger();
            } else {
                qputenv("XDG_DATA_HOME", QFile::encodeName(trash));
                table.removeItems({record});
            }
        });
        QCOMPARE(seen.code, 0);
        const QString there = movedTo == "records" ? m_records : trash + "/Trash/files";
        QCOMPARE(bytesOf(there + "/100.edf"), QByteArray("the group's record"));
        QCOMPARE(bytesOf(there + "/100.log"), QByteArray("its log"));
        QVERIFY(!present(there + "/100.edf.settings"));
        QVERIFY(!present(m_group + "/100.edf"));
        verifyNothingHanded({m_group + "/100.edf.settings"});
        QCOMPARE(seen.boxes.size(), action == "trash" ? 2 : 1); // the trash asks first
        QVERIFY2(seen.boxes.last().startsWith(title + " | These files are left as they are") &&
                     seen.boxes.last().contains("group/100.edf.settings (another user's link, which is not followed)"),
                 qPrintable(seen.text()));
    }

    // "Import from .zip" of what stands at the archive's name in the group
    // folder: a pipe, her link to his private archive, a file that another
    // program holds a lease on. Each is refused at once with the reason;
    // nothing is unpacked and nothing waits.
    void importRefusesAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // a part of the message
        QTest::newRow("a pipe") << "pipe" << "pipe";
        QTest::newRow("her link to his private archive") << "link" << "another user's link";
        QTest::newRow("a file another program holds a lease on") << "lease" << "cannot be read";
    }
    void importRefusesAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString archive = m_group + "/in.zip";
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(archive).constData(), 0644), 0);
            QVERIFY(setOwner(archive, kOwner, kClinic, 0644));
        } else if (kind == "link") {
            QVERIFY(linkOf(kColleague, m_private + "/secret.zip", archive));
        } else {
            // A copy of his archive that only he reads.
            QVERIFY(QFile::copy(m_private + "/secret.zip", archive) && setOwner(archive, kOwner, kOwner, 0600));
        }
        const QMap<QString, QByteArray> before = krtest::folderSnapshot(m_records);
        std::unique_ptr<krtest::LockHolder> lease;
        if (kind == "lease") {
            // Another program's write lease, which it does not give up when
            // asked: an open that waits for it waits for the system's time.
            lease = std::make_unique<krtest::LockHolder>(krtest::LockHolder::TakeLock([archive] {
                ::signal(SIGIO, SIG_IGN);
                const int fd = ::open(QFile::encodeName(archive).constData(), O_RDONLY | O_CLOEXEC);
                return fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            }));
            QVERIFY(lease->isHeld());
        }
        QElapsedTimer clock;
        clock.start();
        const Seen seen = asOwner(
            m_records,
            [&](RecordsTableWidget &table) {
                UserDialogs::setOpenFileName([&archive](QWidget *, const QString &, const QString &, const QString &,
                                                        QString *, QFileDialog::Options) { return archive; });
                ImportFromZipAction(table.findItem(m_group), &table).trigger();
            },
            20000);
        QVERIFY2(seen.code == 0, "the import did not end");
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(seen.boxes.size(), 1);
        QVERIFY2(seen.boxes.first().startsWith("Import from .zip | The archive was not imported.") &&
                     seen.boxes.first().contains("in.zip") && seen.boxes.first().contains(reason),
                 qPrintable(seen.text()));
        lease.reset();
        QCOMPARE(krtest::folderSnapshot(m_records), before);
        verifyNothingHanded({m_group + "/100.edf.settings"});
    }

    // His records folder is his own link to the group's pub/records; she
    // puts her link to his private folder in its place. The listing does
    // not go through her link and says why; no action goes through it,
    // also on an item listed before she put it there: his private files
    // stay as they are, and he is told why.
    void rootThroughHerLink_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told"); // how what he saw begins
        QTest::newRow("listing") << "listing" << "note | Not listed | <p>What the records folder holds is not listed: ";
        QTest::newRow("rename of a record listed before")
            << "rename" << "Rename | These files or folders could not be renamed: /  / secret.edf (";
        QTest::newRow("trash of a record listed before")
            << "trash" << "Remove records | These files could not be moved to the trash: /  / secret.edf (";
        QTest::newRow("a new folder in the records folder")
            << "new folder" << "Create folder | This folder could not be created: /  / ";
    }
    void rootThroughHerLink()
    {
        QFETCH(QString, action);
        QFETCH(QString, told);
        // pub: the group's (2775); pub/records: its records, with a record
        // named as his private one; pub/swap: her link to his private folder.
        const QString pub = QFileInfo(m_records).absolutePath() + "/pub";
        const QString shared = pub + "/records";
        const QString root = m_home + "/Records";
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(setOwner(pub, kOwner, kClinic, 02775) && setOwner(shared, kOwner, kClinic, 02775));
        QVERIFY(putBytes(shared + "/secret.edf", "the group's record"));
        QVERIFY(setOwner(shared + "/secret.edf", kOwner, kClinic, 0664));
        QVERIFY(linkOf(kColleague, m_private, pub + "/swap"));
        QVERIFY(QFile::link(shared, root) && ::lchown(QFile::encodeName(root).constData(), kOwner, kOwner) == 0);
        const QMap<QString, QByteArray> privateBefore = krtest::folderSnapshot(m_private);
        const QString trash = m_home + "/.local/share";

        const Seen seen = asOwner(QString(), [&](RecordsTableWidget &table) {
            qputenv("XDG_DATA_HOME", QFile::encodeName(trash));
            // She puts her link in place of pub/records (her link keeps its owner).
            const auto herSwap = [&] {
                return ::rename(QFile::encodeName(shared).constData(),
                                QFile::encodeName(pub + "/records.before").constData()) == 0 &&
                       ::rename(QFile::encodeName(pub + "/swap").constData(), QFile::encodeName(shared).constData()) ==
                           0;
            };
            const bool listedBefore = action == "rename" || action == "trash";
            if (!listedBefore && !herSwap())
                notes() << "the swap failed";
            table.setRootFolder(root);
            if (listedBefore && (!table.findItem(root + "/secret.edf") || !herSwap()))
                notes() << "not listed before the swap";
            ModalScript script;
            script.add([](QWidget *window) {
                if (auto *dialog = qobject_cast<FilenameDialog *>(window)) {
                    dialog->lineEdit()->setText("renamed");
                    dialog->okButton()->click();
                }
            });
            if (action == "listing") {
                notes() << "note | " + table.rootItem->text(1) + " | " + table.rootItem->toolTip(1) + " | " +
                               QString::number(table.rootItem->childCount());
            } else if (action == "rename") {
                RenameAction(table.findItem(root + "/secret.edf"), &table).trigger();
            } else if (action == "trash") {
                table.removeItems({table.findItem(root + "/secret.edf")});
            } else {
                CreateFolderAction(table.rootItem, &table).trigger();
            }
        });
        QCOMPARE(seen.code, 0);
        QStringList boxes = seen.boxes;
        if (action == "trash" && !boxes.isEmpty())
            boxes.removeFirst(); // the question
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(told), qPrintable(seen.text()));
        QVERIFY2(boxes.first().contains(shared + " is another user's link; it is not followed."),
                 qPrintable(seen.text()));
        if (action == "listing")
            QVERIFY2(boxes.first().endsWith(" | 0"), qPrintable(seen.text()));
        QCOMPARE(krtest::folderSnapshot(m_private), privateBefore);
        QCOMPARE(linkAt(shared), QString::number(kColleague) + " -> " + m_private);
        QCOMPARE(krtest::allEntries(trash + "/Trash/files"), QStringList());
    }

    // How the records folder behind her link looks to him: the records
    // folder says it is not listed, and why, in its tool tip.
    void rootThroughHerLinkScreenshot()
    {
        const QString pub = QFileInfo(m_records).absolutePath() + "/pub";
        QVERIFY(QDir().mkpath(pub));
        QVERIFY(linkOf(kColleague, m_private, pub + "/records"));
        RecordsTableWidget table(nullptr);
        table.resize(560, 320);
        table.setRootFolder(pub + "/records");
        QCOMPARE(table.rootItem->childCount(), 0);
        QCOMPARE(table.rootItem->text(1), QString("Not listed"));
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.tree->setColumnWidth(0, 200);
        const QRect rect = table.tree->visualItemRect(table.rootItem);
        const QPoint at(table.tree->header()->sectionViewportPosition(1) + 20, rect.center().y());
        bool tipShown = true;
        QVERIFY(krtest::saveScreenshots(&table, "records-table-root-not-listed", [&] {
            QToolTip::showText(table.tree->viewport()->mapToGlobal(at), table.rootItem->toolTip(1),
                               table.tree->viewport());
            tipShown = tipShown && QToolTip::isVisible();
        }));
        QVERIFY(tipShown);
        QToolTip::hideText();
    }
};

KR_TEST_MAIN(TestSharedRecords)
#include "tst_sharedrecords.moc"
