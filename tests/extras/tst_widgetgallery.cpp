// The kit extras' widgets as a program would show them, saved in both themes
// for review. The figures come from MIT-BIH record 100 (its beat annotations).
#include "KrTest.h"
#include "KrUiTest.h"
#include "extras/controls/FPSWidget.h"
#include "extras/controls/FrameRateCounter.h"
#include "extras/controls/NEllipse.h"
#include "extras/controls/NSlider.h"
#include "extras/controls/RoundToggle.h"
#include "extras/listbox/ClickableWidget.h"
#include "extras/listbox/NListBox.h"
#include "extras/listbox/NotifyString.h"
#include "extras/listbox/ObservableCollection.h"
#include "extras/widgets/MultilineProgressBar.h"
#include "extras/widgets/NAccordeonWidget.h"
#include "extras/widgets/VerticalTabWidget.h"
#include "extras/window/KRMainWindow.h"
#include "extras/window/WindowStateControlWidget.h"
#include "kit/NExpander.h"
#include "kit/StyleHelper.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Beat times in seconds of record 100 (30 min 5 s).
QList<double> beatTimes()
{
    // Returns an empty list if the file cannot be opened, which then fails the count check in
    // gallery().
    QList<double> times;
    QFile file(krtest::sharedDataPath("mitdb-100/100-beats.csv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return times;
    // Skips the header line; each later line contributes its second comma-separated field, and
    // lines with fewer than two fields are dropped.
    file.readLine();
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().split(',');
        if (fields.size() >= 2)
            times << fields[1].toDouble();
    }
    return times;
}

QString clock(int seconds)
{
    // Two-digit minutes and seconds with no hours, e.g. 1805 gives 30:05 and 4000 gives 66:40.
    return QString("%1:%2").arg(seconds / 60, 2, 10, QChar('0')).arg(seconds % 60, 2, 10, QChar('0'));
}

using krtest::caption;

QWidget *row(const QList<QWidget *> &widgets)
{
    return krtest::lineUp(widgets, Qt::Horizontal);
}

} // namespace

class TestWidgetGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    void gallery()
    {
        // 2272 beats must load; 1805 is 30 × 60 + 5, the record length in seconds and the end of
        // the slider and segments.
        const QList<double> beats = beatTimes();
        QCOMPARE(beats.size(), 2272);
        const int duration = 1805;

        QWidget page;
        page.resize(900, 600);
        auto *grid = new QGridLayout(&page);
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(10);

        // Left column: playback position, channel toggles, lamps, frame rate, progress.
        auto *left = new QWidget;
        auto *leftLayout = new QVBoxLayout(left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        leftLayout->setSpacing(6);

        // Beat 1000's time in milliseconds, so the slider sits on a real beat; dividing by 1000
        // gives back whole seconds for the caption.
        const int position = int(beats[1000] * 1000);
        leftLayout->addWidget(caption(QString("100.edf, playback %1 of %2").arg(clock(position / 1000), clock(duration))));
        auto *slider = new NSlider;
        // Widened to qint64 before multiplying, so the range runs 0 to 1,805,000 ms in step with
        // position.
        slider->setRange(0, qint64(duration) * 1000);
        slider->setPosition(position);
        slider->setFixedHeight(20);
        leftLayout->addWidget(slider);

        leftLayout->addWidget(caption("Channels"));
        auto *mlii = new RoundToggle;
        mlii->setFixedSize(22, 22);
        // MLII is shown switched on and V5 off.
        mlii->setIsChecked(true);
        auto *v5 = new RoundToggle;
        v5->setFixedSize(22, 22);
        leftLayout->addWidget(row({mlii, new QLabel("MLII"), v5, new QLabel("V5")}));

        leftLayout->addWidget(caption("Device"));
        auto *connected = new NEllipse(QBrush(QColor("#2A6")), Qt::transparent, 0, 18, 18);
        auto *recording = new NEllipse(QBrush(QColor("#C44")), QColor("#FFF"), 2, 18, 18);
        recording->setAsCircle(true);
        auto *battery = new NEllipse(QBrush(QColor("#EB0")), Qt::transparent, 0, 30, 14);
        leftLayout->addWidget(row({connected, new QLabel("Connected"), recording, new QLabel("Recording"), battery,
                                   new QLabel("Battery 35 %")}));

        // EDF playback redraws every 40 ms.
        qint64 now = 0;
        FrameRateCounter counter;
        // The counter reads its time from now instead of a real clock, so the frame intervals are
        // exactly those set by the loop at the end of the test.
        counter.setTimeSource([&now] { return now; });
        auto *fps = new FPSWidget(&counter);
        fps->setSuffix(" fps");
        leftLayout->addWidget(row({caption("Display"), fps}));

        leftLayout->addWidget(caption("Multiline progress"));
        auto *progress = new MultilineProgressBar;
        progress->setOrientation(Qt::Horizontal);
        progress->setMin(0);
        // Max is the beat count, 2272, so a value of 1136 fills the bar halfway.
        progress->setMax(int(beats.size()));
        progress->setValue(1136);
        progress->setText(QString("Detecting R peaks in 100.edf\n1136 of %1 beats").arg(beats.size()));
        progress->setTextAlignment(Qt::AlignCenter);
        // The bar is light in both themes.
        progress->setTextColor(QColor("#222"));
        progress->setFixedHeight(56);
        leftLayout->addWidget(progress);

        leftLayout->addWidget(caption("Segments"));
        const QList<QPair<QString, QPair<int, int>>> spans = {
            {"Whole record", {0, duration}}, {"Rest", {0, 600}}, {"Exercise", {600, 1200}}, {"Recovery", {1200, duration}}};
        ObservableCollection segments;
        QList<NotifyString *> texts;
        for (const auto &span : spans) {
            // Counts beats in [start, end) seconds; bpm is count × 60 / span length, e.g. 700
            // beats in the 600 s Rest span gives 70.
            int count = 0;
            for (double t : beats)
                count += t >= span.second.first && t < span.second.second ? 1 : 0;
            auto *text = new NotifyString(&segments, QString("%1   %2 - %3   %4 beats, %5 bpm")
                                                         .arg(span.first, clock(span.second.first),
                                                              clock(span.second.second))
                                                         .arg(count)
                                                         .arg(qRound(count * 60.0 / (span.second.second - span.second.first))));
            // Kept so the selection check can compare item pointers.
            texts << text;
            segments.add(text);
        }
        auto *list = new NListBox;
        // Builds a label for each item. The cast relies on every item in segments being a
        // NotifyString, which the loop above ensures.
        connect(list, &NListBox::itemCreateDelegate, list, [](QObject *item) -> QWidget * {
            auto *label = new QLabel(static_cast<NotifyString *>(item)->getValue());
            label->setContentsMargins(6, 4, 6, 4);
            return label;
        });
        list->setItems(&segments);
        list->setTransparentBackground();
        // Index 2 is the Exercise row, after Whole record and Rest.
        list->setSelectedIndex(2);
        list->setFixedHeight(120);
        leftLayout->addWidget(list);
        leftLayout->addStretch(1);

        // Right column: window strip, accordion, vertical tabs.
        auto *right = new QWidget;
        auto *rightLayout = new QVBoxLayout(right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        rightLayout->setSpacing(6);
        // Gives the strip a window to act on; this window is never shown.
        KRMainWindow window;
        auto *strip = new WindowStateControlWidget(&window);
        rightLayout->addWidget(row({caption("Window"), strip}));

        auto *accordion = new NAccordeonWidget;
        accordion->addTab(new QLabel("High-pass 0.5 Hz\nLow-pass 40 Hz\nNotch 50 Hz"), "Filters");
        accordion->addTab(new QLabel("MLII - V5"), "Montage");
        accordion->addTab(new QLabel("25 mm/s, 10 mm/mV"), "Paper scale");
        accordion->setFixedHeight(170);
        // The panels come white with grey headers; a program on the themes
        // gives them the theme's colours and follows its switches.
        auto themeAccordion = [accordion] {
            accordion->setHeaderStyle(StyleHelper::ThemeColor("--n-idle-bg", QColor(0xDDDDDD)),
                                      StyleHelper::ThemeColor("--n-btn-border", Qt::gray), 1);
            for (NExpander *panel : accordion->panels())
                panel->setBackground(StyleHelper::ThemeColor("--n-bg", Qt::white));
        };
        themeAccordion();
        // With accordion as the context object the connection ends when accordion is destroyed,
        // and each theme change runs the lambda again with the new colours.
        connect(StyleHelper::Instance(), &StyleHelper::changed, accordion, themeAccordion);
        rightLayout->addWidget(accordion);

        auto *tabs = new VerticalTabWidget;
        const QStringList views = {"Rhythmogram", "Histogram", "Poincaré", "Spectrum"};
        for (const QString &view : views)
            tabs->addTab(new QLabel(QString("%1 of 100.edf, %2 intervals").arg(view).arg(beats.size() - 1)), view);
        rightLayout->addWidget(tabs, 1);

        grid->addWidget(left, 0, 0);
        grid->addWidget(right, 0, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);

        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Twelve frames 40 ms apart on the fake clock; 1000 / 40 = 25 frames a second, which the
        // widget must show as 25.0 fps.
        for (int i = 0; i < 12; ++i) {
            now += 40;
            counter.nextFrame();
        }
        QCOMPARE(fps->label()->text(), QString("25.0 fps"));
        QCOMPARE(list->getSelectedItem(), texts[2]);
        // Selection must also highlight the row widget, not only set the selected item.
        QVERIFY(list->itemWidgets()[2]->getIsHighlighted());
        QCOMPARE(accordion->panels()[0]->isExpanded(), true);
        QVERIFY(krtest::saveScreenshots(&page, "extras-widgets"));
    }
};

KR_TEST_MAIN(TestWidgetGallery)
#include "tst_widgetgallery.moc"
