#pragma once
// Holds a recording's start right after its EDF file (and its raw BDF file)
// were made, before its other files are, for as long as `hold` runs: the
// text data file's factory calls it at its first use, and gives a text data
// file that keeps nothing. For a colleague who acts the instant the record
// appears (KrNameWatcher.h): she is let act before the recording goes on.
// The core's switch for the text data file must be on.

#include "core/RecordTextSink.h"

#include <functional>
#include <memory>

namespace krtest {

class HeldRecordStart
{
public:
    explicit HeldRecordStart(std::function<void()> hold)
    {
        RecordTextSink::setFactory([hold = std::move(hold), held = false](const QString &path) mutable {
            if (!held)
                hold();
            held = true;
            return std::unique_ptr<RecordTextSink>(std::make_unique<NoTextData>(path));
        });
    }
    ~HeldRecordStart() { RecordTextSink::setFactory({}); }
    HeldRecordStart(const HeldRecordStart &) = delete;
    HeldRecordStart &operator=(const HeldRecordStart &) = delete;

private:
    struct NoTextData : RecordTextSink
    {
        explicit NoTextData(QString p) : filePath(std::move(p)) {}
        bool openForWrite(const QStringList &, double, const QMap<QString, QVariant> &) override { return true; }
        bool writeMultiSamples(const QList<QList<float>> &) override { return true; }
        bool close() override { return true; }
        QString path() const override { return filePath; }
        QString filePath;
    };
};

} // namespace krtest
