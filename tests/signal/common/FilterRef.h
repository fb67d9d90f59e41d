#pragma once
// Reference outputs from tools/ref_filters.py (scipy.signal), generated once
// per test program into a temporary folder, and helpers to compare with them.

#include "KrTest.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>

class AbstractFilter;

namespace filterref {

class Reference
{
public:
    // Runs the reference script; false (with the reason in unavailableReason())
    // when python3/scipy is missing.
    bool generate();
    bool available() const { return m_available; }
    QString unavailableReason() const { return m_why; }

    QList<float> floats(const QString &name) const;
    QList<double> doubles(const QString &name) const;

private:
    QByteArray read(const QString &name) const;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_available = false;
    QString m_why;
};

// Largest |ours - ref| divided by the largest |ref|: the error relative to the
// output's peak, so that near-zero samples do not dominate.
double peakRelativeError(const QList<float> &ours, const QList<double> &ref);

QString fmt(double v);

// Steady-state gain of a filter at f (0 <= f <= fs/2), measured by running a
// sine through it for settleSeconds and then projecting the output on sine and
// cosine over whole periods (about 10 s of them). At 0 Hz the input is 1, at
// fs/2 it alternates +1/-1, and the gain is the output's projection on it.
double measuredGain(AbstractFilter &filter, double fs, double f, double settleSeconds);

} // namespace filterref
