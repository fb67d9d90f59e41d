// The status indicators: the battery glyph read from its pixels, the header
// battery and quality dots following the running device, the heart rate and
// the ECG template selector.

#include "KrTest.h"
#include "KrUiTest.h"
#include "LiveRig.h"

#include "app/AmbrelCommon.h"
#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "kit/StyleHelper.h"
#include "kit/properties/PropertyListControl.h"
#include "live/BatteryWidget.h"
#include "live/ECGTemplateSelector.h"
#include "live/HeartRateWidget.h"
#include "live/SignalQualityWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

using livetest::LiveRig;

namespace {

// Recognises a pixel of the charge bar by ranges, not by one exact colour: fully opaque, red below
// 60, green above 180 and blue above 220.
bool isCharge(const QColor &c)
{
    return c.alpha() == 255 && c.red() < 60 && c.green() > 180 && c.blue() > 220;
}

// Dark text or outline (small text is antialiased to greys).
bool isInk(const QColor &c)
{
    // The test is the brightest channel, so a grey of (128, 128, 128) with alpha 255 counts as
    // ink, while one of (170, 170, 170) does not.
    return c.alpha() > 200 && std::max({c.red(), c.green(), c.blue()}) < 160;
}

// The columns that hold charge colour, as [first, last]; (-1, -1) for none.
QPair<int, int> chargeColumns(const QImage &image)
{
    // Columns are scanned left to right, so first is set once and last moves to every column with
    // a hit; the pair spans the leftmost to the rightmost charge column, whatever lies between
    // them.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (isCharge(image.pixelColor(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                // One charge pixel is enough to mark this column, so the rest of its rows are
                // skipped.
                break;
            }
    return {first, last};
}

// Both bounds are inclusive because QRect's bottom() and right() are the last row and column;
// QRect(8, 12, 16, 9) checks x 8 to 23 and y 12 to 20.
bool anyInk(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (isInk(image.pixelColor(x, y)))
                return true;
    return false;
}

// True only when every pixel is fully transparent; the checks use it both for "nothing drawn" and
// for an empty area above the glyph.
bool blank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

// The header form is built with two null arguments and the card form with none; the widget lives
// only until it is rendered, and the caption defaults to empty.
QImage batteryImage(bool header, int level, const QString &caption = QString())
{
    std::unique_ptr<BatteryWidget> battery =
        header ? std::make_unique<BatteryWidget>(nullptr, nullptr) : std::make_unique<BatteryWidget>();
    battery->setLevel(level);
    battery->setText(caption);
    return krtest::renderWidget(battery.get());
}

// A fake eight-channel device, started with a montage of the named channels.
krtest::FakeBleDevice *startWithChannels(LiveRig &rig, const QStringList &names)
{
    // channelsFor is set before the start, so the fake device offers eight channels for the
    // montage to pick from.
    const QString device = QStringLiteral("Ambrel-8R (0107)");
    krtest::FakeBleDevice::channelsFor[device] = 8;
    QList<MontageChannel> montage;
    // i % 8 keeps each channel's input within the eight channels, so a ninth name would reuse
    // input 0; every other argument is the same for all channels.
    for (int i = 0; i < names.size(); ++i)
        montage << MontageChannel(names.at(i), i % 8, -1, 100, 0.5, 50, 1, 1, 0);
    return rig.startBleDevice(device, montage);
}

} // namespace

// Each slot builds its own rig or widgets, so no device, model or core carries over from one test
// to the next.
class TestIndicators : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }
    // A model selects the theme of its settings (dark); the caption checks expect light.
    void init() { StyleHelper::Instance()->selectTheme("light"); }

    // ---------------------------------------------------------------- battery

    void batteryGlyph_data()
    {
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("barWidth"); // -1: nothing drawn
        // The widths match a full bar of 21 px scaled by the level and truncated, with a floor of
        // 2 px: 50 × 21 / 100 = 10.5 gives 10, and 87 gives 18.27, so 18.
        QTest::newRow("header 100") << true << 100 << 21;
        QTest::newRow("header 50") << true << 50 << 10;
        QTest::newRow("header 0: a 2 px bar") << true << 0 << 2;
        QTest::newRow("header 5: at least 2 px") << true << 5 << 2;
        QTest::newRow("header -1: nothing") << true << -1 << -1;
        QTest::newRow("card 87") << false << 87 << 18;
        QTest::newRow("card 0") << false << 0 << 2;
        QTest::newRow("card -1") << false << -1 << -1;
    }
    void batteryGlyph()
    {
        QFETCH(bool, header);
        QFETCH(int, level);
        QFETCH(int, barWidth);
        const QImage image = batteryImage(header, level);
        // The header form is 32 × 32 and the card form 32 × 16, whatever the level.
        QCOMPARE(image.size(), header ? QSize(32, 32) : QSize(32, 16));
        if (barWidth < 0) {
            QVERIFY(blank(image));
            return;
        }
        // The bar starts 5 px in; the glyph sits in the middle half of the header form.
        QCOMPARE(chargeColumns(image), qMakePair(5, 5 + barWidth - 1));
        // The header glyph occupies rows 8 to 23 of its 32, so text is looked for 8 rows lower
        // than on the card.
        const int top = header ? 8 : 0;
        // The percentage is written over the body.
        QVERIFY(anyInk(image, QRect(8, top + 4, 16, 9)));
        // Level 0 is compared with 1 because both draw the 2 px minimum bar; only the written
        // percentage can tell them apart.
        QVERIFY(image != batteryImage(header, level == 0 ? 1 : 0));
    }

    // A level above 100 shows 100%; equal levels share one image.
    void batteryAbove100ShowsFull()
    {
        QCOMPARE(batteryImage(true, 130), batteryImage(true, 100));
        QCOMPARE(batteryImage(false, 250), batteryImage(false, 100));
        BatteryWidget card;
        card.setLevel(130);
        // Levels above 100 are stored as 100, but a negative level is kept as given.
        QCOMPARE(card.level(), 100);
        card.setLevel(-7);
        QCOMPARE(card.level(), -7);
    }

    // With a caption the glyph moves down below it.
    void batteryCaption()
    {
        const QImage plain = batteryImage(true, 60);
        const QImage captioned = batteryImage(true, 60, "7");
        // The caption "7" is drawn in the top 12 rows, around columns 10 to 21.
        QVERIFY(!blank(captioned.copy(10, 0, 12, 12)));
        // Without a caption the top 8 rows stay empty.
        QVERIFY(blank(plain.copy(0, 0, 32, 8)));
        // The glyph's top edge: row 9 (8 + 1) plain, row 14 (16 - 3 + 1) below the caption.
        QVERIFY(isInk(plain.pixelColor(6, 9)));
        QVERIFY(!isInk(captioned.pixelColor(6, 9)));
        QVERIFY(isInk(captioned.pixelColor(6, 14)));
    }

    // The header battery follows the running device: its reports, its serial
    // number as caption, and nothing once it stops.
    void headerBatteryFollowsTheDevice()
    {
        LiveRig rig;
        BatteryWidget battery(rig.core(), nullptr);
        // The header form has a fixed 32 × 32 size and a pointing-hand cursor.
        QCOMPARE(battery.size(), QSize(32, 32));
        QCOMPARE(battery.cursor().shape(), Qt::PointingHandCursor);
        // -1 stands for "no level": nothing is drawn and no tooltip is set.
        QCOMPARE(battery.level(), -1);
        QVERIFY(blank(krtest::renderWidget(&battery)));

        krtest::FakeBleDevice *belt = rig.startBelt();
        QVERIFY(belt);
        // QTRY waits for the caption to arrive after the device's start.
        QTRY_COMPARE(battery.text(), QStringLiteral("0042"));
        belt->setBatteryLevel(87);
        QTRY_COMPARE(battery.level(), 87);
        // The tooltip is the device name and "Battery: N%", separated by CR LF.
        QCOMPARE(battery.toolTip(), livetest::kBeltName + "\r\nBattery: 87%");
        // A report above 100 (the core passes on what a driver reports) shows
        // a full battery; the tooltip keeps the number.
        emit rig.core()->deviceBatteryLevelUpdated(130);
        QTRY_VERIFY(battery.toolTip().endsWith("130%"));
        QCOMPARE(battery.toolTip(), livetest::kBeltName + "\r\nBattery: 130%");
        QCOMPARE(battery.level(), 100);
        // The rendered image equals that of a fresh widget at 100 with the same caption, so the
        // clamped level draws exactly as a full battery.
        QCOMPARE(krtest::renderWidget(&battery), [] {
            BatteryWidget reference(nullptr, nullptr);
            reference.setLevel(100);
            reference.setText("0042");
            return krtest::renderWidget(&reference);
        }());

        // Stopping clears level, caption and tooltip together.
        rig.core()->stopDevice();
        QTRY_COMPARE(battery.level(), -1);
        QVERIFY(battery.text().isEmpty());
        QVERIFY(battery.toolTip().isEmpty());
    }

    void serialCaption_data()
    {
        QTest::addColumn<bool>("belt");
        QTest::addColumn<QString>("caption");
        QTest::newRow("fake belt") << true << "0042";
        // The generator has no serial number, so its caption stays empty.
        QTest::newRow("generator") << false << "";
    }
    void serialCaption()
    {
        QFETCH(bool, belt);
        QFETCH(QString, caption);
        LiveRig rig;
        BatteryWidget battery(rig.core(), nullptr);
        QSignalSpy started(rig.core(), &RizevuCore::deviceStarted);
        QVERIFY(belt ? rig.startBelt() != nullptr : rig.startGenerator());
        QTRY_VERIFY(!started.isEmpty());
        // Lets the widget's own handling of deviceStarted run before the caption is read.
        QCoreApplication::processEvents();
        QCOMPARE(battery.text(), caption);
    }

    // A core destroyed while its reports are queued reaches no handler.
    void coreGoneBeforeQueuedReports()
    {
        auto core = std::make_unique<RizevuCore>();
        BatteryWidget battery(core.get(), nullptr);
        SignalQualityWidget quality(nullptr, core.get());
        emit core->deviceBatteryLevelUpdated(50);
        emit core->deviceStarted();
        // The core goes before the event loop runs, so neither its battery report nor its start
        // may change the widgets.
        core.reset();
        QCoreApplication::processEvents();
        QCOMPARE(battery.level(), -1);
        QVERIFY(quality.dotNames().isEmpty());
    }

    // ---------------------------------------------------------- quality dots

    void qualityDotSize_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QSize>("size");
        QTest::newRow("one channel") << QStringList{"ECG"} << QSize(22, 22);
        // Each dot is 22 px wide and the dots are 23 px apart, so n dots take 23n - 1 px: 45 for
        // two, 114 for five; the height is always 22.
        QTest::newRow("two channels") << QStringList{"MLII", "V5"} << QSize(45, 22);
        QTest::newRow("five channels") << QStringList{"I", "II", "III", "aVR", "aVL"} << QSize(114, 22);
    }
    void qualityDotSize()
    {
        QFETCH(QStringList, names);
        QFETCH(QSize, size);
        LiveRig rig;
        SignalQualityWidget quality(rig.model.get(), rig.core());
        QVERIFY(startWithChannels(rig, names));
        QTRY_COMPARE(quality.dotNames(), names);
        QCOMPARE(quality.size(), size);
        // Minimum and maximum equal the size, so a layout cannot stretch or squeeze the dots.
        QCOMPARE(quality.minimumSize(), size);
        QCOMPARE(quality.maximumSize(), size);

        // One value for one channel, given straight from the core.
        emit rig.core()->newSignalQuality({95});
        QTRY_COMPARE(quality.qualities(), QList<int>{95});
        rig.core()->stopDevice();
        // After a stop both sides shrink to zero, unlike a start with no channels, which keeps the
        // 22 px height.
        QTRY_COMPARE(quality.size(), QSize(0, 0));
        QVERIFY(quality.qualities().isEmpty());
    }

    void qualityDotColours()
    {
        LiveRig rig;
        SignalQualityWidget quality(nullptr, rig.core());
        const QStringList names{"I", "II", "III", "aVR", "aVL"};
        QVERIFY(startWithChannels(rig, names));
        QTRY_COMPARE(quality.dotNames(), names);
        // Without reports every dot is grey.
        QImage image = krtest::renderWidget(&quality);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(image.pixelColor(i * 23 + 11, 2), QColor("#999999"));
        // Four values for five dots: the fifth gets no value and stays grey, like the -1.
        emit rig.core()->newSignalQuality({95, 50, 10, -1});
        QTRY_COMPARE(quality.qualities(), (QList<int>{95, 50, 10, -1}));
        image = krtest::renderWidget(&quality);
        const QList<QColor> expected{QColor("#8BCB25"), QColor("#FBC125"), QColor("#FD533D"), QColor("#999999"),
                                     QColor("#999999")};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(image.pixelColor(i * 23 + 11, 2), expected.at(i));
        // The one-pixel gap between two dots stays clear.
        QCOMPARE(image.pixelColor(22, 11).alpha(), 0);
        // Names are written in the dots.
        QVERIFY(anyInk(image, QRect(0, 5, 22, 12)));
    }

    // The colour bands' edges, one dot each.
    void qualityThresholds()
    {
        LiveRig rig;
        SignalQualityWidget dots(nullptr, rig.core());
        // Each band is checked at both ends: 90 and 100 take the first colour, 20 to 89 the
        // second, 0 to 19 the third and -1 grey.
        const QList<int> values{100, 90, 89, 20, 19, 0, -1};
        const QList<QColor> colours{QColor("#8BCB25"), QColor("#8BCB25"), QColor("#FBC125"), QColor("#FBC125"),
                                    QColor("#FD533D"), QColor("#FD533D"), QColor("#999999")};
        // Seven names give seven dots, one per tested value.
        QVERIFY(startWithChannels(rig, {"a", "b", "c", "d", "e", "f", "g"}));
        QTRY_COMPARE(dots.dotNames().size(), 7);
        emit rig.core()->newSignalQuality(values);
        QTRY_COMPARE(dots.qualities(), values);
        const QImage image = krtest::renderWidget(&dots);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(image.pixelColor(i * 23 + 11, 2), colours.at(i));
    }

    // Before any device, or for a montage without channels, the dots take no width.
    void qualityWithoutChannels()
    {
        RizevuCore core;
        // A bare core with no model and no montage: the start reports no channels.
        SignalQualityWidget dots(nullptr, &core);
        emit core.deviceStarted();
        QTRY_COMPARE(dots.size(), QSize(0, 22));
        QVERIFY(dots.dotNames().isEmpty());
    }

    // ------------------------------------------------------------ heart rate

    void heartRate_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("page");
        QTest::newRow("72") << 72 << "72 BPM" << 0;
        QTest::newRow("1") << 1 << "1 BPM" << 0;
        // Zero and negative rates both clear the text and switch to page 1, the same page as
        // before any rate.
        QTest::newRow("0") << 0 << "" << 1;
        QTest::newRow("negative") << -3 << "" << 1;
    }
    void heartRate()
    {
        QFETCH(int, bpm);
        QFETCH(QString, text);
        QFETCH(int, page);
        HeartRateWidget widget;
        QCOMPARE(widget.iconPage(), 1);
        QVERIFY(widget.text().isEmpty());
        // Setting 60 first makes the 0 and negative rows prove that the text is cleared, not
        // merely never set.
        widget.setHeartRate(60);
        widget.setHeartRate(bpm);
        QCOMPARE(widget.text(), text);
        QCOMPARE(widget.iconPage(), page);
    }

    // -------------------------------------------------------- template choice

    void templateSelectorWritesTheSetting()
    {
        LiveRig rig;
        CorvaneSettings *settings = rig.model->settings();
        ECGTemplateSelector selector;
        QVERIFY(selector.control());
        QCOMPARE(selector.control()->viewMode(), PropertyListControl::ViewMode_Property);
        QVERIFY(!selector.control()->getWidgetInfo(0).header);
        auto *box = selector.findChild<QComboBox *>();
        QVERIFY(box);
        // Two choices, where index 0 is Human and index 1 is Rodent.
        QCOMPARE(box->count(), 2);
        QCOMPARE(settings->getECGTemplate(), AmbrelCommon::Human);
        box->setCurrentIndex(1);
        QCOMPARE(settings->getECGTemplate(), AmbrelCommon::Rodent);
        // A value set elsewhere reaches the editor.
        settings->setECGTemplate(AmbrelCommon::Human);
        // QTRY because the editor may take the changed setting only later.
        QTRY_COMPARE(box->currentIndex(), 0);
    }

    void templateSelectorWithoutModel()
    {
        // This holds only because every earlier LiveRig took its model with it when its test
        // ended.
        QVERIFY(!CorvaneModel::Instance());
        ECGTemplateSelector selector;
        QVERIFY(!selector.control());
        QVERIFY(!selector.layout());
    }

    // ------------------------------------------------------------ screenshot

    void screenshot()
    {
        LiveRig rig;
        const QStringList names{"I", "II", "III", "aVR", "aVL"};
        QWidget panel;
        // The grid is given the panel, so every widget added below belongs to it and goes with it.
        auto *grid = new QGridLayout(&panel);
        grid->setHorizontalSpacing(16);
        auto caption = [&](const QString &text, int row) { grid->addWidget(new QLabel(text), row, 0); };

        caption("Header battery", 0);
        auto *header = new BatteryWidget(rig.core(), nullptr);
        grid->addWidget(header, 0, 1, Qt::AlignLeft);
        caption("Card batteries", 1);
        auto *cards = new QHBoxLayout();
        for (int level : {87, 35, 0}) {
            auto *card = new BatteryWidget();
            card->setLevel(level);
            cards->addWidget(card);
        }
        cards->addStretch(1);
        grid->addLayout(cards, 1, 1);
        caption("Signal quality", 2);
        auto *quality = new SignalQualityWidget(rig.model.get(), rig.core());
        grid->addWidget(quality, 2, 1, Qt::AlignLeft);
        caption("Heart rate", 3);
        auto *rates = new QHBoxLayout();
        auto *rate = new HeartRateWidget();
        rate->setHeartRate(72);
        rates->addWidget(rate);
        rates->addWidget(new HeartRateWidget());
        rates->addStretch(1);
        grid->addLayout(rates, 3, 1);
        caption("ECG template", 4);
        grid->addWidget(new ECGTemplateSelector(), 4, 1, Qt::AlignLeft);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(5, 1);

        // The device starts after the widgets are built, so the header battery and the dots follow
        // its start and its reports.
        krtest::FakeBleDevice *belt = startWithChannels(rig, names);
        QVERIFY(belt);
        belt->setBatteryLevel(87);
        emit rig.core()->newSignalQuality({95, 50, 10, -1});
        // Four values for five channels, as in qualityDotColours, so the last two dots show grey.
        QTRY_COMPARE(quality->qualities().size(), 4);
        QTRY_COMPARE(header->level(), 87);
        // The size is set before showing, so the captured window is always the same size.
        panel.resize(420, 210);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setFocus(); // the template box shows unfocused, as on the device page
        QVERIFY(krtest::saveScreenshots(&panel, "indicators"));
    }
};

KR_TEST_MAIN(TestIndicators)
#include "tst_indicators.moc"
