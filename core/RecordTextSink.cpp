#include "core/RecordTextSink.h"

#include "core/RecordOwnFile.h"
#include "records/tdf/TextDataFile.h"

#include <QDebug>

#include <fcntl.h>

namespace {

RecordTextSink::Factory &factory()
{
    static RecordTextSink::Factory f;
    return f;
}

// The text data file of a recording: made new at its path, then written
// (its header rewritten at the close) through the descriptor that made it.
class TextDataFileSink : public RecordTextSink
{
public:
    explicit TextDataFileSink(const QString &path) : filePath(path) {}
    bool openForWrite(const QStringList &names, double rate, const QMap<QString, QVariant> &extra) override
    {
        if (!own.create(filePath, O_RDWR)) {
            qDebug() << "TextDataFile: cannot make" << filePath << own.reason();
            return false;
        }
        file = std::make_unique<TextDataFile>(own.descriptorPath());
        return file->openForWrite(names, rate, extra);
    }
    bool writeMultiSamples(const QList<QList<float>> &block) override { return file && file->writeMultiSamples(block); }
    bool close() override { return !file || file->close(); }
    QString path() const override { return filePath; }
    bool isAtItsName() override { return !own.isOpen() || own.isAtItsName(); }
    QString reason() const override { return own.reason(); }

private:
    QString filePath;
    RecordOwnFile own;
    std::unique_ptr<TextDataFile> file;
};

} // namespace

std::unique_ptr<RecordTextSink> RecordTextSink::create(const QString &path)
{
    if (factory())
        return factory()(path);
    return std::make_unique<TextDataFileSink>(path);
}

void RecordTextSink::setFactory(Factory f)
{
    factory() = std::move(f);
}
