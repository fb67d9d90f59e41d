#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

class QTimer;

// One pulse range: the lowest and the highest pulse (beats per minute) of a
// period, or the blood-pressure pair derived from them.
struct PulseRangeSample
{
    QDateTime time; // moment of the timer step; null for calculateRange
    int min = 0;
    int max = 0;
};

// Collects R-R intervals (ms) and turns them into pulse ranges: one per timer
// step, kept in a history and announced by pulseRangeCalculated. In
// blood-pressure mode (the process-wide CalcBloodPressure flag) the pair is
// shifted by +1 and +50.
class PulseRangeCalculator : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit PulseRangeCalculator(QObject *parent = nullptr);
    ~PulseRangeCalculator() override;

    // (Re)starts the timer step every `seconds` (at least 1).
    void start(int seconds);
    void stop();
    void addValue(float rr);
    // Range of the values collected so far (null time); the values stay.
    PulseRangeSample calculateRange() const;
    QList<PulseRangeSample> history() const { return m_history; }
    void clear();

    // The range rule on a list of intervals (ms): 0, 0 when no interval is positive.
    static PulseRangeSample rangeOf(const QList<float> &rr, bool bloodPressure);

signals:
    void pulseRangeCalculated(int min, int max);

private:
    void step();

    QList<float> rrValues;
    QList<PulseRangeSample> m_history;
    QTimer *m_timer = nullptr;
};

Q_DECLARE_METATYPE(PulseRangeCalculator *)
