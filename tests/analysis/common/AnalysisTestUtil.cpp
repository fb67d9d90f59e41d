/*
 * Support code for the record-analysis tests: it builds fixture records, reads reference beat
 * times and scores a detector against them, and reads, writes and hashes files and record
 * sidecars. Beat times go from readBeatTimesMs or makeEcgFixtures' companion CSVs into scoreBeats,
 * which matches them against detected peaks and fills a Score. The file helpers use nothing
 * shared, so they can be called in any order.
 */
#include "AnalysisTestUtil.h"

#include "foundation/StagedFile.h"

#include "KrTest.h"
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"
#include "tests/signal/tst_ecgsynth.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace analysistest {

QStringList makeEcgFixtures(const QString &folder)
{
    // Each non-empty line of the script's standard output is taken as one fixture path.
    const QByteArray out = krtest::runPython("tools/make_ecg_fixtures.py", {folder});
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite an existing file, so the target goes first, and with it any
    // sidecar left from an earlier run.
    QFile::remove(to);
    QFile::remove(to + QStringLiteral(".settings"));
    if (!QFile::copy(from, to))
        return QString();
    // Owner read and write are set so the copy can be changed even when the source was read-only.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

QList<double> readBeatTimesMs(const QString &csv)
{
    QList<double> times;
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return times;
    QTextStream in(&f);
    // The first line is the column header; any line whose second field is not a number is skipped.
    in.readLine(); // header
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(','));
        bool ok = false;
        const double t = parts.value(1).toDouble(&ok);
        if (ok)
            times.append(t * 1000.0);
    }
    return times;
}

QString Score::text() const
{
    return QStringLiteral("Se %1 %, +P %2 %, TP %3 FN %4 FP %5, mean error %6 ms")
        .arg(sensitivity(), 0, 'f', 3)
        .arg(predictivity(), 0, 'f', 3)
        .arg(tp)
        .arg(fn)
        .arg(fp)
        .arg(meanErrorMs, 0, 'f', 2);
}

// Both lists are sorted, then each detected peak, in ascending order, takes the nearest
// still-unused reference beat within ±windowMs. With reference {1000, 1200}, detected {1010, 1100}
// and a 150 ms window, 1010 takes 1000 (10 ms), and 1100 skips the used 1000 and takes 1200 (100
// ms): tp 2, fp 0, fn 0, mean error 55 ms.
Score scoreBeats(const QList<double> &referenceMs, QList<double> detectedMs, double windowMs)
{
    QList<double> reference = referenceMs;
    std::sort(reference.begin(), reference.end());
    std::sort(detectedMs.begin(), detectedMs.end());
    QList<bool> used(reference.size(), false);
    Score s;
    double errorSum = 0.0;
    for (double d : std::as_const(detectedMs)) {
        // The lower_bound starts the scan at the first reference beat at or after d - windowMs;
        // the loop stops past d + windowMs.
        auto it = std::lower_bound(reference.cbegin(), reference.cend(), d - windowMs);
        qsizetype best = -1;
        // Starting above the window lets any beat inside it win; on equal distances the earlier
        // beat stays, since the test is strict.
        double bestDistance = windowMs + 1.0;
        for (; it != reference.cend() && *it <= d + windowMs; ++it) {
            const qsizetype i = it - reference.cbegin();
            const double distance = std::fabs(*it - d);
            if (!used.at(i) && distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best >= 0) {
            used[best] = true;
            ++s.tp;
            errorSum += bestDistance;
        } else {
            ++s.fp;
        }
    }
    // Reference beats that no peak took are the misses.
    s.fn = int(reference.size()) - s.tp;
    s.meanErrorMs = s.tp ? errorSum / s.tp : 0.0;
    return s;
}

bool writeSyntheticRecord(const QString &path, int rate, int seconds, int channels)
{
    const ecgsynth::Train train = ecgsynth::make(rate, seconds, {0.8});
    QStringList labels;
    for (int c = 0; c < channels; ++c)
        labels << QStringLiteral("ECG%1").arg(c + 1);
    // The writer makes a new file only: a fixture written again replaces
    // its own earlier one.
    QFile::remove(path);
    EDFWriter writer(path, labels, rate);
    if (!writer.isFileOpen())
        return false;
    for (int s = 0; s < seconds; ++s) {
        // Each second takes `rate` samples from s * rate on, and the same list goes to every
        // channel.
        QList<float> second = train.samples.mid(qsizetype(s) * rate, rate);
        for (float &v : second)
            v *= 1000.0f; // mV to uV
        writer.writeData(QList<QList<float>>(channels, second));
    }
    return writer.close();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when every byte was written; an empty array counts as written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString sidecarValue(const QString &record, const QString &key)
{
    const QString text = QString::fromUtf8(readAll(record + QStringLiteral(".settings")));
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const int from = text.indexOf(open);
    const int to = text.indexOf(QStringLiteral("</") + key + QLatin1Char('>'));
    // The first opening tag and the first closing tag bound the value: for key "a" in "<a>5</a>",
    // from 0 and to 4 give mid(3, 1), "5". A closing tag before the opening one also gives
    // "<missing>".
    return from < 0 || to < from ? QStringLiteral("<missing>") : text.mid(from + open.size(), to - from - open.size());
}

QList<QList<float>> samplesOf(EDFDataProvider *provider)
{
    QList<QList<float>> channels;
    for (int c = 0; c < provider->getChannelCount(); ++c)
        channels.append(provider->getSingleChannelDataSamples(unsigned(c), 0, -1));
    return channels;
}

QByteArray sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The device is read through to its end, and the digest is returned as lowercase hex.
    hash.addData(&f);
    return hash.result().toHex();
}

QStringList temporaryCopies(const QString &folder)
{
    QStringList copies;
    // Hidden is listed because staged writes are hidden; staged writes of sidecars, whose names
    // hold ".settings.", are left out.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (StagedFile::isTemporaryName(name) && !name.contains(QLatin1String(".settings.")))
            copies << name;
    }
    return copies;
}

} // namespace analysistest
