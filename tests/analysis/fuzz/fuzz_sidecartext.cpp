// libFuzzer target: arbitrary text as a sidecar's RRData and SegmentsData.
// Whatever the text, reading must not crash; the times read are finite,
// within the record, ascending and without repeats, and survive a write and
// a second read unchanged; the RR series built from them accept only
// positive intervals and the histogram holds at most one window; segments
// read back the same after a write.

#include "analysis/RRSeries.h"
#include "app/SidecarText.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const double endMs = double(data[0]) * 1000.0;
    const int offset = int(int8_t(data[1])) * 7;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const SidecarText::RPeaksReading reading = SidecarText::readRRData(text, endMs);
    const QList<double> &t = reading.times;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!std::isfinite(t[i]) || t[i] < 0.0 || t[i] > endMs || (i > 0 && !(t[i] > t[i - 1])))
            std::abort();
    }
    const SidecarText::RPeaksReading again = SidecarText::readRRData(SidecarText::rrDataText(t), endMs);
    const SidecarText::RPeaksReading third = SidecarText::readRRData(SidecarText::rrDataText(again.times), endMs);
    if (third.times != again.times)
        std::abort();

    const QList<int> raw = RRSeries::rawIntervals(t);
    const QList<int> filtered = RRSeries::filteredIntervals(raw);
    const QList<int> accepted = RRSeries::acceptedIntervals(filtered);
    if (filtered.size() != raw.size())
        std::abort();
    for (int v : accepted) {
        if (v <= 0)
            std::abort();
    }
    for (AmbrelCommon::DimensionRR d : {AmbrelCommon::BPM, AmbrelCommon::MS}) {
        const RRSeries::Histogram h = RRSeries::buildHistogram(accepted, offset, d);
        int total = 0;
        for (int c : h.bins)
            total += c;
        if (total > RRSeries::kHistogramWindow)
            std::abort();
        RRSeries::inDimension(filtered, d);
    }

    const QList<Segment> segments = SidecarText::readSegmentsData(text);
    if (segments.isEmpty() || SidecarText::readSegmentsData(SidecarText::segmentsDataText(segments)) != segments)
        std::abort();
    for (const Segment &s : segments) {
        if (s.offset < 0 || s.name.isEmpty())
            std::abort();
    }
    return 0;
}
