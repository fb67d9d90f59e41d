// The static layers of SignalGraphic: grid, second marks, time labels,
// baseline ticks and channel names, rebuilt on every reset.
#include "live/DrawableWidget.h"
#include "live/SignalGraphic.h"
#include "live/SignalGraphicPrivate.h"

#include "foundation/UpdateTimer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTime>

#include <cmath>

using namespace signalgraphic;

// Repaints the grid pixmap and the text pixmap for the current size and refills m_baselines and
// m_lastY. resetSweep, scaleNearestTo and drawOverlay all read the baselines left here.
void SignalGraphic::rebuildBackground()
{
    const int W = width();
    const int H = height();
    // A widget with no area returns before touching any layer, so the layers and the baseline
    // lists keep their old contents.
    if (W < 1 || H < 1)
        return;
    QPixmap grid(W, H);
    m_timeLayerImage = clearedImage(W, H);
    QPixmap text(W, H);
    text.fill(Qt::transparent);
    // A hidden grid also skips the second marks and time labels, because they are drawn inside the
    // same branch below.
    grid.fill(m_gridHidden ? QColor(Qt::transparent) : m_backgroundColor);

    QPainter gridPainter(&grid);
    QPainter textPainter(&text);
    QFont font = textPainter.font();
    font.setPixelSize(16);
    textPainter.setFont(font);
    const double dpc = m_dotsPerCm;

    if (!m_gridHidden) {
        // Draws a line every centimetre with a sub-line half a centimetre later. For example,
        // W=500 and dpc=40 give i from 0 to 12, with lines at 0 to 480 and sub-lines at 20 to 500.
        for (int i = 0; i <= W / dpc; ++i) {
            const double x = i * dpc;
            gridPainter.setPen(m_gridPen);
            gridPainter.drawLine(int(x), 0, int(x), H);
            gridPainter.setPen(m_subGridPen);
            gridPainter.drawLine(int(x + dpc / 2), 0, int(x + dpc / 2), H);
        }
        for (int i = 0; i <= H / dpc; ++i) {
            // In layout 2 the rows count up from the bottom edge, so each sub-line sits half a
            // cell above its line; otherwise they count down from the top and the sub-line sits
            // below.
            const bool fromBottom = m_baselineLayout == 2;
            const double y = fromBottom ? H - i * dpc : i * dpc;
            const int dashed = fromBottom ? int(y - dpc / 2) : int(y + dpc / 2);
            gridPainter.setPen(m_gridPen);
            gridPainter.drawLine(0, int(y), W, int(y));
            gridPainter.setPen(m_subGridPen);
            gridPainter.drawLine(0, dashed, W, dashed);
        }

        // A mark every second; a label only where the previous one leaves room.
        const double P = m_mmPerSecond * dpc / 10.0;
        textPainter.setRenderHint(QPainter::TextAntialiasing);
        textPainter.setPen(m_timeTextPen);
        const QFontMetrics metrics(font);
        const int gap = metrics.horizontalAdvance(QStringLiteral("00:00")) + 1;
        const int textY = int(H - 3);
        gridPainter.setPen(m_timeMarkPen);
        // P is pixels per second: millimetres per second times dots per centimetre, divided by 10.
        // For example, 25 mm/s at 40 dots/cm gives 100 px. The first mark is one second in, so a
        // widget no wider than P gets no marks.
        if (W > P) {
            double lastLabelX = 0;
            int k = 1;
            // k advances with every mark, skipped labels included, so each label names the second
            // of its own mark.
            for (double x = P; x < W; x += P, ++k) {
                gridPainter.drawLine(int(x), 0, int(x), H);
                if (x < lastLabelX + gap)
                    continue;
                const int second = m_startSecond + k;
                // The "mm:ss" form drops hours, so second 3725 reads "02:05".
                const QString label = m_secondsLabels ? QString::number(second) + unitText("s")
                                                      : QTime(0, 0).addSecs(second).toString(QStringLiteral("mm:ss"));
                // A label cut by the right edge would read as another time.
                if (int(x + 3) + metrics.horizontalAdvance(label) > W)
                    continue;
                textPainter.drawText(int(x + 3), textY, label);
                // Only a drawn label moves lastLabelX. A skipped label leaves the room check
                // measured from the last drawn one.
                lastLabelX = x;
            }
        }
    }

    m_baselines.clear();
    m_lastY.clear();
    const int n = int(m_visibleNames.size());
    if (n > 0) {
        textPainter.setPen(m_textPen);
        // With H=600 and two channels, layout 2 puts baselines at 300 and 600 (spacing K=300).
        // Other layouts use J=240 and put them at 180 and 420.
        const double K = double(H) / n;
        const double J = H / (n + 0.5);
        m_channelSpacing = m_baselineLayout == 2 ? K : J;
        double y = m_baselineLayout == 2 ? K : 0.75 * J;
        const double q = dpc / 4;
        // Baselines follow the order of sourceNames, not m_visibleNames. The k-th baseline
        // therefore belongs to the k-th visible source, which scaleNearestTo relies on.
        for (const QString &name : sourceNames()) {
            if (!m_visibleNames.contains(name))
                continue;
            // Baselines on multiples of 2.5 mm while a centimetre fits between them.
            if (m_baselineLayout == 1 && dpc > 0 && dpc < K)
                y = std::floor(y / q) * q;
            // Two one-pixel lines make a tick two pixels thick and a quarter centimetre long at
            // the left edge.
            textPainter.drawLine(0, int(y), int(q), int(y));
            textPainter.drawLine(0, int(y + 1), int(q), int(y + 1));
            if (m_showChannelNames)
                textPainter.drawText(3, int(y - 3), name);
            m_baselines.append(y);
            m_lastY.append(y);
            y += m_channelSpacing;
        }
    }
    gridPainter.end();
    textPainter.end();

    for (QWidget *layer : {static_cast<QWidget *>(m_gridLabel), m_sweepLabel, static_cast<QWidget *>(m_textLabel),
                           static_cast<QWidget *>(m_overlayLabel), static_cast<QWidget *>(m_timeLayer)})
        layer->resize(W, H);
    m_textLabel->setPixmap(text);
    m_gridLabel->setPixmap(grid);
    m_redrawTimer->start();
    m_overlayTimer->start();
}

void SignalGraphic::resetSweep()
{
    m_sweepX = 0.0;
    // Uses the old baselines and stops at the shorter list. rebuildBackground then refills both
    // lists anyway.
    for (qsizetype i = 0; i < m_baselines.size() && i < m_lastY.size(); ++i)
        m_lastY[i] = m_baselines.at(i);
    const int W = width();
    const int H = height();
    if (W > 0 && H > 0) {
        m_sweepImage = clearedImage(W, H);
        m_timeLayerImage = clearedImage(W, H);
    } else {
        m_sweepImage = QImage();
        m_timeLayerImage = QImage();
    }
    // A reset also wipes the measuring overlay.
    m_overlayLabel->setImage(QImage());
    m_timeLayer->setPixmap(QPixmap::fromImage(m_timeLayerImage));
    rebuildBackground();
    m_sweepLabel->update();
}
