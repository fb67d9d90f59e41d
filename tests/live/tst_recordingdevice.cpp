// One device, one recording. A recording of the signal generator ("ECG",
// "V5" at 500 Hz) runs on the device page of the main window, on a
// hand-driven clock, beside the playback of record 100 (360 Hz). Stopping
// the device, a new search and the start of another device (its card, the
// favourite's automatic start) each end the recording first: the record
// holds every second recorded at the generator's rate, every label inside
// its data, and the user reads why at the search panel and at the recording
// controls. A change of the device's settings ends it the same way, told
// in full at the window's start size of 900 x 700; a device that the
// settings stop leaves the page showing that none runs. A lost link keeps
// the recording paused: the same device coming back continues it; coming
// back at another rate, another device or a search of the user ends it the
// same way.

#include "KrReplacedName.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "PageRig.h"

#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "app/window/CorvaneMainWindow.h"
#include "core/RizevuCore.h"
#include "core/virtual/EDFVirtualDevice.h"
#include "devices/MonotonicClock.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "live/CorvaneDeviceButton.h"
#include "live/DeviceSearchWidget.h"
#include "live/EEGRecordingWidget.h"
#include "live/HeartRateWidget.h"
#include "live/PageDevice.h"
#include "live/SignalGraphic.h"
#include "live/SignalViewerWidget.h"
#include "records/edf/EDFReader.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalSpy>
#include <QStackedWidget>

using pagetest::PageRig;

namespace {

enum Action
{
    StopDevice,
    NewSearch,
    OtherDeviceCard,
    FavouriteStart,
    SameDeviceBack,
    SameDeviceOtherRate,
    UserSearch
};

// The device page with the generator recording on a hand-driven clock.
class Recording
{
public:
    Recording() : rig({}, true) { core()->setTimeSource([this] { return clock.now(); }); }

    RizevuCore *core() const { return rig.core(); }
    PageDevice *page() const { return rig.page(); }
    DeviceSearchWidget *search() const { return page()->deviceSearch(); }
    EEGRecordingWidget *controls() const { return page()->recordingControls(); }

    // Starts the generator and records it with the record button.
    bool start()
    {
        rig.search();
        const DeviceInfo generator = rig.found(GeneratorVirtualDevice::deviceName);
        if (generator.name.isEmpty() || !core()->startDevice(generator, {}, -1))
            return false;
        for (int i = 0; i < 4; ++i)
            tick();
        if (!core()->isDeviceStarted())
            return false;
        controls()->recordButton()->click();
        QCoreApplication::processEvents();
        if (!core()->isRecording())
            return false;
        startMs = clock.now();
        edf = core()->lastRecordFileName() + QStringLiteral(".edf");
        return true;
    }

    void tick()
    {
        clock.advance(GeneratorVirtualDevice::tickIntervalMs);
        if (AbstractDevice *device = core()->currentDevice())
            QMetaObject::invokeMethod(device, "onDataTimer", Qt::DirectConnection);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void runFor(int ms)
    {
        for (int t = 0; t < ms; t += GeneratorVirtualDevice::tickIntervalMs)
            tick();
    }
    // Runs for `ms`, presses the label, and runs for `thenMs` more.
    void runWithLabel(int ms, const QString &label, int thenMs)
    {
        runFor(ms);
        core()->addAnnotation(label, -1, -1);
        runFor(thenMs);
    }
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    double recordedSeconds() const { return double(clock.now() - startMs) / 1000.0; }

    CorvaneDeviceButton *card(const QString &name) const
    {
        for (CorvaneDeviceButton *card : search()->cards()) {
            if (card->deviceName() == name)
                return card;
        }
        return nullptr;
    }

    // The clock outlives the model, whose core still reads it when it goes.
    ManualClock clock;
    PageRig rig;
    qint64 startMs = 0;
    QString edf;
};

struct Label
{
    QString text;
    qint64 onsetMs;
};

// The record as a reader sees it: rate, channels, length and labels.
struct Record
{
    explicit Record(const QString &path)
    {
        EDFReader reader(path);
        opened = reader.open();
        if (!opened)
            return;
        rate = int(reader.samplingRate());
        channels = reader.channelCount();
        seconds = reader.durationSeconds();
        QList<edf_annotation_struct> list;
        reader.getAnnotationList(list);
        for (const edf_annotation_struct &a : std::as_const(list))
            labels.append({QString::fromUtf8(a.annotation), a.onset / 10000});
        reader.close();
    }
    bool has(const QString &text) const
    {
        for (const Label &label : labels) {
            if (label.text.startsWith(text))
                return true;
        }
        return false;
    }
    // Every label lies inside the data (readers drop those past their end).
    QString labelOutside() const
    {
        for (const Label &label : labels) {
            if (label.onsetMs < 0 || double(label.onsetMs) > seconds * 1000.0)
                return QStringLiteral("%1 at %2 ms, data %3 s").arg(label.text).arg(label.onsetMs).arg(seconds);
        }
        return QString();
    }
    bool opened = false;
    int rate = 0;
    int channels = 0;
    double seconds = 0;
    QList<Label> labels;
};

} // namespace

class TestRecordingDevice : public QObject
{
    Q_OBJECT

    // The user reads why the recording ended at the search panel and at the
    // recording controls.
    static void verifyTold(Recording &live, const QString &message)
    {
        QTRY_VERIFY(!live.search()->recordMessage()->isHidden());
        QCOMPARE(live.search()->recordMessage()->text(), message);
        QVERIFY(!live.controls()->failureLabel()->isHidden());
        QCOMPARE(live.controls()->failureLabel()->text(), message);
    }

    // The widget lies inside the page, no parent cutting it off.
    static void verifyInside(QWidget *widget, QWidget *page)
    {
        const QRect full(widget->mapTo(page, QPoint(0, 0)), widget->size());
        QRect shown = full;
        for (QWidget *p = widget->parentWidget(); p && p != page; p = p->parentWidget())
            shown &= QRect(p->mapTo(page, QPoint(0, 0)), p->size());
        QVERIFY2(shown == full && page->rect().contains(full), qPrintable(widget->objectName()));
    }

    // The search panel's message wraps within the page, all its lines shown.
    static void verifyWholeMessage(Recording &live)
    {
        QLabel *message = live.search()->recordMessage();
        QVERIFY(message->isVisible());
        verifyInside(message, live.page());
        QVERIFY2(message->heightForWidth(message->width()) <= message->height(),
                 qPrintable(QStringLiteral("%1 of %2 pixels high")
                                .arg(message->height())
                                .arg(message->heightForWidth(message->width()))));
    }

    // The controls' message is the core's whole (no part of it left out, in
    // as many lines as the page's width needs, each of them shown) and lies
    // within the page.
    static void verifyWholeFailure(Recording &live, const QString &message)
    {
        QLabel *failure = live.controls()->failureLabel();
        QVERIFY(failure->isVisible());
        verifyInside(failure, live.page());
        QCOMPARE(failure->text(), message);
        QVERIFY(failure->wordWrap());
        QVERIFY2(failure->heightForWidth(failure->width()) <= failure->height(),
                 qPrintable(QStringLiteral("%1 of %2 pixels high")
                                .arg(failure->height())
                                .arg(failure->heightForWidth(failure->width()))));
        // Each word is shown: the longest one fits the width.
        const QRect room = failure->contentsRect();
        for (const QString &word : message.split(QLatin1Char(' ')))
            QVERIFY2(failure->fontMetrics().horizontalAdvance(word) <= room.width(), qPrintable(word));
    }

    // The recording ended once, with a message that holds each of the texts
    // given, and the user reads it.
    static void verifyEnded(Recording &live, const QSignalSpy &failed, const QStringList &texts)
    {
        QVERIFY(!live.core()->isRecording());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), live.edf);
        const QString message = failed.at(0).at(1).toString();
        bool holdsAll = true;
        for (const QString &text : texts)
            holdsAll = holdsAll && message.contains(text);
        QVERIFY2(holdsAll, qPrintable(message));
        verifyTold(live, message);
    }

    // The record holds the generator's two channels at 500 Hz up to the end
    // (the seconds recorded, within one data record), the label "before"
    // and not "after", every label inside its data, and its sidecar.
    static void verifyRecordedUpTo(const Recording &live, double recorded)
    {
        const Record record(live.edf);
        QVERIFY(record.opened);
        QCOMPARE(record.rate, 500);
        QCOMPARE(record.channels, 2);
        QVERIFY2(record.seconds >= recorded - 1.0 && record.seconds <= recorded,
                 qPrintable(QStringLiteral("%1 s of %2").arg(record.seconds).arg(recorded)));
        QVERIFY(record.has(QStringLiteral("before")));
        QVERIFY(!record.has(QStringLiteral("after")));
        QVERIFY2(record.labelOutside().isEmpty(), qPrintable(record.labelOutside()));
        QVERIFY(QFileInfo::exists(live.edf + QStringLiteral(".settings")));
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
        LanguageContext::setLanguage(QStringLiteral("en_US"));
    }

    void deviceChangeEndsTheRecording_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("why");
        QTest::newRow("Stop device") << int(StopDevice) << "because its device was stopped";
        QTest::newRow("a new search") << int(NewSearch) << "because its device was stopped";
        QTest::newRow("another device's card") << int(OtherDeviceCard) << "because another device was started";
        QTest::newRow("the favourite's automatic start") << int(FavouriteStart)
                                                         << "because another device was started";
    }
    void deviceChangeEndsTheRecording()
    {
        QFETCH(int, action);
        QFETCH(QString, why);
        QScopedValueRollback<int> countdown(CorvaneModel::countdownTickMs, 10);
        Recording live;
        QVERIFY(live.start());
        QSignalSpy failed(live.core(), &RizevuCore::recordFailed);
        live.runWithLabel(1000, QStringLiteral("before"), 2500);
        const double recorded = live.recordedSeconds();

        switch (Action(action)) {
        case StopDevice:
            QVERIFY(!live.search()->stopButton()->isHidden());
            live.search()->stopButton()->click();
            break;
        case NewSearch:
            live.core()->startDeviceSearch();
            break;
        case OtherDeviceCard:
            QVERIFY(live.card(EDFVirtualDevice::deviceName));
            live.card(EDFVirtualDevice::deviceName)->click();
            break;
        case FavouriteStart:
            live.rig.model->setFavoriteDevice(EDFVirtualDevice::deviceName);
            QTRY_COMPARE(live.core()->currentDeviceInfo().name, EDFVirtualDevice::deviceName);
            break;
        default:
            QFAIL("not a row of this test");
        }
        verifyEnded(live, failed, {why, QDir::toNativeSeparators(live.edf)});
        if (QTest::currentTestFailed())
            return;
        if (action == StopDevice) {
            live.page()->tabButton(live.search())->click();
            krtest::saveScreenshots(live.page(), QStringLiteral("devicepage-recording-ended"));
        }

        // What runs now (the playback, or nothing) and a label pressed now
        // stay out of the record.
        live.runWithLabel(2000, QStringLiteral("after"), 500);
        QCOMPARE(failed.size(), 1);
        verifyRecordedUpTo(live, recorded);
    }

    // The settings page changes the running generator's settings while it
    // records: the recording ends whole before the generator takes them, and
    // the user reads why at the same places; the page then shows the
    // generator as it now runs.
    void settingsChangeEndsTheRecording_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("channels");
        QTest::newRow("rate down") << 250 << "ECG,V5";
        QTest::newRow("rate up") << 1000 << "ECG,V5";
        QTest::newRow("channel list") << 500 << "ECG";
    }
    void settingsChangeEndsTheRecording()
    {
        QFETCH(int, rate);
        QFETCH(QString, channels);
        Recording live;
        live.rig.window->showNormal();
        live.rig.window->resize(900, 700);
        QVERIFY(live.start());
        QSignalSpy failed(live.core(), &RizevuCore::recordFailed);
        live.runWithLabel(1000, QStringLiteral("before"), 2500);
        const double recorded = live.recordedSeconds();

        VirtualDevicesSettings *settings = live.rig.model->settings()->virtualDevicesSettings();
        settings->setGeneratorSamplingRate(rate);
        settings->setGeneratorChannelNames(channels);
        Recording::drain();
        verifyEnded(live, failed,
                    {QStringLiteral("because the settings of its device were changed"),
                     QDir::toNativeSeparators(live.edf)});
        if (QTest::currentTestFailed())
            return;

        live.runWithLabel(2000, QStringLiteral("after"), 500);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(live.core()->getCurrentDeviceFrequency(), float(rate));
        QCOMPARE(live.core()->getCurrentMontageChannelNames(), channels.split(QLatin1Char(',')));
        QCOMPARE(live.page()->signalView()->graphic()->channels(), channels.split(QLatin1Char(',')));
        QCOMPARE(live.page()->signalView()->graphic()->samplingRate(), double(rate));
        if (rate == 250)
            krtest::saveScreenshots(live.rig.window, QStringLiteral("devicepage-settings-changed"));
        // The live view says why, whole, below its header; the whole text
        // also as tooltip.
        const QString message = failed.at(0).at(1).toString();
        QVERIFY2(message.startsWith(QStringLiteral("The recording was stopped")), qPrintable(message));
        verifyWholeFailure(live, message);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(live.controls()->failureLabel()->toolTip(), message);
        verifyRecordedUpTo(live, recorded);
    }

    // The settings page takes the generator's channel names away while it
    // records, at the window's start size: the recording ends whole and the
    // generator stops. The page then shows that no device runs: the device
    // search with why the recording ended, whole; no heart rate, no live
    // sweep, no record button. The generator started again brings them back,
    // and its recording starts.
    void clearedChannelNamesStopTheDevice()
    {
        QScopedValueRollback<int> heartRateStep(CorvaneModel::heartRatePeriodMs, 100);
        Recording live;
        live.rig.window->showNormal();
        live.rig.window->resize(900, 700);
        QVERIFY(live.start());
        PageDevice *page = live.page();
        QSignalSpy failed(live.core(), &RizevuCore::recordFailed);
        live.runWithLabel(1000, QStringLiteral("before"), 2500);
        const double recorded = live.recordedSeconds();
        QTRY_VERIFY(page->heartRate()->text().startsWith(QStringLiteral("72 ")));

        VirtualDevicesSettings *settings = live.rig.model->settings()->virtualDevicesSettings();
        settings->setGeneratorChannelNames(QString());
        Recording::drain();
        verifyEnded(
            live, failed,
            {QStringLiteral("because the settings of its device were changed"), QDir::toNativeSeparators(live.edf)});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!live.core()->currentDevice());
        QTRY_COMPARE(page->stack()->currentWidget(), live.search());
        QVERIFY(page->tabButton(live.search())->isChecked());
        QVERIFY(!page->tabButton(page->signalView())->isEnabled());
        QVERIFY(!page->recordingControls()->isVisibleTo(page));
        QVERIFY(page->bottomPanel()->isHidden());
        QVERIFY(page->signalView()->waitingLabel()->isVisibleTo(page->signalView()));
        QCOMPARE(page->signalView()->graphic()->pendingSamples(0), 0);
        QTest::qWait(300); // the model's heart-rate steps go on
        QCOMPARE(page->heartRate()->text(), QString());
        QVERIFY(live.search()->stopButton()->isHidden());
        QVERIFY(live.search()->searchButton()->isVisible());
        verifyWholeMessage(live);
        if (QTest::currentTestFailed())
            return;
        krtest::saveScreenshots(live.rig.window, QStringLiteral("devicepage-900-stopped-by-settings"));
        verifyRecordedUpTo(live, recorded);
        if (QTest::currentTestFailed())
            return;

        settings->setGeneratorChannelNames(QStringLiteral("ECG,V5"));
        Recording::drain();
        QVERIFY(live.start());
        QTRY_COMPARE(page->stack()->currentWidget(), page->signalView());
        QVERIFY(page->tabButton(page->signalView())->isEnabled());
        QVERIFY(page->recordingControls()->isVisible());
        QVERIFY(page->signalView()->waitingLabel()->isHidden());
        live.runFor(1500);
        QTRY_VERIFY(page->heartRate()->text().startsWith(QStringLiteral("72 ")));
        QVERIFY(live.search()->recordMessage()->isHidden());
        live.controls()->stopButton()->click();
        Recording::drain();
        QVERIFY(!live.core()->isRecording());
    }

    // Another user puts her link to the owner's private file at the name of
    // the record's log while it records, at the window's start size: the
    // recording goes on, the labels go into the record but not through her
    // link, and the controls beside the live view say which file was
    // replaced (the start of the reason and the file's name, the whole text
    // as tooltip).
    // Her link or her pipe takes the log's name during the recording (the
    // page at 900 x 700): the user reads once, whole, which file, that
    // another user or program took it, and that the data and labels are
    // saved whole; a pause and a continue leave the message standing.
    void replacedLogLeavesTheRecordingRunning_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("her link") << int(krtest::Replacement::ColleagueLink);
        QTest::newRow("her pipe") << int(krtest::Replacement::Pipe);
    }
    void replacedLogLeavesTheRecordingRunning()
    {
        QFETCH(int, how);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        Recording live;
        live.rig.window->showNormal();
        live.rig.window->resize(900, 700);
        krtest::ReplacedName scene(live.rig.dir.path());
        QVERIFY(scene.isReady());
        QVERIFY(live.start());
        QSignalSpy failed(live.core(), &RizevuCore::recordFailed);
        live.runWithLabel(1000, QStringLiteral("before"), 1000);
        const QString log = live.core()->lastRecordFileName() + QStringLiteral(".log");
        QVERIFY(scene.apply(krtest::Replacement(how), log));
        live.runWithLabel(1000, QStringLiteral("after"), 1500);
        Recording::drain();
        QVERIFY(live.core()->isRecording());
        QCOMPARE(failed.size(), 1);
        const QString message = failed.at(0).at(1).toString();
        QCOMPARE(message.count(QDir::toNativeSeparators(log)), 1);
        for (const QString &part : {QStringLiteral("another user or program"),
                                    QStringLiteral("The recording's data and labels are not affected and are saved "
                                                   "whole.")})
            QVERIFY2(message.contains(part), qPrintable(message));
        verifyWholeFailure(live, message);
        if (QTest::currentTestFailed())
            return;
        if (how == int(krtest::Replacement::Pipe))
            krtest::saveScreenshots(live.rig.window, QStringLiteral("devicepage-900-record-file-replaced"));

        live.controls()->pauseButton()->click();
        Recording::drain();
        QVERIFY(live.core()->isRecordPaused());
        live.controls()->continueButton()->click();
        Recording::drain();
        QVERIFY(live.controls()->failureLabel()->isVisible());

        live.controls()->stopButton()->click();
        Recording::drain();
        QVERIFY(!live.core()->isRecording());
        QCOMPARE(failed.size(), 1);
        const QString what = scene.whatWasWritten();
        QVERIFY2(what.isEmpty(), qPrintable(what));
        const Record record(live.edf);
        QVERIFY(record.opened);
        QVERIFY(record.has(QStringLiteral("before")) && record.has(QStringLiteral("after")));
        QVERIFY(QFileInfo::exists(live.edf + QStringLiteral(".settings")));
    }

    // Her pipe at the record's sidecar name at the stop (the page at
    // 900 x 700): it is left as it is, and the user reads once, whole, that
    // the subject's name and comment were not saved in it.
    void sidecarNameTakenAtTheStop()
    {
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        Recording live;
        live.rig.window->showNormal();
        live.rig.window->resize(900, 700);
        krtest::ReplacedName scene(live.rig.dir.path());
        QVERIFY(scene.isReady());
        QVERIFY(live.start());
        QSignalSpy failed(live.core(), &RizevuCore::recordFailed);
        live.runFor(1000);
        const QString sidecar = live.edf + QStringLiteral(".settings");
        QVERIFY(scene.apply(krtest::Replacement::Pipe, sidecar));
        live.controls()->stopButton()->click();
        Recording::drain();
        QVERIFY(!live.core()->isRecording());
        const QString what = scene.whatWasWritten();
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QCOMPARE(failed.size(), 1);
        const QString message = failed.at(0).at(1).toString();
        QCOMPARE(message.count(QDir::toNativeSeparators(sidecar)), 1);
        QVERIFY2(message.contains(QStringLiteral("the subject's name and comment entered for this record are not "
                                                 "saved")),
                 qPrintable(message));
        verifyWholeFailure(live, message);
        if (QTest::currentTestFailed())
            return;
        krtest::saveScreenshots(live.rig.window, QStringLiteral("devicepage-900-record-sidecar-left"));
    }

    // The message speaks the user's language.
    void toldInRussian()
    {
        Recording live;
        QVERIFY(live.start());
        live.runFor(1500);
        LanguageContext::setLanguage(QStringLiteral("ru_RU"));
        live.search()->stopButton()->click();
        LanguageContext::setLanguage(QStringLiteral("en_US"));
        QVERIFY(!live.core()->isRecording());
        QTRY_VERIFY(!live.search()->recordMessage()->isHidden());
        QVERIFY2(live.search()->recordMessage()->text().startsWith(
                     QStringLiteral("Запись остановлена, потому что остановлено её устройство")),
                 qPrintable(live.search()->recordMessage()->text()));
    }

    // The link goes silent, its loss is noticed 3 s later and pauses the
    // recording; labels are pressed meanwhile. Then the same device comes
    // back (the recording goes on), or it comes back at another rate,
    // another device is started, or the user searches (the recording ends).
    void afterALostLink_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("why"); // empty: the recording goes on
        QTest::newRow("the same device back") << int(SameDeviceBack) << QString();
        QTest::newRow("the same device at another rate")
            << int(SameDeviceOtherRate) << "because the device now delivers 2 channels at 250 Hz, and the record "
                                           "holds 2 channels at 500 Hz";
        QTest::newRow("another device's card") << int(OtherDeviceCard) << "because another device was started";
        QTest::newRow("a search of the user") << int(UserSearch) << "because its device was stopped";
    }
    void afterALostLink()
    {
        QFETCH(int, action);
        QFETCH(QString, why);
        Recording live;
        QVERIFY(live.start());
        QSignalSpy failed(live.core(), &RizevuCore::recordFailed);
        live.runWithLabel(2000, QStringLiteral("before"), 1000);
        const double beforeLoss = live.recordedSeconds();

        auto *generator = qobject_cast<GeneratorVirtualDevice *>(live.core()->currentDevice());
        QVERIFY(generator);
        generator->stop(); // silent from now on
        live.clock.advance(3000);
        live.core()->addAnnotation(QStringLiteral("silent"), -1, -1);
        generator->setConnected(false);
        Recording::drain();
        QVERIFY(live.core()->isRecording());
        QVERIFY(live.core()->isRecordPaused());
        QVERIFY(!live.core()->currentDevice());
        live.clock.advance(2000);
        live.core()->addAnnotation(QStringLiteral("lost"), -1, -1);
        QCOMPARE(failed.size(), 0);

        switch (Action(action)) {
        case SameDeviceBack:
            QVERIFY(live.card(GeneratorVirtualDevice::deviceName));
            live.card(GeneratorVirtualDevice::deviceName)->click();
            break;
        case SameDeviceOtherRate:
            live.rig.model->settings()->virtualDevicesSettings()->setGeneratorSamplingRate(250);
            Recording::drain();
            QVERIFY(live.card(GeneratorVirtualDevice::deviceName));
            live.card(GeneratorVirtualDevice::deviceName)->click();
            break;
        case OtherDeviceCard:
            QVERIFY(live.card(EDFVirtualDevice::deviceName));
            live.card(EDFVirtualDevice::deviceName)->click();
            break;
        case UserSearch:
            // The search for the lost device ends (Bluetooth switched off); the
            // user searches again.
            emit live.rig.ble.agent()->canceled();
            Recording::drain();
            QVERIFY(!live.core()->isSearchingDevices());
            QVERIFY(!live.search()->searchButton()->isHidden());
            live.search()->searchButton()->click();
            break;
        default:
            QFAIL("not a row of this test");
        }
        Recording::drain();
        live.runWithLabel(2000, QStringLiteral("back"), 500);

        if (why.isEmpty()) {
            QVERIFY(live.core()->isRecording());
            QVERIFY(!live.core()->isRecordPaused());
            live.controls()->stopButton()->click();
            Recording::drain();
            QCOMPARE(failed.size(), 0);
            // 3 s before the loss and 2.5 s after it.
            const Record record(live.edf);
            QVERIFY(record.opened);
            QCOMPARE(record.rate, 500);
            QVERIFY2(record.seconds >= 4.5 && record.seconds <= 5.5, qPrintable(QString::number(record.seconds)));
            for (const char *text : {"before", "silent", "lost", "Device reconnect", "back"})
                QVERIFY2(record.has(QString::fromLatin1(text)), text);
            QVERIFY2(record.labelOutside().isEmpty(), qPrintable(record.labelOutside()));
            return;
        }
        verifyEnded(live, failed, {why});
        if (QTest::currentTestFailed())
            return;

        const Record record(live.edf);
        QVERIFY(record.opened);
        QCOMPARE(record.rate, 500);
        QCOMPARE(record.channels, 2);
        QVERIFY2(record.seconds >= beforeLoss - 1.0 && record.seconds <= beforeLoss,
                 qPrintable(QString::number(record.seconds)));
        for (const char *text : {"before", "silent", "lost"})
            QVERIFY2(record.has(QString::fromLatin1(text)), text);
        QVERIFY(!record.has(QStringLiteral("back")));
        QVERIFY2(record.labelOutside().isEmpty(), qPrintable(record.labelOutside()));
    }
};

KR_TEST_MAIN(TestRecordingDevice)
#include "tst_recordingdevice.moc"
