#pragma once
// Reference outputs from tools/ref_filters.py (scipy.signal), generated once
// per test program into a temporary folder, and helpers to compare with them.

#include "KrTest.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>

namespace filterref {

class Reference
{
public:
    // Runs the reference script; false (with a reason) when python3/scipy is missing.
    bool generate(QString *why)
    {
        if (!krtest::havePython()) {
            *why = QStringLiteral("python3 is not installed");
            return false;
        }
        m_dir = std::make_unique<QTemporaryDir>();
        const QByteArray out = krtest::runPython(QStringLiteral("tools/ref_filters.py"), {m_dir->path()});
        if (!out.trimmed().endsWith("ok")) {
            *why = QStringLiteral("tools/ref_filters.py failed (python3-scipy missing?)");
            return false;
        }
        return true;
    }

    QList<float> floats(const QString &name) const
    {
        const QByteArray raw = read(name);
        QList<float> v(raw.size() / qsizetype(sizeof(float)));
        memcpy(v.data(), raw.constData(), size_t(v.size()) * sizeof(float));
        return v;
    }

    QList<double> doubles(const QString &name) const
    {
        const QByteArray raw = read(name);
        QList<double> v(raw.size() / qsizetype(sizeof(double)));
        memcpy(v.data(), raw.constData(), size_t(v.size()) * sizeof(double));
        return v;
    }

private:
    QByteArray read(const QString &name) const
    {
        QFile f(m_dir->filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            qWarning() << "missing reference file" << name;
        return f.readAll();
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Largest |ours - ref| divided by the largest |ref|: the error relative to the
// output's peak, so that near-zero samples do not dominate.
inline double peakRelativeError(const QList<float> &ours, const QList<double> &ref)
{
    if (ours.size() != ref.size() || ref.isEmpty())
        return INFINITY;
    double maxErr = 0.0, peak = 0.0;
    for (qsizetype i = 0; i < ref.size(); ++i) {
        const double e = std::fabs(double(ours[i]) - ref[i]);
        if (!(e <= maxErr)) // also catches NaN
            maxErr = std::isnan(e) ? INFINITY : e;
        peak = std::max(peak, std::fabs(ref[i]));
    }
    return peak > 0.0 ? maxErr / peak : maxErr;
}

inline QString fmt(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace filterref
