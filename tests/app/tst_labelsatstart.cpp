// The program's start finishes the label rewrites that a recording's stop
// could not finish (here a disk without room for them): the model made on
// the data folder adds the labels to the record's EDF and raw BDF files
// before any window shows, and the start's one box says so over the window,
// naming each file once; the next start has nothing more to do.

#include "FakeBle.h"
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
#include <memory>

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
            std::unique_ptr<EDFWriter> writers[] = {std::make_unique<EDFWriter>(files.at(0), QStringList{"ECG"}, 50),
                                                    std::make_unique<EDFWriter>(files.at(1), QStringList{"ECG"}, 50)};
            for (int s = 0; s < kSeconds; ++s) {
                for (const auto &w : writers)
                    w->writeData(QList<QList<float>>{QList<float>(50, float(s))});
            }
            for (int i = 0; i < kLabels; ++i) {
                const QString label = QStringLiteral("Label %1").arg(i);
                log += QByteArray::number(start + i) + "\tAnnotation\t" + label.toUtf8() + "\r\n";
                for (const auto &w : writers)
                    w->addAnnotation(label, i * 100, -1);
            }
            EDFWriter::describeLabels({writers[0].get(), writers[1].get()});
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
};

KR_TEST_MAIN(TestLabelsAtStart)
#include "tst_labelsatstart.moc"
