#pragma once
// Synthetic P-QRS-T trains (sums of Gaussians, in mV) for the ECG tests, with
// optional baseline wander and white noise from a fixed seed.

#include <QList>

#include <cmath>
#include <random>
#include <vector>

namespace ecgsynth {

struct Train
{
    QList<float> samples;
    std::vector<double> rTimes; // seconds
};

inline void addWave(QList<float> &x, double fs, double centre, double amplitude, double width)
{
    const int from = std::max(0, int((centre - 5 * width) * fs));
    const int to = std::min(int(x.size()) - 1, int((centre + 5 * width) * fs));
    for (int i = from; i <= to; ++i) {
        const double t = (i / fs - centre) / width;
        x[i] += float(amplitude * std::exp(-0.5 * t * t));
    }
}

// Beats with the given R-R intervals (s), the first R at `first` seconds, over
// `seconds` of signal. `sign` -1 gives an inverted lead.
inline Train make(double fs, double seconds, const std::vector<double> &rr, double first = 0.7,
                  double wander = 0.1, double noise = 0.01, double sign = 1.0, unsigned seed = 7)
{
    Train train;
    const int n = int(seconds * fs);
    train.samples = QList<float>(n, 0.0f);
    double t = first;
    for (std::size_t k = 0; t < seconds - 0.3; ++k) {
        train.rTimes.push_back(t);
        addWave(train.samples, fs, t - 0.17, 0.15 * sign, 0.022);  // P
        addWave(train.samples, fs, t - 0.028, -0.12 * sign, 0.008); // Q
        addWave(train.samples, fs, t, 1.1 * sign, 0.010);           // R
        addWave(train.samples, fs, t + 0.028, -0.3 * sign, 0.009);  // S
        addWave(train.samples, fs, t + 0.27, 0.3 * sign, 0.045);    // T
        t += rr[k % rr.size()];
    }
    std::mt19937 gen(seed);
    std::normal_distribution<double> white(0.0, noise);
    for (int i = 0; i < n; ++i)
        train.samples[i] += float(wander * std::sin(2 * M_PI * 0.3 * i / fs) + (noise > 0 ? white(gen) : 0.0));
    return train;
}

} // namespace ecgsynth
