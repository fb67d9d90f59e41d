/*
 * Implements the Process overloads, which feed a buffer through the subclass's InternalProcess one
 * sample at a time in index order, so the filter state carries from each sample to the next. Each
 * overload returns without touching anything when a pointer is null or the count is zero or less.
 * The list forms also bound the count by the list sizes.
 */
#include "signal/filters/AbstractFilter.h"

#include <QDebug>

#include <algorithm>

AbstractFilter::AbstractFilter(ImpulseResponseEnum kind, QString filterName, QObject *parent)
    : QObject(parent), impulseResponse(kind), name(std::move(filterName))
{
}

void AbstractFilter::Process(QList<float> *in, QList<float> *out, int count)
{
    if (!in || !out)
        return;
    if (count < 0)
        count = int(in->size());
    if (out->isEmpty())
        out->resize(count);
    // The count is cut to the shorter list after an empty out has been grown; e.g. count 10 with
    // an input of 8 and a non-empty output of 6 warns and processes 6 samples.
    const int available = int(std::min(in->size(), out->size()));
    if (count > available) {
        qWarning() << "AbstractFilter::Process:" << name << "asked for" << count << "samples, lists hold" << in->size()
                   << "and" << out->size() << "- processing" << available;
        count = available;
    }
    if (count <= 0)
        return;
    const float *src = in->constData();
    float *dst = out->data();
    // With in and out the same list, each sample is read from dst just before it is overwritten,
    // so only the buffer returned by data() is used.
    if (in == out) {
        for (int i = 0; i < count; ++i)
            dst[i] = InternalProcess(dst[i]);
        return;
    }
    for (int i = 0; i < count; ++i)
        dst[i] = InternalProcess(src[i]);
}

void AbstractFilter::Process(QList<float> *data, int count)
{
    if (!data)
        return;
    if (count < 0 || count > data->size()) {
        if (count > data->size())
            qWarning() << "AbstractFilter::Process:" << name << "asked for" << count << "samples, list holds"
                       << data->size();
        count = int(data->size());
    }
    if (count == 0)
        return;
    float *p = data->data();
    for (int i = 0; i < count; ++i)
        p[i] = InternalProcess(p[i]);
}

void AbstractFilter::Process(float *data, int count, int step)
{
    if (!data || count <= 0 || step <= 0)
        return;
    // The index is a qsizetype, so i * step is computed in that type rather than in int.
    for (qsizetype i = 0; i < count; ++i)
        data[i * step] = InternalProcess(data[i * step]);
}

void AbstractFilter::Process(float *data, int count)
{
    if (!data || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        data[i] = InternalProcess(data[i]);
}

void AbstractFilter::Process(float *in, float *out, int count)
{
    if (!in || !out || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        out[i] = InternalProcess(in[i]);
}
