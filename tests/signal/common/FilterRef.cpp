/*
 * Builds and reads the scipy reference outputs used by the filter tests, and measures a filter's
 * gain directly. Reference::generate runs tools/ref_filters.py into a fresh temporary folder and
 * marks the object available only when the script's output ends in "ok". floats and doubles then
 * copy the raw bytes of a named file in that folder into a list. Both go through read, which uses
 * m_dir, so generate must have been called first. peakRelativeError compares a float output with a
 * double reference, and measuredGain drives an AbstractFilter with a test tone.
 */
#include "FilterRef.h"

#include "signal/filters/AbstractFilter.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace filterref {

bool Reference::generate()
{
    // Cleared first so that a failed rerun does not leave an earlier success standing.
    m_available = false;
    if (!krtest::havePython()) {
        m_why = QStringLiteral("python3 is not installed");
        return false;
    }
    // Each call makes a new folder; replacing the old QTemporaryDir removes the earlier folder and
    // its files.
    m_dir = std::make_unique<QTemporaryDir>();
    const QByteArray out = krtest::runPython(QStringLiteral("tools/ref_filters.py"), {m_dir->path()});
    // Success is judged only by the trimmed output ending in "ok"; the exit status is not looked
    // at here.
    if (!out.trimmed().endsWith("ok")) {
        m_why = QStringLiteral("tools/ref_filters.py failed (python3-scipy missing?)");
        return false;
    }
    m_available = true;
    return true;
}

QList<float> Reference::floats(const QString &name) const
{
    const QByteArray raw = read(name);
    // The count rounds down, so trailing bytes that do not fill a whole value are dropped; a
    // missing file gives an empty list. Bytes are taken in host order.
    QList<float> v(raw.size() / qsizetype(sizeof(float)));
    memcpy(v.data(), raw.constData(), size_t(v.size()) * sizeof(float));
    return v;
}

QList<double> Reference::doubles(const QString &name) const
{
    const QByteArray raw = read(name);
    QList<double> v(raw.size() / qsizetype(sizeof(double)));
    memcpy(v.data(), raw.constData(), size_t(v.size()) * sizeof(double));
    return v;
}

QByteArray Reference::read(const QString &name) const
{
    QFile f(m_dir->filePath(name));
    // A missing file only warns; readAll on the unopened file returns empty bytes.
    if (!f.open(QIODevice::ReadOnly))
        qWarning() << "missing reference file" << name;
    return f.readAll();
}

double peakRelativeError(const QList<float> &ours, const QList<double> &ref)
{
    // Lists of different lengths, or an empty reference, give infinity so that any tolerance check
    // fails.
    if (ours.size() != ref.size() || ref.isEmpty())
        return INFINITY;
    double maxErr = 0.0, peak = 0.0;
    for (qsizetype i = 0; i < ref.size(); ++i) {
        const double e = std::fabs(double(ours[i]) - ref[i]);
        // Every comparison with NaN is false, so a NaN error enters here and is stored as
        // infinity.
        if (!(e <= maxErr)) // also catches NaN
            maxErr = std::isnan(e) ? INFINITY : e;
        peak = std::max(peak, std::fabs(ref[i]));
    }
    // An all-zero reference has no peak to divide by, so the absolute error is returned.
    return peak > 0.0 ? maxErr / peak : maxErr;
}

QString fmt(double v)
{
    return QString::number(v, 'g', 6);
}

double measuredGain(AbstractFilter &filter, double fs, double f, double settleSeconds)
{
    constexpr double kPi = 3.14159265358979323846;
    const int settle = int(fs * settleSeconds);
    // Example: fs = 250 and f = 2 give 20 periods and measure = 20 x 250 / 2 = 2500 samples, 10 s.
    // At f = 0 the count is 1 and measure falls back to fs samples.
    const int periods = std::max(1, int(std::round(10.0 * f)));
    const int measure = f > 0 ? int(std::round(periods * fs / f)) : int(fs);
    double s = 0.0, c = 0.0, dc = 0.0;
    for (int i = 0; i < settle + measure; ++i) {
        const double ph = 2.0 * kPi * f * i / fs;
        // Sine strictly between 0 and fs/2, constant 1 at 0 Hz, and otherwise +1 on even and -1 on
        // odd samples.
        const float x = float(f > 0 && f < fs / 2 ? std::sin(ph) : (f == 0 ? 1.0 : (i % 2 ? -1.0 : 1.0)));
        const double y = filter.InternalProcess(x);
        if (i >= settle) {
            s += y * std::sin(ph);
            c += y * std::cos(ph);
            dc += y * x;
        }
    }
    if (f == 0 || f >= fs / 2)
        return std::fabs(dc / measure);
    // The amplitude of the projection: a unit sine over N samples gives s near N/2, so 2 x (N/2) /
    // N = 1.
    return 2.0 * std::sqrt(s * s + c * c) / measure;
}

} // namespace filterref
