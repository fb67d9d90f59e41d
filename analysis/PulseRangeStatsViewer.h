#pragma once

#include "analysis/BaseDataSequenceWidget.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QList>

// Pulse ranges as pairs of bars, one numbered slot per range (the maximum
// behind, the minimum in front), over a value grid in beats per minute, with
// a tooltip listing every pair as max/min. The title reads "Blood pressure"
// while the program computes blood pressure instead of pulse ranges.
class PulseRangeStatsViewer : public BaseDataSequenceWidget
{
    Q_OBJECT
public:
    static const QColor maxBrushColor;
    static const QColor maxPenColor;
    static const QColor minBrushColor;
    static const QColor minPenColor;

    explicit PulseRangeStatsViewer(QWidget *parent = nullptr);

    QString title() const override;

    void setValues(const QList<PulseRangeSample> &samples);
    void addValue(const PulseRangeSample &sample);
    void clear();
    QList<PulseRangeSample> values() const { return m_samples; }
    void setWidthFollowsCount(bool follows);
    void updateMinimumWidth();
    void updateToolTip();

    // The top of the value axis for the largest maximum: 70 at least, else
    // the maximum rounded up to tens (in 64 bits: any int maximum has one).
    static qint64 axisTop(int largestMax);

    void drawRanges(QPainter *painter, const QRect &rect);

protected:
    void paintContent(QPainter *painter) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PulseRangeSample> m_samples;
    bool m_widthFollowsCount = false;
};
