#pragma once

#include "foundation/ConnectionHelper.h"
#include "kit/ScreenDensity.h"
#include "live/SampleRing.h"
#include "signal/montage/MontageChannel.h"

#include <QImage>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class DrawableWidget;
class QScreen;
class UpdateTimer;

// The live sweep: every visible channel has a baseline, samples are written
// from left to right by a pen that wraps at the right edge and overwrites the
// oldest trace, and the scale is physical (mm per second across, signal units
// per mm upwards) so that the grid shows true centimetres.
//
// Nothing is painted on the widget itself: the grid, the traces, the labels,
// the time-placed marks and the measuring overlay are stacked child layers.
// New samples are drawn incrementally into a persistent sweep image; only the
// strip they touch is repainted.
class SignalGraphic : public QWidget
{
    Q_OBJECT
public:
    explicit SignalGraphic(QWidget *parent = nullptr);
    ~SignalGraphic() override;

    // Scale and appearance. Values that are not positive and finite are ignored.
    void setMmPerSecond(double mm);
    void setUnitsPerMm(double units);
    void setSamplingRate(double hz);
    void setAntialiasing(bool on);
    void setRawGraphicMode(bool on);
    void setLineWidth(float width);
    // Roles: 0 second marks, 1 time labels, 2 ticks and channel names, 3 grid,
    // 4 half-centimetre grid, 5 background, 6 annotations.
    void setColor(int role, const QColor &colour);
    void setSecondsLabels(bool on);
    void setShowChannelNames(bool on);
    void setDrawingStyle(int style);
    void setBaselineLayout(int layout);
    void setGridHidden(bool hidden);
    void setStaticMode(bool on);

    // Screen dots per centimetre. It follows the physical DPI of the screen
    // the widget is on until a value is set here, which then stays.
    void setDotsPerCm(double dotsPerCm);
    double dotsPerCm() const { return m_dotsPerCm; }
    // Dots per centimetre for a screen's physical DPI; a DPI that is not finite
    // or lies outside 30..1000 falls back to the logical DPI (then to 96).
    static double dotsPerCmForDpi(double physicalDpi, double logicalDpi);
    // Replaces the reading of a screen's physical DPI (tests); nullptr restores it.
    using PhysicalDpiProbe = ScreenDensity::PhysicalDpiProbe;
    static void setPhysicalDpiProbe(PhysicalDpiProbe probe);

    double pixelsPerSample() const { return m_pixelsPerSample; }
    double pixelsPerUnit() const { return m_pixelsPerUnit; }
    int drawStep() const { return m_drawStep; }
    double mmPerSecond() const { return m_mmPerSecond; }
    double samplingRate() const { return m_samplingRate; }

    // Channels.
    void setChannels(const QStringList &names);
    QStringList channels() const { return m_channelNames; }
    QStringList visibleChannels() const { return m_visibleNames; }
    void setVisibleChannels(const QStringList &names);
    void setChannelScale(int index, double scale);
    double channelScale(int index) const;
    void clearChannels();
    void setMontage(const QList<MontageChannel> &montage);
    // Baseline y of every visible channel, in drawing order.
    QList<double> baselines() const { return m_baselines; }

    // Data: channel-wise blocks in the order of channels().
    void addData(const QList<QList<float>> &block);
    void setData(const QList<QList<float>> &block, int startSecond);
    void setStartSecond(int second);
    void clearData();
    // Samples of a channel that wait to be drawn.
    int pendingSamples(int channel) const;
    // Samples that were discarded without being drawn because more arrived than
    // fit across the width before the next redraw.
    quint64 droppedSamples() const { return m_droppedSamples; }

    // Annotations, pause, static mode.
    void addAnnotation(const QString &text);
    void addAnnotationAt(const QString &text, qint64 ms);
    void clearTimeLayer();
    void setCursorSeconds(double seconds);
    double cursorSeconds() const { return m_cursorPosition; }
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    double visibleSeconds() const { return m_visibleSpan; }
    int visibleSamples() const { return m_samplesAcross; }
    void setVisibleSeconds(double seconds);

    // The traces drawn so far and the x of the sweep pen.
    const QImage &sweepImage() const { return m_sweepImage; }
    double sweepPosition() const { return m_sweepX; }

    // Measuring overlay (SignalGraphicOverlay.cpp).
    void addAverageChannel(const QString &name);
    static QString formatVoltage(int value);
    static QString formatDuration(int ms);
    // The text of the ruler now on the overlay; empty when none is drawn.
    QString measurementText() const { return m_measurementText; }

public slots:
    void drawOverlay();

signals:
    void onWheelEvent(int delta, bool ctrl, bool alt);
    void onResized();
    void visibleSecondsChanged(double seconds);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildBackground();
    void resetSweep();
    void addMontageData(const QList<QList<float>> &block);
    // Draws the pending samples into the sweep image and repaints the strip
    // they touched; the samples are consumed.
    void drawPendingSamples();
    void applyPixelsPerSample();
    void applyBufferCapacity();
    // An empty buffer that holds 2 x samplesAcross samples.
    SampleRing emptyBuffer() const;
    void handleResize();
    void readScreenDpi();
    void applyDotsPerCm(double dotsPerCm);
    // The visual scale of the visible channel whose baseline lies nearest to y.
    double scaleNearestTo(int y) const;
    // The names of the sweep's source channels (montage names in montage mode).
    const QStringList &sourceNames() const;
    // A unit text translated under "Generic".
    static QString unitText(const char *text);

    double m_mmPerSecond = 1.0;
    double m_pixelsPerUnit = 1.0;
    double m_samplingRate = 1.0;
    double m_dotsPerCm = 1.0;
    double m_pixelsPerSample = 1.0;
    int m_drawStep = 1;
    float m_lineWidth = 1.0f;
    double m_channelSpacing = 1.0;
    int m_samplesAcross = 1;
    double m_sweepX = 0.0;
    bool m_gridHidden = false;
    bool m_secondsLabels = false;
    int m_startSecond = 0;
    bool m_paused = false;
    bool m_showChannelNames = true;
    double m_visibleSpan = 0.0;
    double m_cursorPosition = 0.0;
    int m_drawingStyle = 0;
    int m_baselineLayout = 1;
    QList<double> m_baselines;
    QList<double> m_lastY;
    QList<double> m_channelScales;
    QList<QPen> m_pens;
    QStringList m_channelNames;
    QStringList m_visibleNames;
    QPen m_timeMarkPen;
    QPen m_textPen;
    QPen m_timeTextPen;
    QPen m_gridPen;
    QPen m_subGridPen;
    QPen m_annotationPen;
    DrawableWidget *m_gridLabel = nullptr;
    QWidget *m_sweepLabel = nullptr;
    DrawableWidget *m_textLabel = nullptr;
    DrawableWidget *m_overlayLabel = nullptr;
    DrawableWidget *m_timeLayer = nullptr;
    DrawableWidget *m_stillLabel = nullptr;
    QImage m_sweepImage;
    QImage m_timeLayerImage;
    QImage m_overlayImage;
    QPoint m_measureStart;
    QPoint m_measureCurrent;
    bool m_measuring = false;
    bool m_rawMode = true;
    bool m_antialiased = false;
    QList<SampleRing> m_buffers;
    QList<SampleRing> m_montageBuffers;
    QStringList m_averageNames;
    QColor m_backgroundColor = Qt::white;
    bool m_staticMode = false;
    UpdateTimer *m_overlayTimer = nullptr;
    UpdateTimer *m_redrawTimer = nullptr;
    ConnectionHelper m_connections;
    QList<MontageChannel> m_montage;

    // Units per mm last set (0 before the first call), kept so that a change of
    // screen can recompute the vertical scale.
    double m_unitsPerMm = 0.0;
    bool m_horizontalScaleSet = false;
    bool m_dotsPerCmFixed = false;
    bool m_wholeSweepDirty = false;
    quint64 m_droppedSamples = 0;
    QString m_measurementText;
};
