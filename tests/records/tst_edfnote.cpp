// What a record's page is told of a file read otherwise than its header
// says, for each way the reader tells such files apart: another program's
// file with bytes after its data, with a count lower than its data records
// or without one, and a cut recording of the program that the open did not
// finish, with why and when it will be, or why its log does not prove it
// the program's own. The file stays as it is.
#include "FileBytes.h"
#include "KrCutRecording.h"
#include "KrEdfBytes.h"
#include "KrFuseMount.h"
#include "KrTest.h"
#include "UnfinishedFiles.h"
#include "records/edf/EDFReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using recordstest::openOnPage;
using recordstest::PageOpen;
using recordstest::readAll;
using recordstest::writeBytes;
using recordstest::writeCutRecording;

class TestEdfNote : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row, so the recording check that one row installs at 203 does not
    // reach the next row or another test.
    void cleanup() { EDFReader::setRecordingCheck({}); }

    // What the note of a file read otherwise than its header says tells
    // the user: what is shown and what is not, each number once, in seconds
    // and bytes; for a cut recording of the program not finished yet, why
    // and when it will be. The file stays as it is.
    void notesSayWhatIsShown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("note");
        // Appended to each English note that is not about a cut recording of the program; the
        // Russian rows carry their own wording of it.
        const QString notChanged = QStringLiteral(" The file is not changed.");
        // The file is written by the library with 40 records (0.5 s each, see 192), so 20 s of
        // data, and then "tail 100" appends 100 bytes after it.
        QTest::newRow("100 bytes after the data")
            << "tail 100" << "en"
            << "The file holds 100 bytes after its 20 s of data; they are not shown." + notChanged;
        QTest::newRow("1 byte after the data")
            << "tail 1" << "en" << "The file holds 1 byte after its 20 s of data; they are not shown." + notChanged;
        QTest::newRow("2 bytes after the data, in Russian")
            << "tail 2" << "ru"
            << QStringLiteral("После 20 с данных в файле есть ещё 2 байта; они не показаны. Файл не изменён.");
        // 1234 zero bytes are appended to the shared record of 30 min 5 s; the note groups the
        // digits with a no-break space.
        QTest::newRow("MIT-BIH record 100, 1234 bytes after")
            << "mitdb tail" << "en"
            << QStringLiteral("The file holds 1\u00A0234 bytes after its 30 min 5 s of data; they are not shown.") +
                   notChanged;
        // At 192 the count field is set to 30: 30 records of 0.5 s give the 15 s the note names,
        // against the 20 s of 40 records.
        QTest::newRow("a count lower than the data records")
            << "low" << "en" << "The header counts 15 s; the file holds 20 s; the first 15 s are shown." + notChanged;
        QTest::newRow("a count lower than the data records, in Russian")
            << "low" << "ru"
            << QStringLiteral("Заголовок указывает 15 с, в файле — 20 с; показаны первые 15 с. Файл не изменён.");
        // A count of 600 reads as 10 min in the note, against the 30 min 5 s the file holds.
        QTest::newRow("MIT-BIH record 100, a count of 600")
            << "mitdb low" << "en"
            << "The header counts 10 min; the file holds 30 min 5 s; the first 10 min are shown." + notChanged;
        QTest::newRow("another recorder's file as it grows (no count)")
            << "no count" << "en"
            << "The header does not say how long the file is, as while another program still records it: the 20 s "
               "it holds now are shown." +
                   notChanged;
        // The open finishes this file, so no note is expected; 213 then checks the header's count.
        QTest::newRow("a cut recording of the program, finished") << "own" << "en" << "";
        // Opened with finishing forbidden (see 209), and still no note is expected.
        QTest::newRow("a cut recording of the program, only listed") << "own listed" << "en" << "";
        QTest::newRow("a cut recording of the program, read-only")
            << "own read-only" << "en"
            << "This recording was cut short; its 2 s are shown. The file is read-only, so it is not finished and not "
               "changed: make it writable for yourself and open it again to finish it.";
        QTest::newRow("a cut recording of the program, open in another program")
            << "own open" << "en"
            << "This recording was cut short; its 2 s are shown. It is finished when no program has it open any "
               "more: open it again then.";
        QTest::newRow("a cut recording of the program, open in another program, in Russian")
            << "own open" << "ru"
            << QStringLiteral("Эта запись была прервана; показаны её 2 с. Она будет завершена, когда ни одна "
                              "программа не будет держать её открытой: тогда откройте её снова.");
        QTest::newRow("a cut recording of the program, on a share, just changed")
            << "own shared" << "en"
            << "This recording was cut short; its 2 s are shown. It is finished when it has not changed for 10 s: "
               "open it again in a few seconds.";
        QTest::newRow("a recording of a copy of the program")
            << "own recorded" << "en"
            << "A copy of the program is still recording this file: the 2 s it held when it was opened are shown.";
        // Every mark of a cut recording of the program but its log: not
        // finished, and the user reads why, naming the log once, and what
        // to do: a missing log, what is no log, and the log of another
        // start each in words of their own.
        const QString looksOwn = QStringLiteral("This file looks like a recording of the program that was cut "
                                                "short; its 2 s are shown. It is not finished and not changed: ");
        // %1 is replaced at 164 by the log's path in native separators.
        const QString missing =
            QStringLiteral("its log %1 is missing, and without its log the program cannot tell that it recorded this "
                           "file. If the log was moved, put it back beside the file under that name and open the "
                           "record again: the program then finishes it.");
        // The cut recording is written with its log argument false, so there is no rec.log beside
        // it.
        QTest::newRow("a cut recording of the program, its log missing") << "own no log" << "en" << looksOwn + missing;
        QTest::newRow("a cut recording of the program, its log missing, only listed")
            << "own no log listed" << "en" << looksOwn + missing;
        QTest::newRow("a cut recording of the program, a pipe at its log's name")
            << "own log pipe" << "en"
            << looksOwn + "what stands at the name of its log, %1, is not a log the program can read, and without "
                          "its log the program cannot tell that it recorded this file. Put the recording's own log "
                          "there, readable for you, and open the record again: the program then finishes it.";
        const QString otherStart =
            QStringLiteral("its log %1 notes a start other than the one in the file's header, so it is the log of "
                           "another recording, and without its own log the program cannot tell that it recorded "
                           "this file. If you have this recording's log, put it in that one's place and open the "
                           "record again: the program then finishes it.");
        QTest::newRow("a cut recording of the program, his log of a start an hour before")
            << "own log other" << "en" << looksOwn + otherStart;
        QTest::newRow("a cut recording of the program, his log of a start an hour before, in Russian")
            << "own log other" << "ru"
            << QStringLiteral("Этот файл похож на прерванную запись программы; показаны её 2 с. Запись не завершена "
                              "и не изменена: её журнал %1 отмечает начало, отличное от указанного в заголовке "
                              "файла, то есть это журнал другой записи, а без собственного журнала программа не "
                              "может установить, что этот файл записала она. Если у вас есть журнал этой записи, "
                              "положите его на место того и откройте запись снова: тогда программа её завершит.");
        // After 171, the header counts fewer records than the 2 the file holds, and the note
        // reports that 1 s of the 2 s is shown.
        QTest::newRow("a cut recording of the program, counted in part, its log missing")
            << "own no log counted" << "en"
            << "This file looks like a recording of the program that was cut short; the first 1 s of its 2 s, as "
               "many as its header counts, are shown. It is not finished and not changed: " +
                   missing;
        QTest::newRow("a cut recording of the program, lenient annotations")
            << "own lenient" << "en"
            << "This recording was cut short; its 2 s are shown. Other programs would not read its annotations, so "
               "it is not finished and not changed.";
    }
    void notesSayWhatIsShown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        QFETCH(QString, note);
        QTranslator translator;
        // Only "ru" picks the Russian catalogue; every other language loads en_US, and a failed
        // load stops the row.
        QVERIFY(translator.load(QStringLiteral(":/translations/krbase_%1.qm")
                                    .arg(language == "ru" ? QStringLiteral("ru_RU") : QStringLiteral("en_US"))));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Declared after the translator, so it is destroyed first: the translator is removed
        // before it is destroyed, also when a check returns early.
        const auto uninstall = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        QTemporaryDir dir;
        // Declared after dir, so the mount is destroyed before the temporary folder is removed.
        std::unique_ptr<krtest::FuseMount> share;
        QString folder = dir.path();
        if (kind == "own shared") {
            // A mount with a single owner (the current user and group) and mode 0644; the row's
            // note expects a finish only after 10 s without change.
            share = std::make_unique<krtest::FuseMount>(krtest::FuseMount::OneOwner, dir.filePath("share"), ::geteuid(),
                                                        ::getegid(), 0644);
            // Without the mount this row cannot run, so it is skipped with the mount's reason.
            if (!share->isMounted())
                QSKIP(qPrintable(share->why()));
            folder = share->path();
        }
        QString path = folder + "/rec.edf";
        if (kind.startsWith("own")) {
            // The last argument is false only for the "own no log" kinds. An empty path means the
            // cut recording could not be made.
            path = writeCutRecording(folder + "/rec", ".edf", 2, 700, !kind.startsWith("own no log"));
            QVERIFY(!path.isEmpty());
            const QString log = folder + "/rec.log";
            // Only notes that name the log hold %1. The other notes must not go through arg(),
            // which would change them.
            if (note.contains(QLatin1String("%1")))
                note = note.arg(QDir::toNativeSeparators(log));
            // The log is replaced by a named pipe, so a file exists at the log's name but cannot
            // be read as a log.
            if (kind == "own log pipe")
                QVERIFY(QFile::remove(log) && ::mkfifo(QFile::encodeName(log).constData(), 0600) == 0);
            // The log is rewritten with a start 3600000 ms (one hour) before now, so it no longer
            // matches the start in the file's header.
            if (kind == "own log other")
                QVERIFY(QFile::remove(log) &&
                        krtest::writeRecordingLog(folder + "/rec", QDateTime::currentMSecsSinceEpoch() - 3600000));
            if (kind == "own no log counted")
                QVERIFY(krtest::cutAsKilled(path, 2, 700, 1));
            // Without any write permission the reader cannot finish the file, which the note for
            // this row states.
            if (kind == "own read-only")
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
            // Puts the 9 bytes into slot 1 of data record 1, the annotations that the row's note
            // says other programs would not read.
            if (kind == "own lenient")
                QVERIFY(recordstest::setAnnotationSlot(path, 1, 1,
                                                       QByteArray("+1.5\x14"
                                                                  "a\x15"
                                                                  "b\x14",
                                                                  9)));
        } else if (kind.startsWith("mitdb")) {
            const QString shared = krtest::sharedDataPath("mitdb-100/100.edf");
            // The shared MIT-BIH copy may be absent, so the row is skipped rather than failed.
            if (!QFile::exists(shared))
                QSKIP("shared recording missing");
            QByteArray bytes = readAll(shared);
            // 236 is the 8-byte data record count of the header; "600" is left-justified with
            // spaces, as the field needs.
            if (kind == "mitdb tail")
                bytes += QByteArray(1234, '\0');
            else
                bytes.replace(236, 8, "600     ");
            QVERIFY(writeBytes(path, bytes));
        } else {
            QVERIFY(recordstest::writeLibraryRecording(path, false, 40)); // of 0.5 s each
            QByteArray bytes = readAll(path);
            // kind.mid(5) takes the number after "tail ": "tail 2" appends 2 bytes of 'x'.
            if (kind.startsWith("tail"))
                bytes += QByteArray(kind.mid(5).toInt(), 'x');
            else if (kind == "low")
                bytes.replace(236, 8, "30      ");
            else
                bytes.replace(236, 8, "-1      ");
            QVERIFY(writeBytes(path, bytes));
        }
        const bool recorded = kind == "own recorded";
        // The check answers true only for "own recorded", whose note says a copy of the program is
        // still recording the file. Captured by value, so the lambda outlives nothing it reads.
        EDFReader::setRecordingCheck([recorded](const QString &) { return recorded; });
        // Opened only for "own open". Closed on destruction otherwise, or explicitly at 220 before
        // the second open.
        QFile other(path); // another program's descriptor of the file
        if (kind == "own open")
            QVERIFY(other.open(QIODevice::ReadOnly));
        // Taken before the reader opens the file, so 217 can show the open left every byte in
        // place.
        const QByteArray before = readAll(path);
        EDFReader reader(path);
        // Rows ending in "listed" forbid finishing, so their files must stay unchanged too.
        reader.setMayFinish(!kind.endsWith("listed"));
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QCOMPARE(reader.readNote(), note);
        reader.close();
        // Only here may the file change: the finish writes a count of 2 records, so the byte
        // comparison below does not apply.
        if (kind == "own") {
            QCOMPARE(krtest::edfSize(path).records, 2);
            return;
        }
        QVERIFY(readAll(path) == before);
        if (kind == "own open") {
            // Once the other program has let it go, the next open finishes it.
            other.close();
            // With the other descriptor closed, an open like the record page's finishes the file,
            // gives no note, and writes a count of 2.
            const PageOpen again = openOnPage(path);
            QVERIFY2(again.finished, qPrintable(again.reason));
            QCOMPARE(again.note, QString());
            QCOMPARE(krtest::edfSize(path).records, 2);
        }
    }
};

KR_TEST_MAIN(TestEdfNote)
#include "tst_edfnote.moc"
