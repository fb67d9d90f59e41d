#pragma once

#include <QList>
#include <QObject>

// A threshold trigger over the last `accumulatorSize` values: it switches on
// when every value of a full window is at or above the threshold and off when
// every value is below it; a window with values on both sides keeps the state.
// Values are clamped into [valueMin, valueMax] before they enter the window.
class EventTriggerHelper : public QObject
{
    Q_OBJECT
public:
    EventTriggerHelper(double threshold, int accumulatorSize, double valueMin, double valueMax,
                       QObject *parent = nullptr);

    QList<double> values() const { return m_values; }
    // 1 when every value is at or above the threshold (also for no values),
    // -1 when every value is below it, 0 otherwise.
    int triggerResult() const;

signals:
    void triggered();
    void untriggered();
    void triggerChanged(bool triggered);

public slots:
    // Adds a value and returns the trigger state.
    bool addValue(double value);
    // Empties the window and switches off, with the signals of switching off.
    void clear();
    void setThreshold(double threshold) { m_threshold = threshold; }
    void setValueMin(double value) { m_valueMin = value; }
    void setValueMax(double value) { m_valueMax = value; }
    // A size below 2 becomes 1; the window is trimmed at the next addValue.
    void setAccumulatorSize(int size);
    // Sets the state and emits its signals, changed or not.
    void setIsTriggered(bool triggered);

private:
    QList<double> m_values;
    int m_accumulatorSize;
    double m_threshold;
    double m_valueMin;
    double m_valueMax;
    bool m_triggered = false;
};
