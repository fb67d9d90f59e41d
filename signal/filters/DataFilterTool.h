#pragma once
// Filters a whole list once through a fresh chain: notch, then low-pass, then
// high-pass (fourth-order Butterworth). No state is kept between calls.

#include <QList>
#include <QObject>

#include <memory>
#include <vector>

class AbstractFilter;

class DataFilterTool : public QObject
{
    Q_OBJECT
public:
    explicit DataFilterTool(QObject *parent = nullptr);

    // Returns the filtered copy of `data`. A frequency of 0 or less leaves that
    // filter out; the notch has a bandwidth of 1 Hz.
    static QList<float> process(QList<float> &data, double fs, float lpf, float hpf, float bsf);

    // The chain of process() kept between calls: samples run through it in
    // consecutive pieces come out as one call over all of them gives them.
    class Chain
    {
    public:
        Chain(double fs, float lpf, float hpf, float bsf);
        ~Chain();
        Chain(const Chain &) = delete;
        Chain &operator=(const Chain &) = delete;
        // In place.
        void process(float *samples, int count);

    private:
        std::vector<std::unique_ptr<AbstractFilter>> m_filters;
    };
};
