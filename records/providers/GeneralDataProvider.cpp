/*
 * Turns second ranges into sample ranges through the sampling rate and gathers all channels by
 * asking the subclass for one channel at a time, so a subclass need only read a single channel's
 * samples.
 */
#include "records/providers/GeneralDataProvider.h"

GeneralDataProvider::GeneralDataProvider(QObject *parent) : QObject(parent) {}

GeneralDataProvider::~GeneralDataProvider() = default;

QList<float> GeneralDataProvider::getSingleChannelDataSeconds(unsigned channel, double from, double to)
{
    const double rate = getSamplingRate();
    // A `to` of zero or less becomes -1, the end of the file; otherwise it truncates, e.g. 256 Hz
    // and 2.5 s give 640.
    const int end = to <= 0 ? -1 : int(rate * to);
    const double start = rate * from;
    // A negative start is clamped to sample 0.
    return getSingleChannelDataSamples(channel, start > 0 ? unsigned(start) : 0u, end);
}

QList<QList<float>> GeneralDataProvider::getDataSeconds(double from, double to)
{
    const double rate = getSamplingRate();
    const int end = to <= 0 ? -1 : int(rate * to);
    const double start = rate * from;
    return getDataSamples(start > 0 ? unsigned(start) : 0u, end);
}

QList<QList<float>> GeneralDataProvider::getDataSamples(unsigned from, int to)
{
    QList<QList<float>> result;
    const int count = getChannelCount();
    for (int i = 0; i < count; ++i)
        result << getSingleChannelDataSamples(unsigned(i), from, to);
    return result;
}
