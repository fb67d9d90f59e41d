// The top layer of SignalGraphic: the measuring ruler dragged over the traces
// and the large average values of chosen channels, plus the value and
// duration texts they use.
#include "live/DrawableWidget.h"
#include "live/SignalGraphic.h"
#include "live/SignalGraphicPrivate.h"

#include "foundation/NumericHelpers.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdlib>

using namespace signalgraphic;

namespace {

// The corner of the ruler's text box, by the direction of the drag.
QPoint textBoxCorner(QPoint start, QPoint current, int boxWidth, int boxHeight)
{
    // Returns the top-left corner of the box. For a drag to the left and down, the box ends at the
    // current point unless that would cross the left edge. For example, start (100,100), current
    // (40,150) and width 80 give 40-80<0, so the corner is (100,100).
    const int dx = current.x() - start.x();
    const int dy = current.y() - start.y();
    if (dx >= 0 && dy >= 0)
        return {current.x(), current.y() - boxHeight};
    if (dx >= 0)
        return {start.x(), current.y() - boxHeight};
    if (dy < 0)
        return {current.x(), current.y() - boxHeight};
    if (current.x() - boxWidth < 0)
        return {start.x(), start.y()};
    return {current.x() - boxWidth, current.y() - boxHeight};
}

} // namespace

void SignalGraphic::addAverageChannel(const QString &name)
{
    // Duplicates are ignored, so repeated calls for the same channel draw one value.
    if (!m_averageNames.contains(name))
        m_averageNames.append(name);
}

// Returns the absolute visual scale of the visible channel whose baseline is nearest to y. k
// counts visible sources so it lines up with the baselines, while j indexes the scales by source.
// On a tie the earlier channel wins. With no visible channel or no baselines the result is 1.0.
double SignalGraphic::scaleNearestTo(int y) const
{
    const QStringList &names = sourceNames();
    double scale = 1.0;
    double best = -1.0;
    int k = -1;
    for (qsizetype j = 0; j < names.size(); ++j) {
        if (!m_visibleNames.contains(names.at(j)))
            continue;
        if (++k >= m_baselines.size())
            break;
        const double distance = std::abs(m_baselines.at(k) - y);
        if (best < 0 || distance < best) {
            best = distance;
            scale = j < m_channelScales.size() ? std::abs(m_channelScales.at(j)) : 1.0;
        }
    }
    // A flat trace (scale 0) has no reading of its own; the plain scale is the best guess.
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

void SignalGraphic::drawOverlay()
{
    // With nothing to draw, the previous overlay image and measurement text stay as they are.
    if (!m_measuring && m_averageNames.isEmpty())
        return;
    const int W = width();
    const int H = height();
    if (W < 1 || H < 1)
        return;
    m_overlayImage = clearedImage(W, H);
    m_measurementText.clear();
    QPainter painter(&m_overlayImage);
    // Dark ink would vanish on a dark background: there the overlay writes light.
    const bool darkBackground = m_backgroundColor.lightnessF() < 0.5;

    for (const QString &name : std::as_const(m_averageNames)) {
        const qsizetype k = m_visibleNames.indexOf(name);
        const qsizetype j = m_channelNames.indexOf(name);
        // A name that is not visible, not a channel, or has no baseline yet is skipped.
        if (k < 0 || j < 0 || k >= m_baselines.size())
            continue;
        painter.setPen(darkBackground ? Qt::white : Qt::black);
        QFont font = painter.font();
        font.setPixelSize(32);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        // The mean goes through saturatedInt, which truncates toward zero. An absent buffer shows
        // as 0.
        const float mean = j < m_buffers.size() ? average(m_buffers.at(j).toList()) : 0.0f;
        painter.drawText(QRect(2, int(m_baselines.at(k)), 200, 40), Qt::AlignLeft | Qt::AlignTop,
                         formatVoltage(saturatedInt(mean)));
    }

    if (m_measuring) {
        const QPoint C = m_measureCurrent;
        const QPoint S = m_measureStart;
        const int dx = C.x() - S.x();
        const int dy = C.y() - S.y();
        // A drag of at most 2 px on both axes draws nothing and leaves m_measurementText empty.
        if (std::abs(dx) > 2 || std::abs(dy) > 2) {
            const QPen measurePen(darkBackground ? QColor(0xA8, 0xB4, 0xFF) : QColor(0x00, 0x04, 0x82), 2);
            painter.setPen(measurePen);
            QFont font = painter.font();
            font.setPixelSize(14);
            font.setWeight(QFont::Bold);
            painter.setFont(font);
            const QFontMetrics metrics(font);
            const int fh = metrics.height();
            QString text;
            if (std::abs(dy) >= 3) {
                painter.drawLine(S.x(), S.y(), S.x(), C.y());
                // In the units of the trace under the press point, whose visual scale
                // stretches it on screen.
                text += formatVoltage(saturatedInt(std::abs(dy) / (m_pixelsPerUnit * scaleNearestTo(S.y()))));
            }
            if (std::abs(dx) >= 3) {
                painter.drawLine(S.x(), C.y(), C.x(), C.y());
                // Whole samples are counted first, then turned into milliseconds. For example,
                // dx=120 at 2 px per sample gives 60 samples, which is 240 ms at 250 Hz.
                const double ms = double(saturatedInt(std::abs(dx) / m_pixelsPerSample)) * 1000.0 / m_samplingRate;
                if (!text.isEmpty())
                    text += QStringLiteral(", ");
                text += formatDuration(saturatedInt(ms));
            }
            m_measurementText = text;
            if (!text.isEmpty()) {
                painter.setRenderHint(QPainter::TextAntialiasing);
                painter.setRenderHint(QPainter::Antialiasing);
                const int tw = metrics.horizontalAdvance(text);
                const int BW = tw + 4;
                const int BH = fh + 2;
                const QPoint corner = textBoxCorner(S, C, BW, BH);
                const int X = corner.x();
                const int Y = corner.y();
                // A halo in the background colour keeps the text readable over the traces.
                painter.setPen(m_backgroundColor);
                const QRect halo[] = {{X - 2, Y, tw + 7, fh + 3},     {X - 1, Y, tw + 6, fh + 3},
                                      {X + 1, Y, tw + 4, fh + 3},     {X, Y - 1, tw + 5, fh + 4},
                                      {X, Y + 1, tw + 5, fh + 2},     {X - 1, Y - 1, tw + 6, fh + 4},
                                      {X - 1, Y + 1, tw + 6, fh + 2}, {X + 1, Y - 1, tw + 4, fh + 4},
                                      {X + 1, Y + 1, tw + 4, fh + 2}};
                // The text is drawn nine times in the background colour, offset by a pixel in each
                // direction, before the final pass in the ruler colour.
                for (const QRect &r : halo)
                    painter.drawText(r, Qt::AlignCenter, text);
                painter.setPen(measurePen);
                painter.drawText(QRect(X, Y, BW, BH), Qt::AlignCenter, text);
            }
        }
    }
    painter.end();
    m_overlayLabel->setImage(m_overlayImage);
}

QString SignalGraphic::formatVoltage(int value)
{
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    // Widening to qint64 keeps the magnitude of INT_MIN representable.
    const qint64 a = std::abs(qint64(value));
    if (a < 1000)
        return sign + QString::number(a) + QLatin1Char(' ') + unitText("uV");
    // For example, -1234 gives "-1.23 mV".
    return sign + QString::number(double(float(a) / 1000.0f), 'f', 2) + QLatin1Char(' ') + unitText("mV");
}

QString SignalGraphic::formatDuration(int ms)
{
    // Values up to 1000 ms, negative ones included, stay in milliseconds.
    if (ms <= 1000)
        return QString::number(ms) + QLatin1Char(' ') + unitText("ms");
    const float s = float(ms) / 1000.0f;
    if (s > 60.0f)
        return QString::number(int(std::floor(s / 60.0f))) + unitText("m") + QString::number(int(s) % 60) +
               unitText("s");
    return QString::number(double(s), 'f', 2) + QLatin1Char(' ') + unitText("s");
}
