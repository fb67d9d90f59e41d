/*
 * Draws an experiment's RR power spectrum as bars over a frequency and power grid, both on screen
 * and on a printed page. paintEvent and paintContent both go through drawSpectrum, which reads the
 * experiment's valid intervals, frequencies, spectrum and bands, and fills each bar with the
 * colour of the band its frequency falls in. Axis tops are rounded up to one significant digit by
 * roundUpOneDigit. Grid counts are powers of two that fit the space. The header checkbox switches
 * the experiment's smoothing and repaints.
 */
#include "analysis/RRSpectrumWidget.h"

#include "analysis/Experiment.h"

#include <QCheckBox>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Indexed like the experiment's bands; only the first min(bands − 1, 4) entries are used.
const QList<QColor> RRSpectrumWidget::bandColors = {QColor(0x99, 0x99, 0x99), QColor(0xB3, 0x44, 0x2B),
                                                    QColor(0xEE, 0x66, 0x55), QColor(0xCC, 0xCC, 0xCC)};

namespace {

// The largest power of two not above q; 1 below 2.
int gridCount(int q)
{
    // Example: q = 5 gives 4, q = 8 gives 8, q = 1 gives 1.
    if (q < 2)
        return 1;
    int n = 1;
    while (n * 2 <= q)
        n *= 2;
    return n;
}

} // namespace

RRSpectrumWidget::RRSpectrumWidget(QWidget *parent) : BaseDataSequenceWidget(parent)
{
    setLeastWidth(200);
    setMinimumHeight(100);
    m_smoothing = new QCheckBox(tr("Use Smoothing"));
    m_smoothing->setChecked(true);
    addHeaderWidget(m_smoothing);
    connect(m_smoothing, &QCheckBox::toggled, this, [this](bool on) {
        if (m_experiment)
            m_experiment->setUseSmoothing(on);
        update();
    });
}

QString RRSpectrumWidget::title() const
{
    return tr("Spectrum");
}

void RRSpectrumWidget::setExperiment(Experiment *experiment)
{
    holdExperiment(experiment);
    update();
}

// Example: 37 has m grow to 10, then ceil(3.7) · 10 = 40; 3.2 gives 4; 0.023 has m grow to 100,
// then ceil(2.3) / 100 = 0.03. Zero, negative and non-finite values give 0.
double RRSpectrumWidget::roundUpOneDigit(double value)
{
    if (!std::isfinite(value) || value <= 0.0)
        return 0.0;
    if (value > 10.0) {
        double m = 1.0;
        while (value / m > 10.0)
            m *= 10.0;
        return std::ceil(value / m) * m;
    }
    if (value > 1.0)
        return std::ceil(value);
    double m = 1.0;
    while (value * m < 1.0)
        m *= 10.0;
    return std::ceil(value * m) / m;
}

void RRSpectrumWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The header occupies m_contentTop pixels; drawSpectrum subtracts it again from the plot
    // height.
    painter.translate(0, m_contentTop);
    painter.setFont(textFont());
    drawSpectrum(&painter, QRect(0, 0, width(), height()));
}

void RRSpectrumWidget::paintContent(QPainter *painter)
{
    const QSize page = pageSize(painter);
    const int third = page.width() / 3;
    placeOnPage(painter, third + printMargin, 0.75 * page.height());
    const QRect rect(0, 0, 2 * third - 2 * printMargin, int(0.25 * page.height() - printMargin));
    // drawSpectrum translates the painter and changes pen and brush, so the title is drawn in
    // restored coordinates.
    painter->save();
    drawSpectrum(painter, rect);
    painter->restore();
    drawTitle(painter, rect.translated(-printMargin, 0), topCenteredOption);
}

void RRSpectrumWidget::drawSpectrum(QPainter *painter, const QRect &rect)
{
    painter->fillRect(rect, m_backgroundBrush);
    if (!m_experiment)
        return;
    // With fewer than minimumIntervals valid intervals, a grey message replaces the plot.
    if (m_experiment->validRR().size() < minimumIntervals) {
        painter->setPen(QColor(0x99, 0x99, 0x99));
        painter->drawText(rect, Qt::AlignCenter, tr("Недостаточно данных"));
        return;
    }
    const QList<float> &frequencies = m_experiment->frequencies();
    const QList<float> &spectrum = m_experiment->spectrum();
    const QList<SpectrumBand> &bands = m_experiment->bands();
    if (frequencies.size() < 2 || spectrum.isEmpty())
        return;

    // The second frequency is used as the bin spacing.
    const double step = frequencies.at(1);
    const int n = int(spectrum.size());
    // The maximum is searched from the first band's lower limit, so power below the bands does not
    // set the scale. Example: from 0.04 with step 0.01 starts at bin 4. A non-positive step or an
    // out-of-range index falls back to 0.
    int first = bands.isEmpty() || !(step > 0) ? 0 : int(bands.first().from / step);
    if (first < 0 || first >= n)
        first = 0;
    double maxVal = 0.0;
    for (int i = first; i < n; ++i) {
        if (std::isfinite(spectrum.at(i)))
            maxVal = std::max(maxVal, double(spectrum.at(i)));
    }
    const double fmax = n * step;
    const double fTop = roundUpOneDigit(fmax);
    const double vTop = roundUpOneDigit(maxVal);

    const QFontMetrics fm = painter->fontMetrics();
    const int w5 = fm.horizontalAdvance(QStringLiteral("#####"));
    const int fh = fm.height();
    painter->translate(w5, 0);
    // PW and PH leave room for the value label column, the frequency label line, the header and
    // small margins.
    const int PW = rect.width() - 1 - w5 - 17;
    const int PH = rect.height() - 1 - fh - m_contentTop - 4;
    if (PW <= 0 || PH <= 0)
        return;
    // Example: PW 400 with w5 40 gives 400 / 50 = 8 slots, so 8 frequency lines.
    const int nX = gridCount(PW / (w5 + 10));
    const int nY = gridCount(PH / (fh + 11));

    // Frequency grid; the last labels may lie right of the plot, as the
    // axis top is rounded up.
    if (fmax > 0) {
        for (int i = 1; i <= nX; ++i) {
            const double f = i * fTop / nX;
            const int x = int(f / fmax * PW);
            painter->setPen(m_gridLinePen);
            painter->drawLine(x, PH, x, PH + 2);
            painter->setPen(m_textPen);
            painter->drawText(QRect(int(x - w5 / 2.0), PH, w5, fh + 1), Qt::AlignCenter, QString::number(f, 'f', 2));
            painter->setPen(m_gridSubLinePen);
            painter->drawLine(x, 0, x, PH);
        }
    }

    // A spectrum without power (all values equal) draws its axes only.
    const bool hasPower = maxVal > 0;
    if (hasPower && nY >= 2) {
        for (int j = 1; j < nY; ++j) {
            const double v = j * vTop / nY;
            // Heights scale by maxVal, not vTop, so lines above the data's maximum would fall
            // above the plot and are skipped.
            const double y = PH - v / maxVal * PH;
            if (y < m_contentTop)
                continue;
            painter->setPen(m_gridLinePen);
            painter->drawLine(QLineF(0, y, -2, y));
            painter->setPen(m_textPen);
            const int labelTop = int(y - (fh + 1) / 2.0);
            if (labelTop > 0) {
                // Example: 2500 becomes "2.5K".
                const QString label =
                    v <= 1000 ? QString::number(v, 'g', 6) : QString::number(v / 1000, 'f', 1) + QLatin1Char('K');
                painter->drawText(QRect(-4 - w5, labelTop, w5, fh + 1), Qt::AlignRight | Qt::AlignVCenter, label);
            }
            painter->setPen(m_gridLinePen);
            painter->drawLine(QLineF(0, y, PW + 10, y));
        }
    }

    painter->setPen(m_gridLinePen);
    painter->drawLine(0, PH, PW + 20, PH);
    painter->drawLine(0, 0, 0, PH);
    if (!hasPower)
        return;

    // The brush carries over from bar to bar: bars below the first band
    // stay unfilled, bars above the last coloured band keep its colour.
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::NoBrush);
    const double bw = double(PW) / n;
    // The last band never gets a colour of its own. With no bands this is −1 and no brush is ever
    // set.
    const int coloured = std::min(int(bands.size()) - 1, int(bandColors.size()));
    for (int i = 0; i < n; ++i) {
        const float f = i < frequencies.size() ? frequencies.at(i) : float(step * i);
        for (int b = 0; b < coloured; ++b) {
            if (bands.at(b).from <= f && f <= bands.at(b).to)
                painter->setBrush(bandColors.at(b));
        }
        // Non-finite values draw as zero-height bars.
        const double v = std::isfinite(spectrum.at(i)) ? spectrum.at(i) : 0.0;
        const double h = v / maxVal * PH;
        painter->drawRect(QRectF(i * bw, PH - h, bw, h));
    }
}
