// The live data path: every device block passes through addDataChannelWise.

#include "core/CustomBCIAlgorithm.h"
#include "core/RecordTextSink.h"
#include "core/RizevuCore.h"
#include "records/edf/EDFWriter.h"
#include "signal/filters/AbstractFilter.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

// Appends source to target, then drops the oldest samples from the front so target holds at most
// limit samples. A negative limit counts as 0, so the buffer ends up empty. Example: target has 8
// samples, source has 4, limit is 10, so excess is 2 and the two oldest samples are removed.
void RizevuCore::appendAndCropDataVector(QList<float> &target, QList<float> &source, int limit)
{
    target.append(source);
    const qsizetype excess = target.size() - std::max(0, limit);
    if (excess > 0)
        target.remove(0, excess);
}

// The flat list is read channel after channel: channel i takes samples i*n to i*n+n-1. Example:
// with 3 channels and 10 samples, n is 3, channel 1 gets indexes 3..5, and sample 9 is ignored.
RizevuDataResult RizevuCore::addData(QList<float> samples)
{
    RizevuDataResult result;
    const int c = deviceChannelCount;
    if (c <= 0)
        return result;
    // Integer division drops any samples beyond c*n. Fewer than c samples gives n of 0 and an
    // empty result.
    const qsizetype n = samples.size() / c;
    if (n == 0)
        return result;
    QList<QList<float>> block;
    block.reserve(c);
    for (int i = 0; i < c; ++i)
        block.append(samples.mid(i * n, n));
    // The block has deviceChannelCount rows, so addDataChannelWise accepts it only when the
    // montage has the same number of channels.
    return addDataChannelWise(block);
}

// Runs the whole live pass under the core mutex, so the getters and grab methods never see
// half-updated buffers. It evens out channel lengths, stores raw device samples, builds each
// montage channel from its G1/G2 device channels, filters it, stores and emits it, runs metering,
// and writes to the open recording files unless paused.
RizevuDataResult RizevuCore::addDataChannelWise(QList<QList<float>> block)
{
    QMutexLocker locker(&mutex);
    RizevuDataResult result;
    if (deviceChannelCount == 0)
        return result;
    const int montageCount = int(currentMontage.size());
    // The block needs one row per montage channel, because its rows are indexed both as device
    // channels (through G1 and G2) and as montage channels.
    if (block.size() != montageCount) {
        qDebug() << "Montage" << montageCount << "vs" << block.size();
        return result;
    }
    if (montageCount == 0)
        return result;

    // Device channels that this block really carries; G1, G2 and the raw
    // buffers never read past them.
    const int deviceChannels = std::min<int>(deviceChannelCount, int(block.size()));

    // A block whose channels differ in length (the ECG generator leaves a
    // channel one sample short now and then) is cut to its shortest channel;
    // the surplus samples lead their channel's next block, so every channel
    // stays aligned in time and no sample is lost.
    bool ragged = false;
    // A block counts as ragged when any device channel's length differs from the first one's, or
    // when a channel still holds carried-over samples from an earlier block. Either case goes
    // through the merge below.
    for (int i = 0; i < deviceChannels && !ragged; ++i)
        ragged = block.at(i).size() != block.first().size() ||
                 (i < pendingDeviceSamples.size() && !pendingDeviceSamples.at(i).isEmpty());
    if (ragged) {
        // shortest is taken after each channel's pending samples are put in front, so it is the
        // length that every device channel can supply now.
        qsizetype shortest = std::numeric_limits<qsizetype>::max();
        for (int i = 0; i < deviceChannels; ++i) {
            if (i < pendingDeviceSamples.size() && !pendingDeviceSamples.at(i).isEmpty()) {
                QList<float> merged = pendingDeviceSamples.at(i);
                merged.append(block.at(i));
                block[i] = merged;
            }
            shortest = std::min(shortest, block.at(i).size());
        }
        // Carry-over per channel is capped at one second of samples, and at least 1. Example: at
        // 250 Hz, a channel that is 300 samples ahead keeps only its newest 250.
        const qsizetype keepLimit = std::max<qsizetype>(1, qsizetype(deviceFrequency));
        for (int i = 0; i < deviceChannels; ++i) {
            if (i >= pendingDeviceSamples.size())
                break;
            QList<float> &pending = pendingDeviceSamples[i];
            // Whatever lies past the common length becomes the head of this channel's next block;
            // only then is the channel cut to shortest.
            pending = block.at(i).mid(shortest);
            if (pending.size() > keepLimit) {
                qDebug() << "Channel" << i << "runs" << pending.size() << "samples ahead; dropping the oldest";
                pending.remove(0, pending.size() - keepLimit);
            }
            block[i].resize(shortest);
        }
        // Channels that are not device channels only need the common length.
        for (int i = deviceChannels; i < block.size(); ++i)
            block[i].resize(std::min(block.at(i).size(), shortest));
    }

    // After the trim every device row has length n. An empty first row stops the pass here, before
    // any buffer or writer is touched.
    const qsizetype n = block.first().size();
    if (n == 0)
        return result;
    // Buffer length in samples. Example: 10 s at 250 Hz keeps 2500 samples per channel.
    const int limit = int(storageTimeSeconds * deviceFrequency);

    // Only device channels that have a buffer from recreateDataAndFilters get their samples
    // stored.
    for (int i = 0; i < deviceChannels && i < rawDeviceData.size(); ++i)
        appendAndCropDataVector(rawDeviceData[i], block[i], limit);

    QList<QList<float>> filtered;
    filtered.reserve(montageCount);
    QList<QList<float>> unfiltered;
    if (rawWriter)
        unfiltered.reserve(montageCount);

    for (int j = 0; j < montageCount; ++j) {
        const MontageChannel &ch = currentMontage.at(j);
        QList<float> x;
        // A montage channel is G1, minus G2 when G2 is valid, then multiplied by scale, then
        // offset is added, in that order. Example: G1 10, G2 4, scale 2, offset 1 gives (10-4)*2+1
        // = 13. An invalid G1 gives n zeros.
        if (ch.G1 >= 0 && ch.G1 < deviceChannels && block.at(ch.G1).size() >= n) {
            x = block.at(ch.G1);
            x.resize(n);
            float *px = x.data();
            if (ch.G2 >= 0 && ch.G2 < deviceChannels && block.at(ch.G2).size() >= n) {
                const float *p2 = block.at(ch.G2).constData();
                for (qsizetype k = 0; k < n; ++k)
                    px[k] = px[k] - p2[k];
            }
            const float scale = float(ch.scale);
            if (scale != 1.0f) {
                for (qsizetype k = 0; k < n; ++k)
                    px[k] = px[k] * scale;
            }
            const float offset = float(ch.offset);
            if (offset != 0.0f) {
                for (qsizetype k = 0; k < n; ++k)
                    px[k] = px[k] + offset;
            }
        } else {
            x = QList<float>(n, 0.0f);
        }
        if (j < rawData.size())
            appendAndCropDataVector(rawData[j], x, limit);
        if (rawWriter)
            unfiltered.append(x);

        // Filters work in place on a copy, so x stays the unfiltered signal for rawData, the raw
        // writer and grabbedOriginal.
        QList<float> y = x;
        if (j < channelFilters.size()) {
            // Filters run in chain order and keep their state from block to block; only
            // recreateDataAndFilters builds new ones.
            for (AbstractFilter *filter : std::as_const(channelFilters.at(j)))
                filter->Process(&y, int(n));
        }
        filtered.append(y);
        if (j < filteredData.size())
            appendAndCropDataVector(filteredData[j], y, limit);
        // These buffers fill only in grab mode; grabFilteredData and grabOriginalData empty them.
        if (dataGrabMode) {
            if (j < grabbedFiltered.size())
                appendAndCropDataVector(grabbedFiltered[j], y, limit);
            if (j < grabbedOriginal.size())
                appendAndCropDataVector(grabbedOriginal[j], x, limit);
        }
    }

    emit newDataByChannel(filtered);

    // Each data-type algorithm gets the filtered block, and its result replaces its earlier entry
    // in customResults. Result-type algorithms and the computed-values table later read that
    // entry.
    for (CustomBCIAlgorithm *algorithm : std::as_const(customAlgorithms)) {
        if (algorithm->dataType() == CustomBCIAlgorithm::DataType_Data)
            customResults[algorithm->name()] = algorithm->processData(filtered, QList<int>());
    }

    // Metering fills the spectrum, rhythms and meta indexes of result. Its pass record is held so
    // that finishMeteringStep runs only after the recording writes below.
    const MeteringPass metering = runMeteringStep(filtered, result, limit);

    result.quality = signalQuality;
    result.data = filtered;

    // While paused, nothing reaches the EDF, raw or text files, but buffers, metering and signals
    // still update.
    if (!pauseActive) {
        if (edfWriter) {
            edfWriter->writeData(filtered);
            recordDuration = int(edfWriter->getDurationSeconds());
            emit recordDurationChanged(float(recordDuration));
        }
        if (rawWriter)
            rawWriter->writeData(unfiltered);
        // With no text file open the write counts as succeeded, so watchRecordWrites sees only
        // real failures.
        const bool textWritten = !textDataFile || textDataFile->writeMultiSamples(filtered);
        watchRecordWrites(textWritten);
    }
    finishMeteringStep(metering, result);
    return result;
}

QList<QList<float>> RizevuCore::getRawDeviceData()
{
    QMutexLocker locker(&mutex);
    return rawDeviceData;
}

QList<QList<float>> RizevuCore::getRawData()
{
    QMutexLocker locker(&mutex);
    return rawData;
}

QList<QList<float>> RizevuCore::getFilteredData()
{
    QMutexLocker locker(&mutex);
    return filteredData;
}

// Hands over everything collected since the last call and empties each channel, keeping the
// channel count, so the next live pass still finds one buffer per montage channel.
QList<QList<float>> RizevuCore::grabFilteredData()
{
    QMutexLocker locker(&mutex);
    QList<QList<float>> copy = grabbedFiltered;
    for (auto &channel : grabbedFiltered)
        channel.clear();
    return copy;
}

// Same hand-over for the unfiltered montage samples.
QList<QList<float>> RizevuCore::grabOriginalData()
{
    QMutexLocker locker(&mutex);
    QList<QList<float>> copy = grabbedOriginal;
    for (auto &channel : grabbedOriginal)
        channel.clear();
    return copy;
}
