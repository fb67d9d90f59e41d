#pragma once

#include <functional>

class PulseRangeCalculator;
class QWidget;

// Where the device page's pulse-range button comes from. The button's class
// belongs to a library above this one, so the program sets its maker in
// main(); until then (and in the live view's own tests) no button is made.
class PulseRangeViewerFactory
{
public:
    using Factory = std::function<QWidget *(PulseRangeCalculator *calculator, QWidget *parent)>;

    PulseRangeViewerFactory() = delete;

    // An empty factory makes no button again.
    static void setFactory(Factory factory);
    static Factory factory();
    // A new button on the calculator; null while no factory is set.
    static QWidget *create(PulseRangeCalculator *calculator, QWidget *parent);
};
