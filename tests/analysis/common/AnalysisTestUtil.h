#pragma once
// Helpers shared by the record-analysis tests: record fixtures, reference
// beats and their scoring, file hashes.

#include "platform/Platform.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class EDFDataProvider;

namespace analysistest {

// Writes the synthetic ECG records of tools/make_ecg_fixtures.py into the
// folder (each with "<record>.beats.csv" beside it) and returns their paths;
// empty (with a failed check) when the script fails.
QStringList makeEcgFixtures(const QString &folder);

// A writable copy of a record, without a sidecar; empty when it cannot be made.
QString copyFile(const QString &from, const QString &to);

// Beat times in ms of a reference file "sample,time_s,type".
QList<double> readBeatTimesMs(const QString &csv);

// A detector's score against reference beats: a detected peak matches the
// nearest unmatched reference beat within the window (each beat at most once).
struct Score
{
    int tp = 0;
    int fp = 0;
    int fn = 0;
    double meanErrorMs = 0.0;
    double sensitivity() const { return tp + fn ? 100.0 * tp / (tp + fn) : 0.0; }
    double predictivity() const { return tp + fp ? 100.0 * tp / (tp + fp) : 0.0; }
    QString text() const;
};
Score scoreBeats(const QList<double> &referenceMs, QList<double> detectedMs, double windowMs = 150.0);

// A record written through EDFWriter (so stored as the program stores its
// own recordings): `seconds` of a synthetic P-QRS-T train at 75 beats per
// minute, in microvolts, on every channel.
bool writeSyntheticRecord(const QString &path, int rate, int seconds, int channels = 1);

// The file's SHA-256 (hex); empty when it cannot be read.
QByteArray sha256(const QString &path);
QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);

// A key of the record's sidecar as stored in the file; "<missing>" when the
// file has no such key.
QString sidecarValue(const QString &record, const QString &key);

// All samples of every channel of a record as the program reads them.
QList<QList<float>> samplesOf(EDFDataProvider *provider);

// The filtered copies in the folder: hidden staged writes of its records.
QStringList temporaryCopies(const QString &folder);

// A launcher that records the files opened and revealed instead of handing
// them to the desktop (install it with Platform::setLauncher). With `opens`
// false it is a desktop where no program can be started to open a file.
class RecordingLauncher : public Platform::Launcher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return opens;
    }
    bool showItemsInFileManager(const QStringList &uris) override
    {
        revealed.append(uris);
        return true;
    }
    QList<QUrl> opened;
    QStringList revealed;
    bool opens = true;
};

} // namespace analysistest
