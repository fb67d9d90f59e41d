// Long work off the GUI thread: a detection through the worker gives the
// peaks and intervals of the processor run on the calling thread; the GUI
// thread's events (timers, the busy dialog) go on while a job runs; an
// exception of the job reaches the caller; calls postponed meanwhile run
// afterwards; without a widget application or off the GUI thread the job
// runs directly.

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "MitBihFixture.h"

#include "analysis/BackgroundWork.h"
#include "analysis/Experiment.h"
#include "analysis/RRSeries.h"
#include "app/SidecarText.h"
#include "foundation/AppHelper.h"
#include "foundation/FileReport.h"
#include "records/providers/EDFDataProvider.h"
#include "signal/ecg/ECGProcessor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Waits (at most 5 s) on the calling thread until the flag is set; whether it was.
bool waitFor(const std::atomic<bool> &flag)
{
    const QDeadlineTimer deadline(5000);
    while (!flag.load() && !deadline.hasExpired())
        QThread::msleep(5);
    return flag.load();
}

// The busy dialog standing over the program, if any.
QProgressDialog *busyDialog()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The second run of this program: the job runs with an application of the
// given kind ("none", "core", "gui"), never a widget one. Exit code 0 when it
// ran once, on the calling thread, and nothing counted as busy.
int runWithoutWidgets(const QByteArray &kind, int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (kind == "core")
        app = std::make_unique<QCoreApplication>(argc, argv);
    else if (kind == "gui")
        app = std::make_unique<QGuiApplication>(argc, argv);
    else if (kind != "none")
        return 2;
    int runs = 0;
    bool busy = false;
    QThread *ranOn = nullptr;
    BackgroundWork::run(QStringLiteral("job"), [&] {
        ++runs;
        ranOn = QThread::currentThread();
        busy = BackgroundWork::isBusy();
    });
    return runs == 1 && ranOn == QThread::currentThread() && !busy ? 0 : 1;
}

} // namespace

class TestBackgroundWork : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // A record without peaks opens with the peaks, intervals and sidecar
    // text of the processor run on this thread over the same (filtered)
    // samples; the GUI thread's events ran while the peaks were found.
    void detectionEqualsDirect_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("wavelet");
        QTest::newRow("MIT-BIH 100, wavelet") << "mitdb" << 1 << true;
        QTest::newRow("MIT-BIH 100, V5, threshold detector") << "mitdb" << 2 << false;
        QTest::newRow("synthetic 250 Hz, second channel") << "synthetic" << 2 << true;
    }
    void detectionEqualsDirect()
    {
        QFETCH(QString, source);
        QFETCH(int, channel);
        QFETCH(bool, wavelet);
        const QString record = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".edf");
        if (source == "mitdb") {
            // A copy without the sidecar: no peaks are stored.
            QVERIFY(!analysistest::copyFile(krtest::sharedDataPath("mitdb-100/100.edf"), record).isEmpty());
        } else {
            QVERIFY(analysistest::writeSyntheticRecord(record, 250, 600, 2));
        }
        {
            // The choices go to the sidecar; the peaks the threshold detector
            // finds meanwhile are cleared again.
            Experiment choice(record);
            choice.setChannelIndex(channel);
            choice.setRRDetector(wavelet ? Experiment::ECG : Experiment::PeakDetector);
            choice.setRRData(QString());
        }
        {
            Experiment stored(record, Experiment::Access::ReadOnly);
            stored.reload();
            QVERIFY(stored.getRRData().isEmpty());
            QCOMPARE(stored.getRRDetector(), wavelet ? Experiment::ECG : Experiment::PeakDetector);
            QCOMPARE(stored.getChannelIndex(), channel);
        }

        Experiment experiment(record);
        bool timerRan = false;
        bool busyInTimer = false;
        QTimer::singleShot(0, this, [&] {
            timerRan = true;
            busyInTimer = BackgroundWork::isBusy();
        });
        experiment.reload();
        QVERIFY(timerRan);
        QVERIFY(busyInTimer);
        QVERIFY(!BackgroundWork::isBusy());

        EDFDataProvider *provider = experiment.dataProvider();
        QList<float> samples = provider->getSingleChannelDataSamples(unsigned(channel - 1), 0, -1);
        const float rate = provider->getSamplingRate();
        ECGProcessor processor;
        processor.process(wavelet, samples, rate, 1.0f, 1.0f);
        QList<double> times;
        for (int p : processor.rPeakPositions())
            times.append(p * 1000.0 / double(rate));
        const QString text = SidecarText::rrDataText(times);
        const QList<double> direct = SidecarText::readRRData(text).times;
        QVERIFY(direct.size() > 100);

        QCOMPARE(experiment.rPeaks(), direct);
        QCOMPARE(experiment.getRRData(), text);
        experiment.recalculate(AmbrelCommon::currentDimensionRR);
        const QList<int> raw = RRSeries::rawIntervals(direct);
        QCOMPARE(experiment.rawRR(), raw);
        QCOMPARE(experiment.validRR(), RRSeries::acceptedIntervals(RRSeries::filteredIntervals(raw)));
    }

    // While the job waits, the GUI thread delivers a timer, and a long job
    // gets the busy dialog over the window with the text and no cancel
    // button; the job returns early as soon as the GUI thread has seen that.
    // The dialog is gone afterwards, and nothing is busy.
    void eventsWhileRunning_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("timer") << false;
        QTest::newRow("busy dialog") << true;
    }
    void eventsWhileRunning()
    {
        QFETCH(bool, dialog);
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        std::atomic<bool> seen{false};
        bool dialogRight = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!dialog) {
                seen = true;
                return;
            }
            if (QProgressDialog *d = busyDialog()) {
                dialogRight = d->isVisible() && d->parentWidget() == &window && d->labelText() == "Finding" &&
                              d->minimum() == 0 && d->maximum() == 0 && !d->findChild<QPushButton *>();
                seen = true;
            }
        });
        poll.start(10);
        QThread *ranOn = nullptr;
        bool returnedEarly = false;
        BackgroundWork::run(QStringLiteral("Finding"), [&] {
            ranOn = QThread::currentThread();
            returnedEarly = waitFor(seen);
        });
        poll.stop();
        QVERIFY(returnedEarly);
        QVERIFY(ranOn && ranOn != QThread::currentThread());
        QCOMPARE(dialogRight, dialog);
        QVERIFY(!busyDialog());
        QVERIFY(!BackgroundWork::isBusy());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QProgressDialog *>(w));
    }

    // While the busy dialog shows, the user's clicks and keys reach no other
    // window, as under a modal dialog; but no window is blocked, so the main
    // window still hears its close button. Afterwards input works again.
    void inputDroppedWhileTheDialogShows()
    {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Start"), &window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });

        std::atomic<bool> tried{false};
        bool modal = true;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (tried || !busyDialog())
                return;
            modal = QGuiApplication::modalWindow() != nullptr || QApplication::activeModalWidget() != nullptr;
            QTest::mouseClick(button, Qt::LeftButton);
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
            tried = true;
        });
        poll.start(10);
        BackgroundWork::run(QStringLiteral("Finding"), [&] { waitFor(tried); });
        poll.stop();
        QVERIFY(tried);
        QVERIFY(!modal);
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // A box that the event loop shows while the busy dialog stands (a failed
    // save told from the loop, as the record opens) is not covered: the busy
    // dialog steps aside while the box shows, a click on the box through its
    // window answers it, and the busy dialog stands again afterwards until
    // the job ends. Input to the main window stays dropped meanwhile.
    void boxBesideTheBusyDialog()
    {
        krtest::installLook();
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Start"), &window);
        window.resize(1600, 1000);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        const QString opening = QCoreApplication::translate("EDFDataProvider", "Opening the record...");

        bool asked = false, covered = true, answered = false, standsAgain = false, screenshots = false;
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            asked = true;
            covered = busyDialog() != nullptr;
            screenshots = krtest::saveScreenshots(box, QStringLiteral("busy-dialog-beside-box"));
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
            QAbstractButton *ok = box->buttons().value(0);
            QVERIFY(ok && box->windowHandle());
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
            answered = box->clickedButton() == ok;
        });
        const auto restore = qScopeGuard([] { AppHelper::setDialogAnswerer({}); });
        std::atomic<bool> done{false};
        bool dialogShot = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QProgressDialog *busy = busyDialog();
            if (!busy)
                return;
            if (!dialogShot) {
                // The busy dialog as it stands, then a failed save told from the loop.
                QCOMPARE(busy->labelText(), opening);
                dialogShot = true;
                QVERIFY(krtest::saveScreenshots(busy, QStringLiteral("busy-dialog-opening-record")));
                FileReport::writeFailed(QDir::temp().filePath(QStringLiteral("100.edf.settings")),
                                        QStringLiteral("No space left on device"));
            } else if (asked) {
                standsAgain = true;
                done = true;
            }
        });
        poll.start(10);
        BackgroundWork::run(opening, [&] {
            const QDeadlineTimer limit(120000);
            while (!done.load() && !limit.hasExpired())
                QThread::msleep(5);
        });
        poll.stop();
        QVERIFY(asked);
        QVERIFY(screenshots);
        QVERIFY2(!covered, "the busy dialog stood over the box");
        QVERIFY2(answered, "the click on the box did not reach it");
        QVERIFY(standsAgain);
        QCOMPARE(clicks, 0);
        QVERIFY(!busyDialog());
    }

    // The job's exception reaches the caller on its thread; the work has
    // ended for everything else (nothing busy, the postponed call runs).
    void exceptionReachesCaller()
    {
        int postponedRuns = 0;
        bool postponedAtOnce = true;
        std::atomic<bool> postponed{false};
        QTimer::singleShot(0, this, [&] {
            postponedAtOnce = !BackgroundWork::deferWhileBusy(this, [&] { ++postponedRuns; });
            postponed = true;
        });
        const auto job = [&] {
            waitFor(postponed);
            throw std::runtime_error("failed");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, BackgroundWork::run(QStringLiteral("job"), job));
        QVERIFY(!BackgroundWork::isBusy());
        QVERIFY(!postponedAtOnce);
        QCOMPARE(postponedRuns, 0);
        QTRY_COMPARE(postponedRuns, 1);
    }

    // Calls postponed while jobs run (also a nested one) run after the last
    // has ended, in their order, and only while their context lives; without
    // a job nothing is postponed.
    void postponedCalls()
    {
        QVERIFY(!BackgroundWork::deferWhileBusy(this, [] {}));
        QStringList order;
        auto gone = std::make_unique<QObject>();
        std::atomic<bool> innerDone{false};
        std::atomic<bool> outerMayEnd{false};
        QTimer::singleShot(0, this, [&] {
            QVERIFY(BackgroundWork::deferWhileBusy(this, [&] { order << "first"; }));
            QVERIFY(BackgroundWork::deferWhileBusy(gone.get(), [&] { order << "gone"; }));
            BackgroundWork::run(QStringLiteral("inner"), [&] { innerDone = true; });
            QVERIFY(BackgroundWork::deferWhileBusy(this, [&] { order << "second"; }));
            gone.reset();
            QVERIFY(order.isEmpty());
            outerMayEnd = true;
        });
        BackgroundWork::run(QStringLiteral("outer"), [&] { waitFor(outerMayEnd); });
        QVERIFY(innerDone);
        QVERIFY(outerMayEnd);
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order, (QStringList{"first", "second"}));
    }

    // Off the GUI thread, and without a widget application (this program run
    // again), the job runs directly on the calling thread.
    void runsDirectly_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("worker thread") << "thread";
        QTest::newRow("no application") << "none";
        QTest::newRow("core application") << "core";
        QTest::newRow("GUI application without widgets") << "gui";
    }
    void runsDirectly()
    {
        QFETCH(QString, where);
        if (where == "thread") {
            QThread *caller = nullptr;
            QThread *ranOn = nullptr;
            std::unique_ptr<QThread> thread(QThread::create([&] {
                caller = QThread::currentThread();
                BackgroundWork::run(QStringLiteral("job"), [&] { ranOn = QThread::currentThread(); });
            }));
            thread->start();
            QVERIFY(thread->wait(10000));
            QVERIFY(caller);
            QCOMPARE(ranOn, caller);
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--direct", where});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--direct") == 0)
        return runWithoutWidgets(argv[2], argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBackgroundWork tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_backgroundwork.moc"
