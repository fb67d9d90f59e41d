/*
 * Draws the channels of a GeneralDataProvider record as a paper-style strip chart, where a
 * millimetre-per-second and a millimetre-per-unit scale turn samples into pixels, and the
 * horizontal scroll bar moves the view in whole seconds. updateScale derives the pixel scales,
 * visible span and scroll range from the screen or a fixed density, and it runs again after any
 * change of scale, size, screen or provider. Markers sit in a vector sorted by sample, so every
 * lookup is a binary search. Screen and paper painting share paintFrame: a Frame gives the
 * geometry and sample window and a Look gives the pens. A 100 ms timer redraws the hover overlay
 * while the pointer is inside.
 */
#include "analysis/GeneralDataGraphic.h"

#include "analysis/SignalCurve.h"
#include "foundation/NTimer.h"
#include "kit/ScreenDensity.h"
#include "records/RizevuCommon.h"
#include "records/providers/GeneralDataProvider.h"

#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPagedPaintDevice>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// The alpha byte of rgb is dropped; the pen is one pixel wide.
QPen solidPen(QRgb rgb)
{
    return QPen(QColor(qRed(rgb), qGreen(rgb), qBlue(rgb)), 1);
}

QPen dashedPen(QRgb rgb)
{
    QPen pen = solidPen(rgb);
    // Two units drawn, two skipped; the units are pen widths.
    pen.setDashPattern({2.0, 2.0});
    return pen;
}

// Rounds to the nearest whole number, halves away from zero.
qint64 roundAway(double value)
{
    // For example 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2.
    return qint64(std::llround(value));
}

} // namespace

// The member pens are the screen colours; printLook replaces most of them for paper.
GeneralDataGraphic::GeneralDataGraphic(QWidget *parent)
    : QWidget(parent)
    , markerPen(solidPen(0xCC4400))
    , selectedMarkerPen(solidPen(0x821EB0))
    , secondLinePen(solidPen(0xBBBBBB))
    , signalPen(solidPen(0x115599))
    , dimmedSignalPen(solidPen(0xCCCCCC))
    , cursorPen(solidPen(0x999999))
    , gridPen(solidPen(0xEEEEEE))
    , subGridPen(dashedPen(0xEEEEEE))
    , textPen(QPen(QColor(Qt::gray), 1))
    , backgroundColor(Qt::white)
{
    // The timer has no parent, so the destructor must stop it and release it. It ticks every 100
    // ms, but only between Enter and Leave.
    m_hoverTimer = new NTimer(nullptr);
    m_hoverTimer->setInterval(100);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] {
        // Checked on every tick, so turning hover off stops the drawing without stopping the
        // timer.
        if (m_hoverEnabled)
            drawHover();
    });

    // The overlay lies under the scroll bar and lets the mouse through to the graph.
    m_hoverLabel = new QLabel(this);
    m_hoverLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget filters its own events, so that eventFilter sees Enter, Leave and screen changes.
    installEventFilter(this);

    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QStringLiteral("scrollWithButtons"));
    // With a maximum of 0 the bar cannot move until a provider sets a range.
    m_scrollBar->setMaximum(0);
    // The bar counts milliseconds; setViewStart floors them to whole seconds, so 12345 becomes 12
    // s.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int v) { setViewStart(float(v / 1000.0)); });
    updateScale();
}

GeneralDataGraphic::~GeneralDataGraphic()
{
    // Stopped first, so that no timeout reaches drawHover while the widget goes away.
    m_hoverTimer->stop();
    m_hoverTimer->deleteLater();
}

// ------------------------------------------------------------------ record and scale

void GeneralDataGraphic::setDataProvider(GeneralDataProvider *provider)
{
    // The provider must be set before the loop, because addMarker ignores markers when there is no
    // provider.
    m_provider = provider;
    m_markers.clear();
    if (m_provider) {
        const double rate = m_provider->getSamplingRate();
        const QMap<double, QString> annotations = m_provider->getMarkers();
        // Annotation keys are seconds, and the sample index is truncated: 1.25 s at 200 Hz gives
        // 250. Each marker gets code -1.
        for (auto it = annotations.cbegin(); it != annotations.cend(); ++it)
            addMarker(-1, qint64(it.key() * rate), it.value(), true);
    }
    updateScale();
}

void GeneralDataGraphic::setMmPerSecond(float mmPerSecond)
{
    m_mmPerSecond = mmPerSecond;
    updateScale();
}

void GeneralDataGraphic::setMmPerUnit(float mmPerUnit)
{
    m_mmPerUnit = mmPerUnit;
    updateScale();
}

void GeneralDataGraphic::setGridVisible(bool visible)
{
    // Setting the same value repaints nothing.
    if (m_gridVisible == visible)
        return;
    m_gridVisible = visible;
    update();
}

void GeneralDataGraphic::setHighlightedChannel(int channel)
{
    // An index outside the channel range draws every channel normally (see paintChannels).
    m_highlightedChannel = channel;
    update();
}

void GeneralDataGraphic::setInverted(bool inverted)
{
    // Inversion flips both the drawn curves and the values that inspectAt reports.
    m_inverted = inverted;
    update();
}

void GeneralDataGraphic::setHoverEnabled(bool enabled)
{
    m_hoverEnabled = enabled;
    update();
}

void GeneralDataGraphic::setHighlightRange(double startSeconds, double endSeconds)
{
    // Seconds from the start of the record; paintFrame draws the band only when end is greater
    // than start.
    m_highlightStart = startSeconds;
    m_highlightEnd = endSeconds;
    update();
}

void GeneralDataGraphic::setPxPerMm(double pxPerMm)
{
    // A zero, negative or non-finite density is stored as 0, which makes updateScale use the
    // screen's DPI.
    m_fixedPxPerMm = std::isfinite(pxPerMm) && pxPerMm > 0.0 ? pxPerMm : 0.0;
    updateScale();
}

int GeneralDataGraphic::graphHeight() const
{
    // The strip at the bottom is the scroll bar's; a widget shorter than it has a graph height of
    // 0.
    return std::max(0, height() - m_scrollBarHeight);
}

double GeneralDataGraphic::samplingRate() const
{
    return m_provider ? double(m_provider->getSamplingRate()) : 0.0;
}

qint64 GeneralDataGraphic::sampleCount() const
{
    // A negative duration from the provider counts as 0 samples.
    return m_provider ? std::max<qint64>(0, m_provider->getDurationSamples()) : 0;
}

double GeneralDataGraphic::durationSeconds() const
{
    const double rate = samplingRate();
    // A rate of 0 gives a zero duration instead of a division by zero.
    return rate > 0.0 ? double(sampleCount()) / rate : 0.0;
}

int GeneralDataGraphic::lastViewStart() const
{
    // The scroll bar counts milliseconds in an int.
    const double last = std::ceil(durationSeconds() - m_visibleSeconds - 1e-9);
    return last > 0.0 && std::isfinite(last) ? int(std::min(last, double(INT_MAX / 1000))) : 0;
}

void GeneralDataGraphic::updateScale()
{
    // 25.4 mm per inch: 96 dpi gives about 3.78 px/mm, and at 25 mm/s that is about 94.5 px per
    // second.
    m_pxPerMm = m_fixedPxPerMm > 0.0 ? m_fixedPxPerMm : ScreenDensity::dpiOf(screen()) / 25.4;
    m_pxPerSecond = m_pxPerMm * m_mmPerSecond;
    // The bar takes the bottom strip of the widget and its full width.
    m_scrollBar->setGeometry(0, height() - m_scrollBarHeight, width(), m_scrollBarHeight);
    m_visibleSeconds = m_pxPerSecond > 0.0 ? width() / m_pxPerSecond : 0.0;
    // While this blocker is alive, setValue below does not call setViewStart through valueChanged.
    const QSignalBlocker blocker(m_scrollBar);
    if (m_provider) {
        m_scrollBar->setSingleStep(1000);
        // The page step is capped at 2e9 so that the millisecond count fits in an int.
        m_scrollBar->setPageStep(int(std::min(m_visibleSeconds * 1000.0, 2e9)));
        // The last whole-second start keeps the end of the record reachable.
        m_scrollBar->setMaximum(lastViewStart() * 1000);
        // A wider view, or a shorter record, keeps the view inside the record.
        m_viewStart = std::min(m_viewStart, double(lastViewStart()));
        // The bar is set to the view start after clamping, so that both agree.
        m_scrollBar->setValue(int(m_viewStart * 1000.0));
    } else {
        m_scrollBar->setMaximum(0);
    }
    update();
}

// ------------------------------------------------------------------ view position

void GeneralDataGraphic::setViewStart(float seconds)
{
    // Without a record, or with a NaN or infinite value, the view stays where it is.
    if (!m_provider || !std::isfinite(seconds))
        return;
    // Only whole-second starts from 0 to lastViewStart are taken; an unchanged start skips the
    // repaint.
    const double s = std::floor(double(seconds));
    if (s < 0.0 || s > lastViewStart() || s == m_viewStart)
        return;
    {
        // Blocked, otherwise valueChanged would call this method again.
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setValue(int(s * 1000.0));
    }
    m_viewStart = s;
    update();
}

void GeneralDataGraphic::centerOn(float seconds)
{
    // A record with a zero rate cannot be positioned.
    if (!m_provider || samplingRate() == 0.0)
        return;
    // Near the end the view pins to the last start. Otherwise 40 s with 20 s visible starts at 30
    // s; negative starts clamp to 0.
    if (double(seconds) > durationSeconds() - m_visibleSeconds / 2.0)
        setViewStart(float(lastViewStart()));
    else
        setViewStart(float(std::max<qint64>(0, roundAway(double(seconds) - m_visibleSeconds / 2.0))));
}

// ------------------------------------------------------------------ markers

GeneralDataGraphic::MarkerList::const_iterator GeneralDataGraphic::lowerMarker(qint64 sample) const
{
    // Gives the first marker at or after sample. This relies on m_markers staying sorted by
    // sample, which addMarker keeps.
    return std::lower_bound(m_markers.cbegin(), m_markers.cend(), sample,
                            [](const std::pair<qint64, GraphMarker> &m, qint64 s) { return m.first < s; });
}

// At most one marker per sample: a marker at a sample already used replaces the old code and text.
void GeneralDataGraphic::addMarker(int code, qint64 sample, const QString &text, bool repaint)
{
    if (!m_provider)
        return;
    // Markers mostly come in ascending order: appending is the common case.
    if (m_markers.empty() || m_markers.back().first < sample) {
        m_markers.emplace_back(sample, GraphMarker{code, text});
    } else {
        // Turns the const iterator into a mutable one at the same position.
        const auto it = m_markers.begin() + (lowerMarker(sample) - m_markers.cbegin());
        // Not end here: the last marker's sample is at least sample, so the lower bound exists.
        if (it->first == sample)
            it->second = GraphMarker{code, text};
        else
            m_markers.insert(it, {sample, GraphMarker{code, text}});
    }
    if (repaint)
        update();
}

void GeneralDataGraphic::addMarkerAtTime(int code, int milliseconds, const QString &text, bool repaint)
{
    if (!m_provider)
        return;
    // Milliseconds to samples, rounded: 1500 ms at 250 Hz gives sample 375.
    addMarker(code, roundAway(samplingRate() * milliseconds / 1000.0), text, repaint);
}

void GeneralDataGraphic::clearMarkers()
{
    // Calls no update() and leaves m_selectedMarker as it is.
    m_markers.clear();
}

qint64 GeneralDataGraphic::markerSample(int index) const
{
    // Out of range, including -1 for no selection, gives -1.
    return index >= 0 && index < markerCount() ? m_markers[size_t(index)].first : -1;
}

GraphMarker GeneralDataGraphic::marker(int index) const
{
    return index >= 0 && index < markerCount() ? m_markers[size_t(index)].second : GraphMarker();
}

int GeneralDataGraphic::markerIndex(qint64 sample) const
{
    const auto it = lowerMarker(sample);
    // Only an exact sample match gives an index; a near one gives -1.
    return it != m_markers.cend() && it->first == sample ? int(it - m_markers.cbegin()) : -1;
}

void GeneralDataGraphic::selectMarker(int index)
{
    // Any index outside the list is stored as -1, and markerSelected reports the stored value.
    if (index == m_selectedMarker)
        return;
    m_selectedMarker = index >= 0 && index < markerCount() ? index : -1;
    emit markerSelected(m_selectedMarker);
    update();
}

// ------------------------------------------------------------------ conversions

int GeneralDataGraphic::sampleToX(qint64 sample) const
{
    if (!m_provider)
        return -1;
    // The rate is truncated to an int, so 499.5 Hz counts as 499 here.
    const int r = int(samplingRate());
    if (r == 0)
        return -1;
    // For example, at 250 Hz with the view at 10 s and 100 px/s, sample 2750 gives (2750 − 2500) ×
    // 100 / 250 = 100 px; samples before the view give negative x.
    return int((double(sample) - m_viewStart * r) * m_pxPerSecond / r);
}

double GeneralDataGraphic::xToTime(int x) const
{
    if (m_pxPerMm == 0.0 || m_mmPerSecond == 0.0)
        return 0.0;
    // The inverse of sampleToX in seconds; m_pxPerMm × m_mmPerSecond equals m_pxPerSecond.
    return x / (m_pxPerMm * m_mmPerSecond) + m_viewStart;
}

qint64 GeneralDataGraphic::xToSample(int x) const
{
    // The sample is truncated toward zero.
    return m_provider ? qint64(samplingRate() * xToTime(x)) : 0;
}

QMap<qint64, GraphMarker> GeneralDataGraphic::markersNear(int x, int tolerancePx) const
{
    QMap<qint64, GraphMarker> result;
    if (!m_provider || m_pxPerMm == 0.0 || m_mmPerSecond == 0.0)
        return result;
    const double rate = samplingRate();
    // tolerance is the pixel tolerance in samples, at least 1: 2 px at 250 Hz and 100 px/s gives 5
    // samples.
    const qint64 s = qint64(rate * (x / (m_pxPerMm * m_mmPerSecond) + m_viewStart));
    const qint64 tolerance = qint64(std::max(1.0, rate * tolerancePx / m_pxPerMm / m_mmPerSecond));
    // The QMap comes back sorted by sample, so its first key is the leftmost marker in reach.
    for (auto it = lowerMarker(s - tolerance); it != m_markers.cend() && it->first <= s + tolerance; ++it)
        result.insert(it->first, it->second);
    return result;
}

void GeneralDataGraphic::inspectAt(int x, qint64 &sample, double &seconds, QList<float> &values,
                                   QMap<qint64, GraphMarker> &nearMarkers, int tolerancePx) const
{
    // The outputs are reset first, so that an early return leaves no stale values.
    sample = -1;
    values.clear();
    nearMarkers.clear();
    seconds = xToTime(x);
    if (!m_provider)
        return;
    sample = qint64(samplingRate() * seconds);
    // A tenth of a second is read, but only its first value per channel is used; an empty channel
    // reads 0.
    const QList<QList<float>> data = m_provider->getDataSeconds(seconds, seconds + 0.1);
    for (const QList<float> &channel : data) {
        const float v = channel.isEmpty() ? 0.0f : channel.first();
        // The sign follows the drawing, so the reported value matches the curve on screen.
        values.append(m_inverted ? -v : v);
    }
    nearMarkers = markersNear(x, tolerancePx);
}

// ------------------------------------------------------------------ painting

GeneralDataGraphic::Look GeneralDataGraphic::screenLook() const
{
    return Look{markerPen, selectedMarkerPen, secondLinePen, signalPen, dimmedSignalPen, gridPen, subGridPen, textPen};
}

// Only selectedMarkerPen keeps the member pen.
GeneralDataGraphic::Look GeneralDataGraphic::printLook() const
{
    // Paper is white whatever the theme: fixed colours, the text in black.
    return Look{solidPen(0xCC4400), selectedMarkerPen,     solidPen(0xBBBBBB), solidPen(0x115599),
                solidPen(0xCCCCCC), solidPen(0xEEEEEE), dashedPen(0xEEEEEE), QPen(QColor(Qt::black), 1)};
}

GeneralDataGraphic::Frame GeneralDataGraphic::screenFrame() const
{
    Frame frame;
    frame.width = width();
    // The frame height excludes the scroll bar strip.
    frame.height = graphHeight();
    frame.pxPerMm = m_pxPerMm;
    frame.pxPerSecond = m_pxPerSecond;
    const double rate = samplingRate();
    const double end = rate * (m_viewStart + m_visibleSeconds);
    frame.firstSample = qint64(rate * m_viewStart);
    // One sample beyond the width, so that the curve reaches the right edge.
    frame.endSample = std::min(sampleCount(), qint64(end) + 1);
    // Markers up to this sample are drawn. At 250 Hz with the view at 10 s and 4 s visible, end is
    // 3500: firstSample is 2500, endSample min(count, 3501), lastMarker 3500.
    frame.lastMarker = qint64(std::floor(end + 1e-9));
    return frame;
}

void GeneralDataGraphic::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The background is filled even without a record, so an empty widget is not left undrawn.
    painter.fillRect(rect(), backgroundColor);
    if (!m_provider)
        return;
    // The clip keeps curves and labels off the scroll bar.
    painter.setClipRect(0, 0, width(), graphHeight());
    paintFrame(painter, screenFrame(), screenLook());
}

void GeneralDataGraphic::paintFrame(QPainter &painter, const Frame &frame, const Look &look) const
{
    const int n = m_provider->getChannelCount();
    const double rate = samplingRate();
    // A rate below 1 Hz truncates to 0 and draws nothing.
    if (int(rate) == 0 || n <= 0)
        return;
    const double pxPerSample = frame.pxPerSecond / rate;
    // Equal bands per channel: a height of 400 with 3 channels gives a band of 133 and a half of
    // 66, so the baseline of channel c is at 66 + 133c.
    const int band = frame.height / n;
    const int half = band / 2;

    // Painting order sets what lies on top: grid, time axis, names, highlight, curves, then
    // markers.
    if (m_gridVisible)
        paintGrid(painter, frame, look);
    paintTimeAxis(painter, frame, look, rate);

    painter.setPen(look.text);
    const QStringList names = m_provider->getChannelNames();
    for (int i = 0; i < n && i < names.size(); ++i)
        painter.drawText(QPoint(2, band * i + half - 2), names.at(i));

    if (m_highlightEnd - m_highlightStart > 0.0) {
        const double start = double(frame.firstSample) / rate;
        const double x0 = (m_highlightStart - start) * frame.pxPerSecond;
        const double x1 = (m_highlightEnd - start) * frame.pxPerSecond;
        // The highlight is given in record seconds; x is measured from the frame's first sample.
        // It is a solid fill, and the curves and markers are drawn over it.
        painter.fillRect(QRect(int(x0), 0, int(x1 - x0), frame.height), QColor(0x11, 0x55, 0x99));
    }

    paintChannels(painter, frame, look, n, pxPerSample);
    paintMarkers(painter, frame, look, pxPerSample);
}

void GeneralDataGraphic::paintGrid(QPainter &painter, const Frame &frame, const Look &look) const
{
    // Major lines every 10 mm, with a dashed line halfway between at 5 mm.
    const double step = frame.pxPerMm * 10.0;
    // A zero or NaN step would make width/step infinite and the loops endless.
    if (!(step > 0.0) || !std::isfinite(step))
        return;
    for (int i = 0; i <= frame.width / step; ++i) {
        const double x = i * step;
        painter.setPen(look.grid);
        painter.drawLine(int(x), 0, int(x), frame.height);
        painter.setPen(look.subGrid);
        painter.drawLine(int(x + step / 2), 0, int(x + step / 2), frame.height);
    }
    for (int j = 0; j <= frame.height / step; ++j) {
        const double y = j * step;
        painter.setPen(look.grid);
        painter.drawLine(0, int(y), frame.width, int(y));
        painter.setPen(look.subGrid);
        painter.drawLine(0, int(y + step / 2), frame.width, int(y + step / 2));
    }
}

void GeneralDataGraphic::paintTimeAxis(QPainter &painter, const Frame &frame, const Look &look, double rate) const
{
    if (!(frame.pxPerSecond > 0.0))
        return;
    // Lines at the record's whole seconds, wherever the frame starts.
    const double start = double(frame.firstSample) / rate;
    const double span = frame.width / frame.pxPerSecond;
    const int fontHeight = painter.fontMetrics().height();
    // Starts at the first whole second at or after start: a frame from 12.4 s gets lines at 13, 14
    // and on. Each label box is one second wide.
    for (double t = std::ceil(start - 1e-9); t <= start + span + 1e-9; t += 1.0) {
        const double x = (t - start) * frame.pxPerSecond;
        painter.setPen(look.secondLine);
        painter.drawLine(int(x), 0, int(x), frame.height);
        painter.setPen(look.text);
        painter.drawText(QRect(int(x + 2), frame.height - fontHeight, int(frame.pxPerSecond), fontHeight),
                         Qt::AlignLeft | Qt::AlignBottom, RizevuCommon::timeToText(t, false));
    }
}

void GeneralDataGraphic::paintChannels(QPainter &painter, const Frame &frame, const Look &look, int channels,
                                       double pxPerSample) const
{
    // Fewer than two samples make no line; the bounds keep the unsigned first sample and the int
    // end valid for the provider call.
    if (frame.endSample - frame.firstSample < 2 || frame.firstSample > std::numeric_limits<unsigned>::max() ||
        frame.endSample > std::numeric_limits<int>::max())
        return;
    const int band = frame.height / channels;
    const int half = band / 2;
    // mmPerUnit × pxPerMm gives pixels per signal unit; the sign flips for inverted display.
    const double yScale = m_mmPerUnit * frame.pxPerMm * (m_inverted ? -1.0 : 1.0);
    const auto drawChannel = [&](int c, const QPen &pen) {
        const QList<float> values =
            m_provider->getSingleChannelDataSamples(unsigned(c), unsigned(frame.firstSample), int(frame.endSample));
        if (values.size() < 2)
            return;
        painter.setPen(pen);
        painter.drawPolyline(SignalCurve::build(values.constData(), values.size(), pxPerSample, yScale,
                                                double(half + c * band)));
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // An out-of-range highlight draws every channel in the normal pen.
    if (m_highlightedChannel < 0 || m_highlightedChannel >= channels) {
        for (int c = 0; c < channels; ++c)
            drawChannel(c, look.signal);
    } else {
        for (int c = 0; c < channels; ++c) {
            if (c != m_highlightedChannel)
                drawChannel(c, look.dimmedSignal);
        }
        // The highlighted channel is drawn last, so it lies over the dimmed ones.
        drawChannel(m_highlightedChannel, look.signal);
    }
    painter.restore();
}

void GeneralDataGraphic::paintMarkers(QPainter &painter, const Frame &frame, const Look &look, double pxPerSample) const
{
    painter.save();
    // Marker lines are drawn without antialiasing, so they stay one pixel sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics = painter.fontMetrics();
    // With no selection this is -1.
    const qint64 selectedSample = markerSample(m_selectedMarker);
    // Binary search to the first marker in the frame, then every marker up to lastMarker
    // inclusive.
    for (auto it = lowerMarker(frame.firstSample); it != m_markers.cend() && it->first <= frame.lastMarker; ++it) {
        // A marker at the right edge stays on the last column.
        const int x = std::min(int(double(it->first - frame.firstSample) * pxPerSample), frame.width - 1);
        painter.setPen(it->first == selectedSample ? look.selectedMarker : look.marker);
        painter.drawLine(x, 0, x, frame.height);
        const QString &text = it->second.text;
        // The label box is exactly as wide as its text, starting 2 px right of the line.
        painter.drawText(QRect(x + 2, 0, metrics.horizontalAdvance(text), metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter.restore();
}

// ------------------------------------------------------------------ events

void GeneralDataGraphic::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scale depends on width and height, so the bar geometry and visible span are recomputed.
    updateScale();
}

void GeneralDataGraphic::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen, and so its DPI, may only be known once the widget is shown.
    updateScale();
}

bool GeneralDataGraphic::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::Enter:
            // The hover timer runs only while the pointer is over the widget.
            m_hoverTimer->start();
            break;
        case QEvent::Leave:
            m_hoverTimer->stop();
            break;
        case QEvent::ScreenChangeInternal:
            // The paper scale follows the screen the graph is shown on.
            updateScale();
            break;
        default:
            break;
        }
    }
    // No event is swallowed; everything continues to normal handling.
    return QWidget::eventFilter(watched, event);
}

void GeneralDataGraphic::drawHover()
{
    // The overlay covers the whole widget; a fresh transparent image is drawn on every tick.
    m_hoverLabel->setFixedSize(size());
    QImage image(size(), QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    const QPoint p = mapFromGlobal(QCursor::pos());
    {
        QPainter painter(&image);
        painter.setPen(cursorPen);
        painter.drawLine(p.x() - 1, 0, p.x() - 1, height());
        // Receivers draw into the same image through this painter, and only while it exists; the
        // scope ends the painter before the pixmap is made.
        emit hoverDraw(painter, p.x() - 1, p.y());
    }
    m_hoverLabel->setPixmap(QPixmap::fromImage(image));
    m_hoverLabel->update();
}

void GeneralDataGraphic::mousePressEvent(QMouseEvent *event)
{
    // A 2 px tolerance around the rounded press position; the leftmost marker in reach wins.
    const QMap<qint64, GraphMarker> near = markersNear(int(std::lround(event->position().x())), 2);
    if (!near.isEmpty()) {
        const int index = markerIndex(near.firstKey());
        if (index != m_selectedMarker) {
            // Selects like selectMarker, but repaints even when the selection is unchanged.
            m_selectedMarker = index >= 0 && index < markerCount() ? index : -1;
            emit markerSelected(m_selectedMarker);
        }
        update();
    } else if (m_selectedMarker != -1) {
        m_selectedMarker = -1;
        emit markerSelected(-1);
        update();
    }
    // Forwarded after the selection is settled, so receivers see the new state.
    emit onMousePressEvent(event);
}

void GeneralDataGraphic::wheelEvent(QWheelEvent *event)
{
    QWidget::wheelEvent(event);
    // 120 units per notch, rounded half away from zero: 60 counts as one notch and 59 as none. A
    // positive delta moves the view back one second per notch; QScrollBar clamps the value to its
    // range.
    const int notches = int(std::lround(event->angleDelta().y() / 120.0));
    m_scrollBar->setValue(m_scrollBar->value() - notches * m_scrollBar->singleStep());
}

// ------------------------------------------------------------------ printing

qint64 GeneralDataGraphic::samplesPerPage(double width, double pxPerSample)
{
    // For example, 1000 px at 0.4 px per sample gives 2500 samples per page.
    const double perPage = std::floor(width / pxPerSample);
    // Also for a sample wider than the page, a rate of 0 or a NaN.
    if (!(perPage >= 1.0))
        return 1;
    // The cap keeps the count inside qint64.
    return qint64(std::min(perPage, 1e15));
}

qint64 GeneralDataGraphic::pageCount(qint64 samples, qint64 perPage)
{
    perPage = std::max<qint64>(1, perPage);
    // Ceiling division: 10001 samples at 2500 per page gives 5 pages; an empty record still gets
    // one page.
    return samples > 0 ? (samples + perPage - 1) / perPage : 1;
}

GeneralDataGraphic::PrintPlan GeneralDataGraphic::printPlan(QPagedPaintDevice *printer) const
{
    PrintPlan plan;
    if (!printer)
        return plan;
    // A printer's or PDF writer's resolution is its logical one.
    const int resolution = printer->logicalDpiX();
    // 600 dpi gives about 23.6 px/mm.
    plan.pxPerMm = resolution / 25.4;
    const QRect paint = printer->pageLayout().paintRectPixels(resolution);
    // A 20 mm margin on every side; the space left is clamped to 0 on a tiny page.
    plan.margin = int(20.0 * plan.pxPerMm);
    plan.width = std::max(0, paint.width() - 2 * plan.margin);
    plan.height = std::max(0, paint.height() - 2 * plan.margin);
    plan.pxPerSecond = m_mmPerSecond * plan.pxPerMm;
    const double rate = samplingRate();
    // An infinite width per sample makes samplesPerPage fall back to 1.
    plan.pxPerSample = rate > 0.0 ? plan.pxPerSecond / rate : std::numeric_limits<double>::infinity();
    // A record without a usable rate prints one empty page.
    plan.samples = rate > 0.0 ? sampleCount() : 0;
    plan.samplesPerPage = samplesPerPage(plan.width, plan.pxPerSample);
    plan.pages = pageCount(plan.samples, plan.samplesPerPage);
    return plan;
}

GeneralDataGraphic::PrintResult GeneralDataGraphic::print(QPagedPaintDevice *printer, const PrintProgress &progress)
{
    // Printing needs a record and a device.
    if (!m_provider || !printer)
        return PrintResult::NoRecord;
    const PrintPlan plan = printPlan(printer);
    const Look look = printLook();

    QPainter painter;
    if (!painter.begin(printer))
        return PrintResult::Failed;
    // From here on the graph's origin is the margin corner, so negative y draws into the top
    // margin.
    painter.translate(plan.margin, plan.margin);
    // The scale is 1/mmPerUnit units per millimetre with two decimals: at 10 mm per unit it reads
    // 0.10 and the unit suffix.
    const QString scaleText = QString::number(1.0 / m_mmPerUnit, 'f', 2) + QStringLiteral("мкВ/мм");
    for (qint64 page = 0; page < plan.pages; ++page) {
        // The callback is asked before each page; a false answer ends the painter and cancels.
        if (progress && !progress(page, plan.pages)) {
            painter.end();
            return PrintResult::Cancelled;
        }
        // New pages only between pages; the first page already exists after begin.
        if (page > 0 && !printer->newPage()) {
            painter.end();
            return PrintResult::Failed;
        }
        painter.setClipRect(0, 0, plan.width, plan.height);
        painter.fillRect(0, 0, plan.width, plan.height, Qt::white);
        Frame frame;
        frame.width = plan.width;
        frame.height = plan.height;
        frame.pxPerMm = plan.pxPerMm;
        frame.pxPerSecond = plan.pxPerSecond;
        frame.firstSample = page * plan.samplesPerPage;
        frame.endSample = std::min(plan.samples, frame.firstSample + plan.samplesPerPage);
        // lastMarker covers the full page width even on a short last page, so markers past the
        // samples at that end are still drawn.
        frame.lastMarker = frame.firstSample + plan.samplesPerPage - 1;
        paintFrame(painter, frame, look);
        // The scale stands on the top edge of the graph, in the margin.
        painter.setClipping(false);
        painter.setPen(look.text);
        // The baseline at minus the descent puts the whole text just above the graph's top edge.
        painter.drawText(QPoint(0, -painter.fontMetrics().descent()), scaleText);
    }
    // Only a successful end of the painter reports the job as printed.
    return painter.end() ? PrintResult::Printed : PrintResult::Failed;
}
