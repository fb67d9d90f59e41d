/*
 * Spin-box editor for durations: the maximum picks the display format, and stepping moves by the
 * current section's unit, floored at zero and capped at the maximum.
 */
#include "kit/TimeEdit.h"

TimeEdit::TimeEdit(QWidget *parent)
    : QTimeEdit(parent)
{
    setWrapping(true);
}

void TimeEdit::setMaxMsAndAutoFormat(int maxMs, bool showMs)
{
    QString format = QStringLiteral("ss");
    if (showMs)
        format += QStringLiteral(".zzz");
    if (maxMs > 0) {
        format.prepend(QStringLiteral("mm:"));
        // Hours appear only above one hour: 90000 ms gives "mm:ss", exactly 3600000 still "mm:ss",
        // 3600001 "hh:mm:ss".
        if (maxMs > 3600000)
            format.prepend(QStringLiteral("hh:"));
    }
    setMaximumTime(QTime::fromMSecsSinceStartOfDay(maxMs));
    setDisplayFormat(format);
}

void TimeEdit::setMaxTimeAndAutoFormat(QTime maxTime, bool showMs)
{
    // A null time counts as 0 ms.
    setMaxMsAndAutoFormat(maxTime.isNull() ? 0 : maxTime.msecsSinceStartOfDay(), showMs);
}

void TimeEdit::stepBy(int steps)
{
    int stepMs = 0;
    switch (currentSection()) {
    case MSecSection:
        stepMs = steps * 100;
        break;
    case SecondSection:
        stepMs = steps * 1000;
        break;
    case MinuteSection:
        stepMs = steps * 60000;
        break;
    case HourSection:
        stepMs = steps * 3600000;
        break;
    default:
        break;
    }
    const QTime current = time();
    const int currentMs = current.isNull() ? 0 : current.msecsSinceStartOfDay();
    // A step to zero or below lands on 00:00:00.000, e.g. one second down from 0.300 s.
    if (currentMs + stepMs <= 0) {
        setTime(QTime(0, 0, 0, 0));
        return;
    }
    QTime next = current.addMSecs(stepMs);
    // Capped rather than wrapped: at 1:20 with a 1:30 maximum, one minute up gives 1:30.
    if (next > maximumTime())
        next = maximumTime();
    if (next != current)
        setTime(next);
}
