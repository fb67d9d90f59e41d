#pragma once
// Filters a whole list once through a fresh chain: notch, then low-pass, then
// high-pass (fourth-order Butterworth). No state is kept between calls.

#include <QList>
#include <QObject>

class DataFilterTool : public QObject
{
    Q_OBJECT
public:
    explicit DataFilterTool(QObject *parent = nullptr);

    // Returns the filtered copy of `data`. A frequency of 0 or less leaves that
    // filter out; the notch has a bandwidth of 1 Hz.
    static QList<float> process(QList<float> &data, double fs, float lpf, float hpf, float bsf);
};
