#pragma once

#include <QObject>
#include <QSet>

class CorvaneModel;
class QKeyEvent;
class QWidget;

// The record labels' Ctrl+digit hot keys while a recording runs, wherever the
// focus is in the window, text fields included. A text field keeps the
// release of a key to itself, so the window's own release handling never
// sees it; this filter therefore takes the press before the focused widget
// does (nothing is typed), files the label bound to the digit once per press
// (auto-repeats file nothing) and takes the digit's release that follows, so
// that it is not filed a second time. Ctrl counts when it is held at the
// digit's press, also when it is let go first. When the window loses the
// activation, the releases still to come are forgotten: they go to the window
// that became active.
//
// Every other key, and Ctrl+digit outside a recording or without a label,
// is left to the window's handling. Installed on the application; it
// watches only the widgets of its window.
class RecordLabelHotkeys : public QObject
{
public:
    RecordLabelHotkeys(QWidget *window, CorvaneModel *model);
    ~RecordLabelHotkeys() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onPress(QKeyEvent *event);

    QWidget *m_window;
    CorvaneModel *m_model;
    QSet<int> m_fired; // digits whose press filed a label and whose release is still to come
};
