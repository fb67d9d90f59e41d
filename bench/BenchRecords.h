// A long ECG record for the record-analysis benchmarks.
#pragma once

#include "records/edf/EDFWriter.h"
#include "tests/signal/tst_ecgsynth.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace benchsupport {

// Ten minutes of synthetic ECG at `rate` Hz, repeated for the whole record
// of `seconds`, written as the program writes its recordings, on every one
// of `leads`.
inline bool writeEcgSeconds(const QString &path, int rate, int seconds, int leads = 1)
{
    const ecgsynth::Train train = ecgsynth::make(rate, 600.0, {0.80, 0.85, 0.90, 0.82}, 0.7, 0.1, 0.01);
    QStringList labels;
    for (int c = 0; c < leads; ++c)
        labels << (leads == 1 ? QStringLiteral("ECG") : QStringLiteral("ECG%1").arg(c + 1));
    EDFWriter writer(path, labels, rate);
    if (!writer.isFileOpen())
        return false;
    QList<float> second(rate);
    for (int s = 0; s < seconds; ++s) {
        const int first = (s % 600) * rate;
        for (int k = 0; k < rate; ++k)
            second[k] = train.samples.at(first + k) * 1000.0f;
        writer.writeData(QList<QList<float>>(leads, second));
    }
    return writer.close();
}

// The same, `hours` long.
inline bool writeEcgRecord(const QString &path, int rate, int hours, int leads = 1)
{
    return writeEcgSeconds(path, rate, hours * 3600, leads);
}

} // namespace benchsupport
