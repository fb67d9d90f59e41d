#pragma once

// Process-wide switches that the application model sets from its settings and
// lower layers only read.

// Blood-pressure mode of the pulse-range calculation; false until the
// application model sets it from its setting CalcBloodPressure (at creation
// and on every change).
extern bool CalcBloodPressure;
