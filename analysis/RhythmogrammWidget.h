#pragma once

#include "analysis/BaseDataSequenceWidget.h"
#include "analysis/Experiment.h"

#include <QList>
#include <QMap>
#include <QMetaObject>

class QScrollBar;

// The rhythmogram: one bar per R-R interval of the record in series order,
// with a value axis, a horizontal scroll bar when the bars do not fit, and
// colours for excluded intervals (red), the selected interval (dark red) and
// the window of intervals the spectrum uses (accent). Three display modes:
// every interval (Original, excluded ones red), the accepted ones only
// (Filtered), and their five-point moving average (Smoothened).
//
// A click on a bar selects it and emits rrClicked(position, series index);
// clicks and tooltips outside the bars do nothing.
class RhythmogrammWidget : public BaseDataSequenceWidget
{
    Q_OBJECT
public:
    // Candidate distances between value labels, smallest first.
    static const QList<int> labelSteps;
    // Bar colours.
    static const QColor normalColor;
    static const QColor excludedColor;
    static const QColor selectedColor;
    // Left edge of the first bar; the value labels lie left of it.
    static constexpr int plotLeft = 28;
    // Number of accepted intervals in the spectrum's window.
    static constexpr int spectrumWindow = 300;

    explicit RhythmogrammWidget(QWidget *parent = nullptr);

    QString title() const override;
    // Stores the model, follows its spectrum window and rebuilds the bars.
    void setExperiment(Experiment *experiment) override;

    // The interval (index in the RR series) drawn as selected; -1 for none.
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selectedIndex; }
    void setMode(Experiment::RhythmogrammMode mode);
    Experiment::RhythmogrammMode mode() const { return m_displayMode; }
    // Bar heights and the value axis start at the smallest value instead of 0.
    void setHeightsFromMinimum(bool fromMinimum);
    bool heightsFromMinimum() const { return m_heightsFromMinimum; }

    // The values drawn as bars; negative ones are excluded intervals.
    QList<float> values() const { return m_shownValues; }
    // Geometry of the last screen paint.
    float barWidth() const { return m_barWidth; }
    int visibleCount() const { return m_visibleCount; }
    int scrollOffset() const { return m_scrollOffset; }
    QScrollBar *scrollBar() const { return m_scrollBar; }

    // The label distance for a value range drawn over a plot height with a
    // font of that height, and the text of a label.
    static int labelStep(float range, int fontHeight, float plotHeight);
    static QString labelText(int value, int step);

    // Rebuilds the shown values from the model and repaints.
    void updateValues();
    void drawIntervals(QPainter *painter, const QRect &rect);

signals:
    // The shown position of the clicked bar and the interval's index in the RR series.
    void rrClicked(int index, int originalIndex);

protected:
    void paintContent(QPainter *painter) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followSpectrumWindow(int offset);
    void showModeMenu(const QPoint &position);
    // The shown position under a point of the view, or -1 outside the bars.
    int positionAt(const QPointF &point) const;
    static bool isExcluded(float value) { return !(value > 0); }

    QList<float> m_shownValues;
    float m_minValue = 0.0f;
    float m_maxValue = 0.0f;
    Experiment::RhythmogrammMode m_displayMode = Experiment::Original;
    QMap<int, float> m_seriesIndexes;
    float m_barLeft = 0.0f;
    float m_barWidth = 0.0f;
    bool m_heightsFromMinimum = false;
    int m_selectedIndex = -1;
    int m_scrollOffset = 0;
    int m_excludedBefore = 0;
    int m_visibleCount = 0;
    int m_plotHeight = 0;
    QScrollBar *m_scrollBar = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
};
