#include "core/RecordTextSink.h"

#include "records/tdf/TextDataFile.h"

namespace {

RecordTextSink::Factory &factory()
{
    static RecordTextSink::Factory f;
    return f;
}

class TextDataFileSink : public RecordTextSink
{
public:
    explicit TextDataFileSink(const QString &path) : file(path) {}
    bool openForWrite(const QStringList &names, double rate, const QMap<QString, QVariant> &extra) override
    {
        return file.openForWrite(names, rate, extra);
    }
    bool writeMultiSamples(const QList<QList<float>> &block) override { return file.writeMultiSamples(block); }
    bool close() override { return file.close(); }
    QString path() const override { return file.path(); }

private:
    TextDataFile file;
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
