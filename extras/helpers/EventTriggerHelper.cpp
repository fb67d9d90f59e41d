/*
 * Keeps a sliding window of clamped values and switches a state on or off only when a full window
 * agrees. addValue drives the check, triggerResult classifies the window, and clear and
 * setIsTriggered set the state directly.
 */
#include "extras/helpers/EventTriggerHelper.h"

EventTriggerHelper::EventTriggerHelper(double threshold, int accumulatorSize, double valueMin, double valueMax,
                                       QObject *parent)
    : QObject(parent)
    , m_accumulatorSize(accumulatorSize)
    , m_threshold(threshold)
    , m_valueMin(valueMin)
    , m_valueMax(valueMax)
{
}

int EventTriggerHelper::triggerResult() const
{
    int above = 0;
    for (double value : m_values)
        if (value >= m_threshold)
            ++above;
    // With threshold 10, the window 12, 10, 9 has two values above, neither all nor none, so the
    // result is 0 and the state is kept.
    if (above == m_values.size())
        return 1;
    return above == 0 ? -1 : 0;
}

bool EventTriggerHelper::addValue(double value)
{
    // Make room for the new value. The window never goes below empty, also
    // for a size of 0 or less given to the constructor.
    while (!m_values.isEmpty() && m_values.size() >= m_accumulatorSize)
        m_values.removeFirst();
    // The minimum is applied before the maximum, so when min is above max the value ends at max:
    // with min 5 and max 3, 4 becomes 5, then 3.
    if (value < m_valueMin)
        value = m_valueMin;
    if (value > m_valueMax)
        value = m_valueMax;
    m_values.append(value);
    // Until the window is full, the state stays as it was. With a size of 3, the first two values
    // never switch it.
    if (m_values.size() < m_accumulatorSize)
        return m_triggered;

    const int result = triggerResult();
    // Signals are sent only when the state actually changes.
    if (result == 1 && !m_triggered) {
        m_triggered = true;
        emit triggerChanged(true);
        emit triggered();
    } else if (result == -1 && m_triggered) {
        m_triggered = false;
        emit triggerChanged(false);
        emit untriggered();
    }
    return m_triggered;
}

void EventTriggerHelper::clear()
{
    m_values.clear();
    m_triggered = false;
    emit triggerChanged(false);
    emit untriggered();
}

void EventTriggerHelper::setAccumulatorSize(int size)
{
    m_accumulatorSize = size < 2 ? 1 : size;
}

void EventTriggerHelper::setIsTriggered(bool triggered)
{
    m_triggered = triggered;
    emit triggerChanged(triggered);
    if (triggered)
        emit this->triggered();
    else
        emit untriggered();
}
