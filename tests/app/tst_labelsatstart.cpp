// The program's start finishes the label rewrites that a recording's stop
// could not finish (here a disk without room for them): the model made on
// the data folder adds the labels to the record's EDF and raw BDF files
// before any window shows, and the start's one box says so over the window,
// naming each file once; the next start has nothing more to do.

#include "FakeBle.h"
#include "KrFileBytes.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/StartReport.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLabelRewrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/wait.h>

namespace {

// The EDF and raw BDF files of a recording of `seconds` at 50 Hz with
// `labels` labels, more than their annotation signals hold, described for
// the next start; their log's lines are added to `log`. To be closed.
std::vector<std::unique_ptr<EDFWriter>> recording(const QStringList &files, int seconds, int labels, qint64 start,
                                                  QByteArray *log)
{
    std::vector<std::unique_ptr<EDFWriter>> writers;
    for (const QString &path : files)
        writers.push_back(std::make_unique<EDFWriter>(path, QStringList{"ECG"}, 50));
    for (int s = 0; s < seconds; ++s) {
        for (const auto &w : writers)
            w->writeData(QList<QList<float>>{QList<float>(50, float(s))});
    }
    for (int i = 0; i < labels; ++i) {
        const QString label = QStringLiteral("Label %1").arg(i);
        *log += QByteArray::number(start + i) + "\tAnnotation\t" + label.toUtf8() + "\r\n";
        for (const auto &w : writers)
            w->addAnnotation(label, i * 100, -1);
    }
    EDFWriter::describeLabels({writers[0].get(), writers[1].get()});
    return writers;
}

} // namespace

class TestLabelsAtStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    void labelsWithoutRoomAtTheStopAreAddedAtTheStart()
    {
        constexpr int kSeconds = 3;
        constexpr int kLabels = 30;
        QTemporaryDir dir;
        const QString data = dir.path() + QStringLiteral("/Data/");
        QVERIFY(QDir().mkpath(data + QStringLiteral("Records")));
        BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
        const QString base = data + QStringLiteral("Records/2024.05.06-10.11.12.345");
        const QStringList files = {base + QStringLiteral(".edf"), base + QStringLiteral(".raw.bdf")};

        // A recording's stop whose files have no room for their labels.
        EdfLabelRewrite::setJournalFolder(data);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        QByteArray log = QByteArray::number(start) + "\tTimestamp\t" + QByteArray::number(start) + "\r\n";
        {
            const std::vector<std::unique_ptr<EDFWriter>> writers = recording(files, kSeconds, kLabels, start, &log);
            krtest::FileSizeLimit limit(std::max(QFileInfo(files.at(0)).size(), QFileInfo(files.at(1)).size()) + 256);
            QVERIFY(limit.isActive());
            for (const auto &w : writers) {
                QVERIFY(!w->close());
                QVERIFY2(w->labelsNote().contains(QStringLiteral("next")), qPrintable(w->labelsNote()));
            }
        }
        EdfLabelRewrite::setJournalFolder(QString());
        QFile logFile(base + QStringLiteral(".log"));
        QVERIFY(logFile.open(QIODevice::WriteOnly) && logFile.write(log) == log.size());
        logFile.close();

        QStringList titles;
        QStringList texts;
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            titles << box->windowTitle();
            texts << box->text();
            box->resize(box->sizeHint());
            krtest::saveScreenshots(box, QStringLiteral("start-record-labels-added"));
        });
        const auto answerer = qScopeGuard([] { AppHelper::setDialogAnswerer({}); });
        krtest::FakeBleScope ble;
        for (int run = 0; run < 2; ++run) {
            CorvaneModel model(data);
            // Added before any window shows.
            for (const QString &file : files) {
                EDFReader reader(file);
                QVERIFY2(reader.open(), qPrintable(reader.errorString()));
                QCOMPARE(reader.getAnnotations().size(), kLabels);
                QCOMPARE(reader.samplesInFile(), kSeconds * 50);
            }
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        // Told once, over the window, of both files.
        QCOMPARE(titles, QStringList{StartReport::title()});
        for (const QString &file : files)
            QCOMPARE(texts.first().count(QDir::toNativeSeparators(file)), 1);
        QCOMPARE(QDir(data).entryList({QStringLiteral(".record-labels.*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A recording's close killed while the copy with every label goes back
    // into its EDF file, the record then moved away and another file put at
    // its name: the start keeps the whole copy, writes into nothing, and its
    // one box names the record once and the hidden copy that holds it whole.
    void cutRecordMovedAwayIsToldWithItsWholeCopy()
    {
        constexpr int kSeconds = 20;
        constexpr int kLabels = 60;
        QTemporaryDir dir;
        const QString data = dir.path() + QStringLiteral("/Data/");
        QVERIFY(QDir().mkpath(data + QStringLiteral("Records")));
        BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
        const QString base = data + QStringLiteral("Records/2024.05.06-10.11.12.345");
        const QStringList files = {base + QStringLiteral(".edf"), base + QStringLiteral(".raw.bdf")};
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            EdfLabelRewrite::setJournalFolder(data);
            EdfLabelRewrite::setStepHook([](EdfLabelRewrite::Step step, const QString &record) {
                if (step == EdfLabelRewrite::Step::FrontHalfway && record.endsWith(QLatin1String(".edf")))
                    ::kill(::getpid(), SIGKILL);
            });
            QByteArray log = QByteArray::number(start) + "\tTimestamp\t" + QByteArray::number(start) + "\r\n";
            const std::vector<std::unique_ptr<EDFWriter>> writers = recording(files, kSeconds, kLabels, start, &log);
            if (krtest::putBytes(base + QStringLiteral(".log"), log)) {
                for (const auto &w : writers)
                    w->close();
            }
            ::_exit(0);
        }
        int status = 0;
        QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status));
        const QStringList copies = krtest::hiddenEntries(data + QStringLiteral("Records"));
        QCOMPARE(copies.size(), 1);
        QVERIFY(QFile::rename(files.at(0), dir.path() + QStringLiteral("/moved.edf")));
        QVERIFY(krtest::putBytes(files.at(0), "another file"));
        const QMap<QString, QByteArray> was = krtest::folderSnapshot(data + QStringLiteral("Records"));

        QStringList texts;
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            texts << box->text();
            box->resize(box->sizeHint());
            krtest::saveScreenshots(box, QStringLiteral("start-record-cut-and-moved"));
        });
        const auto answerer = qScopeGuard([] { AppHelper::setDialogAnswerer({}); });
        krtest::FakeBleScope ble;
        {
            CorvaneModel model(data);
            QCoreApplication::processEvents();
        }
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first().count(QDir::toNativeSeparators(files.at(0))), 1);
        QCOMPARE(texts.first().count(copies.first()), 1);
        QCOMPARE(krtest::folderSnapshot(data + QStringLiteral("Records")).value(copies.first()),
                 was.value(copies.first()));
        QCOMPARE(krtest::bytesOf(files.at(0)), QByteArray("another file"));
    }
};

KR_TEST_MAIN(TestLabelsAtStart)
#include "tst_labelsatstart.moc"
