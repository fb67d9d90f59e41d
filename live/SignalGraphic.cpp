/*
 * Implements the layered live sweep. The scale setters derive pixels per sample, pixels per unit
 * and the ring capacity from dots per cm, mm per second, units per mm and the sampling rate.
 * Incoming blocks go into SampleRing buffers, raw per channel or derived through the montage, and
 * the redraw timer draws what is pending into the persistent sweep image, which SweepLayer shows
 * by reference. Resizing, a new sampling rate and channel changes call resetSweep and resize the
 * rings, while mouse events drive the measuring overlay timer and wheel events are re-emitted as a
 * signal.
 */
#include "live/SignalGraphic.h"

#include "foundation/UpdateTimer.h"
#include "live/DrawableWidget.h"
#include "live/SignalGraphicPrivate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVarLengthArray>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace signalgraphic;

namespace {

const QColor kEcgColour(0xCC, 0x44, 0x44);
const QColor kAxisColours[3] = {QColor(0xBD, 0x14, 0x14), QColor(0x20, 0xBD, 0x14), QColor(0x00, 0x19, 0xD6)};
const QColor kChannelPalette[6] = {QColor(0x11, 0x55, 0x99), QColor(0x11, 0x99, 0x99), QColor(0x11, 0x99, 0x44),
                                   QColor(0x88, 0x55, 0x44), QColor(0x99, 0x11, 0x55), QColor(0x66, 0x11, 0x99)};

// Converts inches to centimetres; for example, 96 dpi gives about 37.8 dots per cm.
double screenDotsPerCm(const QScreen *screen)
{
    return ScreenDensity::dpiOf(screen) / double(2.54f);
}

// Rejects NaN, infinities, zero and negatives, so the scale setters leave their value unchanged on
// such input.
bool usable(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// Shows the sweep image without holding a copy of it: the image is drawn into
// between repaints, and a shared copy would make every redraw duplicate it.
class SweepLayer : public QWidget
{
public:
    SweepLayer(const QImage *image, QWidget *parent) : QWidget(parent), m_image(image) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_image->isNull())
            return;
        QPainter painter(this);
        // Only the intersection of the dirty rect with the image is copied, so a strip update
        // costs only that strip.
        const QRect r = event->rect() & m_image->rect();
        painter.drawImage(r.topLeft(), *m_image, r);
    }

private:
    // Points at the display's m_sweepImage, so pixels drawn there between repaints show on the
    // next update.
    const QImage *m_image;
};

DrawableWidget *makeLayer(QWidget *parent, const char *name, bool mouseTransparent)
{
    auto *layer = new DrawableWidget(parent);
    layer->setObjectName(QLatin1String(name));
    // A mouse-transparent layer lets presses and moves reach the SignalGraphic beneath it.
    layer->setAttribute(Qt::WA_TransparentForMouseEvents, mouseTransparent);
    return layer;
}

} // namespace

namespace signalgraphic {
const QPen &sweepCursorPen()
{
    // One static pen shared by the live sweep cursor and the static-mode cursor on the time layer.
    static const QPen pen(QColor(0x1C, 0x45, 0x9A));
    return pen;
}

QImage clearedImage(int width, int height)
{
    QImage image(width, height, kLayerFormat);
    // Transparent, so the layers below show through wherever nothing is drawn.
    image.fill(Qt::transparent);
    return image;
}
} // namespace signalgraphic

SignalGraphic::SignalGraphic(QWidget *parent) : QWidget(parent)
{
    // Initial guess from the current screen; Show and screen-change events read it again unless
    // setDotsPerCm has fixed it.
    m_dotsPerCm = screenDotsPerCm(screen());
    m_timeMarkPen = QPen(QColor(0xB9, 0xB9, 0xB9));
    m_timeTextPen = QPen(QColor(0x66, 0x66, 0x66));
    m_textPen = QPen(QColor(0x33, 0x33, 0x33));
    m_gridPen = QPen(QColor(0xE0, 0xE0, 0xE0));
    m_subGridPen = QPen(QColor(0xE0, 0xE0, 0xE0));
    m_subGridPen.setDashPattern({2, 2});
    m_annotationPen = QPen(QColor(0xCC, 0x33, 0x00), 2);

    m_overlayTimer = new UpdateTimer(25, 8, this);
    m_overlayTimer->setObjectName(QStringLiteral("overlayTimer"));
    m_redrawTimer = new UpdateTimer(20, 4, this);
    m_redrawTimer->setObjectName(QStringLiteral("redrawTimer"));
    m_connections << connect(m_overlayTimer, &UpdateTimer::update, this, &SignalGraphic::drawOverlay);
    // The timer draws the pending samples itself and repaints only the strip
    // they touched; a repaint of the whole display would copy every layer.
    m_connections << connect(m_redrawTimer, &UpdateTimer::update, this, &SignalGraphic::drawPendingSamples);

    // Children are stacked in creation order: grid at the bottom, then sweep, text, time marks,
    // and the overlay on top.
    m_gridLabel = makeLayer(this, "gridLayer", true);
    m_sweepLabel = new SweepLayer(&m_sweepImage, this);
    m_sweepLabel->setObjectName(QStringLiteral("sweepLayer"));
    m_sweepLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textLabel = makeLayer(this, "textLayer", true);
    m_timeLayer = makeLayer(this, "timeLayer", false);
    m_overlayLabel = makeLayer(this, "overlayLayer", true);

    rebuildBackground();
}

SignalGraphic::~SignalGraphic()
{
    // Cancels both timers and drops the connections before the members are destroyed, so that no
    // pending update calls drawOverlay or drawPendingSamples on a half-destroyed display.
    m_overlayTimer->cancel();
    m_redrawTimer->cancel();
    m_connections.clear();
}

// ---------------------------------------------------------------- scale

double SignalGraphic::dotsPerCmForDpi(double physicalDpi, double logicalDpi)
{
    // ScreenDensity picks the DPI to trust; the result is only converted from inches to
    // centimetres.
    return ScreenDensity::usableDpi(physicalDpi, logicalDpi) / double(2.54f);
}

void SignalGraphic::setPhysicalDpiProbe(PhysicalDpiProbe probe)
{
    ScreenDensity::setPhysicalDpiProbe(probe);
}

void SignalGraphic::readScreenDpi()
{
    // Skipped once setDotsPerCm has fixed the value.
    if (!m_dotsPerCmFixed && screen())
        applyDotsPerCm(screenDotsPerCm(screen()));
}

void SignalGraphic::setDotsPerCm(double dotsPerCm)
{
    m_dotsPerCmFixed = true;
    const QScreen *s = screen();
    // The value goes back through the DPI checks. For example, 40 dots/cm is about 101.6 dpi,
    // which is accepted and gives about 40 again. A non-finite value is passed on unchanged, so it
    // fails the checks and the logical DPI is used.
    const double dpi = dotsPerCm * double(2.54f);
    applyDotsPerCm(dotsPerCmForDpi(std::isfinite(dotsPerCm) ? dpi : dotsPerCm, s ? s->logicalDotsPerInch() : 0.0));
}

void SignalGraphic::applyDotsPerCm(double dotsPerCm)
{
    // An unchanged value does nothing, which avoids a sweep reset on every Show event.
    if (dotsPerCm == m_dotsPerCm)
        return;
    m_dotsPerCm = dotsPerCm;
    // The horizontal scale is derived only after mm per second or the sampling rate has been set,
    // and the vertical scale only after units per mm (m_unitsPerMm > 0).
    if (m_horizontalScaleSet)
        applyPixelsPerSample();
    if (m_unitsPerMm > 0.0)
        m_pixelsPerUnit = m_dotsPerCm / (m_unitsPerMm * 10.0);
    handleResize();
}

void SignalGraphic::applyPixelsPerSample()
{
    // mm/s × 0.1 gives cm/s, × dots/cm gives pixels/s, and dividing by Hz gives pixels per sample.
    // For example, 25 mm/s, 40 dots/cm and 500 Hz give 0.2 px per sample, and drawStep = max(2,
    // ceil(2 / 0.2)) = 10 samples, about two pixels of trace per redraw.
    m_pixelsPerSample = m_mmPerSecond * 0.1 * m_dotsPerCm / m_samplingRate;
    m_drawStep = std::max(2, saturatedInt(std::ceil(2.0 / m_pixelsPerSample)));
}

void SignalGraphic::applyBufferCapacity()
{
    // Twice the samples across the width; for example, 800 px at 0.2 px per sample is 4000 across
    // and 8000 capacity.
    const qsizetype capacity = 2 * qsizetype(m_samplesAcross);
    QList<SampleRing> &source = m_montage.isEmpty() ? m_buffers : m_montageBuffers;
    for (SampleRing &ring : source) {
        const qsizetype before = ring.size();
        ring.setCapacity(capacity);
        // Only samples lost from the set being drawn count as dropped; the other set is resized
        // silently.
        m_droppedSamples += quint64(before - ring.size());
    }
    QList<SampleRing> &other = m_montage.isEmpty() ? m_montageBuffers : m_buffers;
    for (SampleRing &ring : other)
        ring.setCapacity(capacity);
}

void SignalGraphic::setMmPerSecond(double mm)
{
    if (!usable(mm))
        return;
    m_mmPerSecond = mm;
    m_horizontalScaleSet = true;
    applyPixelsPerSample();
    handleResize();
}

void SignalGraphic::setUnitsPerMm(double units)
{
    if (!usable(units))
        return;
    m_unitsPerMm = units;
    m_pixelsPerUnit = m_dotsPerCm / (units * 10.0);
    handleResize();
}

void SignalGraphic::setSamplingRate(double hz)
{
    if (!usable(hz))
        return;
    const bool otherRate = hz != m_samplingRate;
    m_samplingRate = hz;
    m_horizontalScaleSet = true;
    applyPixelsPerSample();
    // Computed here directly rather than through handleResize, so the sweep is reset only once
    // below.
    m_samplesAcross = saturatedInt(width() / m_pixelsPerSample);
    applyBufferCapacity();
    // Samples not drawn yet belong to the old rate's time axis.
    if (otherRate)
        clearData();
    else
        resetSweep();
}

void SignalGraphic::setAntialiasing(bool on)
{
    m_antialiased = on;
    update();
}

void SignalGraphic::setRawGraphicMode(bool on)
{
    m_rawMode = on;
}

void SignalGraphic::setLineWidth(float width)
{
    m_lineWidth = width;
    update();
}

void SignalGraphic::setColor(int role, const QColor &colour)
{
    switch (role) {
    case 0:
        m_timeMarkPen.setColor(colour);
        break;
    case 1:
        m_timeTextPen.setColor(colour);
        // Roles 1 and 6 and unknown roles skip the background rebuild.
        return;
    case 2:
        m_textPen.setColor(colour);
        break;
    case 3:
        m_gridPen.setColor(colour);
        break;
    case 4:
        m_subGridPen.setColor(colour);
        break;
    case 5:
        m_backgroundColor = colour;
        break;
    case 6:
        m_annotationPen.setColor(colour);
        return;
    default:
        return;
    }
    rebuildBackground();
}

void SignalGraphic::setSecondsLabels(bool on)
{
    m_secondsLabels = on;
    rebuildBackground();
}

void SignalGraphic::setShowChannelNames(bool on)
{
    m_showChannelNames = on;
    rebuildBackground();
}

void SignalGraphic::setDrawingStyle(int style)
{
    m_drawingStyle = style;
    rebuildBackground();
}

void SignalGraphic::setBaselineLayout(int layout)
{
    // Only stores the value; nothing is redrawn here.
    m_baselineLayout = layout;
}

void SignalGraphic::setGridHidden(bool hidden)
{
    m_gridHidden = hidden;
    // Hiding the grid also hides the time layer and stops the sweep cursor from being drawn.
    m_gridLabel->setHidden(hidden);
    m_timeLayer->setHidden(hidden);
    rebuildBackground();
}

void SignalGraphic::setStaticMode(bool on)
{
    // Only stores the value; it changes how the next redraw clears and positions the trace.
    m_staticMode = on;
}

// ---------------------------------------------------------------- channels

void SignalGraphic::setChannels(const QStringList &names)
{
    m_averageNames.clear();
    m_channelNames = names;
    m_visibleNames = names;
    m_pens.clear();
    m_channelScales.clear();
    m_buffers.clear();
    // Montage buffers are emptied but m_montage is kept; addMontageData refills them when the
    // sizes differ.
    m_montageBuffers.clear();
    int palette = 0;
    for (const QString &name : names) {
        m_channelScales.append(1.0);
        m_buffers.append(emptyBuffer());
        QColor colour;
        if (name == QLatin1String("ECG"))
            colour = kEcgColour;
        else if (name == QLatin1String("X"))
            colour = kAxisColours[0];
        else if (name == QLatin1String("Y"))
            colour = kAxisColours[1];
        else if (name == QLatin1String("Z"))
            colour = kAxisColours[2];
        else
            colour = kChannelPalette[palette++ % 6];
        m_pens.append(QPen(colour));
    }
    resetSweep();
}

void SignalGraphic::setVisibleChannels(const QStringList &names)
{
    m_visibleNames = names;
    // The reset rebuilds the background with the new baselines.
    resetSweep();
    m_redrawTimer->start();
}

void SignalGraphic::setChannelScale(int index, double scale)
{
    // Out-of-range indices are ignored here and read back as 0 by channelScale.
    if (index < 0 || index >= m_channelScales.size())
        return;
    m_channelScales[index] = scale;
}

double SignalGraphic::channelScale(int index) const
{
    return index < 0 || index >= m_channelScales.size() ? 0.0 : m_channelScales.at(index);
}

void SignalGraphic::clearChannels()
{
    // Pens, buffers and visible names stay, so the sweep loop stops at the shorter of m_lastY and
    // the baselines.
    m_channelNames.clear();
    m_channelScales.clear();
    m_lastY.clear();
    resetSweep();
}

void SignalGraphic::setMontage(const QList<MontageChannel> &montage)
{
    m_montage = montage;
    // One empty ring per montage channel; an empty montage returns the display to the raw channel
    // names.
    m_montageBuffers.fill(emptyBuffer(), montage.size());
    QStringList names;
    for (const MontageChannel &channel : montage)
        names << channel.name;
    setVisibleChannels(montage.isEmpty() ? m_channelNames : names);
}

SampleRing SignalGraphic::emptyBuffer() const
{
    SampleRing ring;
    ring.setCapacity(2 * qsizetype(m_samplesAcross));
    return ring;
}

const QStringList &SignalGraphic::sourceNames() const
{
    // In montage mode this is m_visibleNames, which setMontage has just set to the montage names.
    return m_montage.isEmpty() ? m_channelNames : m_visibleNames;
}

// ---------------------------------------------------------------- data

void SignalGraphic::addData(const QList<QList<float>> &block)
{
    // Entries beyond the known channels are ignored. The raw rings are filled even in montage mode
    // because the montage is computed from them.
    const qsizetype n = std::min(block.size(), m_buffers.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype dropped = m_buffers[i].append(block.at(i).constData(), block.at(i).size());
        if (m_montage.isEmpty())
            m_droppedSamples += quint64(dropped);
    }
    if (!m_montage.isEmpty())
        addMontageData(block);
    // Every block asks for a redraw, so the debounce counts blocks from the last
    // redraw on; the redraw itself waits until more than drawStep samples are pending.
    if (!m_buffers.isEmpty() && !m_buffers.first().isEmpty())
        m_redrawTimer->start();
}

void SignalGraphic::addMontageData(const QList<QList<float>> &block)
{
    // The sizes can differ after setChannels emptied the montage rings.
    if (m_montageBuffers.size() != m_montage.size()) {
        m_montageBuffers.fill(emptyBuffer(), m_montage.size());
    }
    const qsizetype c = block.size();
    // The sample count per pass is taken from the first source channel.
    const qsizetype n = c > 0 ? block.first().size() : 0;
    // A source channel shorter than the first reads 0 past its end.
    const auto sample = [&block](qsizetype channel, qsizetype i) {
        const QList<float> &samples = block.at(channel);
        return i < samples.size() ? double(samples.at(i)) : 0.0;
    };
    QVarLengthArray<float, 256> values(n);
    for (qsizetype m = 0; m < m_montage.size(); ++m) {
        const MontageChannel &channel = m_montage.at(m);
        const bool firstValid = channel.G1 >= 0 && channel.G1 < c;
        const bool secondValid = channel.G2 >= 0 && channel.G2 < c;
        // An invalid G1 gives zeros, an invalid G2 gives G1 × scale + offset, and otherwise the
        // difference is scaled. For example, G1 = 2.0, G2 = 0.5, scale 10 and offset 1 give 16.
        for (qsizetype i = 0; i < n; ++i) {
            if (!firstValid)
                values[i] = 0.0f;
            else if (!secondValid)
                values[i] = float(sample(channel.G1, i) * channel.scale + channel.offset);
            else
                values[i] = float((sample(channel.G1, i) - sample(channel.G2, i)) * channel.scale + channel.offset);
        }
        m_droppedSamples += quint64(m_montageBuffers[m].append(values.constData(), n));
    }
}

void SignalGraphic::setData(const QList<QList<float>> &block, int startSecond)
{
    // Replaces what is pending rather than adding to it.
    for (SampleRing &ring : m_buffers)
        ring.clear();
    for (SampleRing &ring : m_montageBuffers)
        ring.clear();
    addData(block);
    // The background is rebuilt only when the start second changes.
    if (startSecond != m_startSecond) {
        m_startSecond = startSecond;
        rebuildBackground();
    }
}

void SignalGraphic::setStartSecond(int second)
{
    m_startSecond = second;
    m_redrawTimer->start();
}

void SignalGraphic::clearData()
{
    for (SampleRing &ring : m_buffers)
        ring.clear();
    for (SampleRing &ring : m_montageBuffers)
        ring.clear();
    resetSweep();
}

int SignalGraphic::pendingSamples(int channel) const
{
    const QList<SampleRing> &source = m_montage.isEmpty() ? m_buffers : m_montageBuffers;
    return channel < 0 || channel >= source.size() ? 0 : int(source.at(channel).size());
}

// ---------------------------------------------------------------- sweep

void SignalGraphic::drawPendingSamples()
{
    QList<SampleRing> &source = m_montage.isEmpty() ? m_buffers : m_montageBuffers;
    if (source.isEmpty())
        return;
    // The pending count is read from the first source ring, and every ring is drawn to its own
    // length.
    const qsizetype pending = source.first().size();
    // Live mode waits until more than drawStep samples are pending, while static mode draws any.
    if (m_staticMode ? pending <= 0 : pending <= m_drawStep)
        return;
    const auto consume = [this] {
        for (SampleRing &ring : m_buffers)
            ring.clear();
        for (SampleRing &ring : m_montageBuffers)
            ring.clear();
    };
    // Before the image is sized, the samples are discarded.
    if (m_sweepImage.isNull()) {
        consume();
        return;
    }
    const int W = m_sweepImage.width();
    const int H = m_sweepImage.height();
    QPainter painter(&m_sweepImage);
    painter.setRenderHint(QPainter::Antialiasing, m_antialiased);
    // The pixels the new samples occupy; for example, 10 samples at 0.2 px each give 2 columns.
    const double advance = double(pending) * m_pixelsPerSample;
    const int advanceColumns = saturatedInt(std::ceil(advance));
    const double startX = m_sweepX;
    bool whole = m_wholeSweepDirty || m_staticMode;
    int clearEnd = 0;

    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    if (m_staticMode) {
        m_sweepX = 0.0;
        painter.fillRect(m_sweepImage.rect(), Qt::transparent);
    } else {
        // Clears the columns just ahead of the pen. If they pass the right edge, the excess is
        // cleared at the left: with W 800, m_sweepX 799.5 and 2 columns, columns 800–801 fall off
        // the image and column 0 is cleared.
        const int first = int(m_sweepX + 1.0);
        painter.fillRect(QRect(first, 0, advanceColumns, H), Qt::transparent);
        clearEnd = first + advanceColumns;
        if (double(advanceColumns) + m_sweepX > W) {
            painter.fillRect(QRect(0, 0, int(double(advanceColumns) + m_sweepX - W), H), Qt::transparent);
            whole = true;
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // A staircase trace is drawn only when aliased, with more than one pixel per sample, and in
    // raw mode.
    const bool steps = !m_antialiased && m_pixelsPerSample > 1.0 && m_rawMode;
    const QStringList &names = sourceNames();
    QVarLengthArray<QLine, 1024> lines;
    QVarLengthArray<QRectF, 512> bars;
    // k counts the visible channels and indexes the baselines and m_lastY, while j indexes the
    // source rings and their pens and scales.
    int k = -1;
    bool drawn = false;
    double lastX = m_sweepX;
    for (qsizetype j = 0; j < source.size(); ++j) {
        if (j >= names.size() || !m_visibleNames.contains(names.at(j)))
            continue;
        ++k;
        if (k >= m_baselines.size() || k >= m_lastY.size())
            break;
        // A montage with more channels than the display has pens and scales for.
        if (j >= m_pens.size() || j >= m_channelScales.size())
            continue;
        const double scale = m_channelScales.at(j);
        const double base = m_baselines.at(k);
        double y0 = m_lastY.at(k);
        // Every channel starts at the same m_sweepX, which moves only after the loop.
        double x = m_sweepX;
        const SampleRing &samples = source.at(j);
        qsizetype first = 0;
        // When more is pending than fits across, only the newest samples are drawn, the rest count
        // as dropped, and this and the later channels restart at the left edge.
        if (samples.size() > m_samplesAcross) {
            first = samples.size() - m_samplesAcross;
            m_droppedSamples += quint64(first);
            m_sweepX = 0.0;
            x = 0.0;
            whole = true;
        }
        // Style 0 draws lines, and other styles draw bars from the sample down to the bottom edge;
        // style 1 fills them in the channel colour without an outline.
        if (m_drawingStyle == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_pens.at(j).color());
        } else {
            QPen pen = m_pens.at(j);
            pen.setWidthF(m_lineWidth);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
        }
        const double factor = m_pixelsPerUnit * scale;
        lines.clear();
        bars.clear();
        for (qsizetype i = first; i < samples.size(); ++i) {
            double x1 = x + m_pixelsPerSample;
            // For example, baseline 100, value 2 and factor 10 give y 80, clamped into the image.
            const double y = std::clamp(base - double(samples.at(i)) * factor, 0.0, double(H));
            if (m_drawingStyle != 0) {
                bars.append(QRectF(x, y, m_pixelsPerSample, H - y));
            } else if (steps) {
                // A horizontal segment at the previous level, then a vertical step to the new one.
                lines.append(QLine(int(x), int(y0), int(x1), int(y0)));
                lines.append(QLine(int(x1), int(y0), int(x1), int(y)));
            } else {
                lines.append(QLine(int(x), int(y0), int(x1), int(y)));
            }
            // The segment that crossed the right edge is still drawn there, and the next sample
            // starts at x 0.
            if (x1 > W && !m_staticMode) {
                x1 = 0.0;
                whole = true;
            }
            x = x1;
            y0 = y;
        }
        if (!bars.isEmpty())
            painter.drawRects(bars.constData(), int(bars.size()));
        if (!lines.isEmpty())
            painter.drawLines(lines.constData(), int(lines.size()));
        // Kept so that the next redraw continues the trace from the same point.
        m_lastY[k] = y0;
        lastX = x;
        drawn = true;
    }
    if (drawn)
        m_sweepX = lastX;
    int cursorX = 0;
    if (!m_staticMode && !m_gridHidden) {
        // The cursor sits one column right of the pen, which also wraps here once past the edge.
        cursorX = saturatedInt(std::ceil(lastX)) + 1;
        painter.setPen(sweepCursorPen());
        painter.drawLine(cursorX, 0, cursorX, H);
        if (m_sweepX > W)
            m_sweepX = 0.0;
    }
    painter.end();

    // The whole layer is repainted after a wrap, a jump back, in static mode, or when an
    // annotation is waiting.
    if (whole) {
        m_wholeSweepDirty = false;
        m_sweepLabel->update();
    } else {
        // Antialiased and wide pens reach a little beyond the sample columns.
        const int margin = int(std::ceil(m_lineWidth)) + 2;
        const int left = int(startX) - margin;
        // For example, with startX 100, lastX 102 and line width 1, the margin is 3, left is 97
        // and right is 103 + 3, a strip 10 wide.
        const int right = std::max({clearEnd, cursorX, int(lastX) + 1}) + margin;
        m_sweepLabel->update(QRect(left, 0, right - left + 1, H));
    }
    // Every ring is emptied, including hidden channels and those beyond the baselines.
    consume();
}

void SignalGraphic::paintEvent(QPaintEvent *)
{
    // Any paint of the widget itself just draws the pending samples, since all visible content
    // sits on the layers.
    drawPendingSamples();
}

// ---------------------------------------------------------------- annotations, pause, static mode

void SignalGraphic::addAnnotation(const QString &text)
{
    addAnnotationAt(text, -1);
}

void SignalGraphic::addAnnotationAt(const QString &text, qint64 ms)
{
    QImage &target = ms >= 0 ? m_timeLayerImage : m_sweepImage;
    if (target.isNull())
        return;
    // A time in ms is placed relative to the start second. For example, 12500 ms with start 10 at
    // 25 mm/s and 40 dots/cm is 2.5 × 25 × 4 = 250 px. Without a time, the mark goes at the pen.
    const double x = ms >= 0 ? (double(ms) / 1000.0 - m_startSecond) * m_mmPerSecond * m_dotsPerCm / 10.0 : m_sweepX;
    {
        QPainter painter(&target);
        painter.setPen(m_annotationPen);
        // The text is right-aligned so that it ends 4 px left of x, just left of the mark at x −
        // 2.
        painter.drawText(QRect(saturatedInt(x - 104), 5, 100, 30), Qt::AlignRight, text);
        const int lineX = saturatedInt(x - 2);
        painter.drawLine(lineX, 0, lineX, height());
    }
    if (ms >= 0)
        m_timeLayer->setPixmap(QPixmap::fromImage(m_timeLayerImage));
    else
        m_wholeSweepDirty = true; // shown with the next sweep redraw
}

void SignalGraphic::clearTimeLayer()
{
    m_timeLayerImage.fill(Qt::transparent);
    m_timeLayer->setPixmap(QPixmap::fromImage(m_timeLayerImage));
}

void SignalGraphic::setCursorSeconds(double seconds)
{
    const double v = std::max(0.0, seconds);
    if (v == m_cursorPosition)
        return;
    m_cursorPosition = v;
    // The value is always stored, but the cursor is drawn only in static mode, and drawing clears
    // the whole time layer. For example, 0.2 px per sample × 500 Hz × (12 − 10) s gives x 200.
    if (m_timeLayerImage.width() > 0 && m_timeLayerImage.height() > 0 && m_staticMode) {
        m_timeLayerImage.fill(Qt::transparent);
        QPainter painter(&m_timeLayerImage);
        painter.setPen(sweepCursorPen());
        const int x = saturatedInt(m_pixelsPerSample * m_samplingRate * (v - m_startSecond));
        painter.drawLine(x, 0, x, m_timeLayerImage.height());
        painter.end();
        m_timeLayer->setPixmap(QPixmap::fromImage(m_timeLayerImage));
    }
}

void SignalGraphic::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    // The sweep keeps drawing into the hidden image while a copy of it is shown on the still
    // layer.
    m_sweepLabel->setVisible(!paused);
    if (paused) {
        if (!m_stillLabel) {
            m_stillLabel = makeLayer(this, "stillLayer", false);
            // The still layer is created above the overlay, so the overlay is raised back on top.
            m_overlayLabel->raise();
        }
        m_stillLabel->resize(size());
        m_stillLabel->setImage(m_sweepImage.copy());
    }
    if (m_stillLabel)
        m_stillLabel->setVisible(paused);
}

void SignalGraphic::setVisibleSeconds(double seconds)
{
    if (seconds == m_visibleSpan)
        return;
    m_visibleSpan = seconds;
    // The signal is emitted only on a change.
    emit visibleSecondsChanged(seconds);
}

// ---------------------------------------------------------------- events

void SignalGraphic::resizeEvent(QResizeEvent *)
{
    handleResize();
}

void SignalGraphic::handleResize()
{
    resetSweep();
    // Width in px / dots per cm gives cm, ×10 gives mm, and / mm per second gives seconds; for
    // example, 800 / 40 = 20 cm = 200 mm, and at 25 mm/s that is 8 s.
    setVisibleSeconds(10.0 * width() / m_dotsPerCm / m_mmPerSecond);
    m_samplesAcross = saturatedInt(width() / m_pixelsPerSample);
    applyBufferCapacity();
    // A resize always ends a pause, since the frozen copy no longer matches the size.
    if (m_paused) {
        m_paused = false;
        m_sweepLabel->show();
        if (m_stillLabel)
            m_stillLabel->hide();
    }
    emit onResized();
}

bool SignalGraphic::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Positions come from the event: the cursor may have moved on by the time it is read.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_measuring = true;
        m_measureStart = mapFromGlobal(mouse->globalPosition()).toPoint();
        m_measureCurrent = m_measureStart;
        break;
    }
    case QEvent::MouseButtonRelease:
        m_measuring = false;
        break;
    case QEvent::MouseMove:
        m_measureCurrent = mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition()).toPoint();
        // Moves repaint the overlay only in static mode or while a button is held.
        if (m_staticMode || m_measuring)
            m_overlayTimer->start();
        break;
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // Modifiers are taken from both the application state and the event; the emitted delta is
        // the sum of the horizontal and vertical angles.
        const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers() | wheel->modifiers();
        emit onWheelEvent(wheel->angleDelta().x() + wheel->angleDelta().y(), modifiers.testFlag(Qt::ControlModifier),
                          modifiers.testFlag(Qt::AltModifier));
        break;
    }
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        // The paper scale follows the screen the display is shown on.
        readScreenDpi();
        break;
    default:
        break;
    }
    // Every event still goes to QWidget.
    return QWidget::event(event);
}

QString SignalGraphic::unitText(const char *text)
{
    return QCoreApplication::translate("Generic", text);
}
