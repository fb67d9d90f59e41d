// The base of the analysis views: theme and print colours, font size, the
// RR unit and its text, the title, the print layout of the six views on one
// page, and every view without a model (none set, or the model destroyed).

#include "KrTest.h"
#include "KrUiTest.h"
#include "PaintRecorder.h"
#include "ViewFixtures.h"

#include "analysis/DeviationChart.h"
#include "analysis/PoincarePlot.h"
#include "analysis/PulseRangeStatsViewer.h"
#include "analysis/RRSpectrumWidget.h"
#include "analysis/RRStatTable.h"
#include "analysis/RhythmogrammWidget.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

using namespace viewtest;

namespace {

// A view that paints blocks in its pens' colours and counts its hooks.
class ProbeView : public BaseDataSequenceWidget
{
public:
    using BaseDataSequenceWidget::BaseDataSequenceWidget;
    int dimensionChanges = 0;
    int fontChanges = 0;

    QString title() const override { return tr("Deviation"); }

protected:
    void onDimensionChanged() override { ++dimensionChanges; }
    void onFontChanged() override
    {
        ++fontChanges;
        BaseDataSequenceWidget::onFontChanged();
    }
    void paintContent(QPainter *painter) override
    {
        painter->fillRect(QRect(0, 0, 100, 20), m_backgroundBrush);
        painter->fillRect(QRect(0, 20, 20, 20), m_textPen.color());
        painter->fillRect(QRect(20, 20, 20, 20), m_gridLinePen.color());
        painter->fillRect(QRect(40, 20, 20, 20), m_gridSubLinePen.color());
        painter->fillRect(QRect(60, 20, 20, 20), m_subTextPen.color());
        painter->fillRect(QRect(80, 20, 20, 20), m_accentPen.color());
    }
};

// Theme colours of the pens as the engine gives them now.
struct ThemePens
{
    QColor text, grid, subGrid, subText, background;
    static ThemePens current()
    {
        return {StyleHelper::ThemeColor("--n-text"), StyleHelper::ThemeColor("--n-grid-line"),
                StyleHelper::ThemeColor("--n-grid-sub-line"), StyleHelper::ThemeColor("--n-sub-text"),
                StyleHelper::ThemeColor("--n-bg")};
    }
};

void comparePens(const BaseDataSequenceWidget &view, const ThemePens &pens)
{
    QCOMPARE(view.textPen().color(), pens.text);
    QCOMPARE(view.gridLinePen().color(), pens.grid);
    QCOMPARE(view.gridSubLinePen().color(), pens.subGrid);
    QCOMPARE(view.subTextPen().color(), pens.subText);
    QCOMPARE(view.backgroundBrush().color(), pens.background);
    QCOMPARE(view.subTextPen().style(), Qt::DashLine);
    QCOMPARE(view.accentPen().color(), QColor("#CC4444"));
}

using ViewMaker = std::function<BaseDataSequenceWidget *()>;

// The pulse ranges of successive minutes of a record's accepted intervals.
QList<PulseRangeSample> minuteRanges(const Experiment &e)
{
    QList<PulseRangeSample> ranges;
    QList<float> minute;
    double elapsed = 0;
    for (int rr : e.validRR()) {
        minute.append(float(rr));
        elapsed += rr;
        if (elapsed >= 60000) {
            ranges.append(PulseRangeCalculator::rangeOf(minute, false));
            minute.clear();
            elapsed = 0;
        }
    }
    return ranges;
}

// A page whose painting is every view's print painting.
class PrintedPage : public QWidget
{
public:
    QList<BaseDataSequenceWidget *> views;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (BaseDataSequenceWidget *view : std::as_const(views))
            view->paintForPrint(&painter);
    }
};

} // namespace

Q_DECLARE_METATYPE(ViewMaker)

class TestViewBase : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<Experiment> mit;

private slots:
    void initTestCase()
    {
        QVERIFY(prepareViews());
        mit = mitExperiment(dir.path(), AmbrelCommon::MS);
        QVERIFY(mit);
        QVERIFY(mit->validRR().size() > 2000);
    }
    void cleanup()
    {
        StyleHelper::Instance()->selectTheme("light");
        LanguageContext::setLanguage("en_US");
    }

    // The pens follow every theme switch; the accent stays.
    void themeColours()
    {
        ProbeView view;
        for (const char *theme : {"dark", "light", "dark"}) {
            StyleHelper::Instance()->selectTheme(theme);
            comparePens(view, ThemePens::current());
        }
        QVERIFY(view.textPen().color() != QColor(Qt::black)); // the dark theme really differs
    }

    // Painting for print in the dark theme uses white, black and #CCCCCC, and
    // leaves the dark colours in place for the screen afterwards.
    void printColoursInDarkTheme()
    {
        StyleHelper::Instance()->selectTheme("dark");
        ProbeView view;
        QImage page(100, 40, QImage::Format_ARGB32);
        page.fill(Qt::magenta);
        QPainter painter(&page);
        view.paintForPrint(&painter);
        painter.end();
        QCOMPARE(page.pixelColor(50, 10), QColor(Qt::white));
        QCOMPARE(page.pixelColor(10, 30), QColor(Qt::black));
        QCOMPARE(page.pixelColor(30, 30), QColor(Qt::black));
        QCOMPARE(page.pixelColor(50, 30), QColor("#CCCCCC"));
        QCOMPARE(page.pixelColor(70, 30), QColor(Qt::black));
        QCOMPARE(page.pixelColor(90, 30), QColor("#CC4444"));
        comparePens(view, ThemePens::current());

        // A real view prints the same page in both themes: white behind the
        // bars, black labels; the screen keeps the dark background.
        DeviationChart chart;
        chart.setExperiment(mit.get());
        auto print = [&chart] {
            QImage printed(794, 1123, QImage::Format_ARGB32);
            printed.fill(Qt::magenta);
            QPainter p(&printed);
            chart.paintForPrint(&p);
            return printed;
        };
        const QImage dark = print();
        QCOMPARE(dark.pixelColor(264 + 20, 561 + 5), QColor(Qt::white));
        QVERIFY(countPixels(dark, Qt::black, QRect(264 + 20, 561, 40, 200), 60) > 0);
        const QImage screen = shownGrab(chart, QSize(500, 300));
        QCOMPARE(screen.pixelColor(250, 100), StyleHelper::ThemeColor("--n-bg"));
        StyleHelper::Instance()->selectTheme("light");
        QCOMPARE(print(), dark);
    }

    void fontSize_data()
    {
        QTest::addColumn<float>("size");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("points");
        QTest::newRow("10.7 truncated") << 10.7f << 1 << 10;
        QTest::newRow("-1 ignored") << -1.0f << 0 << 10;
        QTest::newRow("same size") << 10.0f << 0 << 10;
        QTest::newRow("12") << 12.0f << 1 << 12;
    }
    // Every view starts at 10 points whatever the class default.
    void fontSize()
    {
        const float previous = FontableWidget::defaultSize;
        FontableWidget::defaultSize = 12;
        ProbeView view;
        FontableWidget::defaultSize = previous;
        QCOMPARE(view.textFont().pointSize(), 10);
        view.fontChanges = 0;
        QFETCH(float, size);
        view.setFontSize(size);
        QTEST(view.fontChanges, "changes");
        QTEST(view.textFont().pointSize(), "points");
    }

    void unitText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("ms");
        QTest::addColumn<QString>("bpm");
        QTest::newRow("English") << "en_US"
                                 << "MS"
                                 << "BPM";
        QTest::newRow("Russian") << "ru_RU"
                                 << "мс"
                                 << "уд/мин";
    }
    // Switching the unit calls the hook once and changes the text; the same
    // unit again does nothing.
    void unitText()
    {
        QFETCH(QString, language);
        QCOMPARE(LanguageContext::setLanguage(language), language);
        ProbeView view;
        QCOMPARE(view.dimensionRR(), AmbrelCommon::BPM);
        QTEST(view.dimensionText(), "bpm");
        view.setDimensionRR(AmbrelCommon::MS);
        QCOMPARE(view.dimensionChanges, 1);
        QTEST(view.dimensionText(), "ms");
        view.setDimensionRR(AmbrelCommon::MS);
        QCOMPARE(view.dimensionChanges, 1);
        view.setDimensionRR(AmbrelCommon::DimensionRR(7)); // no key: empty text
        QCOMPARE(view.dimensionText(), QString());
    }

    // The title label shows the translated title once shown, and the new
    // language's title when shown again after a switch.
    void titleFollowsLanguage()
    {
        DeviationChart chart;
        auto *label = chart.findChild<QLabel *>("subtext");
        QVERIFY(label);
        QVERIFY(label->text().isEmpty());
        shownGrab(chart, QSize(300, 200));
        QCOMPARE(label->text(), QStringLiteral("Deviation"));
        QCOMPARE(LanguageContext::setLanguage("ru_RU"), QStringLiteral("ru_RU"));
        chart.hide();
        chart.show();
        QCOMPARE(label->text(), QStringLiteral("Распределение"));
    }

    void textOptionsKeepAlignments()
    {
        std::vector<std::unique_ptr<BaseDataSequenceWidget>> views;
        for (int i = 0; i < 3; ++i) {
            views.push_back(std::make_unique<PoincarePlot>());
            views.push_back(std::make_unique<RhythmogrammWidget>());
        }
        QCOMPARE(FontableWidget::rightAlignedOption.alignment(), Qt::AlignRight);
        QCOMPARE(FontableWidget::centeredOption.alignment(), Qt::AlignCenter);
        QCOMPARE(FontableWidget::topCenteredOption.alignment(), Qt::AlignTop | Qt::AlignHCenter);
    }

    // Where each view prints its title on a 794 x 1123 page: centred over its
    // box, 20 pixels above the box's top.
    void printLayout_data()
    {
        QTest::addColumn<ViewMaker>("make");
        QTest::addColumn<QPointF>("origin"); // the view's translation on the page
        QTest::addColumn<QRectF>("box");     // the title's rectangle before the 20-pixel lift
        const int W = 794, H = 1123, T = W / 3, m = 20;
        QTest::newRow("rhythmogram") << ViewMaker([] { return new RhythmogrammWidget; }) << QPointF(m, m)
                                     << QRectF(m, 0, W - 2 * m, int(0.25 * H - m));
        QTest::newRow("Poincaré plot") << ViewMaker([] { return new PoincarePlot; })
                                       << QPointF(T + m, m + int(0.25 * H))
                                       << QRectF(0, 0, T - 2 * m, int(0.25 * H) - m);
        QTest::newRow("pulse ranges") << ViewMaker([] { return new PulseRangeStatsViewer; })
                                      << QPointF(m + 2 * T, 0.25 * H + 1.5 * m)
                                      << QRectF(0, 0, T - 2 * m, int(0.23 * H - m));
        QTest::newRow("deviation") << ViewMaker([] { return new DeviationChart; }) << QPointF(T + m, 0.5 * H)
                                   << QRectF(0, 0, 2 * T - 2 * m, int(0.25 * H - m));
        QTest::newRow("spectrum") << ViewMaker([] { return new RRSpectrumWidget; }) << QPointF(T + m, 0.75 * H)
                                  << QRectF(-m, 0, 2 * T - 2 * m, int(0.25 * H - m));
    }
    void printLayout()
    {
        QFETCH(ViewMaker, make);
        QFETCH(QPointF, origin);
        QFETCH(QRectF, box);
        std::unique_ptr<BaseDataSequenceWidget> view(make());
        view->setExperiment(mit.get());
        PaintRecorder page(QSize(794, 1123));
        QPainter painter(&page);
        view->paintForPrint(&painter);
        painter.end();
        const PaintOp *title = page.findText(view->title());
        QVERIFY2(title, qPrintable(page.texts().join('|')));
        QCOMPARE(title->pen.color(), QColor("#115599"));
        QCOMPARE(title->font.pixelSize(), 10); // the 10-point font as pixels
        const QFontMetricsF fm(title->font);
        const double centre = title->point.x() + fm.horizontalAdvance(view->title()) / 2;
        QVERIFY2(std::abs(centre - (origin.x() + box.center().x())) <= 1.0, qPrintable(QString::number(centre)));
        QVERIFY2(std::abs(title->point.y() - (origin.y() + box.top() - 20 + fm.ascent())) <= 1.0,
                 qPrintable(QString::number(title->point.y())));
        // Nothing the view paints leaves the page, but for the spectrum's
        // frequency axis: its top is rounded up, so its last steps may lie
        // right of the plot.
        const bool spectrum = qobject_cast<RRSpectrumWidget *>(view.get());
        const QRectF pageRect = QRectF(0, 0, 794, 1123).adjusted(-1, -1, 1, 1);
        for (const PaintOp &op : page.ops()) {
            const QRectF r = op.kind == PaintOp::Line ? QRectF(op.line.p1(), op.line.p2()).normalized() : op.rect;
            if (op.kind == PaintOp::Text || (spectrum && op.kind == PaintOp::Line && r.width() == 0))
                continue;
            QVERIFY2(pageRect.contains(r.topLeft()) && pageRect.contains(r.bottomRight()),
                     qPrintable(QStringLiteral("%1: %2, %3 .. %4, %5")
                                    .arg(op.kind)
                                    .arg(r.left())
                                    .arg(r.top())
                                    .arg(r.right())
                                    .arg(r.bottom())));
        }
    }

    // The analysis views of the MIT-BIH record as the record page lays them
    // out (the rhythmogram above a row of the others), and all of them
    // painted for print onto one A4 page.
    void screenshots()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *rhythmogram = new RhythmogrammWidget;
        auto *row = new QSplitter(Qt::Horizontal);
        auto *deviation = new DeviationChart;
        auto *poincare = new PoincarePlot;
        auto *ranges = new PulseRangeStatsViewer;
        auto *spectrum = new RRSpectrumWidget;
        auto *stats = new RRStatTable;
        layout->addWidget(rhythmogram, 1);
        layout->addWidget(row, 2);
        for (QWidget *w :
             {static_cast<QWidget *>(deviation), static_cast<QWidget *>(poincare), static_cast<QWidget *>(stats),
              static_cast<QWidget *>(spectrum), static_cast<QWidget *>(ranges)})
            row->addWidget(w);
        // The record page's order of views, which the report prints.
        const QList<BaseDataSequenceWidget *> views{rhythmogram, poincare, spectrum, stats, ranges, deviation};
        mit->setSpectrumOffset(600);
        for (BaseDataSequenceWidget *view : views) {
            view->setDimensionRR(AmbrelCommon::MS);
            view->setExperiment(mit.get());
        }
        poincare->setAutoScale(true);
        ranges->setValues(minuteRanges(*mit));
        page.resize(1600, 600);
        row->setSizes({1600 / 3, 1600 / 6, 1600 / 6, 1600 / 3});
        shownGrab(page, QSize(1600, 600));
        QVERIFY(krtest::saveScreenshots(&page, "analysis-views"));

        PrintedPage printed;
        printed.views = views;
        shownGrab(printed, QSize(794, 1123));
        QVERIFY(krtest::saveScreenshots(&printed, "analysis-views-print"));
        mit->setSpectrumOffset(0);
    }

    // Without a model, and after the model is destroyed while set, every
    // view paints its empty state on screen and in print.
    void withoutModel_data()
    {
        QTest::addColumn<ViewMaker>("make");
        QTest::newRow("rhythmogram") << ViewMaker([] { return new RhythmogrammWidget; });
        QTest::newRow("deviation") << ViewMaker([] { return new DeviationChart; });
        QTest::newRow("Poincaré plot") << ViewMaker([] { return new PoincarePlot; });
        QTest::newRow("pulse ranges") << ViewMaker([] { return new PulseRangeStatsViewer; });
        QTest::newRow("spectrum") << ViewMaker([] { return new RRSpectrumWidget; });
        QTest::newRow("statistics table") << ViewMaker([] { return new RRStatTable; });
    }
    void withoutModel()
    {
        QFETCH(ViewMaker, make);
        std::unique_ptr<BaseDataSequenceWidget> view(make());
        view->setExperiment(nullptr);
        const QImage empty = shownGrab(*view, QSize(400, 300));
        QImage page(794, 1123, QImage::Format_ARGB32);
        QPainter painter(&page);
        view->paintForPrint(&painter);
        painter.end();

        // A model destroyed while set is seen as none.
        {
            auto model = experimentWithIntervals(dir.path(), QList<int>(40, 800));
            QVERIFY(model);
            view->setExperiment(model.get());
            grabNow(*view);
        }
        QVERIFY(!view->experiment());
        QCOMPARE(grabNow(*view), empty);
        view->resize(500, 350);
        grabNow(*view);
    }
};

KR_TEST_MAIN(TestViewBase)
#include "tst_viewbase.moc"
