/*
 * Produces EDF and BDF test recordings, with the library writer or with EDFWriter, and cuts them
 * short as if the writing process had been killed. It also opens them through EDFReader and
 * patches raw bytes inside data records. signalOffset turns a signal index into a byte range
 * within one data record using EdfLayout. The byte patchers load the whole file with readAll, edit
 * it through that range and save it with writeBytes. writeRepairedCopy builds the finished file
 * expected from an unfinished one.
 */
#include "UnfinishedFiles.h"

#include "EdfTestUtil.h"
#include "FileBytes.h"
#include "KrCutRecording.h"

#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"

#include <QFile>

#include <vector>

namespace recordstest {

namespace {

// Where a signal's bytes lie in a data record; the signals counted as the
// library counts them (`annotation` picks the annotation signals instead).
qint64 signalOffset(const QByteArray &bytes, const EdfLayout &layout, int index, bool annotation, int *length)
{
    // Labels are 16-byte fields starting at byte 256 of the header, so the annotation labels are
    // compared padded to 16 characters.
    const QByteArray annotationLabel = layout.bdf ? "BDF Annotations " : "EDF Annotations ";
    const int bytesPerSample = layout.bdf ? 3 : 2;
    qint64 offset = 0;
    int seen = 0;
    for (int i = 0; i < layout.signalCount; ++i) {
        const bool isAnnotation = bytes.mid(256 + 16 * i, 16) == annotationLabel;
        // Example: with two ordinary EDF signals of 125 samples each, signal 1 starts at offset
        // 250 and has length 250.
        const int size = layout.samplesPerRecord.at(i) * bytesPerSample;
        if (isAnnotation == annotation && seen++ == index) {
            *length = size;
            return offset;
        }
        offset += size;
    }
    return -1;
}

// A byte 0x15 in a text of a TAL (after the TAL's times) is what the
// library refuses a file for; the repair writes "." for it, as the
// library's writer does for any control character of a text.
void dotsForMarksInTexts(QByteArray &bytes, const EdfLayout &layout, qint64 records)
{
    // Walks every annotation slot until signalOffset returns -1, then every whole record within
    // each slot.
    int length = 0;
    for (int slot = 0;; ++slot) {
        const qint64 offset = signalOffset(bytes, layout, slot, true, &length);
        if (offset < 0)
            return;
        for (qint64 r = 0; r < records; ++r) {
            char *tals = bytes.data() + layout.headerBytes + r * layout.recordBytes + offset;
            bool inTimes = true;
            for (int i = 0; i < length; ++i) {
                // A NUL ends a TAL, so the next bytes are times again; 0x14 ends the times. Only
                // 0x15 after that is replaced, e.g. "+1\x14a\x15b\x14" becomes "+1\x14a.b\x14",
                // while a 0x15 separating onset from duration stays.
                if (tals[i] == '\0')
                    inTimes = true;
                else if (tals[i] == '\x14')
                    inTimes = false;
                else if (tals[i] == '\x15' && !inTimes)
                    tals[i] = '.';
            }
        }
    }
}

} // namespace

bool writeLibraryRecording(const QString &path, bool bdf, int records)
{
    const int h = EdfLib::openWrite(path, bdf, 2);
    if (h < 0)
        return false;
    const int digitalMin0 = bdf ? -200000 : -2000;
    const int digitalMax0 = bdf ? 300000 : 3000;
    // 50000 units of 10 us is a 0.5 s data record.
    bool ok = edf_set_datarecord_duration(h, 50000) == 0; // units of 10 us
    ok = ok && EdfLib::setSampleFrequency(h, 0, 125) == 0 && EdfLib::setSampleFrequency(h, 1, 125) == 0;
    ok = ok && EdfLib::setPhysicalRange(h, 0, -1234.567, 8901.234) == 0;
    ok = ok && EdfLib::setDigitalRange(h, 0, digitalMin0, digitalMax0) == 0;
    ok = ok && EdfLib::setPhysicalRange(h, 1, -3276.8, 3276.7) == 0;
    ok = ok && EdfLib::setDigitalRange(h, 1, bdf ? -8388608 : -32768, bdf ? 8388607 : 32767) == 0;
    ok = ok && EdfLib::setLabel(h, 0, "ECG I") == 0 && EdfLib::setLabel(h, 1, "ECG II") == 0;
    ok = ok && EdfLib::setPrefilter(h, 0, "HP:0.5Hz LP:40.0Hz BS:50.0Hz") == 0;
    ok = ok && EdfLib::setPrefilter(h, 1, "HP:0.05Hz") == 0;
    ok = ok && EdfLib::setPhysicalDimension(h, 0, "uV") == 0 && EdfLib::setPhysicalDimension(h, 1, "mV") == 0;
    ok = ok && EdfLib::setTransducer(h, 0, "AgAgCl electrode") == 0;
    ok = ok && EdfLib::setStartDateTime(h, 2024, 2, 1, 10, 0, 59, 2500000) == 0;
    ok = ok && EdfLib::setPatientName(h, "Ivan_Petrov") == 0 && EdfLib::setPatientCode(h, "P-17") == 0;
    ok = ok && EdfLib::setPatientAdditional(h, "after the run") == 0 && EdfLib::setGender(h, 1) == 0;
    ok = ok && EdfLib::setBirthDate(h, 1960, 2, 3) == 0 && EdfLib::setEquipment(h, "Belt 2") == 0;
    ok = ok && EdfLib::setTechnician(h, "Anna") == 0 && EdfLib::setAdminCode(h, "A-1") == 0;
    ok = ok && EdfLib::setAnnotationSignals(h, 2) == 0;
    quint32 state = 12345u;
    // One record buffer holds 125 values of signal 0 followed by 125 of signal 1.
    std::vector<double> record(250);
    for (int r = 0; ok && r < records; ++r) {
        for (int k = 0; k < 250; ++k) {
            // A linear congruential generator with a fixed seed, so every call writes the same
            // data; its top 24 bits scaled by 2^24 give a value in [0, 1), spread over each
            // signal's physical range.
            state = state * 1664525u + 1013904223u;
            const double unit = double(state >> 8) / double(1u << 24); // 0 .. 1
            record[size_t(k)] = k < 125 ? -1234.567 + unit * (8901.234 + 1234.567) : -3276.8 + unit * 6553.5;
        }
        // Stops at the first failed record; ok is also false from here on if any header setting
        // failed.
        ok = EdfLib::writeRecordPhysical(h, record.data()) == 0;
    }
    // Onsets and durations in units of 100 us.
    const struct
    {
        long long onset;
        long long duration;
        const char *text;
    } labels[] = {{0, -1, "start"},
                  {12345, 5000, "with a duration"},
                  {12345, -1, "same time"},
                  {30000, -1, "Метка"},
                  {41234, 20000, "long enough to need a text of its own"},
                  {87650, -1, "late"},
                  {(records - 1) * 5000LL + 100, 1, "in the last record"}};
    for (const auto &label : labels)
        ok = ok && EdfLib::writeAnnotation(h, label.onset, label.duration, QByteArray(label.text)) == 0;
    // The file is closed even when a step failed, and the result is true only if every step and
    // the close succeeded.
    return EdfLib::closeFile(h) == 0 && ok;
}

bool makeUnfinished(const QString &path, qint64 keepRecords, int tailBytes)
{
    return krtest::cutAsKilled(path, keepRecords, tailBytes);
}

QString writeCutRecording(const QString &base, const QString &suffix, int keepRecords, int tailBytes, bool withLog)
{
    const QString path = base + suffix;
    EDFWriter writer(path, {QStringLiteral("A"), QStringLiteral("B")}, 250);
    writer.writeData(edftest::block(2, 0, 750, [](int channel, int k) {
        // 750 samples per channel; channel A ramps from 0 to 699 and wraps, and channel B is the
        // same ramp times -2.
        return float((k % 700) * (channel == 0 ? 1 : -2));
    }));
    writer.close();
    // Returns the path only when the cut, and the log if one is asked for, succeeded; otherwise it
    // returns an empty string.
    return makeUnfinished(path, keepRecords, tailBytes) && (!withLog || krtest::writeRecordingLog(base))
               ? path
               : QString();
}

PageOpen openOnPage(const QString &path)
{
    PageOpen o;
    {
        // The inner scope destroys the reader before the result is returned.
        EDFReader page(path);
        page.setMayFinish(true);
        o.opened = page.open();
        o.note = page.readNote();
        o.reason = page.errorString();
    }
    // Whether the reader finished the file is judged only from the wording of its message.
    o.finished = o.reason.contains(QStringLiteral("now counts"));
    return o;
}

bool writeRepairedCopy(const QString &unfinished, const QString &copy)
{
    EdfLayout layout;
    // Only files whose header record count is -1, the mark of an unfinished recording, are
    // accepted.
    if (!EdfLayout::read(unfinished, &layout) || layout.recordCount != -1)
        return false;
    const qint64 records = layout.wholeRecords();
    // Keeps the header and whole records and drops any partial tail. Example: a 768-byte header,
    // 500-byte records and 3 whole records keep 2268 bytes, and "3" is written space-padded into
    // the count field.
    QByteArray bytes = readAll(unfinished).left(layout.headerBytes + records * layout.recordBytes);
    bytes.replace(EdfLayout::kRecordCountOffset, EdfLayout::kRecordCountBytes,
                  QByteArray::number(records).leftJustified(EdfLayout::kRecordCountBytes, ' '));
    dotsForMarksInTexts(bytes, layout, records);
    return writeBytes(copy, bytes);
}

bool setAnnotationSlot(const QString &path, qint64 record, int slot, const QByteArray &tals)
{
    EdfLayout layout;
    if (!EdfLayout::read(path, &layout))
        return false;
    QByteArray bytes = readAll(path);
    int length = 0;
    const qint64 offset = signalOffset(bytes, layout, slot, true, &length);
    // Fails when the slot does not exist or the new TALs do not fit; shorter TALs are padded with
    // NULs to the slot's full length.
    if (offset < 0 || tals.size() > length)
        return false;
    const qint64 at = layout.headerBytes + record * layout.recordBytes + offset;
    bytes.replace(at, length, tals + QByteArray(length - tals.size(), '\0'));
    return writeBytes(path, bytes);
}

bool setDigitalSample(const QString &path, qint64 record, int signal, int sample, int value)
{
    EdfLayout layout;
    if (!EdfLayout::read(path, &layout))
        return false;
    QByteArray bytes = readAll(path);
    int length = 0;
    const qint64 offset = signalOffset(bytes, layout, signal, false, &length);
    const int size = layout.bdf ? 3 : 2;
    // Fails when the signal does not exist or the sample index lies past the signal's samples in a
    // record.
    if (offset < 0 || (sample + 1) * size > length)
        return false;
    const qint64 at = layout.headerBytes + record * layout.recordBytes + offset + sample * size;
    // Little-endian, in 2 bytes for EDF or the low 3 bytes for BDF; e.g. -1 in EDF becomes ff ff.
    for (int b = 0; b < size; ++b)
        bytes[at + b] = char((quint32(value) >> (8 * b)) & 0xff);
    return writeBytes(path, bytes);
}

} // namespace recordstest
