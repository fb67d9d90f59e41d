#pragma once

#include "analysis/BaseDataSequenceWidget.h"

#include <QColor>
#include <QList>

class QCheckBox;

// The RR spectrum of the analysis window as one bar per frequency step,
// coloured by the band the frequency falls in (VLF, LF, HF, UHF; a frequency
// on the border of two bands takes the later one's colour), over a frequency
// axis in Hz and a power axis. The header's "Use Smoothing" switches the
// smoothing of the RR values before the spectrum. With fewer than 16
// accepted intervals the view says so instead.
class RRSpectrumWidget : public BaseDataSequenceWidget
{
    Q_OBJECT
public:
    // Colours of the first four bands; the last band (the total range) colours nothing.
    static const QList<QColor> bandColors;
    static constexpr int minimumIntervals = 16;

    explicit RRSpectrumWidget(QWidget *parent = nullptr);

    QString title() const override;
    void setExperiment(Experiment *experiment) override;

    QCheckBox *smoothingBox() const { return m_smoothing; }

    // Rounds up to one significant digit: 0.037 to 0.04, 3.2 to 4, 123 to
    // 200; 0, negative and non-finite values give 0.
    static double roundUpOneDigit(double value);

    void drawSpectrum(QPainter *painter, const QRect &rect);

protected:
    void paintContent(QPainter *painter) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCheckBox *m_smoothing = nullptr;
};
