/*
 * Keeps one process-wide maker function; setFactory replaces it, factory hands back a copy, and
 * create calls it only when one is set.
 */
#include "live/PulseRangeViewerFactory.h"

namespace {

PulseRangeViewerFactory::Factory &current()
{
    // A function-local static is built on first call, so it exists whenever any caller reaches it.
    static PulseRangeViewerFactory::Factory factory;
    return factory;
}

} // namespace

void PulseRangeViewerFactory::setFactory(Factory factory)
{
    current() = std::move(factory);
}

PulseRangeViewerFactory::Factory PulseRangeViewerFactory::factory()
{
    return current();
}

QWidget *PulseRangeViewerFactory::create(PulseRangeCalculator *calculator, QWidget *parent)
{
    const Factory &f = current();
    return f ? f(calculator, parent) : nullptr;
}
