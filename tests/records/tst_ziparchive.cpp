// Zip archives: round trips, archives read by Python's zipfile and Info-ZIP,
// archives made by zipfile, hostile archives, interrupted calls, archives on
// the file systems of USB sticks and on a device that stores other bytes.
#include "FileBytes.h"
#include "KrAccounts.h"
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrFuseMount.h"
#include "KrRecord100.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrZipSpec.h"
#include "records/zip/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using Files = QMap<QString, QByteArray>; // relative path -> content (folders end with "/")

// Fills only whole 32-bit words, from a generator seeded with seed, so the same seed and size give
// the same bytes. Every size used here is a multiple of four.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Returns the lowercase hex of the SHA-256 hash, the form compared in snapshots and against the
// Python reader's sha256 values.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The snapshot (see krtest::folderSnapshot) of a folder holding these files and folders.
Files hashed(const Files &files)
{
    // Maps folder keys, which end in "/", to an empty value and file keys to their hash, so the
    // result compares directly with folderSnapshot's result.
    Files result;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        result.insert(it.key(), it.key().endsWith('/') ? QByteArray() : sha256(it.value()));
    return result;
}

// Keys ending in "/" only create that folder. Other keys create their parent folders first, so a
// file can be listed without its folder entry.
void writeFiles(const QString &folder, const Files &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = folder + '/' + it.key();
        if (it.key().endsWith('/')) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QVERIFY inside this void helper returns only from the helper. A failed write stops the
        // remaining files, but not the calling test.
        QVERIFY(recordstest::writeBytes(path, it.value()));
    }
}

// Nested folders, Cyrillic names, an empty file, an empty folder and a few MB of random bytes.
Files sampleTree()
{
    // QMap keeps the keys sorted. The folder entries Study, Study/Deep, Архив and Пустая папка are
    // listed explicitly, so the tree after extraction can match this map entry for entry.
    return {
        {"2024.03.01-10.15.30.123.edf", "EDF header and samples"},
        {"2024.03.01-10.15.30.123.edf.settings", "<PostProcessingSettings/>"},
        {"Study/", {}},
        {"Study/Deep/", {}},
        {"Study/Deep/deep.edf", QByteArray(200000, 'x')},
        {"Архив/", {}},
        {"Архив/запись 1.edf", "запись"},
        {"Архив/пусто.log", {}},
        {"Пустая папка/", {}},
        {"random.bin", randomBytes(3 * 1024 * 1024, 7)},
    };
}

// The read calls this process has made so far (Linux); -1 when unknown.
qint64 readCalls()
{
    // Reads syscr, Linux's count of read system calls, from /proc/self/io. The tests subtract two
    // readings to bound how many reads a single call makes.
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // "syscr:" is six characters, so mid(6) leaves the number with spaces around it, which
        // trimmed removes.
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Runs tools/ref_zip.py with "read" on the archive and parses its JSON. The tests read the key
// testzip from it, and entries carrying name, sha256, flag_bits, create_system and is_dir.
QJsonObject pythonRead(const QString &archive)
{
    return QJsonDocument::fromJson(krtest::runPython("tools/ref_zip.py", {"read", archive})).object();
}

struct Run
{
    // Stays -1, with output left empty, when the tool did not finish in time.
    int exitCode = -1;
    QString output;
};

// Runs program in folder with LC_ALL=C.UTF-8, so the messages matched here come in fixed words and
// names decode as UTF-8. Standard error is merged into the output. input is written to standard
// input, which is then closed, so a tool that reads it, as zip -z does for a comment, sees its
// end. The call waits up to 60 s.
Run runTool(const QString &program, const QStringList &args, const QString &folder = {}, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Zip records written field by field, for archives no writer makes: stored
// entries without data descriptors or extra fields. The format names each
// value's size as Python's struct does: H 2 bytes, I 4, Q 8, little-endian.
QByteArray pack(const char *format, std::initializer_list<quint64> values)
{
    QByteArray bytes;
    const quint64 *value = values.begin();
    for (const char *f = format; *f; ++f, ++value) {
        const int size = *f == 'H' ? 2 : *f == 'I' ? 4 : 8;
        for (int i = 0; i < size; ++i)
            bytes += char(*value >> (8 * i));
    }
    return bytes;
}

quint32 crcOf(const QByteArray &data)
{
    // Returns zlib's CRC-32 of the data, starting from 0, which is the value zip headers carry.
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// Packs a zip (MS-DOS) date: years since 1980 in bits 9 to 15, the month in bits 5 to 8 and the
// day in bits 0 to 4. The time written beside it is 0.
constexpr quint16 kDate = (2024 - 1980) << 9 | 3 << 5 | 1;

// Writes the 30 fixed bytes (signature, version needed 1.0, no flags, method 0 stored, time 0,
// kDate, CRC, two equal sizes, name length and no extra field), then the name and the data. For
// "r.edf" with 60 bytes that is 30 + 5 + 60 = 95 bytes.
QByteArray localHeader(const QByteArray &name, const QByteArray &data)
{
    const quint64 size = quint64(data.size());
    return pack("IHHHHHIIIHH", {0x04034b50, 10, 0, 0, 0, kDate, crcOf(data), size, size, quint64(name.size()), 0}) +
           name + data;
}

// The header declares an extra field of `extraLength` bytes; none follow.
QByteArray centralHeader(const QByteArray &name, const QByteArray &data, quint32 localOffset, quint16 extraLength = 0)
{
    // Writes 46 fixed bytes plus the name, 51 bytes for "r.edf". The header is made by 0x031e,
    // needs version 1.0 and is stored, with no comment and disk 0. Its external attributes carry
    // the Unix mode 0100644, a regular rw-r--r-- file, in their upper 16 bits.
    const quint64 size = quint64(data.size());
    return pack("IHHHHHHIIIHHHHHII", {0x02014b50, 0x031e, 10, 0, 0, 0, kDate, crcOf(data), size, size,
                                      quint64(name.size()), extraLength, 0, 0, 0, 0100644u << 16, localOffset}) +
           name;
}

// Writes the 22-byte end of central directory record: disk 0, the directory on disk 0, the count
// twice (this disk and total), the directory's size and offset, and no comment.
QByteArray endRecord(quint16 count, quint32 directorySize, quint32 directoryOffset)
{
    return pack("IHHHHIIH", {0x06054b50, 0, 0, count, count, directorySize, directoryOffset, 0});
}

// Writes the 56-byte zip64 end record. The value 44 is the size of what follows its first 12
// bytes. Made-by and needed versions are 45, disks are 0, and the counts, size and offset are then
// written as 64-bit values.
QByteArray zip64EndRecord(quint64 count, quint64 directorySize, quint64 directoryOffset)
{
    return pack("IQHHIIQQQQ", {0x06064b50, 44, 45, 45, 0, 0, count, count, directorySize, directoryOffset});
}

// Writes the 20-byte locator: disk 0, the zip64 end record's offset, and one disk in total.
QByteArray zip64Locator(quint64 endRecordOffset)
{
    return pack("IIQI", {0x07064b50, 0, endRecordOffset, 1});
}

constexpr quint16 kPastTheEnd = 49997; // an extra field this long runs past the end of these archives

// One entry r.edf of 60 bytes after a zip64 end record at offset 0 that
// counts nothing, with a locator pointing at it; the entry is described by
// the 32-bit end record.
QByteArray afterZip64EndAtZero(quint32 localOffset, quint16 extraLength)
{
    // With the defaults, the layout is: zip64 record at 0 (56 bytes), local header at 56 (95
    // bytes), locator at 151 (20 bytes), central header at 171 (51 bytes), and end record at 222,
    // for 244 bytes in all. A localOffset of 0 writes the local header's real offset, 56; any
    // other value is written as given.
    const QByteArray head = zip64EndRecord(0, 0, 0);
    const QByteArray local = localHeader("r.edf", QByteArray(60, 'x'));
    const QByteArray central =
        centralHeader("r.edf", QByteArray(60, 'x'), localOffset ? localOffset : head.size(), extraLength);
    // 56 + 95 + 20 = 171, the offset where the central header starts, right after the locator.
    const qsizetype directory = head.size() + local.size() + 20;
    return head + local + zip64Locator(0) + central + endRecord(1, central.size(), directory);
}

} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Every test file lives under m_dir, which init replaces before each test, so each test starts
    // in an empty folder.
    QString path(const QString &relative) const { return m_dir->path() + '/' + relative; }

    // Has the helper write a zip archive of layout at name inside the test folder, and returns the
    // archive's path. The layouts used give entries and, in some tests, patches.
    QString makeArchive(const QString &name, const QJsonObject &layout)
    {
        krtest::makeZip(path(name), layout);
        return path(name);
    }

private slots:
    // Every test here writes or reads archives through the Python helpers, so without python3 the
    // whole class is skipped.
    void initTestCase()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
    }

    void init()
    {
        // Creates a fresh QTemporaryDir for each test; replacing the pointer destroys the previous
        // folder along with its contents.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void roundTrip()
    {
        const Files tree = sampleTree();
        writeFiles(path("source"), tree);
        QString error;
        QVERIFY2(ZipArchive::compressFolder(path("records.zip"), path("source"), &error), qPrintable(error));
        QVERIFY(QDir().mkdir(path("target")));
        QVERIFY2(ZipArchive::extractAll(path("records.zip"), path("target"), &error), qPrintable(error));
        // Compressing the folder and then extracting it into an empty target must recreate every
        // file and folder byte for byte, including the empty file and the empty folder.
        QCOMPARE(krtest::folderSnapshot(path("target")), hashed(tree));
        // No temporary file stays beside the archive.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"records.zip"});
    }

    void othersReadOurArchive()
    {
        const Files tree = sampleTree();
        writeFiles(path("source"), tree);
        QString error;
        QVERIFY2(ZipArchive::compressFolder(path("records.zip"), path("source"), &error), qPrintable(error));

        // Python's zipfile: names, content, the UTF-8 flag on non-ASCII names, no CRC error.
        const QJsonObject read = pythonRead(path("records.zip"));
        // testzip must be present and null, which is what zipfile's testzip gives when no member
        // fails its CRC check.
        QVERIFY(read.contains("testzip"));
        QVERIFY(read.value("testzip").isNull());
        Files seen;
        for (const QJsonValue &value : read.value("entries").toArray()) {
            const QJsonObject e = value.toObject();
            const QString name = e.value("name").toString();
            // A name seen twice means the archive holds a duplicate entry.
            QVERIFY2(!seen.contains(name), qPrintable(name));
            seen.insert(name, e.value("sha256").toString().toLatin1());
            const bool ascii = QRegularExpression("^[\\x00-\\x7f]*$").match(name).hasMatch();
            // Bit 11 (0x800) of the general-purpose flags marks a name as UTF-8, and every
            // non-ASCII name must carry it.
            if (!ascii)
                QVERIFY2(e.value("flag_bits").toInt() & 0x800, qPrintable(name));
            // A create_system of 3 means Unix in the zip format's made-by byte.
            QCOMPARE(e.value("create_system").toInt(), 3);
            QCOMPARE(e.value("is_dir").toBool(), name.endsWith('/'));
        }
        Files expected;
        // Unlike hashed, this gives folders the hash of their empty content, which is how the
        // script's entries report them.
        for (auto it = tree.cbegin(); it != tree.cend(); ++it)
            expected.insert(it.key(), sha256(it.value()));
        QCOMPARE(seen, expected);

        // Info-ZIP: the test finds no error, the listing holds exactly the entries.
        const Run test = runTool("unzip", {"-t", path("records.zip")});
        QCOMPARE(test.exitCode, 0);
        QVERIFY2(test.output.contains("No errors detected"), qPrintable(test.output));
        const Run list = runTool("unzip", {"-l", path("records.zip")});
        QCOMPARE(list.exitCode, 0);
        QStringList listed;
        // Matches the lines of unzip -l: size, a date with the year at either end, time, then the
        // name, which may contain spaces. The header and total lines do not match.
        const QRegularExpression line("^\\s*\\d+\\s+\\d{2,4}-\\d\\d-\\d{2,4}\\s+\\d\\d:\\d\\d\\s+(.+)$");
        for (const QString &text : list.output.split('\n')) {
            const auto match = line.match(text);
            if (match.hasMatch())
                listed << match.captured(1);
        }
        // Both lists are sorted: QMap keys come sorted, and the listing is sorted here.
        listed.sort();
        QCOMPARE(listed, QStringList(tree.keys()));
    }

    void compressFilesAddsFolderEntries()
    {
        writeFiles(path("s"), {{"x.edf", "x"}, {"x.edf.settings", "s"}, {"y.edf", "y"}});
        // The same source file is packed under two names, and the names imply folders that no
        // source names.
        const QList<ZipArchive::Source> sources = {{path("s/x.edf"), "a/b/x.edf"},
                                                   {path("s/x.edf.settings"), "a/b/x.edf.settings"},
                                                   {path("s/y.edf"), "a/y.edf"},
                                                   {path("s/y.edf"), "y.edf"}};
        QString error;
        QVERIFY2(ZipArchive::compressFiles(path("out.zip"), sources, &error), qPrintable(error));
        QList<ZipArchive::Entry> entries;
        QVERIFY(ZipArchive::entries(path("out.zip"), &entries, &error));
        QStringList names;
        // Entries come back in archive order. Each is flagged UTF-8 and is marked as a folder
        // exactly when its name ends in "/".
        for (const ZipArchive::Entry &e : std::as_const(entries)) {
            names << e.name;
            QVERIFY(e.utf8);
            QCOMPARE(e.folder, e.name.endsWith('/'));
            // Folder entries are stored (method 0); files are deflated (method 8).
            QCOMPARE(e.method, e.folder ? 0 : 8);
        }
        // The missing folder entries a/ and a/b/ are added, each before the first entry inside it;
        // the given entries otherwise keep their order.
        QCOMPARE(names, (QStringList{"a/", "a/b/", "a/b/x.edf", "a/b/x.edf.settings", "a/y.edf", "y.edf"}));
    }

    void compressFilesRefusesNamesItCouldNotExtract_data()
    {
        QTest::addColumn<QStringList>("entryNames");
        QTest::addColumn<QString>("told");
        // Each row lists entry names, all packed from one small source file, and text the error
        // must contain.
        QTest::newRow("parent part") << QStringList{"../x.edf"} << "../x.edf";
        QTest::newRow("absolute") << QStringList{"/x.edf"} << "/x.edf";
        QTest::newRow("backslash") << QStringList{"a\\x.edf"} << "a\\x.edf";
        QTest::newRow("folder name") << QStringList{"a/"} << "a/";
        // The extraction could not place both.
        QTest::newRow("a file, then a folder of its name")
            << QStringList{"a", "a/x.edf"} << "a: the name is used for a file and for a folder";
        QTest::newRow("a folder, then a file of its name")
            << QStringList{"r/a/x.edf", "r/a"} << "r/a: the name is used for a file and for a folder";
    }
    void compressFilesRefusesNamesItCouldNotExtract()
    {
        QFETCH(QStringList, entryNames);
        QFETCH(QString, told);
        writeFiles(path("s"), {{"x.edf", "x"}});
        QList<ZipArchive::Source> sources;
        for (const QString &name : std::as_const(entryNames))
            sources.append({path("s/x.edf"), name});
        QString error;
        // The call fails and leaves no archive at the output path.
        QVERIFY(!ZipArchive::compressFiles(path("out.zip"), sources, &error));
        QVERIFY2(error.contains(told), qPrintable(error));
        QVERIFY(!QFile::exists(path("out.zip")));
    }

    // Archives written by the zipfile helper. Each row gives the entries with name, content,
    // method and name encoding, the tree that extraction must produce, and whether each entry is
    // flagged UTF-8.
    void archivesOfZipfileExtract_data()
    {
        QTest::addColumn<QJsonArray>("layout");
        QTest::addColumn<Files>("expected");
        QTest::addColumn<QList<bool>>("utf8Flags");
        const QByteArray text = "R peaks 1000 1800.5\n";
        const QByteArray random = randomBytes(512 * 1024, 3);
        QTest::newRow("stored, ASCII") << QJsonArray{krtest::zipEntry("a.edf", text, "stored")}
                                       << Files{{"a.edf", text}} << QList<bool>{false};
        QTest::newRow("deflated, Cyrillic with bit 11")
            << QJsonArray{krtest::zipEntry("запись.edf", random)} << Files{{"запись.edf", random}} << QList<bool>{true};
        // Without bit 11 the UTF-8 name is still listed correctly, and extraction creates its
        // folder Архив/ even though no entry names it.
        QTest::newRow("UTF-8 name without bit 11")
            << QJsonArray{krtest::zipEntry("Архив/запись.log", text, "deflated", "utf-8")}
            << Files{{"Архив/", {}}, {"Архив/запись.log", text}} << QList<bool>{false};
        // A name in code page 437, the zip format's default encoding, comes back as the same
        // characters.
        QTest::newRow("code page 437 name without bit 11")
            << QJsonArray{krtest::zipEntry("Äpfel ñ.txt", text, "stored", "cp437")} << Files{{"Äpfel ñ.txt", text}}
            << QList<bool>{false};
        QTest::newRow("folder entries, nested file, empty file")
            << QJsonArray{krtest::zipEntry("a/", {}, "stored"), krtest::zipEntry("a/b/", {}, "stored"),
                          krtest::zipEntry("a/b/x.edf", random), krtest::zipEntry("a/empty.log", {}),
                          krtest::zipEntry("c/", {}, "stored")}
            << Files{{"a/", {}}, {"a/b/", {}}, {"a/b/x.edf", random}, {"a/empty.log", {}}, {"c/", {}}}
            << QList<bool>{false, false, false, false, false};
    }
    void archivesOfZipfileExtract()
    {
        QFETCH(QJsonArray, layout);
        QFETCH(Files, expected);
        QFETCH(QList<bool>, utf8Flags);
        const QString archive = makeArchive("made.zip", {{"entries", layout}});
        QList<ZipArchive::Entry> entries;
        QString error;
        QVERIFY2(ZipArchive::entries(archive, &entries, &error), qPrintable(error));
        // Entries must be listed in archive order, refusals must find nothing, and extraction must
        // give exactly the expected tree.
        QCOMPARE(entries.size(), layout.size());
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].name, layout[i].toObject().value("name").toString());
            // value(i) gives false past the end of the list, but every row gives one flag per
            // entry.
            QCOMPARE(entries[i].utf8, utf8Flags.value(i));
        }
        QVERIFY(ZipArchive::refusals(entries).isEmpty());
        QVERIFY(QDir().mkdir(path("target")));
        QVERIFY2(ZipArchive::extractAll(archive, path("target"), &error), qPrintable(error));
        QCOMPARE(krtest::folderSnapshot(path("target")), hashed(expected));
    }

    // Every hostile layout starts with a harmless entry, so a pass also shows that extraction is
    // all or nothing: the first entry must not be left behind when a later one is refused.
    void hostileArchives_data()
    {
        QTest::addColumn<QJsonObject>("layout");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("outside");       // a path the archive aims at outside the target
        QTest::addColumn<bool>("lastAloneRefused"); // the last entry is refused on its own too
        const QJsonObject ok = krtest::zipEntry("ok.edf", "harmless data that comes first");
        auto layout = [&ok](const QJsonArray &entries, const QJsonArray &patch = {}) {
            QJsonArray all{ok};
            for (const QJsonValue &e : entries)
                all << e;
            return QJsonObject{{"entries", all}, {"patch", patch}};
        };
        const QByteArray data = "data that must never land anywhere";
        // Builds the layout with the hostile entry at index 1, together with a patch of the given
        // kind aimed at that entry.
        auto patched = [&](const QJsonObject &e, const QString &kind) {
            return layout({e}, {QJsonObject{{"entry", 1}, {"kind", kind}}});
        };
        // A symbolic-link entry whose content, the link's target, is /etc. It comes after
        // link/passwd in the layout.
        QJsonObject link = krtest::zipEntry("link", "/etc");
        link.insert("symlink", true);
        QJsonObject truncated = layout({krtest::zipEntry("big.edf", randomBytes(100000, 5))});
        truncated.insert("truncate", 0.6);
        // outside is relative to the sandbox: "../evil" taken from sandbox/target would land at
        // sandbox/evil, and "a/../../b" would land at sandbox/b.
        QTest::newRow("../evil") << layout({krtest::zipEntry("../evil", data)}) << "parent folder (..)"
                                 << "evil" << true;
        QTest::newRow("/tmp/abs") << layout({krtest::zipEntry("/tmp/abs", data)}) << "absolute path"
                                  << "/tmp/abs" << true;
        QTest::newRow("a/../../b") << layout({krtest::zipEntry("a/../../b", data)}) << "parent folder (..)"
                                   << "b" << true;
        QTest::newRow("C:\\x") << layout({krtest::zipEntry("C:\\x", data)}) << "drive letter"
                               << "" << true;
        QTest::newRow("C:x") << layout({krtest::zipEntry("C:x", data)}) << "drive letter"
                             << "" << true;
        QTest::newRow("backslash") << layout({krtest::zipEntry("a\\..\\..\\b", data)}) << "backslash"
                                   << "b" << true;
        QTest::newRow("control character") << layout({krtest::zipEntry("a\tb", data)}) << "control characters"
                                           << "" << true;
        QTest::newRow("empty part") << layout({krtest::zipEntry("a//b", data)}) << "empty or \".\" part"
                                    << "" << true;
        QTest::newRow("symlink") << layout({krtest::zipEntry("link/passwd", data), link}) << "symbolic link"
                                 << "" << true;
        QTest::newRow("duplicate") << layout({krtest::zipEntry("ok.edf", data)}) << "duplicate name"
                                   << "" << true;
        // On its own, ok.edf/x is fine; only the pair of names is refused, so lastAloneRefused is
        // false.
        QTest::newRow("file and folder") << layout({krtest::zipEntry("ok.edf/x", data)})
                                         << "used for a file and for a folder"
                                         << "" << false;
        QTest::newRow("encrypted") << patched(krtest::zipEntry("secret.edf", data), "encrypted") << "encrypted"
                                   << "" << true;
        QTest::newRow("unknown method") << patched(krtest::zipEntry("m.edf", data), "method")
                                        << "unsupported compression method 99"
                                        << "" << true;
        QTest::newRow("bad CRC") << patched(krtest::zipEntry("crc.edf", data), "crc") << "CRC error"
                                 << "" << true;
        QTest::newRow("longer than declared, deflated")
            << patched(krtest::zipEntry("long.edf", data), "longer") << "longer than its declared size"
            << "" << true;
        QTest::newRow("longer than declared, stored")
            << patched(krtest::zipEntry("long.edf", data, "stored"), "longer") << "longer than its declared size"
            << "" << true;
        // One 100000-byte random entry after ok.edf, in an archive that can no longer be read as a
        // zip.
        QTest::newRow("truncated") << truncated << "not a zip archive or is damaged"
                                   << "" << true;
        QTest::newRow("an extra field past the end")
            << patched(krtest::zipEntry("x.edf", data), "extra") << "not a zip archive or is damaged"
            << "" << true;
    }
    void hostileArchives()
    {
        QFETCH(QJsonObject, layout);
        QFETCH(QString, reason);
        QFETCH(QString, outside);
        QFETCH(bool, lastAloneRefused);
        const QString archive = makeArchive("hostile.zip", layout);
        // The sandbox holds the target, a neighbouring file, and a folder a/ that a name such as
        // "a/../../b" passes through.
        writeFiles(path("sandbox"), {{"target/", {}}, {"neighbour.edf", "next to the target"}, {"a/", {}}});
        const Files before = krtest::folderSnapshot(path("sandbox"));
        // Records whether the aimed-at path existed beforehand, since only a path created by the
        // call counts against it.
        const bool outsideExisted = !outside.isEmpty() && QFileInfo::exists(QDir(path("sandbox")).filePath(outside));

        QString error;
        QVERIFY(!ZipArchive::extractAll(archive, path("sandbox/target"), &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(krtest::folderSnapshot(path("sandbox")), before); // nothing stays inside the target, nothing around it
        if (!outside.isEmpty() && !outsideExisted)
            QVERIFY(!QFileInfo::exists(QDir(path("sandbox/target")).filePath(outside)) &&
                    !QFileInfo::exists(QDir(path("sandbox")).filePath(outside)));

        // Extracting the offending entry alone fails the same way.
        QList<ZipArchive::Entry> entries;
        // This part needs the listing to succeed; archives too damaged to list skip it.
        if (lastAloneRefused && ZipArchive::entries(archive, &entries)) {
            const QString last = entries.last().name;
            // Extracting the last entry, the hostile one, on its own must also fail without
            // creating target/one.
            QVERIFY(!ZipArchive::extractEntry(archive, last, path("sandbox/target/one"), &error));
            QCOMPARE(krtest::folderSnapshot(path("sandbox")), before);
        }
    }

    // A central-directory entry whose parts run past the end of the file (a
    // 168-byte archive of one entry): the archive is refused before the zip
    // library lists it, after a few reads, not one per four bytes of a
    // 49997-byte extra field.
    void entryPastTheEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("extra field") << "extra";
        QTest::newRow("comment") << "comment";
        QTest::newRow("local header") << "offset";
        QTest::newRow("compressed data") << "compressed";
    }
    void entryPastTheEnd()
    {
        QFETCH(QString, kind);
        const QString archive =
            makeArchive("past.zip", {{"entries", QJsonArray{krtest::zipEntry("r.edf", QByteArray(60, 'x'), "stored")}},
                                     {"patch", QJsonArray{QJsonObject{{"entry", 0}, {"kind", kind}}}}});
        // 168 bytes is the 95-byte local header, the 51-byte central header and the 22-byte end
        // record of r.edf with 60 stored bytes. The patch then makes one part of the entry lie
        // past those bytes.
        QCOMPARE(QFileInfo(archive).size(), 168);
        QString error;
        // Two readings of readCalls bound the reads of one listing below 100. When /proc/self/io
        // is unreadable, before is -1 and the bound is not checked.
        const qint64 before = readCalls();
        QVERIFY(!ZipArchive::entries(archive, nullptr, &error));
        const qint64 reads = readCalls() - before;
        QVERIFY2(error.contains("not a zip archive or is damaged"), qPrintable(error));
        if (before >= 0)
            QVERIFY2(reads < 100, qPrintable(QString::number(reads)));
        // All three calls must refuse the archive, and the target stays empty.
        QVERIFY(QDir().mkdir(path("target")));
        QVERIFY(!ZipArchive::extractAll(archive, path("target"), &error));
        QVERIFY(!ZipArchive::extractEntry(archive, "r.edf", path("target/r.edf"), &error));
        QVERIFY(QDir(path("target")).isEmpty());
    }

    // Directories the library reads otherwise than their end record tells:
    // it reads the entry at the directory's start whatever the count, reads
    // on until a signature is wrong after a count of 0 or 0xFFFF, and takes
    // a zip64 end record at offset 0 for none. An end record alone is an
    // empty archive only when it says so (see otherShapesListAndExtract).
    // Each archive is refused before the library lists it, after a few reads.
    void directoryAsTheLibraryReadsIt_data()
    {
        QTest::addColumn<QByteArray>("archive");
        const QByteArray data(60, 'x');
        const QByteArray local = localHeader("r.edf", data);
        // A central header declaring a 49997-byte extra field that the file does not hold.
        const QByteArray pastTheEnd = centralHeader("r.edf", data, 0, kPastTheEnd);
        // The count is 0, but an entry sits at the directory's start (offset 95), and its extra
        // field runs past the 22 bytes that follow it.
        QTest::newRow("count 0, an extra field past the end")
            << local + pastTheEnd + endRecord(0, pastTheEnd.size(), local.size());

        QByteArray directory;
        // Writes 65535 well-formed headers of 51 bytes, all pointing at offset 0, then one with
        // the overlong extra field: 65536 entries under a count of 0xFFFF.
        for (int i = 0; i < 0xFFFF; ++i)
            directory += centralHeader("r.edf", data, 0);
        directory += pastTheEnd;
        QTest::newRow("count 0xFFFF, an extra field past the end in entry 65 536")
            << local + directory + endRecord(0xFFFF, directory.size(), local.size());

        const QByteArray second = localHeader("s.edf", data);
        const QByteArray two = centralHeader("r.edf", data, 0) + centralHeader("s.edf", data, local.size());
        // The end record counts one entry, but the 102-byte directory at 190 holds two. s.edf's
        // local header is at 95.
        QTest::newRow("count 1, two entries")
            << local + second + two + endRecord(1, two.size(), local.size() + second.size());

        // A valid entry followed by 20 zero bytes, all inside the declared directory size of 71.
        const QByteArray padded = centralHeader("r.edf", data, 0) + QByteArray(20, '\0');
        QTest::newRow("bytes that are no entry at the end of the directory")
            << local + padded + endRecord(1, padded.size(), local.size());

        // The local header offset 1800000000 lies far past the 244-byte file.
        QTest::newRow("zip64 end record at 0, a local header 1.8 GB past the end")
            << afterZip64EndAtZero(1800000000, 0);
        QTest::newRow("zip64 end record at 0, an extra field past the end") << afterZip64EndAtZero(0, kPastTheEnd);

        const QByteArray central = centralHeader("r.edf", data, 0, kPastTheEnd);
        // The zip64 record counts 0 even though the directory at 95 holds an entry. The classic
        // record's all-ones values defer to the zip64 record, found through the locator that
        // points at 146.
        QTest::newRow("zip64 count 0, an extra field past the end")
            << local + central + zip64EndRecord(0, central.size(), local.size()) +
                   zip64Locator(local.size() + central.size()) + endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);

        // The remaining rows are 22-byte end records alone. They cover a record counting one
        // entry; one claiming a 46-byte directory, the size of a central header with no name; one
        // placing the directory at 22, the file's end; one declaring a 30-byte comment followed by
        // only 3 bytes; and one on disk 1.
        QTest::newRow("an end record alone that counts an entry") << endRecord(1, 0, 0);
        QTest::newRow("an end record alone, a directory of 46 bytes") << endRecord(0, 46, 0);
        QTest::newRow("an end record alone, its directory at 22") << endRecord(0, 0, 22);
        QTest::newRow("an end record alone, its comment cut short")
            << pack("IHHHHIIH", {0x06054b50, 0, 0, 0, 0, 0, 0, 30}) + "cut";
        QTest::newRow("an end record alone on disk 1") << pack("IHHHHIIH", {0x06054b50, 1, 0, 0, 0, 0, 0, 0});
    }
    void directoryAsTheLibraryReadsIt()
    {
        QFETCH(QByteArray, archive);
        QVERIFY(recordstest::writeBytes(path("hidden.zip"), archive));
        QString error;
        const qint64 before = readCalls();
        // Listing without a result list must still fail and give the reason.
        QVERIFY(!ZipArchive::entries(path("hidden.zip"), nullptr, &error));
        const qint64 reads = readCalls() - before;
        QVERIFY2(error.contains("not a zip archive or is damaged"), qPrintable(error));
        if (before >= 0)
            QVERIFY2(reads < 100, qPrintable(QString::number(reads)));
        QVERIFY(QDir().mkdir(path("target")));
        QVERIFY(!ZipArchive::extractAll(path("hidden.zip"), path("target"), &error));
        QVERIFY(!ZipArchive::extractEntry(path("hidden.zip"), "r.edf", path("target/r.edf"), &error));
        QVERIFY(QDir(path("target")).isEmpty());
    }

    // Archives of other writers and shapes list and extract whole: zip64
    // entries of our writer, Info-ZIP's archive comment and self-extractor
    // prefix (offsets adjusted by zip -A, or left as they were), a zip64 end
    // record, and one at offset 0 that the library ignores. Empty archives,
    // an end record alone, as our writer (an empty folder), zipfile and
    // Info-ZIP (its last entry deleted) write them, list no entries and
    // extract nothing.
    void otherShapesListAndExtract_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("our writer, zip64 entries") << "zip64 entries";
        QTest::newRow("Info-ZIP, archive comment") << "comment";
        QTest::newRow("Info-ZIP, self-extractor, zip -A") << "prefix adjusted";
        QTest::newRow("self-extractor, offsets not adjusted") << "prefix";
        QTest::newRow("zip64 end record and locator") << "zip64 end record";
        QTest::newRow("zip64 end record at 0, ignored") << "zip64 end record at 0";
        QTest::newRow("empty, our writer") << "empty, ours";
        QTest::newRow("empty, zipfile") << "empty, zipfile";
        QTest::newRow("empty, zipfile, archive comment") << "empty, zipfile, comment";
        QTest::newRow("empty, Info-ZIP") << "empty, Info-ZIP";
    }
    void otherShapesListAndExtract()
    {
        QFETCH(QString, shape);
        const QString archive = path("shape.zip");
        Files expected = sampleTree();
        // A 50-byte shell script repeated 80 times, 4000 bytes in all, placed before the archive
        // the way a self-extractor's stub is.
        const QByteArray stub = QByteArray("#!/bin/sh\necho \"a self-extracting archive\"\nexit 0\n").repeated(80);
        if (shape.startsWith("empty")) {
            expected.clear();
            // The comment is 20 bytes long.
            const QByteArray comment = "no records this week";
            if (shape == "empty, ours") {
                QVERIFY(QDir().mkdir(path("source")));
                QString error;
                QVERIFY2(ZipArchive::compressFolder(archive, path("source"), &error), qPrintable(error));
            } else if (shape.startsWith("empty, zipfile")) {
                // Python writes an empty archive whose comment is the second argument, which may
                // be empty.
                const char *script = "import sys, zipfile\n"
                                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                     "    z.comment = sys.argv[2].encode()\n";
                const QString written = QString::fromLatin1(shape.endsWith("comment") ? comment : QByteArray());
                const Run python = runTool("python3", {"-c", script, archive, written});
                QVERIFY2(python.exitCode == 0, qPrintable(python.output));
            } else {
                // Info-ZIP's empty archive is made by adding one file and then deleting it.
                writeFiles(path("source"), {{"r.edf", "a record deleted from the archive"}});
                const Run zip = runTool("zip", {"-q", archive, "r.edf"}, path("source"));
                QVERIFY2(zip.exitCode == 0, qPrintable(zip.output));
                const Run deleted = runTool("zip", {"-d", archive, "r.edf"});
                QVERIFY2(deleted.exitCode == 0, qPrintable(deleted.output));
            }
            // An empty archive is the 22-byte end record alone, plus the 20-byte comment when one
            // is written: 22 or 42 bytes.
            QCOMPARE(QFileInfo(archive).size(), 22 + (shape.endsWith("comment") ? comment.size() : 0));
        } else if (shape == "zip64 entries") {
            writeFiles(path("source"), expected);
            // A zip64 threshold of 0 makes the writer use zip64 for every entry. The old threshold
            // is restored before the check, so a failed write cannot leave it changed.
            const quint64 old = ZipArchive::setZip64FromSize(0);
            QString error;
            const bool written = ZipArchive::compressFolder(archive, path("source"), &error);
            ZipArchive::setZip64FromSize(old);
            QVERIFY2(written, qPrintable(error));
            // Every local header asks for version 4.5, which zip64 fields need.
            QCOMPARE(recordstest::readAll(archive).count(QByteArray("PK\x03\x04\x2d\x00", 6)), expected.size());
        } else if (shape.startsWith("comment") || shape.startsWith("prefix")) {
            writeFiles(path("source"), expected);
            const bool comment = shape == "comment";
            // With -z, zip reads the archive comment from standard input, which here is two lines.
            const Run zip = runTool(
                "zip", comment ? QStringList{"-q", "-r", "-z", archive, "."} : QStringList{"-q", "-r", archive, "."},
                path("source"), "Records of ward 2,\nexported for the study.\n");
            QVERIFY2(zip.exitCode == 0, qPrintable(zip.output));
            if (comment)
                QVERIFY(runTool("unzip", {"-z", archive}).output.contains("exported for the study."));
            if (shape.startsWith("prefix")) {
                // Prepending the stub shifts every real offset by 4000 bytes. zip -A rewrites the
                // offsets to match and reports the 4000 bytes; the "prefix" row leaves the offsets
                // as they were.
                QVERIFY(recordstest::writeBytes(archive, stub + recordstest::readAll(archive)));
                if (shape == "prefix adjusted") {
                    const Run adjust = runTool("zip", {"-A", archive});
                    QVERIFY2(adjust.exitCode == 0 && adjust.output.contains(QString::number(stub.size())),
                             qPrintable(adjust.output));
                }
            }
        } else {
            const QByteArray data(60, 'x');
            expected = {{"r.edf", data}};
            const QByteArray local = localHeader("r.edf", data);
            const QByteArray central = centralHeader("r.edf", data, 0);
            // One stored r.edf: the local header at 0, the central header at 95, the zip64 record
            // at 146 counting one entry, its locator, and then a classic record whose all-ones
            // values defer to the zip64 record.
            QVERIFY(recordstest::writeBytes(archive, shape == "zip64 end record at 0"
                                                         ? afterZip64EndAtZero(0, 0)
                                                         : local + central +
                                                               zip64EndRecord(1, central.size(), local.size()) +
                                                               zip64Locator(local.size() + central.size()) +
                                                               endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF)));
        }
        QList<ZipArchive::Entry> entries;
        QString error;
        // Each shape must list exactly the expected names and extract to the expected tree. The
        // names are sorted because entry order differs between writers.
        QVERIFY2(ZipArchive::entries(archive, &entries, &error), qPrintable(error));
        QStringList names;
        for (const ZipArchive::Entry &entry : std::as_const(entries))
            names << entry.name;
        names.sort();
        QCOMPARE(names, QStringList(expected.keys()));
        QVERIFY(QDir().mkdir(path("target")));
        QVERIFY2(ZipArchive::extractAll(archive, path("target"), &error), qPrintable(error));
        QCOMPARE(krtest::folderSnapshot(path("target")), hashed(expected));
    }

    // Archives of 65 535 entries or more: the classic end record cannot
    // count them (0xFFFF itself says "see the zip64 end record"), so ours
    // carry a zip64 end record and locator as Info-ZIP writes them, with
    // 0xFFFF in the classic counts and the directory's size and offset,
    // which fit, as they are. Ours and Info-ZIP's list and extract whole;
    // Info-ZIP tests ours without error. The files are empty.
    void manyEntries_data()
    {
        // 65534 still fits the classic count; 65535 is the first count that must go in the zip64
        // record.
        QTest::addColumn<bool>("infoZip");
        QTest::addColumn<int>("count");
        for (const int count : {65534, 65535, 70000})
            QTest::addRow("ours, %d entries", count) << false << count;
        for (const int count : {65535, 70000})
            QTest::addRow("Info-ZIP, %d entries", count) << true << count;
    }
    void manyEntries()
    {
        QFETCH(bool, infoZip);
        QFETCH(int, count);
        const QString archive = path("many.zip");
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("r%1.edf").arg(i, 6, 10, QLatin1Char('0'));
        QString error;
        if (infoZip) {
            QVERIFY(QDir().mkdir(path("source")));
            // Opening each file for writing creates it empty, and the temporary QFile closes it at
            // once.
            for (const QString &name : std::as_const(names))
                QVERIFY(QFile(path("source/" + name)).open(QIODevice::WriteOnly));
            const Run zip = runTool("zip", {"-q", "-r", archive, "."}, path("source"));
            QVERIFY2(zip.exitCode == 0, qPrintable(zip.output));
        } else {
            // Packing one empty file under every name keeps the archive small.
            QVERIFY(recordstest::writeBytes(path("empty"), QByteArray()));
            QList<ZipArchive::Source> sources;
            for (const QString &name : std::as_const(names))
                sources.append({path("empty"), name});
            QVERIFY2(ZipArchive::compressFiles(archive, sources, &error), qPrintable(error));

            // The end records, as Info-ZIP writes them for 65 536 entries and more.
            const QByteArray bytes = recordstest::readAll(archive);
            // 0xFFFF itself is the zip64 marker, so 65535 entries already need zip64.
            const bool zip64 = count >= 0xFFFF;
            // The classic end record is the last 22 bytes. With zip64, the 20-byte locator and the
            // 56-byte zip64 record come just before it, starting 76 bytes earlier.
            const qsizetype end = bytes.size() - 22;
            const qsizetype record = end - 20 - 56;
            const char *e = bytes.constData() + end;
            QCOMPARE(qFromLittleEndian<quint32>(e), 0x06054b50u);
            QCOMPARE(qFromLittleEndian<quint16>(e + 8), quint16(zip64 ? 0xFFFF : count));
            QCOMPARE(qFromLittleEndian<quint16>(e + 10), quint16(zip64 ? 0xFFFF : count));
            const quint32 directorySize = qFromLittleEndian<quint32>(e + 12);
            const quint32 directoryOffset = qFromLittleEndian<quint32>(e + 16);
            // The directory ends where the next record begins: at the zip64 record when there is
            // one, otherwise at the classic end record.
            QCOMPARE(quint64(directoryOffset) + directorySize, quint64(zip64 ? record : end));
            // "PK\x06\x07" is the locator's signature, and it must be present exactly when zip64
            // is used.
            QCOMPARE(bytes.mid(end - 20, 4) == QByteArray("PK\x06\x07", 4), zip64);
            if (zip64) {
                const char *z = bytes.constData() + record;
                QCOMPARE(qFromLittleEndian<quint32>(z), 0x06064b50u);
                // 44 is the record's size after its first 12 bytes. The counts, size and offset
                // that follow repeat the classic values at full width.
                QCOMPARE(qFromLittleEndian<quint64>(z + 4), quint64(44));
                QCOMPARE(qFromLittleEndian<quint16>(z + 12), quint16(0x031E)); // made by Unix, zip 3.0
                QCOMPARE(qFromLittleEndian<quint16>(z + 14), quint16(45));     // version needed: zip64
                QCOMPARE(qFromLittleEndian<quint32>(z + 16), 0u);              // this disk
                QCOMPARE(qFromLittleEndian<quint32>(z + 20), 0u);              // the directory's disk
                QCOMPARE(qFromLittleEndian<quint64>(z + 24), quint64(count));
                QCOMPARE(qFromLittleEndian<quint64>(z + 32), quint64(count));
                QCOMPARE(qFromLittleEndian<quint64>(z + 40), quint64(directorySize));
                QCOMPARE(qFromLittleEndian<quint64>(z + 48), quint64(directoryOffset));
                const char *l = bytes.constData() + end - 20;
                QCOMPARE(qFromLittleEndian<quint32>(l + 4), 0u);
                // The locator points at the zip64 record and counts one disk.
                QCOMPARE(qFromLittleEndian<quint64>(l + 8), quint64(record));
                QCOMPARE(qFromLittleEndian<quint32>(l + 16), 1u);
            }
            // unzip -tq tests every entry quietly, but still prints the line saying no errors were
            // found.
            const Run test = runTool("unzip", {"-tq", archive});
            QVERIFY2(test.exitCode == 0 && test.output.contains("No errors detected"), qPrintable(test.output));
        }

        // Archives from either writer must list every name, and extract every file and nothing
        // else into the target.
        QList<ZipArchive::Entry> entries;
        QVERIFY2(ZipArchive::entries(archive, &entries, &error), qPrintable(error));
        QStringList listed;
        for (const ZipArchive::Entry &entry : std::as_const(entries))
            listed << entry.name;
        listed.sort();
        QCOMPARE(listed, names);
        QVERIFY(QDir().mkdir(path("target")));
        QVERIFY2(ZipArchive::extractAll(archive, path("target"), &error), qPrintable(error));
        QCOMPARE(QDir(path("target")).entryList(QDir::Files | QDir::Hidden), names);
    }

    // The archive replaces a file as the user set it up: through a link it
    // writes the link's target (the link stays), it keeps the replaced
    // file's mode (a new archive gets the system's default for new files),
    // it leaves a read-only file alone and says so, and its temporary name
    // fits the system's limit for a 240-byte name. The rename is the staged
    // write's, which syncs the file first. A folder that takes no new files
    // is named as the cause. Nothing stays beside the archive.
    void archiveKeepsTheFileAsSetUp_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<bool>("closedFolder"); // the folder takes no new files
        // One row for each file set-up the helper offers, each with the folder left writable.
        const auto setups = krtest::fileSetups(true);
        for (const auto &setup : setups)
            QTest::newRow(setup.first) << int(setup.second) << false;
        // One more row for the shared 0664 set-up, with a folder that takes no new files.
        QTest::newRow("0664, the folder takes no new files") << int(krtest::FileSetup::Shared) << true;
    }
    void archiveKeepsTheFileAsSetUp()
    {
        QFETCH(int, setup);
        QFETCH(bool, closedFolder);
        writeFiles(path("s"), {{"x.edf", "samples"}});
        const QString folder = path("exports");
        const krtest::SetUpFile file(krtest::FileSetup(setup), folder, "records.zip", "earlier archive");
        KR_VERIFY_SETUP(file);
        QStringList staged;
        // The hook sees every staged rename but keeps names only for renames onto the real file,
        // which for a link is the link's target.
        StagedFile::setBeforeRenameHook([&staged, &file](const QString &from, const QString &to) {
            if (to == file.real())
                staged << QFileInfo(from).fileName();
        });
        QString error;
        bool written = false;
        {
            // The fault lives only inside this block, so the folder is writable again for the
            // checks.
            std::optional<krtest::WriteFault> fault;
            if (closedFolder) {
                fault.emplace(krtest::WriteFault::UnwritableFolder, folder);
                QVERIFY(fault->isActive());
            }
            written = ZipArchive::compressFiles(file.path, {{path("s/x.edf"), "a/x.edf"}}, &error);
        }
        StagedFile::setBeforeRenameHook({});
        // The write succeeds exactly when the set-up file is writable and the folder takes new
        // files.
        QCOMPARE(written, file.writable() && !closedFolder);
        if (written) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QList<ZipArchive::Entry> entries;
            QVERIFY2(ZipArchive::entries(file.real(), &entries, &error), qPrintable(error));
            // Two entries: the added folder entry a/, then a/x.edf.
            QCOMPARE(entries.size(), 2);
            QCOMPARE(entries.at(1).name, QString("a/x.edf"));
            file.verifyWritten(krtest::bytesOf(file.real()));
            QCOMPARE(staged.size(), 1);
            // Exactly one staged file was renamed, and its encoded name fits the 255-byte limit
            // for a file name even beside a 240-byte name.
            QVERIFY2(QFile::encodeName(staged.first()).size() <= 255, qPrintable(staged.first()));
        } else {
            // The two failures give different texts: either the folder with the system's EACCES
            // text, or the read-only file.
            QCOMPARE(error, closedFolder ? QString("No file can be created in the folder %1: %2")
                                               .arg(folder, QString::fromLocal8Bit(std::strerror(EACCES)))
                                         : QString("The file %1 is read-only.").arg(file.path));
            file.verifyWritten("earlier archive");
            QVERIFY(staged.isEmpty());
        }
        // Neither the given folder nor the real file's folder, which differ when the file is a
        // link, keeps a hidden leftover.
        QCOMPARE(krtest::hiddenEntries(folder), QStringList());
        QCOMPARE(krtest::hiddenEntries(QFileInfo(file.real()).absolutePath()), QStringList());
    }

    // An export killed just before its rename leaves the earlier archive as
    // it was and its temporary file beside it; the next export removes what
    // the earlier ones left, so nothing piles up.
    void interruptedExportIsClearedByTheNext()
    {
        writeFiles(path("s"), {{"x.edf", "samples"}});
        QVERIFY(QDir().mkdir(path("exports")));
        const QString archive = path("exports/records.zip");
        QVERIFY(krtest::putBytes(archive, "earlier archive"));
        const QList<ZipArchive::Source> sources{{path("s/x.edf"), "x.edf"}};
        // Two exports are killed just before their rename. Afterwards the earlier archive is
        // unchanged and only one hidden temporary file remains, so the second export removed what
        // the first left.
        for (int i = 0; i < 2; ++i)
            QVERIFY(krtest::killedBeforeRename([&] { ZipArchive::compressFiles(archive, sources); }));
        QCOMPARE(krtest::bytesOf(archive), QByteArray("earlier archive"));
        QCOMPARE(krtest::hiddenEntries(path("exports")).size(), 1);
        QString error;
        // A whole export then clears the last leftover, and only records.zip stays.
        QVERIFY2(ZipArchive::compressFiles(archive, sources, &error), qPrintable(error));
        QCOMPARE(QDir(path("exports")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"records.zip"});
        QList<ZipArchive::Entry> entries;
        QVERIFY2(ZipArchive::entries(archive, &entries, &error), qPrintable(error));
        QCOMPARE(entries.size(), 1);
    }

    void existingFilesAreNeverOverwritten()
    {
        writeFiles(path("source"), {{"a.edf", "archived"}, {"a.edf.settings", "archived sidecar"}});
        QVERIFY(ZipArchive::compressFolder(path("a.zip"), path("source")));
        writeFiles(path("target"), {{"a.edf.settings", "manual peak edits"}});
        const Files before = krtest::folderSnapshot(path("target"));
        QString error;
        // The sidecar already in the target makes the whole extraction fail, and a.edf, which did
        // not exist, is not written either.
        QVERIFY(!ZipArchive::extractAll(path("a.zip"), path("target"), &error));
        QVERIFY2(error.contains("exists already"), qPrintable(error));
        QCOMPARE(krtest::folderSnapshot(path("target")), before);
        // Extracting the sidecar's entry onto the existing sidecar is refused as well.
        QVERIFY(!ZipArchive::extractEntry(path("a.zip"), "a.edf.settings", path("target/a.edf.settings"), &error));
        QCOMPARE(krtest::folderSnapshot(path("target")), before);
        // Extracting the same entry under a new name works and gives the archived bytes.
        QVERIFY(ZipArchive::extractEntry(path("a.zip"), "a.edf.settings", path("target/copy"), &error));
        QCOMPARE(recordstest::readAll(path("target/copy")), QByteArray("archived sidecar"));
    }

    void symbolicLinkInTheTargetCannotLeadOut()
    {
        writeFiles(path("source"), {{"sub/x.edf", "x"}});
        QVERIFY(ZipArchive::compressFolder(path("a.zip"), path("source")));
        writeFiles(path("outside"), {{"keep.txt", "outside"}});
        QVERIFY(QDir().mkdir(path("target")));
        // target/sub is a link to the outside folder, so writing sub/x.edf through it would land
        // outside the target.
        QVERIFY(QFile::link(path("outside"), path("target/sub")));
        QString error;
        QVERIFY(!ZipArchive::extractAll(path("a.zip"), path("target"), &error));
        QVERIFY2(error.contains("leads outside"), qPrintable(error));
        // The outside folder still holds only keep.txt.
        QCOMPARE(krtest::folderSnapshot(path("outside")), hashed({{"keep.txt", "outside"}}));
    }

    // The archive read and the files packed are opened as files that others
    // may have put there: another user's link is not followed (what it leads
    // to would read well), a pipe is not waited on. Each call is refused at
    // once with the reason, naming the file, and writes nothing.
    void plantedNamesAreRefusedAtOnce_data()
    {
        // Each call is paired with each kind of planted name: a link owned by another user, and a
        // named pipe.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("planted");
        for (const char *call : {"list", "extract all", "extract one", "pack"}) {
            for (const char *planted : {"another user's link", "pipe"})
                QTest::addRow("%s, %s", call, planted) << call << planted;
        }
    }
    void plantedNamesAreRefusedAtOnce()
    {
        QFETCH(QString, call);
        QFETCH(QString, planted);
        // A real archive and a real source file give the links something readable to lead to.
        writeFiles(path("source"), {{"r.edf", "record"}});
        QVERIFY(ZipArchive::compressFolder(path("theirs.zip"), path("source")));
        QVERIFY(QDir().mkdir(path("target")));
        const bool packing = call == "pack";
        const QString name = path(packing ? "planted.edf" : "planted.zip");
        const QByteArray encoded = QFile::encodeName(name);
        if (planted == "pipe") {
            // Opening a named pipe for reading blocks until a writer appears, so a call that did
            // not refuse the pipe would hang.
            QCOMPARE(::mkfifo(encoded.constData(), 0644), 0);
        } else {
            if (::geteuid() != 0)
                QSKIP("another user's link needs the superuser");
            // The link leads to the readable archive or source file. lchown makes the link itself
            // belong to user 1002, which needs the superuser.
            QVERIFY(QFile::link(path(packing ? "source/r.edf" : "theirs.zip"), name));
            QCOMPARE(::lchown(encoded.constData(), 1002, 1002), 0);
        }
        QByteArray answer;
        // The call runs through runAs, which reports on a descriptor and is given 10 s, so a hang
        // shows up as a nonzero code rather than blocking the test.
        const int code = krtest::runAs(
            ::geteuid(),
            [&](int out) {
                QString error;
                bool done = false;
                if (call == "list")
                    done = ZipArchive::entries(name, nullptr, &error);
                else if (call == "extract all")
                    done = ZipArchive::extractAll(name, path("target"), &error);
                else if (call == "extract one")
                    done = ZipArchive::extractEntry(name, "r.edf", path("target/r.edf"), &error);
                else
                    done = ZipArchive::compressFiles(path("out.zip"), {{name, "r.edf"}}, &error);
                return krtest::writeText(out, done ? QStringLiteral("done") : QStringLiteral("refused: ") + error) ? 0
                                                                                                                  : 1;
            },
            &answer, 10000);
        QVERIFY2(code == 0, "the call did not end within 10 s");
        // The answer must be a refusal, and it must name the planted file by its encoded path.
        QVERIFY2(answer.startsWith("refused: ") && answer.contains(encoded), answer.constData());
        QVERIFY(QDir(path("target")).isEmpty());
        QVERIFY(!QFileInfo::exists(path("out.zip")));
    }

    void interruptedCallsLeaveNothing_data()
    {
        QTest::addColumn<bool>("extracting");
        QTest::addColumn<bool>("fileSizeLimit"); // else cancelled through the progress callback
        QTest::newRow("writing, full disk") << false << true;
        QTest::newRow("writing, cancelled") << false << false;
        QTest::newRow("extracting, full disk") << true << true;
        QTest::newRow("extracting, cancelled") << true << false;
    }
    void interruptedCallsLeaveNothing()
    {
        QFETCH(bool, extracting);
        QFETCH(bool, fileSizeLimit);
        const Files tree = sampleTree();
        writeFiles(path("source"), tree);
        QVERIFY(QDir().mkpath(path("out")));
        if (extracting)
            QVERIFY(ZipArchive::compressFolder(path("out/a.zip"), path("source")));
        QVERIFY(QDir().mkpath(path("target")));
        const Files outBefore = krtest::folderSnapshot(path("out"));

        int calls = 0;
        // Returns true on the first call and false on the second, so the work stops after one
        // progress report.
        const ZipArchive::Progress cancelSoon = [&calls](qint64, qint64) { return ++calls < 2; };
        rlimit old{};
        auto oldHandler = SIG_DFL;
        if (fileSizeLimit) {
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the process.
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            // 1 MiB is below the 3 MB random file, so both packing and unpacking reach the limit.
            small.rlim_cur = 1024 * 1024; // the random file is 3 MB
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        QString error;
        // Full-disk rows pass no callback, so only the size limit stops them.
        const bool done = extracting ? ZipArchive::extractAll(path("out/a.zip"), path("target"), &error,
                                                              fileSizeLimit ? ZipArchive::Progress() : cancelSoon)
                                     : ZipArchive::compressFolder(path("out/a.zip"), path("source"), &error,
                                                                  fileSizeLimit ? ZipArchive::Progress() : cancelSoon);
        if (fileSizeLimit) {
            // The limit and the signal handler are restored before any check can return.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
        QVERIFY(!done);
        QVERIFY(!error.isEmpty());
        QCOMPARE(krtest::folderSnapshot(path("target")), Files());
        QCOMPARE(krtest::folderSnapshot(path("out")), outBefore); // no archive, no temporary file
        // Neither call touches the source.
        QCOMPARE(krtest::folderSnapshot(path("source")), hashed(tree));
    }

    void declaredSizeAboveTheFreeSpaceIsRefused()
    {
        writeFiles(path("source"), {{"random.bin", randomBytes(3 * 1024 * 1024, 9)}});
        QVERIFY(ZipArchive::compressFolder(path("a.zip"), path("source")));
        QVERIFY(QDir().mkdir(path("small")));
        // Mounting a 2 MB tmpfs needs rights the test may lack; without them the test skips.
        const Run mount = runTool("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", path("small")});
        if (mount.exitCode != 0)
            QSKIP("cannot mount a small tmpfs here");
        QString error;
        const bool extracted = ZipArchive::extractAll(path("a.zip"), path("small"), &error);
        const Files left = krtest::folderSnapshot(path("small"));
        // Unmounts before the checks, so a failed check does not leave the mount behind.
        runTool("umount", {path("small")});
        QVERIFY(!extracted);
        // Random bytes do not compress, so the entry declares about 3 MB against 2 MB free, and
        // the error must state the free space.
        QVERIFY2(error.contains("only") && error.contains("MB are free"), qPrintable(error));
        QCOMPARE(left, Files());
    }

    // An archive of a real record (the EDF file, its sidecar with R peaks and
    // its log, in a folder) written onto the file systems of USB sticks and
    // external disks, mounted with FUSE, first as a new file and then over
    // itself: the call succeeds, Info-ZIP tests the archive without error,
    // it extracts whole, and nothing else stays on the stick. (The FAT
    // driver puts a write over bytes in the last cluster of a file at
    // another place in it, and so do the writes after a file was cut.)
    void archiveOnAStickReadsBackWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("FAT (fusefat)") << int(krtest::FuseMount::Fat);
        QTest::newRow("exFAT") << int(krtest::FuseMount::ExFat);
        QTest::newRow("NTFS") << int(krtest::FuseMount::Ntfs);
    }
    void archiveOnAStickReadsBackWhole()
    {
        QFETCH(int, kind);
        // Writes the record's files into Records/Holter and returns their paths; an empty list
        // means they could not be written.
        const QStringList files = krtest::writeRecord100(path("Records/Holter"));
        QVERIFY(!files.isEmpty());
        // Mounts the file system through FUSE at stick; without the driver or the rights, the test
        // skips and gives the reason.
        const krtest::FuseMount stick(krtest::FuseMount::Kind(kind), path("stick"), 0, 0);
        if (!stick.isMounted())
            QSKIP(qPrintable(stick.why()));
        QList<ZipArchive::Source> sources;
        // The record's files go into the folder Holter/, so extraction must also create that
        // folder.
        Files expected{{"Holter/", {}}};
        for (const QString &file : files) {
            const QString name = "Holter/" + QFileInfo(file).fileName();
            sources.append({file, name});
            expected.insert(name, recordstest::readAll(file));
        }
        const QString archive = stick.path() + "/100.zip";
        // The second round writes over the first round's archive, which also covers replacing a
        // file on such a file system.
        for (const char *round : {"new", "over the first"}) {
            QString error;
            QVERIFY2(ZipArchive::compressFiles(archive, sources, &error), qPrintable(round + (": " + error)));
            // Hidden and system entries are listed too, so a leftover temporary file would show.
            QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     QStringList{"100.zip"});
            const Run test = runTool("unzip", {"-t", archive});
            QVERIFY2(test.exitCode == 0 && test.output.contains("No errors detected"),
                     qPrintable(round + (": " + test.output)));
            QDir(path("target")).removeRecursively();
            QVERIFY(QDir().mkdir(path("target")));
            QVERIFY2(ZipArchive::extractAll(archive, path("target"), &error), qPrintable(round + (": " + error)));
            QCOMPARE(krtest::folderSnapshot(path("target")), hashed(expected));
        }
    }

    // A device that stores one byte other than it was given, wherever it
    // lies: the call reads the archive back before it replaces anything,
    // fails naming the part that differs, and leaves the earlier archive as
    // it was and no temporary file.
    void damagedArchiveIsFoundBeforeItReplacesAnything_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("named");
        QTest::newRow("in the record's data") << "record" << "Holter/100.edf";
        QTest::newRow("in the sidecar's data") << "sidecar" << "Holter/100.edf.settings";
        QTest::newRow("in the directory") << "directory" << "the directory of the archive";
        QTest::newRow("in the end record") << "end" << "the directory of the archive";
    }
    void damagedArchiveIsFoundBeforeItReplacesAnything()
    {
        QFETCH(QString, where);
        QFETCH(QString, named);
        const QStringList files = krtest::writeRecord100(path("Records/Holter"));
        QVERIFY(!files.isEmpty());
        QList<ZipArchive::Source> sources;
        for (const QString &file : files)
            sources.append({file, "Holter/" + QFileInfo(file).fileName()});
        // The same archive written whole shows where its parts lie.
        QString error;
        QVERIFY2(ZipArchive::compressFiles(path("whole.zip"), sources, &error), qPrintable(error));
        // The whole archive shows where its parts lie: the sidecar's name first appears in its
        // local header, and the last central header signature lies inside the directory.
        const QByteArray whole = recordstest::readAll(path("whole.zip"));
        const qsizetype sidecar = whole.indexOf("Holter/100.edf.settings");
        const qsizetype directory = whole.lastIndexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(sidecar > 0 && directory > sidecar);
        // Byte 1000 lies in the record's data, and 1000 past the sidecar's name lies in the
        // sidecar's data. 30 past the last central header lies in the directory, and 3 before the
        // end lies in the 22-byte end record.
        const qint64 offset = where == "record"    ? 1000
                              : where == "sidecar" ? sidecar + 1000
                              : where == "directory" ? directory + 30
                                                     : whole.size() - 3;

        QVERIFY(QDir().mkdir(path("exports")));
        const QString archive = path("exports/100.zip");
        QVERIFY(krtest::putBytes(archive, "earlier archive"));
        int calls = 0;
        bool written = false;
        {
            // The damage is set for the path of the hidden file staged beside 100.zip, at the
            // chosen offset. It lasts only for this block.
            krtest::SystemAnswers answers;
            answers.damagedFile = "/exports/.100.zip.";
            answers.damagedOffset = offset;
            const krtest::AnswersSet set(answers);
            written = ZipArchive::compressFiles(archive, sources, &error, [&calls](qint64, qint64) {
                ++calls;
                return true;
            });
        }
        QVERIFY(!written);
        QCOMPARE(error, QString("The archive %1 does not read back as it was written: the bytes of %2 differ from "
                                "those written.")
                            .arg(archive, named));
        QCOMPARE(krtest::bytesOf(archive), QByteArray("earlier archive"));
        QCOMPARE(krtest::hiddenEntries(path("exports")), QStringList());
        // More than one progress report shows that the archive was written before the read-back
        // found the change.
        QVERIFY(calls > 1);
    }

    // An entry that declares more than the largest file taken (which the
    // zip library can still read whole) is refused before anything is
    // written, with the reason; the largest real record files are not.
    void entryLargerThanAnyRecordFileIsRefused_data()
    {
        QTest::addColumn<quint64>("declared");
        QTest::addColumn<bool>("refused");
        // 16 × 3 × 1000 × 86400 = 4 147 200 000 bytes, below the 4 294 967 296 bytes of 4 GiB.
        QTest::newRow("a day of the 16-channel belt's raw data") << quint64(16) * 3 * 1000 * 86400 << false;
        QTest::newRow("the largest taken") << ZipArchive::kLargestFile << false;
        // 2^32 = 4 294 967 296, one more than a 32-bit size field can hold.
        QTest::newRow("4 GiB, the first size in a zip64 field") << (quint64(1) << 32) << true;
        QTest::newRow("100 GB") << quint64(100000000000) << true;
    }
    void entryLargerThanAnyRecordFileIsRefused()
    {
        QFETCH(quint64, declared);
        QFETCH(bool, refused);
        // The helper writes an archive whose entry declares the given size but holds 60 bytes.
        QVERIFY(recordstest::writeBytes(path("big.zip"),
                                        krtest::zipDeclaringSize("big.edf", QByteArray(60, 'x'), declared)));
        QList<ZipArchive::Entry> entries;
        QString error;
        // Listing works whatever the declared size; only refusals and extraction judge the size.
        QVERIFY2(ZipArchive::entries(path("big.zip"), &entries, &error), qPrintable(error));
        QCOMPARE(entries.size(), 1);
        const QList<ZipArchive::Refusal> refusals = ZipArchive::refusals(entries);
        QCOMPARE(refusals.size(), refused ? 1 : 0);
        if (!refused)
            return;
        // 4.29 GB is the limit rounded, and each error names the entry before giving this reason.
        const QString reason("larger than 4.29 GB, the largest file that is unpacked");
        QCOMPARE(refusals.first().reason, reason);
        QVERIFY(QDir().mkdir(path("target")));
        int calls = 0;
        const ZipArchive::Progress counted = [&calls](qint64, qint64) {
            ++calls;
            return true;
        };
        QVERIFY(!ZipArchive::extractAll(path("big.zip"), path("target"), &error, counted));
        QVERIFY2(error.endsWith("big.edf: " + reason), qPrintable(error));
        QVERIFY(!ZipArchive::extractEntry(path("big.zip"), "big.edf", path("target/one.edf"), &error, counted));
        QVERIFY2(error.endsWith("big.edf: " + reason), qPrintable(error));
        // No progress report comes before the refusal, and the target stays empty.
        QCOMPARE(calls, 0);
        QCOMPARE(krtest::folderSnapshot(path("target")), Files());
    }
};

KR_TEST_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
