// The ECG view over the application model: R-peak edits with the mouse and
// the menu on records at 125, 250, 256 and 512 Hz (results read back from
// the RRData of the sidecar file), the wheel zoom and the scale editors on
// the application settings, the hover hint, the theme colours, the signal PDF
// (read back with poppler-utils) and the screenshots of the MIT-BIH record.

#include "FakeBle.h"
#include "GraphFixtures.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "MitBihFixture.h"

#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/GeneralDataGraphic.h"
#include "analysis/GraphicScaleSettingsWidget.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/TextHelper.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "kit/properties/PropertyListControl.h"
#include "platform/Platform.h"
#include "records/providers/EDFDataProvider.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace {

// 96 px per inch over 25.4 mm per inch, about 3.78 px per mm. Tests that set it get pixel
// distances they can predict: at 50 mm/s a second of signal is about 189 px wide, so the 0.8 s
// between peaks is about 151 px.
const double kPxPerMm96 = 96.0 / 25.4;

// A launcher that records each URL it is asked to open and reports success, so tests can check
// which file an export opened without starting any viewer.
class RecordingLauncher : public Platform::Launcher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    // Every URL passed to openUrl, in order; init clears it before each test.
    QList<QUrl> opened;
};

// SHA-256 of the whole file, or an empty array when it can't be opened. A missing file therefore
// hashes the same before and after an action, which lets the refusal tests check absent targets
// with the same comparison.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The R-peak times (ms) stored in the record's sidecar file.
QList<double> storedPeaksMs(const QString &record)
{
    // No sidecar: the empty list comes back at once.
    QFile file(record + QStringLiteral(".settings"));
    QList<double> times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    QXmlStreamReader xml(&file);
    // readNextStartElement enters the root and then, because every element other than Experiment
    // is skipped whole, descends only into Experiment elements; RRData is found at the top level
    // or beneath them.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("RRData")) {
            for (const QString &line : xml.readElementText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                times.append(line.trimmed().toDouble());
            return times;
        }
        if (xml.name() != QLatin1String("Experiment"))
            xml.skipCurrentElement();
    }
    // No RRData element gives an empty list, the same as a missing file.
    return times;
}

// The stored peaks as the samples they lie on.
QList<qint64> storedPeakSamples(const QString &record, int rate)
{
    QList<qint64> samples;
    // Rounds to the nearest sample: 200 ms at 250 Hz gives 50, and 2.4 ms at 250 Hz (0.6 of a
    // sample) gives 1.
    for (double t : storedPeaksMs(record))
        samples.append(qint64(std::llround(t * rate / 1000.0)));
    return samples;
}

// Looks an action up by the translation of its source text in the GraphicMenu context, the same
// way the menu's entries are translated. Submenus are searched depth first, the text must match
// exactly, and null comes back when nothing matches.
QAction *findAction(QMenu *menu, const char *source)
{
    const QString text = QCoreApplication::translate("GraphicMenu", source);
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = findAction(action->menu(), source))
                return inner;
        }
    }
    return nullptr;
}

// A record of the program opened in an ECG view as the record page opens it:
// the analysis model reloaded from a sidecar that holds the peaks (no
// detection), the view answering changed() by recalculating and showing the
// markers again.
struct Opened
{
    QString path;
    // Sampling rate in Hz, used to turn the stored millisecond times back into samples.
    int rate = 0;
    // The peaks written when the record was opened. Tests never change this list; they build their
    // expected lists from copies of it.
    QList<qint64> peaks; // samples
    // Declared before view, so it is destroyed after the view, which holds a raw pointer to it
    // from setData.
    std::unique_ptr<Experiment> experiment;
    std::unique_ptr<ECGGraphic> view;
    GeneralDataGraphic *graph() const { return view->graph(); }
    // Hash of the sidecar, compared before and after an action to show that nothing was written.
    QByteArray sidecar() const { return fileHash(path + QStringLiteral(".settings")); }
    QList<qint64> stored() const { return storedPeakSamples(path, rate); }
};

// Writes ecg-<rate>.edf in folder with two channels, each 1000 at the peak samples and 0
// elsewhere, stores those peaks in its sidecar and opens it in a shown view. Returns null when any
// step fails, which the callers' QVERIFY(o) turns into a failure.
std::unique_ptr<Opened> openRecord(const QString &folder, int rate, int seconds = 30)
{
    auto o = std::make_unique<Opened>();
    o->rate = rate;
    o->path = QDir(folder).filePath(QStringLiteral("ecg-%1.edf").arg(rate));
    // A sidecar left by an earlier test at the same rate would otherwise carry that test's edits
    // into this one.
    QFile::remove(o->path + QStringLiteral(".settings"));
    // One beat every 0.8 s: 100 samples at 125 Hz, 200 at 250, lround(204.8) = 205 at 256 and
    // lround(409.6) = 410 at 512. At 250 Hz for 30 s the peaks are 50, 250, …, 7450, which is 38
    // of them.
    const int period = int(std::lround(0.8 * rate));
    for (qint64 s = 50; s < qint64(seconds) * rate; s += period)
        o->peaks.append(s);
    const QList<qint64> peaks = o->peaks;
    // A set, so the per-sample generator can look each index up quickly.
    const QSet<qint64> beats(peaks.cbegin(), peaks.cend());
    if (!graphtest::writeRecord(o->path, {QStringLiteral("ECG1"), QStringLiteral("ECG2")}, rate, seconds,
                                [&](int, qint64 i) { return beats.contains(i) ? 1000.0f : 0.0f; }))
        return nullptr;
    {
        // Times in ms: sample 50 at 250 Hz is 200 ms, which storedPeakSamples rounds back to 50.
        QList<double> times;
        for (qint64 s : peaks)
            times.append(double(s) * 1000.0 / rate);
        // The writer has a block of its own, so it no longer exists when the second Experiment
        // reads the sidecar.
        Experiment writer(o->path);
        writer.setRPeaks(times);
    }
    o->experiment = std::make_unique<Experiment>(o->path);
    o->experiment->reload();
    // The sidecar must give back exactly the written samples and the reloaded model the same
    // count; otherwise the record is not usable and null is returned.
    if (o->stored() != peaks || o->experiment->rPeaks().size() != peaks.size())
        return nullptr;
    o->view = std::make_unique<ECGGraphic>();
    // Pixel geometry fixed at 96 dpi, so the sampleToX distances the tests rely on don't depend on
    // the screen.
    o->view->graph()->setPxPerMm(kPxPerMm96);
    o->view->resize(1400, 500);
    o->view->setData(o->experiment->dataProvider(), o->experiment.get());
    o->view->showRPeaks();
    // The lambda captures the raw pointer. The view is the connection's context object, so the
    // connection ends when the view, owned by Opened, is destroyed.
    Opened *raw = o.get();
    QObject::connect(raw->view.get(), &ECGGraphic::changed, raw->view.get(), [raw] {
        // Each edit reported by changed is recalculated into the model and the markers are then
        // rebuilt from it. The tests read selection and marker samples after this handler has run.
        raw->experiment->recalculate(AmbrelCommon::currentDimensionRR);
        raw->view->clearMarkers();
        raw->view->showRPeaks();
    });
    o->view->show();
    // Mouse and hover tests need a mapped window; failing to expose it returns null.
    if (!QTest::qWaitForWindowExposed(o->view.get()))
        return nullptr;
    return o;
}

void wheel(QWidget *target, QPoint angle, Qt::KeyboardModifiers modifiers)
{
    // Local position (200, 100) with no pixel delta, only the angle delta (120 per notch), not
    // inverted; sent synchronously, so the effect is visible when the call returns.
    QWheelEvent event(QPointF(200, 100), target->mapToGlobal(QPointF(200, 100)), QPoint(), angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// What a right click on the graph delivers.
void rightClick(GeneralDataGraphic *graph, QPoint pos)
{
    // Sent synchronously. A menu opened by the handler is shown and closed within this call, as
    // the menu count in tactileMove shows.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, graph->mapToGlobal(pos));
    QCoreApplication::sendEvent(graph, &event);
}

} // namespace

// The tests share one application model and one settings file, both created once. init resets both
// scales to 50 before each test, and openRecord gives each test a freshly written record.
class TestEcgView : public QObject
{
    Q_OBJECT

private:
    // Holds Data/Settings.xml and every record; it is removed together with the test object.
    QTemporaryDir m_dir;
    // Created before the model and reset after it.
    std::unique_ptr<krtest::FakeBleScope> m_ble;
    std::unique_ptr<CorvaneModel> m_model;
    // Installed as the platform launcher in init and removed again in cleanup.
    RecordingLauncher m_launcher;
    // Text of every message box, collected by the dialog answerer instead of showing the box.
    QStringList m_messages;

    CorvaneSettings *settings() const { return m_model->settings(); }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
        QVERIFY(m_dir.isValid());
        // settingsFilePath must point here before any CorvaneSettings exists, so every settings
        // object in the run reads and writes this file.
        const QString data = m_dir.filePath(QStringLiteral("Data/"));
        QDir().mkpath(data);
        BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
        {
            // Built in a block so it is gone before the model creates its own settings from the
            // same file.
            CorvaneSettings initial;
            initial.setStartDeviceSearchOnStartup(false);
        }
        m_ble = std::make_unique<krtest::FakeBleScope>();
        m_model = std::make_unique<CorvaneModel>(data);
        QVERIFY(CorvaneModel::Instance());
    }

    void cleanupTestCase()
    {
        // Model first, then the BLE scope: the reverse of their creation.
        m_model.reset();
        m_ble.reset();
    }

    void init()
    {
        // Every test starts at 50 mm/s and 50 µV/mm. scaleEditors expects 50 in both spin boxes,
        // and exportPdf expects the 50 µV/mm scale text.
        settings()->setVisualXOfflineMMPerSecond(50);
        settings()->setVisualYOfflineScaleMKVPerMM(50);
        m_messages.clear();
        m_launcher.opened.clear();
        Platform::setLauncher(&m_launcher);
        // Message boxes don't block: their text goes to m_messages for the test to check.
        AppHelper::setDialogAnswerer([this](QMessageBox *box) { m_messages << box->text(); });
    }

    void cleanup()
    {
        // The hooks are undone so a later test gets the real dialogs; the theme goes back to light
        // because themeColours and screenshots switch it.
        UserDialogs::setSaveFileName({});
        AppHelper::setDialogAnswerer({});
        Platform::setLauncher(nullptr);
        StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
    }

    // ---------------------------------------------------------------- scales

    void scalesComeFromTheSettings()
    {
        // Set before the view is built; the view takes its scales from the settings.
        settings()->setVisualXOfflineMMPerSecond(25);
        settings()->setVisualYOfflineScaleMKVPerMM(200);
        ECGGraphic view;
        QCOMPARE(view.graph()->mmPerSecond(), 25.0);
        // mmPerUnit is the inverse of µV per mm held as a float, so the expected value passes
        // through float too: 1/200 = 0.005, rounded to float.
        QCOMPARE(view.graph()->mmPerUnit(), double(float(1.0 / 200.0)));
        QVERIFY(view.graph()->isGridVisible());
        QCOMPARE(view.graph()->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    // Each notch is 120 eighths of a degree. Ctrl changes mm/s: a notch away from the user (+120)
    // lowers it by one, 50 to 49; +360 is three notches, 50 to 47. The speed stops at 10, so 10
    // stays and 11 goes to 10. Alt changes µV/mm the same way, also with the wheel turned
    // sideways: +120 gives 49, −240 gives 52. Without a zoom modifier, and with Ctrl+Shift, the
    // wheel scrolls.
    void wheelZoom_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("mmPerSecondBefore");
        QTest::addColumn<int>("mmPerSecond");
        QTest::addColumn<int>("uvPerMm");
        QTest::addColumn<bool>("scrolls");
        // Ints, because the modifiers column is an int.
        const int ctrl = int(Qt::ControlModifier);
        const int alt = int(Qt::AltModifier);
        QTest::newRow("Ctrl, away from the user: slower") << ctrl << QPoint(0, 120) << 50 << 49 << 50 << false;
        QTest::newRow("Ctrl, towards the user: faster") << ctrl << QPoint(0, -120) << 50 << 51 << 50 << false;
        QTest::newRow("Ctrl, three notches") << ctrl << QPoint(0, 360) << 50 << 47 << 50 << false;
        QTest::newRow("Ctrl at 10 mm/s stays") << ctrl << QPoint(0, 120) << 10 << 10 << 50 << false;
        QTest::newRow("Ctrl from 11 to 10") << ctrl << QPoint(0, 120) << 11 << 10 << 50 << false;
        QTest::newRow("Alt, vertical wheel") << alt << QPoint(0, 120) << 50 << 50 << 49 << false;
        QTest::newRow("Alt, turned sideways") << alt << QPoint(120, 0) << 50 << 50 << 49 << false;
        QTest::newRow("Alt, towards the user") << alt << QPoint(0, -240) << 50 << 50 << 52 << false;
        QTest::newRow("no modifier scrolls") << 0 << QPoint(0, -120) << 50 << 50 << 50 << true;
        QTest::newRow("Ctrl+Shift scrolls") << int(Qt::ControlModifier | Qt::ShiftModifier) << QPoint(0, -120) << 50
                                           << 50 << 50 << true;
    }
    void wheelZoom()
    {
        QFETCH(int, modifiers);
        QFETCH(QPoint, angle);
        QFETCH(int, mmPerSecondBefore);
        QFETCH(int, mmPerSecond);
        QFETCH(int, uvPerMm);
        QFETCH(bool, scrolls);
        // A 120 s record leaves room to scroll a second past 5 s.
        auto o = openRecord(m_dir.path(), 250, 120);
        QVERIFY(o);
        settings()->setVisualXOfflineMMPerSecond(mmPerSecondBefore);
        // Starting 5 s in, a scroll shows as 6.0 while a zoom leaves 5.0.
        o->graph()->setViewStart(5.0f);
        wheel(o->graph(), angle, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(settings()->getVisualXOfflineMMPerSecond(), mmPerSecond);
        QCOMPARE(settings()->getVisualYOfflineScaleMKVPerMM(), uvPerMm);
        // The graph follows the settings at once.
        QCOMPARE(o->graph()->mmPerSecond(), double(mmPerSecond));
        QCOMPARE(o->graph()->mmPerUnit(), double(float(1.0 / uvPerMm)));
        // Every scrolling row turns one notch towards the user (−120), which moves the view start
        // from 5 to 6 s.
        QCOMPARE(o->graph()->viewStart(), scrolls ? 6.0 : 5.0);
        // And the settings file keeps the scale for the next record.
        QFile file(BaseCorvaneSettings::settingsFilePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        QVERIFY(xml.contains("<VisualXOfflineMMPerSecond>" + QByteArray::number(mmPerSecond) + "<"));
        QVERIFY(xml.contains("<VisualYOfflineScaleMKVPerMM>" + QByteArray::number(uvPerMm) + "<"));
    }

    void scaleEditors_data()
    {
        // Each of the two editors from each of the two places: the header row widget and the scale
        // widget inside the cog button's menu.
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("value");
        QTest::newRow("header row, paper speed") << "header" << true << 25;
        QTest::newRow("header row, µV/mm") << "header" << false << 100;
        QTest::newRow("cog menu, paper speed") << "menu" << true << 100;
        QTest::newRow("cog menu, µV/mm") << "menu" << false << 20;
    }
    void scaleEditors()
    {
        QFETCH(QString, place);
        QFETCH(bool, horizontal);
        QFETCH(int, value);
        auto o = openRecord(m_dir.path(), 250);
        QVERIFY(o);
        // The last argument 0 puts the two editors side by side; scaleEditorsLayout shows that 2
        // stacks them.
        GraphicScaleSettingsWidget header(settings(), QStringLiteral("VisualXOfflineMMPerSecond"),
                                          QStringLiteral("VisualYOfflineScaleMKVPerMM"), 0);
        ECGGraphicSettingsButton button(settings());
        GraphicScaleSettingsWidget *scales = place == QLatin1String("header") ? &header : button.scaleWidget();
        PropertyListControl *editor = horizontal ? scales->horizontalEditor() : scales->verticalEditor();
        // The editor's spin box is its first QSpinBox child.
        auto *spin = editor->findChild<QSpinBox *>();
        QVERIFY(spin);
        QCOMPARE(spin->value(), 50);
        // setValue emits valueChanged at once, so the settings and the graph are checked straight
        // afterwards.
        spin->setValue(value);
        if (horizontal) {
            QCOMPARE(settings()->getVisualXOfflineMMPerSecond(), value);
            QCOMPARE(o->graph()->mmPerSecond(), double(value));
            // Pixels per second are mm/s times px per mm: 25 mm/s gives about 94.5 px/s, 100 gives
            // about 378.
            QCOMPARE(o->graph()->pxPerSecond(), value * kPxPerMm96);
        } else {
            QCOMPARE(settings()->getVisualYOfflineScaleMKVPerMM(), value);
            QCOMPARE(o->graph()->mmPerUnit(), double(float(1.0 / value)));
        }
        // Both places show the one setting.
        GraphicScaleSettingsWidget *other = scales == &header ? button.scaleWidget() : &header;
        // The twin is the same editor in whichever place wasn't edited.
        auto *twin = (horizontal ? other->horizontalEditor() : other->verticalEditor())->findChild<QSpinBox *>();
        // (The editors show a value set elsewhere once the event loop runs.)
        QTRY_COMPARE(twin->value(), value);
    }

    void scaleEditorsLayout()
    {
        GraphicScaleSettingsWidget row(settings(), QStringLiteral("VisualXOfflineMMPerSecond"),
                                       QStringLiteral("VisualYOfflineScaleMKVPerMM"), 0);
        GraphicScaleSettingsWidget column(settings(), QStringLiteral("VisualXOfflineMMPerSecond"),
                                          QStringLiteral("VisualYOfflineScaleMKVPerMM"), 2);
        // Each widget is laid out by adjustSize before its editors' geometry is compared: 0 puts
        // the vertical editor to the right of the horizontal one, 2 below it.
        row.adjustSize();
        column.adjustSize();
        QVERIFY(row.horizontalEditor()->geometry().right() < row.verticalEditor()->geometry().left());
        QVERIFY(column.horizontalEditor()->geometry().bottom() < column.verticalEditor()->geometry().top());
        // An icon heads each editor in place of the property's name.
        for (PropertyListControl *editor : {row.horizontalEditor(), row.verticalEditor()}) {
            // The header of the first property row of each editor; it must be a 24×24 label that
            // carries a pixmap.
            const BasePropertyListWidget::PropertyWidgetInfo info = editor->getWidgetInfo(0);
            auto *icon = qobject_cast<QLabel *>(info.header);
            QVERIFY(icon);
            QCOMPARE(icon->size(), QSize(24, 24));
            QVERIFY(!icon->pixmap().isNull());
        }
    }

    // ---------------------------------------------------------------- mouse edits

    // One row per sampling rate.
    static void rateRows(std::initializer_list<int> rates)
    {
        // One int column; the row name is the rate, e.g. "250 Hz".
        QTest::addColumn<int>("rate");
        for (int rate : rates)
            QTest::addRow("%d Hz", rate) << rate;
    }

    void altClickAdds_data() { rateRows({125, 250, 256, 512}); }
    void altClickAdds()
    {
        QFETCH(int, rate);
        auto o = openRecord(m_dir.path(), rate);
        QVERIFY(o);
        QSignalSpy changed(o->view.get(), &ECGGraphic::changed);
        GeneralDataGraphic *graph = o->graph();

        // Between two peaks: a new one on the sample under the pointer, selected.
        const int x = (graph->sampleToX(o->peaks[2]) + graph->sampleToX(o->peaks[3])) / 2;
        const qint64 sample = graph->xToSample(x);
        QTest::mouseClick(graph, Qt::LeftButton, Qt::AltModifier, QPoint(x, 200));
        QCOMPARE(changed.count(), 1);
        QList<qint64> expected = o->peaks;
        // Inserting at 3 keeps the list sorted, since the new sample lies between the old third
        // and fourth peaks.
        expected.insert(3, sample);
        QCOMPARE(o->stored(), expected);
        QCOMPARE(graph->selectedMarker(), 3);
        QCOMPARE(graph->markerSample(3), sample);

        // Again on the same sample: the peak is there already; it stays selected.
        const QByteArray before = o->sidecar();
        // Deselect first, so the check below shows that the repeated click selects the existing
        // peak again.
        graph->selectMarker(-1);
        QTest::mouseClick(graph, Qt::LeftButton, Qt::AltModifier, QPoint(x, 200));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(o->sidecar(), before);
        QCOMPARE(graph->selectedMarker(), 3);

        // Other buttons and modifier sets edit nothing.
        QTest::mouseClick(graph, Qt::RightButton, Qt::AltModifier, QPoint(x + 30, 200));
        QTest::mouseClick(graph, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, QPoint(x + 30, 200));
        QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(x + 30, 200));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(o->sidecar(), before);
    }

    void ctrlClickDeletes_data() { rateRows({125, 250, 256, 512}); }
    void ctrlClickDeletes()
    {
        QFETCH(int, rate);
        auto o = openRecord(m_dir.path(), rate);
        QVERIFY(o);
        QSignalSpy changed(o->view.get(), &ECGGraphic::changed);
        GeneralDataGraphic *graph = o->graph();
        // o->peaks stays the original list; expected follows what is stored.
        QList<qint64> expected = o->peaks;

        // Within 4 px of a peak: it goes, the peak before it is selected.
        QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(graph->sampleToX(o->peaks[4]) + 3, 200));
        QCOMPARE(changed.count(), 1);
        expected.removeAt(4);
        QCOMPARE(o->stored(), expected);
        QCOMPARE(graph->selectedMarker(), 3);
        QCOMPARE(graph->markerCount(), expected.size());

        // The first peak: the new first one is selected.
        QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(graph->sampleToX(o->peaks[0]) - 2, 200));
        QCOMPARE(changed.count(), 2);
        expected.removeAt(0);
        QCOMPARE(o->stored(), expected);
        QCOMPARE(graph->selectedMarker(), 0);

        // Far from any peak: nothing is deleted, nothing stored, nothing reported.
        const QByteArray before = o->sidecar();
        // Peaks 6 and 7 of the original list are both still stored; their midpoint is about 75 px
        // from each at 50 mm/s and 96 dpi, far outside the 4 px reach.
        const int between = (graph->sampleToX(o->peaks[6]) + graph->sampleToX(o->peaks[7])) / 2;
        QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(between, 200));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(o->sidecar(), before);
        QCOMPARE(o->stored(), expected);
    }

    void lastPeakDeletedSelectsTheNewLast()
    {
        // 5 s at 250 Hz gives peaks 50, 250, …, 1050: six of them, so last is 5. After the
        // deletion five remain and index 4 is selected.
        auto o = openRecord(m_dir.path(), 250, 5);
        QVERIFY(o);
        GeneralDataGraphic *graph = o->graph();
        const int last = o->peaks.size() - 1;
        // Exactly on the last peak's pixel.
        QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(graph->sampleToX(o->peaks[last]), 200));
        QCOMPARE(o->stored().size(), last);
        QCOMPARE(graph->selectedMarker(), last - 1);
    }

    // ---------------------------------------------------------------- the menu

    void menuMoves_data()
    {
        // shift is the expected change of peak 3, in samples, for the row's menu entry; 0 means
        // nothing may change. For scale, 10 ms is 1.25 samples at 125 Hz, 2.5 at 250, 2.56 at 256
        // and 5.12 at 512.
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("shift");
        QTest::newRow("250 Hz, right 1 ms") << 250 << "Вправо на 1 мс" << 1;
        QTest::newRow("250 Hz, right 5 ms") << 250 << "Вправо на 5 мс" << 1;
        QTest::newRow("250 Hz, right 10 ms") << 250 << "Вправо на 10 мс" << 2;
        QTest::newRow("250 Hz, left 1 ms") << 250 << "Влево на 1 мс" << -1;
        QTest::newRow("250 Hz, left 5 ms") << 250 << "Влево на 5 мс" << -1;
        QTest::newRow("250 Hz, left 10 ms") << 250 << "Влево на 10 мс" << -2;
        QTest::newRow("125 Hz, right 5 ms: less than a sample") << 125 << "Вправо на 5 мс" << 0;
        QTest::newRow("125 Hz, left 5 ms: less than a sample") << 125 << "Влево на 5 мс" << 0;
        QTest::newRow("125 Hz, right 10 ms") << 125 << "Вправо на 10 мс" << 1;
        QTest::newRow("256 Hz, right 1 ms") << 256 << "Вправо на 1 мс" << 1;
        QTest::newRow("256 Hz, left 5 ms") << 256 << "Влево на 5 мс" << -1;
        QTest::newRow("256 Hz, right 10 ms") << 256 << "Вправо на 10 мс" << 2;
        QTest::newRow("512 Hz, right 1 ms") << 512 << "Вправо на 1 мс" << 1;
        QTest::newRow("512 Hz, right 5 ms") << 512 << "Вправо на 5 мс" << 2;
        QTest::newRow("512 Hz, left 10 ms") << 512 << "Влево на 10 мс" << -5;
    }
    void menuMoves()
    {
        QFETCH(int, rate);
        QFETCH(QString, entry);
        QFETCH(int, shift);
        auto o = openRecord(m_dir.path(), rate);
        QVERIFY(o);
        QSignalSpy changed(o->view.get(), &ECGGraphic::changed);
        // Peak 3 is moved in every row.
        const qint64 peak = o->peaks[3];
        // One pixel right of the peak is close enough for the menu to take it as the peak under
        // the pointer, as peakSample confirms.
        GraphicMenu menu(QPoint(o->graph()->sampleToX(peak) + 1, 100), o->experiment->dataProvider(), o->graph(),
                         o->view.get());
        QCOMPARE(menu.peakSample(), peak);
        // entry is the source text; findAction translates it the way the menu translates its
        // entries.
        QAction *move = findAction(&menu, entry.toUtf8().constData());
        QVERIFY(move);
        const QByteArray before = o->sidecar();
        move->trigger();

        QList<qint64> expected = o->peaks;
        // Only peak 3 changes and the count stays the same, so the move doesn't leave the old peak
        // behind.
        expected[3] = peak + shift;
        // Moved, never doubled.
        QCOMPARE(o->stored(), expected);
        // A zero shift is not reported, and the sidecar's bytes stay as they were.
        QCOMPARE(changed.count(), shift == 0 ? 0 : 1);
        if (shift == 0)
            QCOMPARE(o->sidecar(), before);
        QCOMPARE(o->graph()->selectedMarker(), 3);
        QCOMPARE(o->graph()->markerSample(3), peak + shift);
    }

    void menuDeletesAndAdds_data() { rateRows({250, 256, 512}); }
    void menuDeletesAndAdds()
    {
        QFETCH(int, rate);
        auto o = openRecord(m_dir.path(), rate);
        QVERIFY(o);
        GeneralDataGraphic *graph = o->graph();
        QList<qint64> expected = o->peaks;
        {
            // Each menu has its own block, so it is destroyed before the next one is built. 3 px
            // left of peak 5 counts as on the peak: the menu offers delete and no add.
            GraphicMenu menu(QPoint(graph->sampleToX(o->peaks[5]) - 3, 100), o->experiment->dataProvider(), graph,
                             o->view.get());
            QVERIFY(!findAction(&menu, "Добавить новый R-пик"));
            findAction(&menu, "Удалить этот R-пик")->trigger();
            expected.removeAt(5);
            QCOMPARE(o->stored(), expected);
            // After the deletion the peak before it, index 4, is selected.
            QCOMPARE(graph->selectedMarker(), 4);
        }
        {
            // Peaks 1 and 2 of the original list are both still stored; their midpoint is far from
            // each.
            const int x = (graph->sampleToX(o->peaks[1]) + graph->sampleToX(o->peaks[2])) / 2;
            GraphicMenu menu(QPoint(x, 100), o->experiment->dataProvider(), graph, o->view.get());
            // −1: no peak under the pointer, while sample() still gives the sample under x.
            QCOMPARE(menu.peakSample(), qint64(-1));
            QCOMPARE(menu.sample(), graph->xToSample(x));
            QVERIFY(!findAction(&menu, "Удалить этот R-пик"));
            // The entry that points to the Alt-click shortcut is present but disabled.
            QVERIFY(!findAction(&menu, "или левой кнопкой мыши + ALT на клавиатуре")->isEnabled());
            findAction(&menu, "Добавить новый R-пик")->trigger();
            // The new sample lies between peaks 1 and 2, so it goes in at index 2.
            expected.insert(2, menu.sample());
            QCOMPARE(o->stored(), expected);
            QCOMPARE(graph->selectedMarker(), 2);
        }
    }

    void menuInformation()
    {
        auto o = openRecord(m_dir.path(), 250);
        QVERIFY(o);
        const qint64 peak = o->peaks[2];
        GraphicMenu menu(QPoint(o->graph()->sampleToX(peak), 100), o->experiment->dataProvider(), o->graph(),
                         o->view.get());
        const QList<QAction *> actions = menu.actions();
        // Time, sample number, the values title and one line per channel, all disabled.
        QVERIFY(actions.size() >= 6);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!actions[i]->isEnabled());
        // The expected time takes the same route as the menu's position: sample to x, then x back
        // to time.
        const double seconds = o->graph()->xToTime(o->graph()->sampleToX(peak));
        QCOMPARE(actions[0]->text(), QCoreApplication::translate("GraphicMenu", "Время") + QStringLiteral(": ") +
                                         TextHelper::TimeToText(seconds, true));
        QCOMPARE(actions[1]->text(), QCoreApplication::translate("GraphicMenu", "Номер отсчёта") +
                                         QStringLiteral(": ") + QString::number(menu.sample()));
        QCOMPARE(actions[2]->text(), QCoreApplication::translate("GraphicMenu", "Величины сигналов"));
        // The channel lines are labelled with the names openRecord wrote.
        QVERIFY(actions[3]->text().startsWith(QStringLiteral("ECG1: ")));
        QVERIFY(actions[4]->text().startsWith(QStringLiteral("ECG2: ")));
        QVERIFY(actions[5]->isSeparator());
    }

    void tactileMove()
    {
        auto o = openRecord(m_dir.path(), 250);
        QVERIFY(o);
        GeneralDataGraphic *graph = o->graph();
        QSignalSpy changed(o->view.get(), &ECGGraphic::changed);
        const qint64 peak = o->peaks[3];
        {
            // The menu lives in a block and is gone before the next right click; triggering the
            // entry only arms a pending move.
            GraphicMenu menu(QPoint(graph->sampleToX(peak), 100), o->experiment->dataProvider(), graph,
                             o->view.get());
            findAction(&menu, "Тактильно (нажмите на график правой кнопкой ещё раз)")->trigger();
        }
        QCOMPARE(o->view->pendingMoveSample(), peak);
        QCOMPARE(changed.count(), 0);

        // Any menu that opens is closed at once and counted.
        int menus = 0;
        // Polls every 20 ms. A GraphicMenu opened by a right click would otherwise wait for the
        // user inside rightClick and stall the test; each one is counted and closed.
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, this, [&] {
            if (auto *menu = qobject_cast<GraphicMenu *>(QApplication::activePopupWidget())) {
                ++menus;
                menu->close();
            }
        });
        watchdog.start(20);

        // The next right click moves the peak there, without a menu.
        const int x = graph->sampleToX(peak) + 40;
        rightClick(graph, QPoint(x, 100));
        QCOMPARE(menus, 0);
        QCOMPARE(changed.count(), 1);
        QList<qint64> expected = o->peaks;
        // Peak 3 is replaced by the sample under the click.
        expected[3] = graph->xToSample(x);
        QCOMPARE(o->stored(), expected);
        // −1 means no move is pending any more.
        QCOMPARE(o->view->pendingMoveSample(), qint64(-1));

        // The one after opens the menu again.
        rightClick(graph, QPoint(x + 200, 100));
        QCOMPARE(menus, 1);
        // The menu closed without a choice changes nothing.
        QCOMPARE(changed.count(), 1);
    }

    void editsNeedARecord()
    {
        // No setData: the view has no record.
        ECGGraphic view;
        QSignalSpy changed(&view, &ECGGraphic::changed);
        // replaceRPeak with a valid or a −1 first index does nothing without a record.
        view.replaceRPeak(10, 20);
        view.replaceRPeak(-1, 20);
        QCOMPARE(changed.count(), 0);
        // No record: no menu either (a menu would wait for the user here).
        rightClick(view.graph(), QPoint(10, 10));
        QTest::mouseClick(view.graph(), Qt::LeftButton, Qt::AltModifier, QPoint(10, 10));
        QCOMPARE(changed.count(), 0);
    }

    // ---------------------------------------------------------------- hover and theme

    void hoverHint_data()
    {
        // The ink each case must draw somewhere in the hover overlay. The Ctrl row is tried only
        // near a peak, the Alt row only away from one.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("nearPeak");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("Alt: the add line") << int(Qt::AltModifier) << false << QColor(0x42, 0xA6, 0x1B);
        QTest::newRow("near a peak: the peak line") << 0 << true << QColor(0x00, 0xCC, 0xFF);
        QTest::newRow("Ctrl near a peak: the delete text") << int(Qt::ControlModifier) << true << QColor(0xCC, 0x33, 0x00);
        QTest::newRow("elsewhere: the cursor line") << 0 << false << QColor(0x99, 0x99, 0x99);
    }
    void hoverHint()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, nearPeak);
        QFETCH(QColor, ink);
        auto o = openRecord(m_dir.path(), 250);
        QVERIFY(o);
        GeneralDataGraphic *graph = o->graph();
        const int peakX = graph->sampleToX(o->peaks[3]);
        // 3 px off peak 3 is within reach of it; the midpoint of peaks 3 and 4 is about 75 px from
        // either.
        const int x = nearPeak ? peakX + 3 : (peakX + graph->sampleToX(o->peaks[4])) / 2;
        // drawHover is invoked without arguments, so the cursor is placed before it.
        QCursor::setPos(graph->mapToGlobal(QPoint(x + 1, 120)));
        QWindow *window = o->view->window()->windowHandle();
        // The key press goes to the window so that queryKeyboardModifiers reports it, which the
        // comparison below checks before drawing.
        if (modifiers)
            QTest::keyPress(window, modifiers == int(Qt::AltModifier) ? Qt::Key_Alt : Qt::Key_Control,
                            Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(QGuiApplication::queryKeyboardModifiers()), modifiers);
        // invokeMethod calls the member by name, directly in this thread; it returns false when no
        // invokable of that name exists.
        QVERIFY(QMetaObject::invokeMethod(graph, "drawHover"));
        if (modifiers)
            QTest::keyRelease(window, modifiers == int(Qt::AltModifier) ? Qt::Key_Alt : Qt::Key_Control, Qt::NoModifier);

        // The hover overlay is the graph's first QLabel child; its pixmap is searched pixel by
        // pixel.
        const QImage overlay = graph->findChild<QLabel *>()->pixmap().toImage();
        // True when any fully opaque pixel in the column has exactly that RGB.
        const auto has = [&](int column, const QColor &colour) {
            for (int y = 0; y < overlay.height(); ++y) {
                const QColor c = overlay.pixelColor(column, y);
                if (c.alpha() == 255 && c.rgb() == colour.rgb())
                    return true;
            }
            return false;
        };
        // First the ink must appear in some column.
        bool found = false;
        for (int column = 0; column < overlay.width() && !found; ++column)
            found = has(column, ink);
        QVERIFY(found);
        // Near a peak the cursor line gives way to the peak's line.
        if (nearPeak) {
            // The peak's line is drawn at peakX, and the grey cursor line is absent at x.
            QVERIFY(has(peakX, QColor(0x00, 0xCC, 0xFF)));
            QVERIFY(!has(x, QColor(0x99, 0x99, 0x99)));
        } else {
            // Away from a peak, with Alt the add line is drawn at x; with no modifier the grey
            // cursor line is.
            QVERIFY(modifiers ? has(x, ink) : has(x, QColor(0x99, 0x99, 0x99)));
        }
    }

    void themeColours_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("dimmed");
        QTest::newRow("light") << "light" << QColor("#FFF") << QColor("#000") << QColor("#CCCCCC");
        QTest::newRow("dark") << "dark" << QColor("#222") << QColor("#FFF") << QColor("#6F6F6F");
    }
    void themeColours()
    {
        QFETCH(QString, theme);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QFETCH(QColor, dimmed);
        // The view exists before the theme switch, so this checks that it follows a change made
        // afterwards.
        ECGGraphic view;
        StyleHelper::Instance()->selectTheme(theme);
        GeneralDataGraphic *graph = view.graph();
        QCOMPARE(graph->backgroundColor, background);
        QCOMPARE(graph->textPen.color(), text);
        // Grid pens come from the theme's variables; the signal and marker pens are fixed and the
        // same in both themes.
        QCOMPARE(graph->gridPen.color(), StyleHelper::ThemeColor(QStringLiteral("--n-grid-line")));
        QCOMPARE(graph->secondLinePen.color(), StyleHelper::ThemeColor(QStringLiteral("--n-grid-time")));
        QCOMPARE(graph->signalPen.color(), QColor(0xCC, 0x44, 0x44));
        QCOMPARE(graph->markerPen.color(), QColor(0x11, 0x55, 0x99));
        QCOMPARE(graph->dimmedSignalPen.color(), dimmed);
        // Pixel (5, 5) of a grab shows the background colour.
        QCOMPARE(graph->grab().toImage().pixelColor(5, 5), background);
    }

    // ---------------------------------------------------------------- the signal PDF

    void proposedPdfName_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("proposal");
        // The extension is dropped whatever its case and -signal.pdf added in the same folder; a
        // base name with many dots loses only its final suffix.
        QTest::newRow("edf") << "/data/rec.edf" << "/data/rec-signal.pdf";
        QTest::newRow("upper-case EDF") << "/data/rec.EDF" << "/data/rec-signal.pdf";
        QTest::newRow("bdf") << "/data/rec.bdf" << "/data/rec-signal.pdf";
        QTest::newRow("dotted base name") << "/data/2024.03.01-10.15.30.123.edf"
                                          << "/data/2024.03.01-10.15.30.123-signal.pdf";
    }
    void proposedPdfName()
    {
        QFETCH(QString, record);
        QFETCH(QString, proposal);
        QCOMPARE(ECGGraphic::proposedPdfPath(record), proposal);
    }

    void exportPdf()
    {
        if (!graphtest::havePdfTools())
            QSKIP("poppler-utils are not installed");
        // 12 s at 250 Hz: 3000 samples.
        auto o = openRecord(m_dir.path(), 250, 12);
        QVERIFY(o);
        QString proposed;
        const QString target = m_dir.filePath(QStringLiteral("out/ecg-250-signal.pdf"));
        QDir().mkpath(QFileInfo(target).path());
        // The save hook records the folder proposed to the user and answers with the target only
        // for the *.pdf filter; any other filter gets an empty answer, which the export takes as a
        // cancel.
        UserDialogs::setSaveFileName([&](QWidget *, const QString &, const QString &dir, const QString &filter,
                                         QString *, QFileDialog::Options) {
            proposed = dir;
            return filter == QLatin1String("*.pdf") ? target : QString();
        });
        o->view->exportPdf(o->path);
        // The dialog was offered proposedPdfPath of the record.
        QCOMPARE(proposed, ECGGraphic::proposedPdfPath(o->path));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
        // After a successful export the file is opened once through the launcher.
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));

        // A printer set up the way the export sets up its own, so printPlan gives the pages and
        // geometry the PDF was made with.
        QPrinter printer(QPrinter::PrinterResolution);
        ECGGraphic::setUpPdfPrinter(printer, m_dir.filePath(QStringLiteral("plan.pdf")));
        const GeneralDataGraphic::PrintPlan plan = o->graph()->printPlan(&printer);
        QCOMPARE(plan.samples, qint64(12 * 250));
        QCOMPARE(graphtest::pdfPages(target), int(plan.pages));
        // 842 × 595 pt is A4 in landscape.
        QVERIFY(graphtest::pdfInfo(target, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595 pts")));
        const QString text = graphtest::pdfText(target);
        // The scale text for the 50 µV/mm set in init; on failure the first 300 characters of the
        // page text are shown.
        QVERIFY2(text.contains(QStringLiteral("50.00мкВ/мм")), qPrintable(text.left(300)));
        // Time labels that fall inside the 12 s record.
        QVERIFY(text.contains(QStringLiteral("00:05")));
        QVERIFY(text.contains(QStringLiteral("00:11")));
        QVERIFY(text.contains(QStringLiteral("ECG2")));

        // Page 1: the curve in both channel bands; the last page: the record's last second.
        const auto curveRows = [](const QImage &page, int fromX, int toX) {
            QList<int> rows;
            for (int y = 0; y < page.height(); ++y) {
                for (int x = fromX; x < toX; ++x) {
                    const QColor c = page.pixelColor(x, y);
                    if (c.blue() - c.red() > 50) {
                        rows << y;
                        break;
                    }
                }
            }
            return rows;
        };
        // Paint rect at 300 dpi, the resolution the pages are rendered at; the plot starts
        // plan.margin inside it.
        const QRect paint = printer.pageLayout().paintRectPixels(300);
        const int left = paint.left() + plan.margin;
        const int top = paint.top() + plan.margin;
        const QImage first = graphtest::pdfPage(target, 1, 300);
        const QList<int> rows = curveRows(first, left, left + plan.width);
        // The two channels share the plot height, so each band is half of it, channel 0 on top.
        const int band = plan.height / 2;
        const auto inBand = [&](int channel) {
            return std::any_of(rows.cbegin(), rows.cend(),
                               [&](int y) { return y > top + channel * band && y < top + (channel + 1) * band; });
        };
        QVERIFY(inBand(0));
        QVERIFY(inBand(1));
        const QImage last = graphtest::pdfPage(target, int(plan.pages), 300);
        // What is left for the last page: with 3000 samples, 3 pages and 1250 samples a page, 500
        // lie on the last, and end is left + 499 × pxPerSample.
        const qint64 onLast = plan.samples - (plan.pages - 1) * plan.samplesPerPage;
        const int end = left + int((onLast - 1) * plan.pxPerSample);
        // Something is drawn within a few pixels of the last sample, and nothing from 3 px past it
        // to the plot's right edge.
        QVERIFY(!curveRows(last, end - 3, end + 1).isEmpty());
        QVERIFY(curveRows(last, end + 3, left + plan.width).isEmpty());
    }

    void exportPdfRefusesTheRecordsFiles_data()
    {
        // Each name is one of the record's own files, or a name that differs from one only in
        // case; onDisk says whether a file is there before the export.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("the record") << "ecg-250.edf" << true;
        QTest::newRow("the log, other case") << "ECG-250.LOG" << false;
        QTest::newRow("its sidecar") << "ecg-250.edf.settings" << true;
        QTest::newRow("the raw data") << "ecg-250.raw.bdf" << true;
        QTest::newRow("the text data") << "ecg-250.tdf" << true;
        QTest::newRow("the recording log") << "ecg-250.log" << true;
        QTest::newRow("the computed values") << "ecg-250.cnd" << true;
        QTest::newRow("the raw data, not written yet") << "ecg-250.raw.bdf" << false;
    }
    void exportPdfRefusesTheRecordsFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, onDisk);
        auto o = openRecord(m_dir.path(), 250, 5);
        QVERIFY(o);
        const QString target = QFileInfo(o->path).dir().filePath(name);
        // Written only when missing; the record and its sidecar already exist.
        if (onDisk && !QFile::exists(target)) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("recorded data");
        }
        // Empty when absent, so the hash check also shows that no file appears.
        const QByteArray before = fileHash(target);
        UserDialogs::setSaveFileName(
            [&](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
                return target;
            });
        o->view->exportPdf(o->path);
        // Exactly one message, naming the target in native form; nothing is opened, and the file
        // is neither created, removed nor changed.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QDir::toNativeSeparators(target)));
        QVERIFY(m_launcher.opened.isEmpty());
        QCOMPARE(QFile::exists(target), onDisk);
        QCOMPARE(fileHash(target), before);
        // Companion files made here are removed so the next row and later tests begin without
        // them.
        for (const char *suffix : {".raw.bdf", ".tdf", ".log", ".cnd"})
            QFile::remove(QFileInfo(o->path).dir().filePath(QStringLiteral("ecg-250") + QLatin1String(suffix)));
    }

    void exportPdfNotWritten()
    {
        auto o = openRecord(m_dir.path(), 250, 5);
        QVERIFY(o);
        // A folder stands where the file should go.
        const QString target = m_dir.filePath(QStringLiteral("taken.pdf"));
        // A folder at that path makes writing the file fail.
        QVERIFY(QDir().mkpath(target));
        UserDialogs::setSaveFileName(
            [&](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
                return target;
            });
        o->view->exportPdf(o->path);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QDir::toNativeSeparators(target)));
        QVERIFY(m_launcher.opened.isEmpty());
        // The folder is still a folder afterwards.
        QVERIFY(QFileInfo(target).isDir());

        // Cancelled: nothing at all.
        m_messages.clear();
        UserDialogs::setSaveFileName(
            [](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
                return QString();
            });
        o->view->exportPdf(o->path);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_launcher.opened.isEmpty());
    }

    void exportPdfShowsProgressAndStops()
    {
        // An hour of record takes more than a second to print: the progress
        // shows, and cancelling it leaves no half-written file.
        auto o = openRecord(m_dir.path(), 250, 3600);
        QVERIFY(o);
        const QString target = m_dir.filePath(QStringLiteral("stopped.pdf"));
        UserDialogs::setSaveFileName(
            [&](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
                return target;
            });
        bool shown = false;
        // Polls every 50 ms while exportPdf runs. Only a visible progress dialog that has moved
        // past 0 is cancelled, so shown means progress was really displayed.
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, this, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(window);
                if (progress && progress->isVisible() && progress->value() > 0) {
                    shown = true;
                    progress->cancel();
                }
            }
        });
        cancel.start(50);
        o->view->exportPdf(o->path);
        // Cancelling leaves no file, opens nothing and shows no message.
        QVERIFY(shown);
        QVERIFY(!QFile::exists(target));
        QVERIFY(m_launcher.opened.isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    // ---------------------------------------------------------------- screenshots

    void screenshots()
    {
        const QString folder = m_dir.filePath(QStringLiteral("mitdb"));
        QDir().mkpath(folder);
        // An empty path means the record couldn't be prepared.
        const QString record = analysistest::mitBih100Record(folder);
        QVERIFY(!record.isEmpty());
        Experiment experiment(record);
        experiment.reload();
        // The reload must give 2272 R peaks.
        QCOMPARE(experiment.rPeaks().size(), 2272);

        ECGGraphic view;
        view.graph()->setPxPerMm(kPxPerMm96);
        view.resize(1400, 500);
        view.setData(experiment.dataProvider(), &experiment);
        view.setHighlightedChannel(0);
        view.showRPeaks();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Showing peak 5 scrolls the view past the start and selects its marker.
        view.showRPeak(5);
        QVERIFY(view.graph()->viewStart() > 0.0);
        QCOMPARE(view.graph()->selectedMarker(), 5);
        QVERIFY(krtest::saveScreenshots(&view, QStringLiteral("ecgview-mitbih")));

        // Alt held over the graph: the hint to add a peak.
        GeneralDataGraphic *graph = view.graph();
        const int peakX = graph->sampleToX(graph->markerSample(6));
        // The Alt hint is taken between markers 6 and 7, away from both.
        const int x = (peakX + graph->sampleToX(graph->markerSample(7))) / 2;
        QCursor::setPos(graph->mapToGlobal(QPoint(x, 180)));
        QTest::keyPress(view.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
        QVERIFY(QMetaObject::invokeMethod(graph, "drawHover"));
        QTest::keyRelease(view.windowHandle(), Qt::Key_Alt, Qt::NoModifier);
        QVERIFY(krtest::saveScreenshots(&view, QStringLiteral("ecgview-mitbih-alt")));

        // The menu over a peak with its move submenu open.
        QCursor::setPos(graph->mapToGlobal(QPoint(peakX, 60)));
        QVERIFY(QMetaObject::invokeMethod(graph, "drawHover"));
        GraphicMenu menu(QPoint(peakX, 60), experiment.dataProvider(), graph, &view);
        // popup doesn't wait for the user, so the submenu can be opened by keys and captured while
        // the menu is up.
        menu.popup(graph->mapToGlobal(QPoint(peakX + 2, 60)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QAction *move = findAction(&menu, "Подвинуть этот R-пик");
        QVERIFY(move);
        // The active action plus Right opens its submenu, which appears only once the event loop
        // runs; QTRY waits for it.
        menu.setActiveAction(move);
        QTest::keyClick(&menu, Qt::Key_Right);
        QTRY_VERIFY(move->menu()->isVisible());
        QVERIFY(krtest::saveScreenshots(&view, QStringLiteral("ecgview-menu")));
        QVERIFY(krtest::saveScreenshots(&menu, QStringLiteral("graphicmenu")));
        QVERIFY(krtest::saveScreenshots(move->menu(), QStringLiteral("graphicmenu-move")));
        move->menu()->close();
        menu.close();

        // Page 1 of the signal PDF, exported in each theme.
        if (graphtest::havePdfTools()) {
            // For each theme, page 1 of the export is saved as a PNG at 100 dpi.
            for (const char *theme : {"light", "dark"}) {
                StyleHelper::Instance()->selectTheme(QLatin1String(theme));
                const QString pdf = m_dir.filePath(QStringLiteral("100-%1-signal.pdf").arg(QLatin1String(theme)));
                UserDialogs::setSaveFileName(
                    [&](QWidget *, const QString &, const QString &, const QString &, QString *,
                        QFileDialog::Options) { return pdf; });
                view.exportPdf(record);
                QVERIFY(m_messages.isEmpty());
                const QImage page = graphtest::pdfPage(pdf, 1, 100);
                QVERIFY(!page.isNull());
                QVERIFY(page.save(krtest::screenshotDir() + QStringLiteral("/ecgview-pdf-page1-%1.png")
                                                               .arg(QLatin1String(theme))));
                // The scale text is dark on the paper in either theme.
                const QImage corner = page.copy(0, 0, page.width() / 4, page.height() / 8);
                int dark = 0;
                for (int y = 0; y < corner.height(); ++y)
                    for (int xx = 0; xx < corner.width(); ++xx)
                        dark += corner.pixelColor(xx, y).lightness() < 96;
                QVERIFY2(dark > 20, theme);
            }
            // One opened file per theme.
            QCOMPARE(m_launcher.opened.size(), 2);
        }

        // The scale controls: the header row and the cog button's menu.
        QWidget row;
        // The layout belongs to row, and the widgets added to it are parented to row, so they go
        // when row does.
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(new GraphicScaleSettingsWidget(settings(), QStringLiteral("VisualXOfflineMMPerSecond"),
                                                         QStringLiteral("VisualYOfflineScaleMKVPerMM"), 0));
        auto *button = new ECGGraphicSettingsButton(settings());
        layout->addWidget(button);
        layout->addStretch();
        row.resize(420, 48);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(krtest::saveScreenshots(&row, QStringLiteral("graphicscale-row")));
        // The cog button's menu, popped up just under the button.
        button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
        QVERIFY(QTest::qWaitForWindowExposed(button->menu()));
        QVERIFY(krtest::saveScreenshots(button->menu(), QStringLiteral("graphicscale-menu")));
        button->menu()->close();
    }
};

KR_TEST_MAIN(TestEcgView)
#include "tst_ecgview.moc"
