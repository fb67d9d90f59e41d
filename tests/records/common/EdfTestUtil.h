#pragma once
// Helpers shared by the record-file tests.

#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLib.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace edftest {

// A controllable clock for the writer (milliseconds since the epoch).
struct FakeClock
{
    qint64 ms = 0;
    void advance(qint64 delta) { ms += delta; }
};

// A writer set up without opening, driven by the clock; open() is left to the caller.
std::unique_ptr<EDFWriter> makeWriter(const QString &path, const QStringList &labels, int rate,
                                      FakeClock *clock = nullptr);

// Channel-wise block: channel c, sample k = f(c, first + k).
QList<QList<float>> block(int channels, int first, int count, float (*f)(int, int));

// Raw bytes of a header field.
QByteArray headerBytes(const QString &path, int offset, int length);

// The library's header of a file (opened and closed again); null when refused.
EdfLib::HeaderPtr readHeader(const QString &path, int *code = nullptr);

} // namespace edftest
