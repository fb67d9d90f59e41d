#pragma once
// Common interface of the sample-by-sample digital filters. A filter takes one
// sample at a time through InternalProcess and keeps its delay lines between
// calls; the Process overloads run lists and arrays of samples through it.

#include <QList>
#include <QObject>
#include <QString>

class AbstractFilter : public QObject
{
    Q_OBJECT
public:
    // Fixed underlying type: a value outside the list (a type 7 filter passes
    // samples unchanged) is still a valid value.
    enum ImpulseResponseEnum : int { FIR = 0, IIR = 1 };
    Q_ENUM(ImpulseResponseEnum)
    enum FilterTypeEnum : int { LowPass = 0, HighPass = 1, BandPass = 2, BandStop = 3 };
    Q_ENUM(FilterTypeEnum)

    AbstractFilter(ImpulseResponseEnum kind, QString name, QObject *parent = nullptr);

    // Returns the filter to the state it had when built.
    virtual void Reset() = 0;
    // Takes one input sample, advances the state by one step, returns one output sample.
    virtual float InternalProcess(float x) = 0;

    // List to list. A negative count means the size of `in`. An empty `out` is
    // first resized to count zeros; a non-empty one is not resized. The count is
    // limited to what both lists hold, so nothing is read or written past them.
    void Process(QList<float> *in, QList<float> *out, int count);
    // In place over the first count values; a negative count means the whole list.
    void Process(QList<float> *data, int count);
    // In place over count values spaced step apart.
    void Process(float *data, int count, int step);
    // In place over count consecutive values.
    void Process(float *data, int count);
    // out[i] = InternalProcess(in[i]) for i = 0 .. count - 1.
    void Process(float *in, float *out, int count);

    ImpulseResponseEnum impulseResponse;
    QString name;
};
