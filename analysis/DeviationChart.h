#pragma once

#include "analysis/BaseDataSequenceWidget.h"

#include <QMap>

// The histogram of the R-R intervals of the analysis window: one bar per RR
// value, heights in percent of all intervals scaled so that the modal value
// (its share AMo in whole percent) reaches the top, a percent axis on the
// left and the values under the bars. The tooltip lists every value with its
// share and count. The bars follow the model at every paint; the tooltip is
// built when the model is set.
class DeviationChart : public BaseDataSequenceWidget
{
    Q_OBJECT
public:
    explicit DeviationChart(QWidget *parent = nullptr);

    QString title() const override;
    void setExperiment(Experiment *experiment) override;

    // The share of the modal value in whole percent (rounded down) of a
    // histogram; 0 for an empty one.
    static int amo(const QMap<int, int> &histogram, int maxCount);
    // The percent step of the axis for a row height and a plot height: 0.5,
    // 1, 2, 4, 8 or 16.
    static double percentStep(double rowHeight, double plotHeight, int amo);

    void drawHistogram(QPainter *painter, const QRect &rect);

protected:
    void paintContent(QPainter *painter) override;
    void paintEvent(QPaintEvent *event) override;
};
