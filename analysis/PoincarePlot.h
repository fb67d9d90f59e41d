#pragma once

#include "analysis/BaseDataSequenceWidget.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The scattergram: each R-R interval of the analysis window (up to 300
// accepted intervals from the spectrum offset) plotted against the one
// before it, on a common value axis in the current RR unit. The range comes
// from the data (auto scale) or from two spin boxes in the header; one range
// is kept per unit, the other derived from it, and both are reported by
// signals so that the page can keep them in the settings.
class PoincarePlot : public BaseDataSequenceWidget
{
    Q_OBJECT
public:
    static constexpr int window = 300;

    explicit PoincarePlot(QWidget *parent = nullptr);

    QString title() const override;
    void setExperiment(Experiment *experiment) override;

    // Emits autoScaleOnChanged also when the value is the current one.
    void setAutoScale(bool on);
    bool autoScale() const { return m_autoScale; }
    // A range in beats per minute, converted into the current unit.
    void setRangeBpm(double minBpm, double maxBpm);
    // A range in the current unit: rounded outwards to tens, widened to ten
    // units when empty, the other unit's range derived; an upper bound below
    // 0 is ignored.
    void setRange(int low, int high, bool repaint = true);

    double minMs() const { return m_minMs; }
    double maxMs() const { return m_maxMs; }
    double minBpm() const { return m_minBpm; }
    double maxBpm() const { return m_maxBpm; }

    QDoubleSpinBox *minMsSpin() const { return m_minMsSpin; }
    QDoubleSpinBox *maxMsSpin() const { return m_maxMsSpin; }
    QDoubleSpinBox *minBpmSpin() const { return m_minBpmSpin; }
    QDoubleSpinBox *maxBpmSpin() const { return m_maxBpmSpin; }
    QPushButton *autoScaleButton() const { return m_autoScaleButton; }

    void drawScatter(QPainter *painter, const QRect &rect);

signals:
    void autoScaleOnChanged(bool on);
    void rangeMsChanged(double minMs, double maxMs);
    void rangeBpmChanged(double minBpm, double maxBpm);

protected:
    void onDimensionChanged() override;
    void paintContent(QPainter *painter) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QDoubleSpinBox *createRangeSpinBox(const QString &suffix, double maximum, double value);
    void updateRangeVisibility();
    void syncRangeSpinBoxes();
    void rangeFromSpinBoxes();

    bool m_autoScale = false;
    double m_maxMs = 250;
    double m_maxBpm = 600;
    double m_minMs = 50;
    double m_minBpm = 0;
    QDoubleSpinBox *m_maxMsSpin = nullptr;
    QDoubleSpinBox *m_maxBpmSpin = nullptr;
    QDoubleSpinBox *m_minMsSpin = nullptr;
    QDoubleSpinBox *m_minBpmSpin = nullptr;
    QLabel *m_rangeDash = nullptr;
    QPushButton *m_autoScaleButton = nullptr;
};
