// MontageChannel and MontageList: golden montage files, hand-written files in
// any letter case with aliases, malformed files, and the list operations.

#include "KrFileSetups.h"
#include "KrTest.h"

#include "signal/montage/MontageList.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// Returns an empty array when the file cannot be opened, so a missing data file shows up as empty
// content rather than as an error.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes to a file in the test's temporary folder and returns its path; an open failure
// is not reported here, so the later read is what shows it.
QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Builds a list that covers the writer's hard cases: a title with & and < > that XML must escape,
// a non-Latin name, a scale beyond six significant digits, a tiny offset, a colour, FT 0, and two
// fields (LPOrder, BS2) that are not written.
void fillChest(MontageList &l)
{
    l.setFrequency(250);
    l.setTitle(QStringLiteral("Chest & back <leads>"));
    MontageChannel a(QStringLiteral("ECG I"), 0, 1, 40, 0.5, 50, 1, 1, 0);
    // Scale 1234567 is written to six significant digits, so it reads back as 1234570
    // (QString::number gives "1.23457e+06"); goldenFiles rounds its expectation the same way.
    MontageChannel b(QStringLiteral("Resp"), 2, -1, 0.3, 0, 0, 1234567, 2.5, 1e-7);
    b.color = QStringLiteral("#C44");
    b.FT = 0;
    MontageChannel c(QStringLiteral("Кардио"), 3, -1, 70, 1, 60, 1, 1, -3);
    c.LPOrder = 2; // never stored in files
    c.BS2 = 60;
    l.setChannels({a, b, c});
}

// A minimal list of one channel with no frequency set, so its file carries no frequency and reads
// back as -1.
void fillPlain(MontageList &l)
{
    MontageChannel d;
    d.name = QStringLiteral("X");
    d.G1 = 0;
    l.addChannel(d);
}

} // namespace

// Lets the data-driven golden test carry the function that builds its list in a column.
Q_DECLARE_METATYPE(std::function<void(MontageList &)>)

class TestMontageList : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;

private slots:
    // Checks the defaults and the order of the nine constructor arguments: name, G1, G2, LP, HP,
    // BS, scale, visualScale, offset; BS2 and color are left at their defaults.
    void channelConstructors()
    {
        const MontageChannel d;
        QCOMPARE(d.G1, -1);
        QCOMPARE(d.G2, -1);
        QCOMPARE(d.LPOrder, 4);
        QCOMPARE(d.HPOrder, 4);
        QCOMPARE(d.scale, 1.0);
        QCOMPARE(d.visualScale, 1.0);
        QCOMPARE(d.FT, 1);
        const MontageChannel c(QStringLiteral("n"), 1, 2, 3, 4, 5, 6, 7, 8);
        QCOMPARE(c.name, QStringLiteral("n"));
        QCOMPARE(c.G1, 1);
        QCOMPARE(c.G2, 2);
        QCOMPARE(c.LP, 3.0);
        QCOMPARE(c.HP, 4.0);
        QCOMPARE(c.BS, 5.0);
        QCOMPARE(c.scale, 6.0);
        QCOMPARE(c.visualScale, 7.0);
        QCOMPARE(c.offset, 8.0);
        QCOMPARE(c.BS2, 0.0);
        QVERIFY(c.color.isEmpty());
    }

    // Each row pairs a golden file in the test data folder with the function that builds the same
    // list in memory.
    void goldenFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::function<void(MontageList &)>>("fill");
        QTest::newRow("chest") << "golden_chest.xml" << std::function<void(MontageList &)>(fillChest);
        QTest::newRow("plain") << "golden_plain.xml" << std::function<void(MontageList &)>(fillPlain);
    }

    // The bytes written equal the golden file; reading it back gives the list
    // again (numbers to six significant digits, title included).
    void goldenFiles()
    {
        QFETCH(QString, file);
        QFETCH(std::function<void(MontageList &)>, fill);
        MontageList list;
        fill(list);
        const QByteArray golden = readBytes(krtest::dataPath("montage/" + file));
        QVERIFY(!golden.isEmpty());
        // Both the string and the file written by saveAs must equal the golden bytes, so any
        // change to attribute order, number format or escaping fails here.
        QCOMPARE(list.saveAsString().toUtf8(), golden);
        const QString path = tmp.filePath(file);
        QVERIFY(list.saveAs(path));
        QCOMPARE(readBytes(path), golden);
        // saveAs writes to another path without adopting it; save(path) in saveAndPaths does adopt
        // it.
        QVERIFY(list.path().isEmpty());

        MontageList back(krtest::dataPath("montage/" + file));
        QCOMPARE(back.title(), list.title());
        // A list with no positive frequency writes none, and reading gives -1.
        QCOMPARE(back.frequency(), list.frequency() > 0 ? list.frequency() : -1.0f);
        const QList<MontageChannel> wrote = list.channels();
        const QList<MontageChannel> read = back.channels();
        QCOMPARE(read.size(), wrote.size());
        for (int i = 0; i < read.size(); ++i) {
            // Fields that are not stored, or are stored rounded, are first set to what reading
            // yields, so the comparison covers everything else exactly.
            MontageChannel expected = wrote[i];
            expected.LPOrder = 4; // not stored
            expected.BS2 = 0;
            expected.scale = QString::number(expected.scale, 'g', 6).toDouble();
            QCOMPARE(read[i], expected);
        }
        // Writing the list read from the file must give the golden bytes again, closing the round
        // trip.
        QCOMPARE(back.saveAsString().toUtf8(), golden);
    }

    void handWrittenFile()
    {
        MontageList l(krtest::dataPath("montage/handwritten_lowercase.xml"));
        QCOMPARE(l.frequency(), 500.0f);
        QCOMPARE(l.title(), QStringLiteral("Hand made"));
        const QList<MontageChannel> ch = l.channels();
        QCOMPARE(ch.size(), 3);
        // The first channel must match in every field, FT and color included.
        MontageChannel first(QStringLiteral("Lead II"), 1, 0, 35, 0.05, 60, 2, 0.5, 12);
        first.FT = 2;
        first.color = QStringLiteral("red");
        QCOMPARE(ch[0], first);
        // The later of two attributes for one field wins.
        QCOMPARE(ch[1].LP, 20.0);
        QCOMPARE(ch[1].HP, 3.0);
        // A channel element counts wherever it stands.
        QCOMPARE(ch[2].name, QStringLiteral("Nested"));
        QCOMPARE(ch[2].G1, 4);
    }

    // Each row gives file content, the channel names expected to survive in order, the expected
    // frequency, and a debug line that the reader must emit when it refuses a channel.
    void malformedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<float>("frequency");
        QTest::addColumn<QString>("debug"); // expected debug line (regular expression), or empty

        const QByteArray head = "<?xml version=\"1.0\"?>\n<Montage frequency=\"250\">\n";
        const QByteArray tail = "</Montage>\n";
        auto wrap = [&](const QByteArray &body) { return head + body + tail; };
        // A channel without a name is dropped while the next one is kept, so one bad channel does
        // not end the read.
        QTest::newRow("missing name") << wrap("<Channel G1=\"0\"/><Channel name=\"b\" G1=\"1\"/>")
                                      << QStringList{"b"} << 250.0f << QString();
        QTest::newRow("empty name") << wrap("<Channel name=\"\" G1=\"0\"/>") << QStringList{} << 250.0f << QString();
        // A non-numeric G1 refuses only that channel, with a debug line naming the channel and the
        // value.
        QTest::newRow("G1 text") << wrap("<Channel name=\"a\" G1=\"abc\"/><Channel name=\"b\" G1=\"1\"/>")
                                 << QStringList{"b"} << 250.0f << "channel \"a\" .* refused: G1=\"abc\"";
        // -1 marks a channel without a source and is accepted; -2 and below are refused.
        QTest::newRow("G1 -1, no source yet") << wrap("<Channel name=\"a\" G1=\"-1\"/>") << QStringList{"a"} << 250.0f
                                              << QString();
        QTest::newRow("G1 below -1") << wrap("<Channel name=\"a\" G1=\"-2\"/>") << QStringList{} << 250.0f
                                     << "refused: G1=\"-2\"";
        // A value past the int range is refused rather than wrapped.
        QTest::newRow("G1 too large") << wrap("<Channel name=\"a\" G1=\"99999999999\"/>") << QStringList{} << 250.0f
                                      << "refused: G1=\"99999999999\"";
        // A missing G1 keeps the default -1, checked below, instead of refusing the channel.
        QTest::newRow("G1 missing") << wrap("<Channel name=\"a\" LP=\"40\"/>") << QStringList{"a"} << 250.0f << QString();
        QTest::newRow("G2 text") << wrap("<Channel name=\"a\" G1=\"0\" G2=\"x1\"/>") << QStringList{} << 250.0f
                                 << "refused: G2=\"x1\"";
        QTest::newRow("G2 below -1") << wrap("<Channel name=\"a\" G1=\"0\" G2=\"-2\"/>") << QStringList{} << 250.0f
                                     << "refused: G2=\"-2\"";
        // Reals that do not parse become 0 without refusing the channel; "1,5" fails too, since a
        // comma is not taken as a decimal point.
        QTest::newRow("text in reals") << wrap("<Channel name=\"a\" G1=\"0\" LP=\"fast\" scale=\"1,5\"/>")
                                       << QStringList{"a"} << 250.0f << QString();
        // A frequency that is not a number reads as 0, while a missing frequency gives -1.
        QTest::newRow("frequency text") << QByteArray("<Montage frequency=\"high\"><Channel name=\"a\" G1=\"0\"/></Montage>")
                                        << QStringList{"a"} << 0.0f << QString();
        // Channels are read even under another root element, but the frequency is then ignored and
        // stays -1.
        QTest::newRow("foreign root") << QByteArray("<Record frequency=\"250\"><Channel name=\"a\" G1=\"0\"/></Record>")
                                      << QStringList{"a"} << -1.0f << QString();
        // A file cut off inside an element keeps the channels completed before the break.
        QTest::newRow("cut after a channel") << (head + "<Channel name=\"a\" G1=\"0\"/>\n<Channel name=\"b\" G1")
                                             << QStringList{"a"} << 250.0f << QString();
        // Content that is not XML, or no content at all, gives no channels and frequency -1.
        QTest::newRow("not XML") << QByteArray("index=1;name=x\n") << QStringList{} << -1.0f << QString();
        QTest::newRow("empty file") << QByteArray() << QStringList{} << -1.0f << QString();
    }

    void malformedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(float, frequency);
        QFETCH(QString, debug);
        const QString path = writeTemp(tmp, QStringLiteral("malformed.xml"), content);
        // ignoreMessage both expects the refusal's debug line and keeps it out of the log; QTest
        // fails the row if the line never comes.
        if (!debug.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(debug));
        MontageList l(path);
        QStringList got;
        for (const MontageChannel &c : l.channels())
            got << c.name;
        QCOMPARE(got, names);
        QCOMPARE(l.frequency(), frequency);
        // Rows whose channel survives with a changed field get an extra check, chosen by data tag.
        if (QTest::currentDataTag() == QLatin1String("G1 missing"))
            QCOMPARE(l.channels()[0].G1, -1);
        if (QTest::currentDataTag() == QLatin1String("text in reals")) {
            QCOMPARE(l.channels()[0].LP, 0.0);
            QCOMPARE(l.channels()[0].scale, 0.0);
        }
    }

    void roundTripRules()
    {
        MontageList l;
        MontageChannel c;
        c.name = QStringLiteral("only");
        c.G1 = 5;
        l.addChannel(c);
        MontageChannel unnamed;
        unnamed.G1 = 1;
        l.addChannel(unnamed);
        // Frequency 0 and -1 are not written; the title is.
        for (float f : {0.0f, -1.0f}) {
            l.setFrequency(f);
            l.setTitle(QStringLiteral("Title \"quoted\""));
            const QString text = l.saveAsString();
            QVERIFY(!text.contains(QLatin1String("frequency")));
            // The element ends after BS, so G2 -1 and the default scale, visualScale, offset and
            // FT are left out, while LP, HP and BS are written even at 0.
            QVERIFY(text.contains(QLatin1String("<Channel name=\"only\" G1=\"5\" LP=\"0\" HP=\"0\" BS=\"0\"/>")));
            // The unnamed channel is still written, with an empty name.
            QVERIFY(text.contains(QLatin1String("<Channel name=\"\" G1=\"1\"")));
            const QString path = writeTemp(tmp, "rt.xml", text.toUtf8());
            MontageList back(path);
            // Both 0 and -1 read back as -1, since neither is written.
            QCOMPARE(back.frequency(), -1.0f);
            QCOMPARE(back.title(), l.title());
            // G2 stays -1; the unnamed channel is lost on reading.
            QCOMPARE(back.channels().size(), 1);
            // The trip gives c back unchanged, so every field left out reads back at its default.
            QCOMPARE(back.channels()[0], c);
        }
    }

    // A channel as the editor creates it (no source yet: G1 and G2 -1) is
    // saved and read back like any other.
    void defaultChannelReadsBack()
    {
        MontageList l;
        fillPlain(l);
        MontageChannel fresh;
        fresh.name = QStringLiteral("New channel");
        l.addChannel(fresh);
        const QString path = tmp.filePath("fresh.xml");
        QVERIFY(l.saveAs(path));
        // Unlike G2, a G1 of -1 is written out.
        QVERIFY(readBytes(path).contains("<Channel name=\"New channel\" G1=\"-1\" LP=\"0\" HP=\"0\" BS=\"0\"/>"));
        const MontageList back(path);
        // Both channels, the fresh one included, read back equal in every field.
        QCOMPARE(back.channels(), l.channels());
    }

    // A write that fails half-way (a file-size limit, as on a full disk) is
    // reported and leaves the previous file whole.
    void failedWriteKeepsThePreviousFile()
    {
        const QString path = tmp.filePath("full/montage.xml");
        // A folder of its own, so the listing at the end sees only what this save left there.
        QVERIFY(QDir().mkpath(tmp.filePath("full")));
        MontageList small;
        fillPlain(small);
        QVERIFY(small.saveAs(path));
        const QByteArray before = readBytes(path);
        MontageList large;
        fillChest(large);
        // The larger list must exceed the 64-byte limit set below, so its write is cut off part
        // way.
        QVERIFY(large.saveAsString().toUtf8().size() > 200);
        {
            // The limit holds only inside this block; it is lifted before the file is read back.
            krtest::FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
            // The cut write is reported with a "cannot write" warning and false.
            QVERIFY(!large.saveAs(path));
        }
        QCOMPARE(readBytes(path), before);
        QCOMPARE(QDir(tmp.filePath("full")).entryList(QDir::Files), QStringList{"montage.xml"}); // no temporary left
    }

    // A montage file's name in a folder others write may hold a pipe or a
    // colleague's link to a private montage of the user's: the read returns
    // at once without a list, reading nothing through the link. (Run in a
    // child process, so that a read that waits fails here instead of
    // holding the test.)
    void plantedNamesAreNotWaitedOn_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a pipe") << true;
        QTest::newRow("a colleague's link") << false;
    }
    void plantedNamesAreNotWaitedOn()
    {
        QFETCH(bool, pipe);
        // Giving the link another owner takes root, so without it that row is skipped.
        if (!pipe && ::geteuid() != 0)
            QSKIP("a colleague's link needs root");
        const QString shared = tmp.filePath(QStringLiteral("shared-%1").arg(pipe ? "pipe" : "link"));
        QVERIFY(QDir().mkpath(shared));
        // 02777 makes the folder writable by every user, with the set-group-ID bit, as in a shared
        // folder.
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 02777) == 0);
        const QString path = shared + QStringLiteral("/montage.xml");
        const QByteArray name = QFile::encodeName(path);
        if (pipe) {
            // Opening a FIFO for reading blocks until a writer appears, so a read that opened it
            // plainly would hang the child.
            QVERIFY(::mkfifo(name.constData(), 0666) == 0);
        } else {
            const QString secret = writeTemp(tmp, QStringLiteral("private-montage.xml"),
                                             readBytes(krtest::dataPath("montage/golden_plain.xml")));
            // The target is readable only by its owner; the link to it is then handed to another
            // user.
            QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
            QVERIFY(QFile::link(secret, path));
            QVERIFY(::lchown(name.constData(), krtest::kOtherColleague, krtest::kOtherColleague) == 0);
        }
        // The read runs in a child process, so if it hangs, the parent can stop it and fail the
        // row.
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            MontageList list;
            ::_exit(MontageList::read(path, &list) == nullptr && list.channels().isEmpty() ? 0 : 1);
        }
        QVERIFY(child > 0);
        int status = 0;
        pid_t ended = 0;
        // Polls without blocking every 50 ms, at most 100 times, about five seconds, before
        // judging the read stuck.
        for (int waited = 0; waited < 100 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++waited)
            QThread::msleep(50);
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            QFAIL("the read waited on the planted name");
        }
        // The child must have ended by exiting, not by a signal, and with status 0.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void readAppendsAndReloadReplaces()
    {
        const QString path = krtest::dataPath("montage/golden_plain.xml");
        MontageList l(path);
        QCOMPARE(l.channels().size(), 1);
        // read with an existing list appends to it and returns that same list, so one channel
        // becomes two.
        QCOMPARE(MontageList::read(path, &l), &l);
        QCOMPARE(l.channels().size(), 2);
        // reload replaces the channels with what the list's own path holds, back to one.
        QVERIFY(l.reload());
        QCOMPARE(l.channels().size(), 1);

        // Without a list, read allocates one that the caller owns, and gives it no path.
        std::unique_ptr<MontageList> fresh(MontageList::read(path));
        QVERIFY(fresh);
        QVERIFY(fresh->path().isEmpty());
        QCOMPARE(fresh->channels().size(), 1);

        // A failed read returns null and leaves the channels of the given list as they were.
        QVERIFY(!MontageList::read(tmp.filePath("missing.xml"), &l));
        QCOMPARE(l.channels().size(), 1);
        MontageList missing(tmp.filePath("missing.xml"));
        QVERIFY(missing.channels().isEmpty());
        QCOMPARE(missing.frequency(), -1.0f);
        QVERIFY(missing.title().isEmpty());
        // reload fails for a list whose path could not be read.
        QVERIFY(!missing.reload());
        // With false as the second argument, the constructor does not read the file.
        MontageList notLoaded(path, false);
        QVERIFY(notLoaded.channels().isEmpty());
    }

    void saveAndPaths()
    {
        MontageList l;
        fillPlain(l);
        QVERIFY(!l.save()); // no path: nothing written
        // An empty path is refused the same way.
        QVERIFY(!l.save(QString()));
        const QString p = tmp.filePath("saved.xml");
        QVERIFY(l.save(p));
        // Unlike saveAs, save with a path adopts it, so later save() calls write there.
        QCOMPARE(l.path(), p);
        QCOMPARE(readBytes(p), l.saveAsString().toUtf8());
        l.addChannel(MontageChannel(QStringLiteral("Y"), 1, -1, 0, 0, 0, 1, 1, 0));
        // A plain save rewrites the adopted path, and reading it back shows the added channel.
        QVERIFY(l.save());
        QCOMPARE(MontageList(p).channels().size(), 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        // A folder that does not exist makes the write fail with a warning; saveAs does not create
        // it.
        QVERIFY(!l.saveAs(tmp.filePath("no/such/folder/x.xml")));
    }

    // Each row moves one channel and gives the order expected; moves off either end and indexes
    // out of range leave the order unchanged.
    void moveAndRemove_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("order");
        QTest::newRow("first up") << 0 << -1 << "abc";
        QTest::newRow("last down") << 2 << 1 << "abc";
        QTest::newRow("down") << 0 << 1 << "bac";
        // A direction of 0 or -5 moves one place up, just as -1 does; only a positive direction
        // moves down.
        QTest::newRow("direction 0 moves up") << 1 << 0 << "bac";
        QTest::newRow("up") << 2 << -5 << "acb";
        QTest::newRow("index out of range") << 3 << -1 << "abc";
        QTest::newRow("negative index") << -1 << 1 << "abc";
    }

    void moveAndRemove()
    {
        QFETCH(int, index);
        QFETCH(int, direction);
        QFETCH(QString, order);
        MontageList l;
        for (const char *n : {"a", "b", "c"})
            l.addChannel(MontageChannel(QString::fromLatin1(n), 0, -1, 0, 0, 0, 1, 1, 0));
        l.moveChannel(index, direction);
        QString got;
        for (const MontageChannel &c : l.channels())
            got += c.name;
        QCOMPARE(got, order);
        // Removals out of range are ignored, leaving all three channels.
        l.removeChannel(3);
        l.removeChannel(-1);
        QCOMPARE(l.channels().size(), 3);
        l.removeChannel(0);
        QCOMPARE(l.channels().size(), 2);
    }
};

KR_TEST_MAIN(TestMontageList)
#include "tst_montagelist.moc"
