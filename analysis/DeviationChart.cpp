/*
 * Draws the R-R interval histogram of an Experiment, both on screen and on a printed page.
 * drawHistogram works in three steps: it reads the bins and the largest count, derives the AMo
 * share, and picks a percent step that keeps axis labels at least a text row apart. The bars are
 * scaled to the largest count, so the tallest bar reaches the axis top, which stands for AMo
 * percent. The tooltip is built only in setExperiment, while the bars are read again from the
 * model at every paint.
 */
#include "analysis/DeviationChart.h"

#include "analysis/Experiment.h"

#include <QPainter>

#include <algorithm>

namespace {

// Sums the bin counts; an empty histogram gives 0, which amo treats as "no share".
int totalOf(const QMap<int, int> &histogram)
{
    int total = 0;
    for (int count : histogram)
        total += count;
    return total;
}

// The histogram's largest count as the model gives it, or, should the model
// give none, the largest count of its bins.
int largestCount(const Experiment &experiment)
{
    const int given = int(experiment.histogramMaxCount());
    if (given >= 1)
        return given;
    // An empty histogram leaves 0 here, and drawHistogram then draws nothing.
    int largest = 0;
    for (int count : experiment.histogram())
        largest = std::max(largest, count);
    return largest;
}

} // namespace

DeviationChart::DeviationChart(QWidget *parent) : BaseDataSequenceWidget(parent)
{
    setLeastWidth(100);
    setFontSize(10);
}

QString DeviationChart::title() const
{
    return tr("Deviation");
}

// Integer arithmetic rounds down: a largest count of 30 out of 200 intervals gives 3000 / 200 =
// 15. A total below 1 returns 0 instead of dividing by zero.
int DeviationChart::amo(const QMap<int, int> &histogram, int maxCount)
{
    const int total = totalOf(histogram);
    return total < 1 ? 0 : maxCount * 100 / total;
}

// Returns the smallest of 0.5, 1, 2, 4 and 8 whose spacing on the axis (plotHeight × step / amo
// pixels) is at least one row. With plot 200, AMo 40 and row 16, the spacings are 2.5, 5, 10 and
// 20 px, so the step is 4. A zero or negative AMo returns 16, and the axis loop then draws no
// steps.
double DeviationChart::percentStep(double rowHeight, double plotHeight, int amo)
{
    if (amo <= 0)
        return 16.0;
    if (rowHeight <= plotHeight / (2.0 * amo))
        return 0.5;
    for (double step : {1.0, 2.0, 4.0, 8.0}) {
        if (rowHeight <= plotHeight / (amo / step))
            return step;
    }
    return 16.0;
}

void DeviationChart::setExperiment(Experiment *experiment)
{
    holdExperiment(experiment);
    QString tip;
    if (experiment) {
        const QMap<int, int> &histogram = experiment->histogram();
        const int maxCount = largestCount(*experiment);
        const int share = amo(histogram, maxCount);
        for (auto it = histogram.cbegin(); it != histogram.cend(); ++it) {
            // A bin's percent is its count scaled so that the largest count shows AMo: with
            // largest 30, AMo 15 and a count of 10, this gives 10 × 15 / 30 = 5.00 %.
            const double percent = maxCount > 0 ? double(it.value()) * share / maxCount : 0.0;
            tip += QStringLiteral("<b>") + QString::number(it.key()) + QStringLiteral("</b>: ") +
                   QString::number(percent, 'f', 2) + QStringLiteral("% (") + QString::number(it.value()) +
                   QStringLiteral(")<br/>");
        }
    }
    // With no experiment the tooltip is cleared.
    setToolTip(tip);
    update();
}

void DeviationChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // drawHistogram subtracts m_contentTop from the plot height, so after this shift the chart
    // still ends inside the widget.
    painter.translate(0, m_contentTop);
    painter.setFont(textFont());
    drawHistogram(&painter, QRect(0, 0, width(), height()));
}

void DeviationChart::paintContent(QPainter *painter)
{
    const QSize page = pageSize(painter);
    const int third = page.width() / 3;
    // On a printed page the chart starts one third across the page plus the margin, at half the
    // page height. It spans the remaining two thirds less both margins, and a quarter of the page
    // height less one margin.
    placeOnPage(painter, third + printMargin, 0.5 * page.height());
    const QRect rect(0, 0, 2 * third - 2 * printMargin, int(0.25 * page.height() - printMargin));
    drawHistogram(painter, rect);
    drawTitle(painter, rect, topCenteredOption);
}

void DeviationChart::drawHistogram(QPainter *painter, const QRect &rect)
{
    if (!m_experiment)
        return;
    const QMap<int, int> &histogram = m_experiment->histogram();
    if (histogram.isEmpty() || histogram.firstKey() == 0)
        return;
    const int maxCount = largestCount(*m_experiment);
    // Guards the division by maxCount in the bar heights below.
    if (maxCount < 1)
        return;

    const QFontMetrics fm = textFontMetrics();
    const int n = int(histogram.size());
    const double axisX = fm.horizontalAdvance(QStringLiteral("10.25")) + 2;
    // Width per bar, at least 1 px. With a 400 px width, a 30 px axis and 37 bins, the pitch is
    // 10, which gives 8 px bars with a 1 px gap on each side. Below 6 px the bars fill the whole
    // pitch.
    const int pitch = std::max(1, int((rect.width() - axisX) / n));
    const int barWidth = pitch < 6 ? pitch : pitch - 2;
    const int barOffset = pitch < 6 ? 0 : 1;
    const double rowH = fm.height() + 2;
    // Below the plot stay one label row, 5 px for the ticks, and the content offset.
    const double plotH = rect.height() - rowH - 5 - m_contentTop;
    const int labelW = std::max(fm.horizontalAdvance(QString::number(histogram.firstKey())),
                                fm.horizontalAdvance(QString::number(histogram.lastKey()))) +
                       4;
    // The smallest number of bars whose width holds one label. With a pitch of 10 and labels 24 px
    // wide, this is 3, so every third bar is ticked and labelled.
    int period = 1;
    while (period * pitch < labelW)
        ++period;

    // With AMo 0 (the modal value holds less than 1 % of the intervals) the
    // percent axis has no step below the top: the bars are scaled to the
    // largest count and only the axes are drawn.
    const int share = amo(histogram, maxCount);
    const double scale = share > 0 ? plotH / share : 0.0;
    const double step = percentStep(rowH, plotH, share);
    const int decimals = step < 1.0 ? 1 : 0;

    painter->fillRect(rect, m_backgroundBrush);
    painter->setPen(m_gridLinePen);
    painter->drawLine(int(axisX), int(plotH), rect.width(), int(plotH));
    painter->drawLine(int(axisX), 0, int(axisX), int(plotH));
    painter->setPen(m_textPen);
    const QRect unitRect(0, int(-rowH / 2), int(axisX - 2), int(rowH));
    painter->drawText(unitRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%"));
    // Grid lines run only below AMo. AMo itself sits at y 0, the axis top, where the "%" is drawn.
    for (double p = step; p < share; p += step) {
        const double y = plotH - p * scale;
        painter->setPen(m_gridSubLinePen);
        painter->drawLine(int(axisX), int(y), rect.width(), int(y));
        painter->drawLine(int(axisX - 2), int(y), int(axisX), int(y));
        // A value just below AMo would stand on the "%" at the axis' top:
        // its line and tick stay, its label goes.
        const QRect labelRect(0, int(y - rowH / 2), int(axisX - 3), int(rowH));
        if (labelRect.intersects(unitRect))
            continue;
        painter->setPen(m_textPen);
        painter->drawText(labelRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(p, 'f', decimals));
    }

    int i = 0;
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it, ++i) {
        const double x = i * pitch + axisX;
        // Bar height is the bin's fraction of the largest count; since share × scale equals plotH,
        // the bars match the percent axis.
        const double h = double(it.value()) / maxCount * plotH;
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_accentPen.color());
        painter->drawRect(QRectF(x + barOffset, plotH - h, barWidth, h));
        const QString label = QString::number(it.key());
        // When every label fits under its bar, each is centred there without a tick. Otherwise
        // only every period-th bar gets a tick and a left-aligned label.
        if (period < 2) {
            painter->setPen(m_textPen);
            painter->drawText(QRect(int(x), int(plotH), pitch, int(axisX)), Qt::AlignCenter, label);
        } else if (i % period == 0) {
            painter->setPen(m_gridLinePen);
            painter->drawLine(int(x), int(plotH), int(x), int(plotH + 5));
            painter->setPen(m_textPen);
            painter->drawText(QRect(int(x), int(plotH), labelW, int(axisX)), Qt::AlignLeft | Qt::AlignVCenter, label);
        }
    }
}
