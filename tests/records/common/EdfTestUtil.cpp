/*
 * Builds preconfigured EDFWriter objects, channel-wise sample blocks and raw or parsed header
 * reads for the record-file tests.
 */
#include "EdfTestUtil.h"

#include <QFile>

namespace edftest {

std::unique_ptr<EDFWriter> makeWriter(const QString &path, const QStringList &labels, int rate, FakeClock *clock)
{
    auto w = std::make_unique<EDFWriter>();
    w->setPath(path);
    w->setChannelLabels(labels);
    w->setInternalBuffSize(rate, unsigned(labels.size()));
    if (clock)
        w->setTimeSource([clock] { return clock->ms; });
    return w;
}

QList<QList<float>> block(int channels, int first, int count, float (*f)(int, int))
{
    QList<QList<float>> out(channels);
    for (int c = 0; c < channels; ++c) {
        out[c].reserve(count);
        for (int k = 0; k < count; ++k)
            out[c].append(f(c, first + k));
    }
    return out;
}

QByteArray headerBytes(const QString &path, int offset, int length)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(offset);
    return f.read(length);
}

EdfLib::HeaderPtr readHeader(const QString &path, int *code)
{
    EdfLib::HeaderPtr h = EdfLib::newHeader();
    const int rc = EdfLib::openRead(path, h.get(), true);
    if (code)
        *code = rc;
    if (rc != 0)
        return nullptr;
    // Only the header is wanted, so the handle is closed before it is returned.
    EdfLib::closeFile(h->handle);
    return h;
}

} // namespace edftest
