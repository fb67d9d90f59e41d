#include "core/RecordTextSink.h"

namespace {
RecordTextSink::Factory &factory()
{
    static RecordTextSink::Factory f;
    return f;
}
} // namespace

std::unique_ptr<RecordTextSink> RecordTextSink::create(const QString &path)
{
    if (!factory())
        return nullptr;
    return factory()(path);
}

void RecordTextSink::setFactory(Factory f)
{
    factory() = std::move(f);
}
