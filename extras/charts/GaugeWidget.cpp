/*
 * Paints a round gauge fitted to the largest centred square. setRange and setValue store the range
 * and both the clamped and the as-set value, arcSpan turns the clamped value into a pie angle, and
 * paintEvent draws from these. setValue clamps against the range that is current when it is
 * called, so set the range first.
 */
#include "extras/charts/GaugeWidget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Qt pie angles are in sixteenths of a degree, counted anticlockwise from three o'clock; 225
// degrees is the lower left, and a negative span runs clockwise.
constexpr int kStart = 225 * 16;
constexpr int kFullSpan = -270 * 16;

} // namespace

GaugeWidget::GaugeWidget(QWidget *parent) : QWidget(parent) {}

void GaugeWidget::setRange(float min, float max)
{
    m_min = min;
    m_max = max;
    update();
}

void GaugeWidget::setValue(float value)
{
    m_rawValue = value;
    m_value = std::max(m_min, std::min(value, m_max));
    update();
}

int GaugeWidget::arcSpan() const
{
    const float range = m_max - m_min;
    if (!(range > 0) || !std::isfinite(range) || !std::isfinite(m_value))
        return 0;
    // For a range of 0 to 100 and a value of 50: 50 * -4320 / 100 = -2160, which is half the
    // track.
    return int((m_value - m_min) * float(kFullSpan) / range);
}

void GaugeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int w = width();
    const int h = height();
    const int m = std::min(w, h);
    // The largest centred square, less 1 pixel on each side.
    const QRect gauge((w - m) / 2 + 1, (h - m) / 2 + 1, m - 2, m - 2);

    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(m_backgroundColor, Qt::SolidPattern));
    p.drawPie(gauge, kStart, kFullSpan);

    const int span = arcSpan();
    if (span != 0) {
        p.setBrush(QBrush(m_barColor, Qt::SolidPattern));
        p.drawPie(gauge, kStart, span);
    }

    p.setBrush(QBrush(m_roundColor, Qt::SolidPattern));
    p.drawEllipse(QRect(w / 2 - m / 4, h / 2 - m / 4, 2 * (m / 4), 2 * (m / 4)));

    if (h >= 70) {
        p.setPen(m_textColor);
        // int() truncates, so 42.9 reads "42%".
        p.drawText(gauge, Qt::AlignCenter, QString::number(int(m_rawValue)) + QLatin1Char('%'));
    }
}
