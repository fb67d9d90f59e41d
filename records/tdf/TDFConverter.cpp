/*
 * Converts between EDF/BDF records and text data files, one second of samples at a time. EDF to
 * text borrows a shared reader from EDFReaderDepo under the "tdf" owner and releases it on every
 * exit after that. Each block of per-channel samples goes to TextDataFile, which turns it into one
 * line per sample instant. Text to EDF reads the whole table, keeps only whole seconds and writes
 * one data record per second through EDFWriter.
 */
#include "records/tdf/TDFConverter.h"

#include "records/edf/EDFReaderDepo.h"
#include "records/edf/EDFWriter.h"
#include "records/tdf/TextDataFile.h"

#include <QDebug>
#include <QFile>
#include <cmath>

namespace {
// Owner name under which the depo hands out the shared reader and later closes it; both calls must
// use the same name.
const QString kOwner = QStringLiteral("tdf");

bool fail(const char *what, const QString &path)
{
    qDebug() << "TDFConverter:" << what << path;
    return false;
}
} // namespace

TDFConverter::TDFConverter(QObject *parent) : QObject(parent) {}

bool TDFConverter::convertEDFToTDF(QString source, QString destination)
{
    if (!QFile::exists(source))
        return fail("no source file", source);
    // An empty destination takes the source name with ".edf" replaced. When there is no such
    // extension the names stay equal and ".tdf" is appended, e.g. "rec.dat" becomes "rec.dat.tdf".
    if (destination.isEmpty())
        destination = QString(source).replace(QLatin1String(".edf"), QLatin1String(".tdf"), Qt::CaseInsensitive);
    if (destination == source)
        destination = source + QStringLiteral(".tdf");

    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    EDFReader *reader = depo->reader(source, kOwner);
    auto release = [&] { depo->close(source, kOwner); };
    if (!reader || !reader->open()) {
        release();
        return fail("cannot open record", source);
    }
    const int channels = reader->channelCount();
    if (channels <= 0) {
        release();
        return fail("record has no channel", source);
    }
    const float rate = reader->samplingRate();
    const int samples = reader->samplesInFile();
    // The rate is truncated to whole samples per one-second block, e.g. 256.7 Hz gives blocks of
    // 256.
    const int blockLength = int(rate);
    if (blockLength < 1) {
        // One second per block: a rate below 1 Hz has no whole block.
        release();
        return fail("sampling rate below 1 Hz in", source);
    }

    TextDataFile file(destination);
    if (!file.openForWrite(reader->getChannelNames(), double(rate), {})) {
        release();
        return fail("cannot create", destination);
    }
    bool ok = true;
    // Example: 1000 samples with blocks of 256 start at 0, 256, 512 and 768, and the last block
    // holds 232; the loop stops at the first failed write.
    for (int start = 0; start < samples && ok; start += blockLength) {
        // The last block holds only the samples the record has.
        const int length = qMin(blockLength, samples - start);
        QList<QList<float>> block;
        block.reserve(channels);
        for (int c = 0; c < channels; ++c)
            block << reader->getChannelDataFloat(unsigned(c), start, length);
        // TextDataFile inverts the sign when writing and again when reading, so samples come back
        // with their EDF sign.
        ok = file.writeMultiSamples(block);
    }
    // The file is closed even after a failed write, so the sample count still goes into its
    // header; both results must succeed.
    ok = file.close() && ok;
    release();
    if (!ok)
        return fail("write failed for", destination);
    return true;
}

bool TDFConverter::convertTDFToEDF(QString source, QString destination, double scale)
{
    if (!QFile::exists(source))
        return fail("no source file", source);
    if (destination.isEmpty())
        destination = QString(source).replace(QLatin1String(".tdf"), QLatin1String(".edf"), Qt::CaseInsensitive);
    if (destination == source)
        destination = source + QStringLiteral(".edf");

    TextDataFile file(source);
    if (!file.openForRead())
        return fail("cannot read text data file", source);
    const double frequency = file.frequency();
    // Data records are one second long with a whole number of samples each.
    if (!(frequency >= 1.0) || frequency != std::floor(frequency) || frequency > 1e6)
        return fail("sampling frequency is not a whole number of Hz in", source);
    const int rate = int(frequency);
    // Convert the lines present, at most the declared count.
    const int count = qMin(file.sampleCount(), file.lineCount());
    // Rounded down to whole seconds: 1300 lines at 500 Hz give 1000 samples, and the last 300 are
    // dropped.
    const int total = count / rate * rate;
    if (total < rate)
        return fail("less than one second of samples in", source);

    // What no EDF file can hold (too many channels, a one-second data record
    // past the library's size) is refused before the writer sizes its buffer.
    const QString problem = EDFWriter::capacityProblem(int(file.channels().size()), rate,
                                                       EDFWriter::isFilenameBDF(destination));
    if (!problem.isEmpty()) {
        qDebug().noquote() << "TDFConverter: cannot convert" << source << "-" << problem;
        return false;
    }
    EDFWriter writer(destination, file.channels(), rate, {}, {});
    if (!writer.isFileOpen())
        return fail("cannot create", destination);
    for (int start = 0; start < total; start += rate)
        writer.writeData(file.readChannelWise(start, start + rate, scale));
    file.close();
    if (!writer.close())
        return fail("cannot finish", destination);
    return true;
}
