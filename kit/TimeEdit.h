#pragma once

#include <QTime>
#include <QTimeEdit>

// A wrapping editor for durations below one day whose display format
// follows its maximum: "ss", "mm:ss" or "hh:mm:ss", with ".zzz" on request.
// A step never goes below zero and stops at the maximum.
class TimeEdit : public QTimeEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);

    void setMaxMsAndAutoFormat(int maxMs, bool showMs);
    void setMaxTimeAndAutoFormat(QTime maxTime, bool showMs);
    void stepBy(int steps) override;
};
