/*
 * Hosts the ECG graph and routes R-peak edits from the mouse, the hover hint and the context menu
 * into replaceRPeak. replaceRPeak copies the Experiment's sorted peak times, removes and/or
 * inserts one peak, hands the list back with setRPeaks, and emits changed(). It then selects a
 * marker among the peaks stored afterwards. The graph's paper speed and vertical scale follow the
 * application settings, which the wheel filter also changes. The edits share m_provider,
 * m_experiment and m_pendingMoveSample, and setData resets the pending move.
 */
#include "analysis/ECGGraphic.h"

#include "analysis/Experiment.h"
#include "analysis/GeneralDataGraphic.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "kit/StyleHelper.h"
#include "kit/TimeEdit.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"
#include "records/RecordFileGroup.h"
#include "records/providers/GeneralDataProvider.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Null when there is no model instance; callers then skip everything tied to settings.
CorvaneSettings *applicationSettings()
{
    CorvaneModel *model = CorvaneModel::Instance();
    return model ? model->settings() : nullptr;
}

// Index of the peak nearest to the time in an ascending list; -1 for an empty list.
qsizetype nearestPeak(const QList<double> &peaks, double ms)
{
    if (peaks.isEmpty())
        return -1;
    // The nearest peak is either the first one not before ms or the one just before it. Ties go to
    // the earlier peak: with peaks 100 and 300, a time of 200 returns index 0, and a time past the
    // last peak returns the last.
    const auto it = std::lower_bound(peaks.cbegin(), peaks.cend(), ms);
    qsizetype i = it - peaks.cbegin();
    if (i == peaks.size() || (i > 0 && ms - peaks.at(i - 1) <= peaks.at(i) - ms))
        --i;
    return i;
}

} // namespace

ECGGraphic::ECGGraphic(QWidget *parent) : QWidget(parent)
{
    m_graph = new GeneralDataGraphic(this);
    m_graph->setGridVisible(true);
    m_graph->setContextMenuPolicy(Qt::CustomContextMenu);
    m_graph->setMinimumHeight(160);
    m_graph->installEventFilter(this);

    connect(StyleHelper::Instance(), &StyleHelper::changed, this, &ECGGraphic::applyThemeColors);
    applyThemeColors();
    connect(m_graph, &GeneralDataGraphic::hoverDraw, this, &ECGGraphic::drawHoverHint);

    // The graph is the connection context, so these updates stop with it. The vertical scale is
    // the reciprocal of the µV/mm setting, so 10 gives 0.1; the floor of 0.0001 avoids dividing by
    // zero or a negative setting.
    if (CorvaneSettings *settings = applicationSettings()) {
        connect(settings, &CorvaneSettings::changedVisualXOfflineMMPerSecond, m_graph,
                [this](int v) { m_graph->setMmPerSecond(float(v)); });
        connect(settings, &CorvaneSettings::changedVisualYOfflineScaleMKVPerMM, m_graph,
                [this](int v) { m_graph->setMmPerUnit(float(1.0 / std::max(0.0001, double(v)))); });
        m_graph->setMmPerSecond(float(settings->getVisualXOfflineMMPerSecond()));
        m_graph->setMmPerUnit(float(1.0 / std::max(0.0001, double(settings->getVisualYOfflineScaleMKVPerMM()))));
    }

    // A time range that stays ordered; the application does not show it.
    m_startTimeEdit = new TimeEdit();
    // Created without a parent, so the destructor deletes them.
    m_endTimeEdit = new TimeEdit();
    const auto ms = [](const QTime &t) { return t.isValid() ? t.msecsSinceStartOfDay() : 0; };
    // Moving one end past the other drags the other end along. The resulting timeChanged of the
    // other edit finds the range ordered again and changes nothing, so the two handlers do not
    // loop.
    connect(m_startTimeEdit, &QTimeEdit::timeChanged, this, [this, ms](QTime start) {
        if (ms(start) > ms(m_endTimeEdit->time()))
            m_endTimeEdit->setTime(start);
    });
    connect(m_endTimeEdit, &QTimeEdit::timeChanged, this, [this, ms](QTime end) {
        if (ms(end) < ms(m_startTimeEdit->time()))
            m_startTimeEdit->setTime(end);
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_graph, 1);

    connect(m_graph, &GeneralDataGraphic::markerSelected, this, &ECGGraphic::markerSelected);
    connect(m_graph, &GeneralDataGraphic::onMousePressEvent, this, &ECGGraphic::editWithMouse);
    connect(m_graph, &QWidget::customContextMenuRequested, this, &ECGGraphic::openMenu);
}

ECGGraphic::~ECGGraphic()
{
    delete m_startTimeEdit;
    delete m_endTimeEdit;
}

void ECGGraphic::applyThemeColors()
{
    m_graph->backgroundColor = StyleHelper::ThemeColor(QStringLiteral("--n-bg"), Qt::white);
    m_graph->secondLinePen.setColor(StyleHelper::ThemeColor(QStringLiteral("--n-grid-time"), QColor(0xBB, 0xBB, 0xBB)));
    m_graph->gridPen.setColor(StyleHelper::ThemeColor(QStringLiteral("--n-grid-line"), QColor(0xEE, 0xEE, 0xEE)));
    m_graph->subGridPen.setColor(StyleHelper::ThemeColor(QStringLiteral("--n-grid-sub-line"), QColor(0xEE, 0xEE, 0xEE)));
    m_graph->textPen.setColor(StyleHelper::ThemeColor(QStringLiteral("--n-text"), QColor(0xEE, 0xEE, 0xEE)));
    m_graph->markerPen.setColor(QColor(0x11, 0x55, 0x99));
    m_graph->signalPen.setColor(QColor(0xCC, 0x44, 0x44));
    // The other channels recede behind the analysed one: light grey on the
    // light background, the time lines' grey on the dark one.
    m_graph->dimmedSignalPen.setColor(StyleHelper::Instance()->isDark()
                                          ? StyleHelper::ThemeColor(QStringLiteral("--n-grid-time"), QColor(0x6F, 0x6F, 0x6F))
                                          : QColor(0xCC, 0xCC, 0xCC));
    m_graph->update();
}

void ECGGraphic::setData(GeneralDataProvider *provider, Experiment *experiment)
{
    if (provider) {
        // Limited before the conversion: a header may claim more seconds
        // than an int holds.
        const double duration = provider->getDurationSeconds();
        const int seconds = duration > 0 ? int(std::min(duration, 24.0 * 3600 - 1)) : 0;
        // The limit of 86399 s gives 23:59:59, the latest time a QTime holds.
        const QTime maximum = QTime(0, 0).addSecs(seconds);
        m_startTimeEdit->setMaxTimeAndAutoFormat(maximum, false);
        m_endTimeEdit->setMaxTimeAndAutoFormat(maximum, false);
    }
    m_provider = provider;
    m_experiment = experiment;
    // A pending move refers to a sample of the previous record, so it is dropped.
    m_pendingMoveSample = -1;
    m_graph->setDataProvider(provider);
}

double ECGGraphic::samplingRate() const
{
    // 0 without a record; the edits treat a rate that is not positive as "no editing".
    return m_provider ? double(m_provider->getSamplingRate()) : 0.0;
}

void ECGGraphic::showRPeaks()
{
    if (!m_experiment)
        return;
    const double rate = samplingRate();
    // At the sample each peak lies on (the nearest one), as the edits find them.
    for (double t : m_experiment->rPeaks())
        m_graph->addMarker(-1, qint64(std::llround(t * rate / 1000.0)), QStringLiteral("R"), false);
    m_graph->update();
}

void ECGGraphic::clearMarkers()
{
    m_graph->clearMarkers();
}

void ECGGraphic::showRPeak(int index)
{
    if (!m_experiment || index < 0 || index >= m_experiment->rPeaks().size())
        return;
    m_graph->selectMarker(index);
    // Peak times are in milliseconds, while centerOn takes seconds.
    m_graph->centerOn(float(m_experiment->rPeaks().at(index) / 1000.0));
}

void ECGGraphic::setHighlightedChannel(int channel)
{
    m_graph->setHighlightedChannel(channel);
}

// ------------------------------------------------------------------ editing

void ECGGraphic::replaceRPeak(qint64 removeSample, qint64 addSample)
{
    if (!m_provider || !m_experiment || m_experiment->isReadOnly())
        return;
    const double rate = samplingRate();
    if (!(rate > 0.0))
        return;
    // A peak lies on the sample whose time is nearest to it.
    const double halfPeriod = 500.0 / rate;
    const auto within = [&](const QList<double> &peaks, double ms) {
        const qsizetype i = nearestPeak(peaks, ms);
        return i >= 0 && std::abs(peaks.at(i) - ms) <= halfPeriod ? i : qsizetype(-1);
    };

    const QList<double> &before = m_experiment->rPeaks();
    QList<double> peaks = before;
    bool edited = false;
    double removedMs = -1.0;
    if (removeSample >= 0) {
        removedMs = double(removeSample) * 1000.0 / rate;
        const qsizetype i = within(peaks, removedMs);
        if (i >= 0) {
            // The stored time replaces the clicked one, so the selection after the edit starts
            // from the peak actually removed.
            removedMs = peaks.at(i);
            peaks.removeAt(i);
            edited = true;
        }
    }
    double addedMs = -1.0;
    if (addSample >= 0) {
        // A peak stays inside the record.
        const qint64 last = std::max<qint64>(0, qint64(m_provider->getDurationSamples()) - 1);
        addedMs = double(std::min(addSample, last)) * 1000.0 / rate;
        const qsizetype i = within(peaks, addedMs);
        if (i >= 0) {
            addedMs = peaks.at(i); // merges with the peak already there
        } else {
            // lower_bound keeps the list ascending, as nearestPeak and the stored list require.
            peaks.insert(std::lower_bound(peaks.begin(), peaks.end(), addedMs), addedMs);
            edited = true;
        }
    }
    // A move by less than a sample puts the peak back where it was.
    if (edited && peaks != before) {
        m_experiment->setRPeaks(peaks);
        emit changed();
    }

    // The owner has rebuilt the markers from the stored peaks inside changed().
    const QList<double> &stored = m_experiment->rPeaks();
    if (addSample >= 0) {
        const qsizetype i = within(stored, addedMs);
        m_graph->selectMarker(int(i));
    } else if (removeSample >= 0 && !stored.isEmpty()) {
        // The peak before the place of the removal (the first one when none is before it).
        const qsizetype next = std::upper_bound(stored.cbegin(), stored.cend(), removedMs) - stored.cbegin();
        // With stored peaks 100 and 500 after removing 300, upper_bound gives 1, so index 0 (the
        // 100 ms peak) is selected.
        m_graph->selectMarker(int(std::max<qsizetype>(0, next - 1)));
    }
}

void ECGGraphic::editWithMouse(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_provider || !(samplingRate() > 0.0))
        return;
    qint64 sample = -1;
    double seconds = 0.0;
    QList<float> values;
    QMap<qint64, GraphMarker> near;
    // Looks up the sample under the click and, within 4 px of it, the markers keyed by sample. The
    // key order makes firstKey the earliest of them.
    m_graph->inspectAt(int(std::lround(event->position().x())), sample, seconds, values, near, 4);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Only exactly Alt or exactly Control edits. Without a marker nearby, Control removes the
    // clicked sample, which removes a peak only if one lies within half a sample period.
    if (modifiers == Qt::AltModifier)
        replaceRPeak(-1, sample);
    else if (modifiers == Qt::ControlModifier)
        replaceRPeak(near.isEmpty() ? sample : near.firstKey(), -1);
}

void ECGGraphic::drawHoverHint(QPainter &painter, int x, int y)
{
    // A hover has no event of its own, so the modifiers are read from the current keyboard state.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    if (modifiers.testFlag(Qt::AltModifier)) {
        painter.setPen(QColor(0x42, 0xA6, 0x1B));
        painter.drawLine(x, 0, x, m_graph->height());
        painter.drawText(QPoint(x + 4, y), QStringLiteral("+ ") + tr("Добавить пик"));
        return;
    }
    qint64 sample = -1;
    double seconds = 0.0;
    QList<float> values;
    QMap<qint64, GraphMarker> near;
    m_graph->inspectAt(x, sample, seconds, values, near, 4);
    if (near.isEmpty())
        return;
    // The peak takes the cursor's place.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // Clears everything drawn so far in the hint layer before the peak line is drawn.
    painter.fillRect(painter.window(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int peakX = m_graph->sampleToX(near.firstKey());
    painter.setPen(QColor(0x00, 0xCC, 0xFF));
    painter.drawLine(peakX, 0, peakX, m_graph->height());
    if (modifiers.testFlag(Qt::ControlModifier)) {
        painter.setPen(QColor(0xCC, 0x33, 0x00));
        painter.drawText(QPoint(x, y), QStringLiteral("- ") + tr("Удалить пик"));
    }
}

void ECGGraphic::openMenu(const QPoint &pos)
{
    if (!m_provider || !(samplingRate() > 0.0))
        return;
    // A pending move takes this right click as its target instead of opening the menu. It is
    // cleared before the edit, so the move ends even if the edit changes nothing.
    if (m_pendingMoveSample >= 0) {
        const qint64 peak = m_pendingMoveSample;
        m_pendingMoveSample = -1;
        replaceRPeak(peak, m_graph->xToSample(pos.x()));
        return;
    }
    GraphicMenu menu(pos, m_provider, m_graph, this);
    menu.exec(QCursor::pos());
}

bool ECGGraphic::eventFilter(QObject *watched, QEvent *event)
{
    // Only wheel events of the graph are handled here; every other event goes to the base filter.
    if (watched != m_graph || event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    CorvaneSettings *settings = applicationSettings();
    const Qt::KeyboardModifiers modifiers = wheel->modifiers();
    if (settings && (modifiers == Qt::AltModifier || modifiers == Qt::ControlModifier)) {
        // Alt turns the wheel sideways on some desktops: the horizontal turn counts first.
        int step = int(std::lround(wheel->angleDelta().x() / 120.0));
        if (step == 0)
            step = int(std::lround(wheel->angleDelta().y() / 120.0));
        if (modifiers == Qt::AltModifier)
            settings->setVisualYOfflineScaleMKVPerMM(settings->getVisualYOfflineScaleMKVPerMM() - step);
        else
            settings->setVisualXOfflineMMPerSecond(settings->getVisualXOfflineMMPerSecond() - step);
        wheel->accept();
        return true;
    }
    // Without exactly Alt or Control (or without settings), the event is not consumed and reaches
    // the graph, which scrolls.
    wheel->ignore();
    return false;
}
