#pragma once
// The files of one real record for tests that move whole records (zip
// archives): the MIT-BIH record 100 (../shared/data/mitdb-100/100.edf, 2.6 MB)
// as it is, a sidecar as large as the program writes for it (its 2272
// reference beats as R peaks, about 26 KB) and a short recording log.

#include "KrTest.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

namespace krtest {

// Writes <folder>/<base>.edf, <base>.edf.settings and <base>.log (the folder
// is made when missing); returns their paths in this order, or an empty list
// (with a failed check) when the shared data are missing.
inline QStringList writeRecord100(const QString &folder, const QString &base = QStringLiteral("100"))
{
    QFile beats(sharedDataPath(QStringLiteral("mitdb-100/100-beats.csv")));
    QFile edf(sharedDataPath(QStringLiteral("mitdb-100/100.edf")));
    if (!beats.open(QIODevice::ReadOnly) || !edf.open(QIODevice::ReadOnly) || !QDir().mkpath(folder)) {
        QTest::qFail("the shared record 100 is missing", __FILE__, __LINE__);
        return {};
    }
    // "sample,time_s,type" lines: the R-peak times in ms, as the sidecar keeps them.
    QByteArray peaks;
    const QList<QByteArray> lines = beats.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split(',');
        if (fields.size() >= 2)
            peaks += QByteArray::number(fields.at(1).toDouble() * 1000.0, 'f', 3) + '\n';
    }
    const QByteArray sidecar = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Component>\n    <Experiment>\n"
                               "        <PatientName>Record 100</PatientName>\n"
                               "        <PatientComment>MIT-BIH Arrhythmia Database</PatientComment>\n"
                               "        <ECGTemplate>0</ECGTemplate>\n        <ChannelIndex>1</ChannelIndex>\n"
                               "        <HPF>0</HPF>\n        <LPF>0</LPF>\n        <BSF>0</BSF>\n"
                               "        <Scale>1</Scale>\n        <RRDetector>0</RRDetector>\n"
                               "        <RRData>" +
                               peaks +
                               "</RRData>\n        <SegmentsData>Segment 1:0\n</SegmentsData>\n"
                               "    </Experiment>\n</Component>\n";
    const QByteArray log = "Device\tGenerator\nDate\t1980.01.01\nTimestamp\t0\nFrequency\t360\nChannels\tMLII;V5\n"
                           "ChannelCount\t2\nHPF\t0\nLPF\t0\nBSF\t0\nBSF2\t0\nStopRecord\t1805000\n";
    const QString path = QDir(folder).filePath(base);
    const QStringList files{path + QStringLiteral(".edf"), path + QStringLiteral(".edf.settings"),
                            path + QStringLiteral(".log")};
    const QList<QByteArray> contents{edf.readAll(), sidecar, log};
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile out(files.at(i));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(contents.at(i)) != contents.at(i).size()) {
            QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(files.at(i))), __FILE__, __LINE__);
            return {};
        }
    }
    return files;
}

} // namespace krtest
