// The device page end to end with the generator: a card click leads to the
// live signals with the recording controls, data hide the waiting text,
// recordings get their time-stamped path and elapsed time, pause and
// continue, the records folder choice, a recording the core refuses, the
// record's files with a label, pause, pulse ranges and sidecar, the label hot
// keys wherever the focus is, the patient fields after a recording, and
// screenshots of the page.

#include "KrFileSetups.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "PageRig.h"
#include "SweepFixture.h"

#include "app/AmbrelCommon.h"
#include "app/PostProcessingSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "app/window/CorvaneMainWindow.h"
#include "core/RizevuCore.h"
#include "core/virtual/EDFVirtualDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "kit/MenuButton.h"
#include "live/BatteryWidget.h"
#include "live/CorvaneDeviceButton.h"
#include "live/DataFiltersWidget.h"
#include "live/DeviceSearchWidget.h"
#include "live/EEGRecordingWidget.h"
#include "live/FolderSelectWidget.h"
#include "live/HeartRateWidget.h"
#include "live/PageDevice.h"
#include "live/PulseRangeViewerFactory.h"
#include "live/SignalGraphic.h"
#include "live/SignalViewerWidget.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

using pagetest::PageRig;

namespace {

QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Opens the menu of the button, runs the check while it shows and closes it.
bool whileMenuOpen(MenuButton *button, const std::function<bool()> &check)
{
    bool result = false;
    QTimer::singleShot(0, button, [&] {
        QMenu *menu = button->menu();
        if (QTest::qWaitFor([menu] { return menu->isVisible(); }))
            result = check();
        menu->close();
    });
    button->showMenu();
    return result;
}

// Opens the second device window on its live view, with "Blocked" chosen in
// its folder list and a plain file put in that folder's place since: a
// record folder that cannot be made, whoever runs the test. Null on failure.
PageDevice *pageWithBlockedFolder(PageRig &rig)
{
    const QString blocked = rig.model->recordsFolder() + QStringLiteral("Blocked");
    if (!QDir().mkpath(blocked))
        return nullptr;
    QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
    PageDevice *page = rig.secondPage();
    QFile file(blocked);
    if (!page || !QDir().rmdir(blocked) || !file.open(QIODevice::WriteOnly))
        return nullptr;
    file.close();
    page->selectTab(page->signalView(), true);
    QComboBox *combo = page->folderSelector()->comboBox();
    combo->setCurrentIndex(combo->findText(QStringLiteral("Blocked")));
    return page;
}

} // namespace

class TestDevicePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    // Before a device starts only the search is usable; a card click starts
    // the device and selects the live signals with the recording controls.
    void cardClickSelectsSignals()
    {
        PageRig rig;
        PageDevice *page = rig.page();
        QPushButton *signalsTab = page->tabButton(page->signalView());
        QPushButton *searchTab = page->tabButton(page->deviceSearch());
        QCOMPARE(page->stack()->currentWidget(), page->deviceSearch());
        QVERIFY(searchTab->isChecked() && searchTab->isEnabled());
        QVERIFY(!signalsTab->isEnabled());
        QVERIFY(page->recordingControls()->isHidden());
        QVERIFY(page->bottomPanel()->isHidden());

        rig.search();
        CorvaneDeviceButton *card = nullptr;
        for (CorvaneDeviceButton *c : page->deviceSearch()->cards())
            if (c->deviceName() == GeneratorVirtualDevice::deviceName)
                card = c;
        QVERIFY(card);
        card->click();
        QTRY_COMPARE(page->stack()->currentWidget(), page->signalView());
        QVERIFY(signalsTab->isEnabled() && signalsTab->isChecked());
        QVERIFY(!searchTab->isChecked());
        QCOMPARE(page->currentTabButton(), signalsTab);
        QVERIFY(page->recordingControls()->isVisible());
        QVERIFY(page->bottomPanel()->isVisible());
        QCOMPARE(page->signalView()->channels(), rig.core()->getCurrentMontageChannelNames());

        // The search stays reachable, and takes the bottom panel away.
        searchTab->click();
        QCOMPARE(page->stack()->currentWidget(), page->deviceSearch());
        QVERIFY(page->bottomPanel()->isHidden());
        QVERIFY(signalsTab->isEnabled() && !signalsTab->isChecked());
        // A device start while the search shows brings the signals back.
        QMetaObject::invokeMethod(rig.core(), &RizevuCore::deviceStarted);
        QTRY_COMPARE(page->stack()->currentWidget(), page->signalView());
        QVERIFY(page->bottomPanel()->isVisible());
    }

    // With the generator: the first block hides the waiting text and the sweep changes.
    void generatorDataReachTheSweep()
    {
        PageRig rig;
        SignalViewerWidget *view = rig.page()->signalView();
        QVERIFY(view->waitingLabel() && !view->waitingLabel()->isHidden());
        QVERIFY(!view->pauseButton()->isEnabled());
        const QImage before = view->graphic()->sweepImage().copy();
        QVERIFY(rig.runGenerator());
        QVERIFY(view->waitingLabel()->isHidden());
        QVERIFY(view->pauseButton()->isEnabled());
        QTRY_VERIFY(view->graphic()->sweepImage() != before);
    }

    // A block is drawn only when it has one list per channel of the view; the
    // waiting text goes only with a drawn block.
    void blockWidth_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<int>("lists");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("one channel, one list") << QStringList{"ECG"} << 1 << true;
        QTest::newRow("one channel, two lists") << QStringList{"ECG"} << 2 << false;
        QTest::newRow("two channels, one list") << QStringList{"ECG", "V5"} << 1 << false;
        QTest::newRow("two channels, two lists") << QStringList{"ECG", "V5"} << 2 << true;
        QTest::newRow("no channels yet") << QStringList{} << 1 << false;
    }
    void blockWidth()
    {
        QFETCH(QStringList, channels);
        QFETCH(int, lists);
        QFETCH(bool, drawn);
        devicetest::DeviceRig rig;
        SignalViewerWidget view(rig.model.get(), rig.core());
        view.resize(1000, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setSamplingRate(250);
        view.setChannels(channels);
        const QImage before = view.graphic()->sweepImage().copy();
        QList<float> values;
        for (int i = 0; i < lists; ++i)
            values << 300.0f * float(i + 1);
        for (int i = 0; i < 20; ++i)
            view.addData(sweeptest::block(values, 10));
        QTest::qWait(100);
        QCOMPARE(view.waitingLabel()->isHidden(), drawn);
        QCOMPARE(view.graphic()->sweepImage() != before, drawn);
    }

    // The record's base path, the elapsed time on the stop button, and pause
    // and continue as the core reports them.
    void recordPauseContinueStop()
    {
        PageRig rig;
        QVERIFY(rig.runGenerator());
        EEGRecordingWidget *controls = rig.page()->recordingControls();
        QVERIFY(controls->pauseContinueStack()->isHidden());
        QCOMPARE(controls->recordButton()->text(), QStringLiteral("Запись"));
        QVERIFY(controls->recordButton()->toolTip().contains(rig.model->recordsFolder()));

        QVERIFY(rig.clickRecord());
        const QString base = rig.core()->lastRecordFileName();
        QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(rig.model->recordsFolder()) +
                                    QStringLiteral("\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}$"))
                     .match(base)
                     .hasMatch(),
                 qPrintable(base));
        QVERIFY(base.contains(
            QRegularExpression(QStringLiteral("Records/\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}"))));
        QVERIFY(controls->stopButton()->toolTip().contains(base + QStringLiteral(".edf")));
        QTRY_COMPARE_WITH_TIMEOUT(controls->stopButton()->text(), QStringLiteral("00:02"), 5000);
        QVERIFY(controls->pauseContinueStack()->isVisible());

        for (int round = 0; round < 2; ++round) {
            QCOMPARE(controls->pauseContinueStack()->currentWidget(), controls->pauseButton());
            controls->pauseButton()->click();
            QTRY_COMPARE(controls->pauseContinueStack()->currentWidget(), controls->continueButton());
            QVERIFY(rig.core()->isRecordPaused());
            QCOMPARE(controls->continueButton()->toolTip(), QStringLiteral("Продолжить запись"));
            if (round == 1)
                break;
            controls->continueButton()->click();
            QTRY_COMPARE(controls->pauseContinueStack()->currentWidget(), controls->pauseButton());
            QVERIFY(!rig.core()->isRecordPaused());
        }
        QVERIFY(rig.clickStop());
        QVERIFY(controls->pauseContinueStack()->isHidden());
        QCOMPARE(controls->stopButton()->text(), QString());
        QVERIFY(!rig.core()->isRecording());
        const QString log = readText(base + QStringLiteral(".log"));
        QCOMPARE(log.count(QStringLiteral("RECORD_PAUSE")), 2);
        QCOMPARE(log.count(QStringLiteral("RECORD_CONTINUE")), 1);
        QVERIFY(log.contains(QStringLiteral("PAUSED")));
    }

    // The folder list: the records folder, then every folder below it in name
    // order ignoring case, one em dash per level.
    void folderList_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("A/B/C and D") << QStringList{"A/B/C", "D"} << QStringList{"Записи", "A", "—B", "——C", "D"};
        QTest::newRow("no subfolders") << QStringList{} << QStringList{"Записи"};
        QTest::newRow("case ignored") << QStringList{"b", "A", "c/x"} << QStringList{"Записи", "A", "b", "c", "—x"};
        QTest::newRow("a file is no folder") << QStringList{"A", "file.edf"} << QStringList{"Записи", "A"};
        QTest::newRow("a link loop ends")
            << QStringList{"A/B", "A/B/up->.."} << QStringList{"Записи", "A", "—B", "——up"};
        // "=>": a colleague's link. Hers is no folder of the user's records;
        // the user's own are.
        QTest::newRow("a colleague's link is left out")
            << QStringList{"A/B", "hers=>A"} << QStringList{"Записи", "A", "—B"};
        QTest::newRow("the user's own link is offered")
            << QStringList{"A/B", "mine->A"} << QStringList{"Записи", "A", "—B", "mine"};
    }
    void folderList()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, texts);
        devicetest::DeviceRig rig;
        const QString records = rig.model->recordsFolder();
        for (const QString &entry : folders) {
            if (entry.endsWith(QLatin1String(".edf"))) {
                QFile file(records + entry);
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else if (entry.contains(QLatin1String("->"))) {
                const QStringList link = entry.split(QStringLiteral("->"));
                QVERIFY(QFile::link(link.at(1), records + link.at(0)));
            } else if (entry.contains(QLatin1String("=>"))) {
                if (::geteuid() != 0)
                    QSKIP("a colleague's link needs the superuser");
                const QStringList link = entry.split(QStringLiteral("=>"));
                QVERIFY(QFile::link(link.at(1), records + link.at(0)));
                QVERIFY(::lchown(QFile::encodeName(records + link.at(0)).constData(), krtest::kOtherColleague,
                                 krtest::kOtherColleague) == 0);
            } else {
                QVERIFY(QDir().mkpath(records + entry));
            }
        }
        FolderSelectWidget selector(rig.model.get());
        QComboBox *combo = selector.comboBox();
        QCOMPARE(comboTexts(combo), texts);
        QCOMPARE(rig.model->currentRecordFolder, records); // building chooses nothing
        if (combo->count() > 1) {
            combo->setCurrentIndex(combo->count() - 1);
            QVERIFY(QFileInfo(rig.model->currentRecordFolder).isDir());
            QVERIFY(rig.model->currentRecordFolder.startsWith(records));
        }
        // The root entry gives the same base path as no choice at all.
        combo->setCurrentIndex(0);
        QCOMPARE(FileUtilities::FolderSlash(rig.model->currentRecordFolder), records);
        QVERIFY(EEGRecordingWidget::recordBasePath(rig.model->currentRecordFolder).startsWith(records));
    }

    // The chosen folder receives the record; the choice is locked while recording.
    void folderChoiceAndLock()
    {
        PageRig rig;
        QVERIFY(QDir().mkpath(rig.model->recordsFolder() + QStringLiteral("Ward/Bed 2")));
        // The list is made when the page is: a second window's page lists the new folders.
        QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
        PageDevice *second = rig.secondPage();
        QVERIFY(second);
        QCOMPARE(comboTexts(rig.page()->folderSelector()->comboBox()), QStringList{"Записи"});
        QComboBox *combo = second->folderSelector()->comboBox();
        QCOMPARE(comboTexts(combo), (QStringList{"Записи", "Ward", "—Bed 2"}));
        combo->setCurrentIndex(2);
        QVERIFY(rig.runGenerator());
        QVERIFY(rig.page()->folderSelector()->isEnabled());
        QVERIFY(rig.clickRecord());
        QTRY_VERIFY(!rig.page()->folderSelector()->isEnabled());
        QTRY_VERIFY(!second->folderSelector()->isEnabled());
        QVERIFY(
            rig.core()->lastRecordFileName().startsWith(rig.model->recordsFolder() + QStringLiteral("Ward/Bed 2/")));
        QVERIFY(rig.clickStop());
        QTRY_VERIFY(rig.page()->folderSelector()->isEnabled());
        QVERIFY(QFileInfo::exists(rig.core()->lastRecordFileName() + QStringLiteral(".edf")));
    }

    // A record folder that cannot be made (a plain file stands in its place):
    // the reason shows at the controls and nothing looks like a recording.
    void refusedRecording()
    {
        PageRig rig;
        const QString blocked = rig.model->recordsFolder() + QStringLiteral("Blocked");
        PageDevice *page = pageWithBlockedFolder(rig);
        QVERIFY(page);
        QComboBox *combo = page->folderSelector()->comboBox();
        QCOMPARE(rig.model->currentRecordFolder, blocked);
        QVERIFY(rig.runGenerator());

        EEGRecordingWidget *controls = page->recordingControls();
        QSignalSpy failed(rig.core(), &RizevuCore::recordFailed);
        QSignalSpy changed(controls, &EEGRecordingWidget::recordingChanged);
        controls->recordButton()->click();
        QCOMPARE(failed.size(), 1);
        QTRY_VERIFY(controls->failureLabel()->isVisible());
        QCOMPARE(controls->failureLabel()->text(), failed.at(0).at(1).toString());
        QVERIFY(controls->failureLabel()->text().contains(QStringLiteral(".edf")));
        QTest::qWait(200);
        QVERIFY(!rig.core()->isRecording());
        QCOMPARE(controls->recordStopStack()->currentWidget(), controls->recordButton());
        QVERIFY(controls->pauseContinueStack()->isHidden());
        QCOMPARE(controls->stopButton()->text(), QString());
        QVERIFY(page->folderSelector()->isEnabled());
        QVERIFY(changed.isEmpty());
        QVERIFY(QFileInfo(blocked).isFile());

        // The next recording into a good folder clears the reason.
        combo->setCurrentIndex(0);
        QVERIFY(rig.clickRecord());
        QVERIFY(controls->failureLabel()->isHidden());
        QVERIFY(rig.clickStop());
    }

    // A whole recording: record, a Ctrl+1 label, pause, continue and stop,
    // with pulse ranges every second; its files, their content and the sidecar.
    void wholeRecording()
    {
        CorvaneModel::heartRatePeriodMs = 500;
        PageRig rig([](CorvaneSettings &s) { s.setRecordLabels(QStringLiteral("Start;Key_1")); });
        CorvaneModel::heartRatePeriodMs = 2000;
        QVERIFY(rig.runGenerator());
        PageDevice *page = rig.page();
        QTest::keyClicks(page->patientNameEdit(), QStringLiteral("Ivanov"));
        page->patientCommentEdit()->setText(QString::fromUtf8("после нагрузки"));
        // The test drives the pulse-range timer: a range every second.
        rig.model->pulseRangeCalculator->start(1);
        QSignalSpy ranges(rig.model->pulseRangeCalculator, &PulseRangeCalculator::pulseRangeCalculated);
        // The ranges found while the recording is open.
        qsizetype firstRange = 0;
        qsizetype endRange = 0;
        QObject context;
        connect(rig.core(), &RizevuCore::isRecordingChanged, &context,
                [&](bool open) { (open ? firstRange : endRange) = ranges.size(); });

        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.clickRecord());
        const QString base = rig.core()->lastRecordFileName();
        QTest::qWait(1500);
        const double labelAt = clock.elapsed() / 1000.0;
        QTest::keyRelease(rig.window, Qt::Key_1, Qt::ControlModifier);
        QTest::qWait(1000);
        EEGRecordingWidget *controls = page->recordingControls();
        controls->pauseButton()->click();
        QTRY_VERIFY(rig.core()->isRecordPaused());
        QTest::qWait(2000);
        controls->continueButton()->click();
        QTRY_VERIFY(!rig.core()->isRecordPaused());
        QTest::qWait(1500);
        rig.model->settings()->setECGTemplate(AmbrelCommon::Rodent);
        QVERIFY(rig.clickStop());

        for (const char *suffix : {".edf", ".raw.bdf", ".log", ".edf.settings", "-bp.csv"})
            QVERIFY2(QFileInfo::exists(base + QLatin1String(suffix)), suffix);
        PostProcessingSettings sidecar(base + QStringLiteral(".edf.settings"));
        sidecar.reload();
        QCOMPARE(sidecar.getECGTemplate(), AmbrelCommon::Rodent);
        QCOMPARE(sidecar.getPatientName(), QStringLiteral("Ivanov"));
        QCOMPARE(sidecar.getPatientComment(), QString::fromUtf8("после нагрузки"));

        const QString log = readText(base + QStringLiteral(".log"));
        QVERIFY(log.contains(QStringLiteral("Start")));
        QCOMPARE(log.count(QStringLiteral("RECORD_PAUSE")), 1);
        QCOMPARE(log.count(QStringLiteral("RECORD_CONTINUE")), 1);

        // One line per range found while recording, the maximum first, at
        // the seconds recorded so far.
        QList<QPair<int, int>> found; // (max, min)
        for (qsizetype i = firstRange; i < endRange; ++i) {
            if (ranges.at(i).at(0).toInt() > 0)
                found.append({ranges.at(i).at(1).toInt(), ranges.at(i).at(0).toInt()});
        }
        QStringList lines = readText(base + QStringLiteral("-bp.csv")).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString());
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join('|')));
        QCOMPARE(lines.size(), found.size());
        int lastSecond = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\d+);(\\d+);(\\d+)$")).match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(2).toInt(), found[i].first);
            QCOMPARE(m.captured(3).toInt(), found[i].second);
            QVERIFY(m.captured(1).toInt() >= lastSecond && m.captured(1).toInt() <= 5);
            lastSecond = m.captured(1).toInt();
        }

        if (!krtest::havePython())
            QSKIP("python3 is missing");
        const QJsonObject edf =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"edf", base + ".edf"})).object();
        QCOMPARE(edf["channels"].toArray().size(), rig.core()->getCurrentMontageChannelNames().size());
        const double seconds = edf["n_times"].toDouble() / edf["sfreq"].toDouble();
        // About 4 s were recorded in whole data records; the 2 s pause is not.
        QVERIFY2(seconds > 2.5 && seconds < 5.5, qPrintable(QString::number(seconds)));
        bool label = false;
        for (const QJsonValue &a : edf["annotations"].toArray()) {
            if (a.toArray().at(2).toString() != QLatin1String("Start"))
                continue;
            label = true;
            const double onset = a.toArray().at(0).toDouble();
            QVERIFY2(std::abs(onset - labelAt) < 0.4, qPrintable(QStringLiteral("%1 vs %2").arg(onset).arg(labelAt)));
        }
        QVERIFY(label);
    }

    // The patient fields after a recording, as the setting asks; the sidecar
    // holds the name either way.
    // During a recording Ctrl+digit files its label once per press whatever
    // widget of the window has the focus, the subject and comment fields
    // included (the digit is not typed there), also when Ctrl is let go
    // before the digit and when the digit is held (auto-repeat). The keys
    // are real key events sent to the focused widget, as the desktop does.
    void labelHotKeyWithFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("ctrlLetGoFirst");
        QTest::addColumn<int>("repeats");
        QTest::newRow("subject field") << "subject" << false << 0;
        QTest::newRow("subject field, Ctrl let go first") << "subject" << true << 0;
        QTest::newRow("comment field, digit held") << "comment" << false << 3;
        QTest::newRow("stop button, Ctrl let go first") << "button" << true << 0;
    }
    void labelHotKeyWithFocus()
    {
        QFETCH(QString, focus);
        QFETCH(bool, ctrlLetGoFirst);
        QFETCH(int, repeats);
        PageRig rig([](CorvaneSettings &s) { s.setRecordLabels(QStringLiteral("Start;Key_1\nPain;Key_2")); });
        QVERIFY(rig.runGenerator());
        PageDevice *page = rig.page();
        rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.window));
        // The subject and comment are typed before the recording starts.
        QWidget *target = focus == QLatin1String("subject")   ? static_cast<QWidget *>(page->patientNameEdit())
                          : focus == QLatin1String("comment") ? static_cast<QWidget *>(page->patientCommentEdit())
                                                              : page->recordingControls()->stopButton();
        if (qobject_cast<QLineEdit *>(target)) {
            QTest::mouseClick(target, Qt::LeftButton);
            QTest::keyClicks(target, QStringLiteral("Ivanov"));
        }
        QVERIFY(rig.clickRecord());
        if (!qobject_cast<QLineEdit *>(target))
            target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QWidget *focused = target;
        QSignalSpy annotations(rig.core(), &RizevuCore::newAnnotation);

        QTest::keyPress(focused, Qt::Key_1, Qt::ControlModifier); // Ctrl, then the digit
        for (int i = 0; i < repeats; ++i) {
            QTest::simulateEvent(focused, false, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), true);
            QTest::simulateEvent(focused, true, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), true);
        }
        if (ctrlLetGoFirst) {
            QTest::keyRelease(focused, Qt::Key_Control);
            QTest::keyRelease(focused, Qt::Key_1);
        } else {
            QTest::keyRelease(focused, Qt::Key_1, Qt::ControlModifier); // the digit, then Ctrl
        }
        QTRY_COMPARE(annotations.size(), 1);
        QTest::qWait(100);
        QCOMPARE(annotations.size(), 1);
        QCOMPARE(annotations.first().at(0).toString(), QStringLiteral("Start"));
        if (auto *field = qobject_cast<QLineEdit *>(focused))
            QCOMPARE(field->text(), QStringLiteral("Ivanov"));

        // Typing goes on as before: a digit without Ctrl is typed, files nothing.
        if (auto *field = qobject_cast<QLineEdit *>(focused)) {
            QTest::keyClick(field, Qt::Key_2);
            QCOMPARE(field->text(), QStringLiteral("Ivanov2"));
        }
        QTest::qWait(50);
        QCOMPARE(annotations.size(), 1);
        QVERIFY(rig.clickStop());
    }

    // Ctrl+digit files its label, and another window becomes active before
    // the digit is let go, so its release goes there. Back in the main
    // window the digit is an ordinary key again: held without Ctrl it types
    // with its auto-repeat, and after the recording a Ctrl+digit release
    // reaches the window's own handling (a label filed before a recording).
    void labelHotKeyReleasedElsewhere_data()
    {
        QTest::addColumn<bool>("holdPlainDigit");
        QTest::newRow("plain digit held afterwards") << true;
        QTest::newRow("Ctrl+digit after the recording") << false;
    }
    void labelHotKeyReleasedElsewhere()
    {
        QFETCH(bool, holdPlainDigit);
        PageRig rig([](CorvaneSettings &s) { s.setRecordLabels(QStringLiteral("Start;Key_1")); });
        QVERIFY(rig.runGenerator());
        PageDevice *page = rig.page();
        rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.window));
        QLineEdit *field = page->patientNameEdit();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, QStringLiteral("Ivanov"));
        QVERIFY(rig.clickRecord());
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QSignalSpy annotations(rig.core(), &RizevuCore::newAnnotation);

        QTest::keyPress(field, Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(annotations.size(), 1);
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyRelease(&other, Qt::Key_1, Qt::ControlModifier);
        rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.window));
        QTRY_COMPARE(QApplication::focusWidget(), field);

        if (holdPlainDigit) {
            QTest::keyPress(field, Qt::Key_1);
            for (int i = 0; i < 2; ++i) {
                QTest::simulateEvent(field, false, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
                QTest::simulateEvent(field, true, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
            }
            QTest::keyRelease(field, Qt::Key_1);
            QCOMPARE(field->text(), QStringLiteral("Ivanov111"));
            QTest::qWait(50);
            QCOMPARE(annotations.size(), 1);
            QVERIFY(rig.clickStop());
            return;
        }
        QVERIFY(rig.clickStop());
        QVERIFY(rig.core()->getPendingLogItems().isEmpty());
        QTest::keyPress(rig.window, Qt::Key_1, Qt::ControlModifier);
        QTest::keyRelease(rig.window, Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(rig.core()->getPendingLogItems().size(), 1);
        QCOMPARE(rig.core()->getPendingLogItems().first().value, QStringLiteral("Start"));
    }

    void patientFieldsAfterRecording_data()
    {
        QTest::addColumn<bool>("erase");
        QTest::newRow("kept") << false;
        QTest::newRow("erased") << true;
    }
    void patientFieldsAfterRecording()
    {
        QFETCH(bool, erase);
        PageRig rig([erase](CorvaneSettings &s) { s.setErasePatientNameAfterRecord(erase); });
        QVERIFY(rig.runGenerator());
        PageDevice *page = rig.page();
        page->patientNameEdit()->setText(QStringLiteral("Petrova"));
        page->patientCommentEdit()->setText(QStringLiteral("rest"));
        QVERIFY(rig.clickRecord());
        QTest::qWait(300);
        QVERIFY(rig.clickStop());
        PostProcessingSettings sidecar(rig.core()->lastRecordFileName() + QStringLiteral(".edf.settings"));
        sidecar.reload();
        QCOMPARE(sidecar.getPatientName(), QStringLiteral("Petrova"));
        QCOMPARE(page->patientNameEdit()->text(), erase ? QString() : QStringLiteral("Petrova"));
        QCOMPARE(page->patientCommentEdit()->text(), erase ? QString() : QStringLiteral("rest"));
        QCOMPARE(rig.model->lastPatientName(), page->patientNameEdit()->text());
        QCOMPARE(rig.model->lastPatientComment(), page->patientCommentEdit()->text());
    }

    // The pulse-range button comes from the program's maker, on the model's
    // calculator; without a maker its place stays empty.
    void pulseRangeButton()
    {
        {
            PageRig rig;
            QVERIFY(!rig.page()->pulseRangeButton());
        }
        PulseRangeCalculator *given = nullptr;
        PulseRangeViewerFactory::setFactory([&given](PulseRangeCalculator *calculator, QWidget *parent) {
            given = calculator;
            return new QLabel(QStringLiteral("-/-"), parent);
        });
        PageRig rig;
        PulseRangeViewerFactory::setFactory({});
        QWidget *button = rig.page()->pulseRangeButton();
        QVERIFY(button);
        QCOMPARE(given, rig.model->pulseRangeCalculator);
        QCOMPARE(button->minimumWidth(), 100);
        QVERIFY(rig.page()->bottomPanel()->isAncestorOf(button));
    }

    void heartRateIsTruncated()
    {
        PageRig rig;
        emit rig.model->newHeartRate(72.9f);
        QVERIFY(rig.page()->heartRate()->text().startsWith(QStringLiteral("72 ")));
    }

    // The maximised window on the device page: running, recording, the
    // settings menu open, a recording refused, and playing record 100. Each
    // in a function of its own, so that each stays far within a function's
    // time limit on a busy machine in a sanitizer build.
    void screenshotsOfTheGenerator()
    {
        LanguageContext::setLanguage(QStringLiteral("en_US"));
        {
            PageRig rig;
            QTRY_COMPARE(rig.window->width(), 1920);
            QVERIFY(rig.runGenerator());
            PageDevice *page = rig.page();
            page->patientNameEdit()->setText(QStringLiteral("Subject 12"));
            page->patientCommentEdit()->setText(QStringLiteral("Rest, supine"));
            // The generator reports no battery; a belt's report is shown as it would be.
            emit rig.core()->deviceBatteryLevelUpdated(87);
            QTRY_VERIFY_WITH_TIMEOUT(page->heartRate()->text().startsWith(QStringLiteral("72 ")), 8000);
            QTest::qWait(1500);
            QCOMPARE(page->signalView()->batteryWidget()->level(), 87);
            QVERIFY(page->signalView()->batteryWidget()->isVisible());
            QVERIFY(page->signalView()->annotationsButton()->isVisible());
            QVERIFY(page->bottomPanel()->isVisible());
            QVERIFY(krtest::saveScreenshots(rig.window, "device-page-running"));

            MenuButton *settingsButton = nullptr;
            for (MenuButton *b : page->signalView()->findChildren<MenuButton *>())
                if (b->toolTip() == QCoreApplication::translate("Generic", "Settings"))
                    settingsButton = b;
            QVERIFY(settingsButton);
            QVERIFY(whileMenuOpen(settingsButton, [&] {
                return page->signalView()->filtersWidget()->isVisible() &&
                       krtest::saveScreenshots(rig.window, "device-settings-menu");
            }));

            QVERIFY(rig.clickRecord());
            QTRY_COMPARE_WITH_TIMEOUT(page->recordingControls()->stopButton()->text(), QStringLiteral("00:03"), 6000);
            QVERIFY(krtest::saveScreenshots(rig.window, "device-page-recording"));
            QVERIFY(rig.clickStop());
        }
    }

    // A recording the core refuses, in the second device window.
    void screenshotOfARefusedRecording()
    {
        LanguageContext::setLanguage(QStringLiteral("en_US"));
        PageRig rig;
        QTRY_COMPARE(rig.window->width(), 1920);
        QVERIFY(rig.runGenerator());
        PageDevice *second = pageWithBlockedFolder(rig);
        QVERIFY(second);
        QTest::qWait(4000); // a few seconds of the signal on its sweep
        second->patientNameEdit()->setText(QStringLiteral("Subject 12"));
        second->recordingControls()->recordButton()->click();
        QTRY_VERIFY(second->recordingControls()->failureLabel()->isVisible());
        QVERIFY(krtest::saveScreenshots(second, "device-page-record-refused"));
    }

    void screenshotOfPlayback()
    {
        LanguageContext::setLanguage(QStringLiteral("en_US"));
        PageRig rig({}, true);
        QTRY_COMPARE(rig.window->width(), 1920);
        QVERIFY(rig.runVirtual(EDFVirtualDevice::deviceName));
        QCOMPARE(rig.page()->signalView()->channels().size(), 2);
        QTest::qWait(4000);
        QVERIFY(krtest::saveScreenshots(rig.window, "device-page-playback"));
    }
};

KR_TEST_MAIN(TestDevicePage)
#include "tst_devicepage.moc"
