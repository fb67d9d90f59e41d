#pragma once

class QScreen;

// Dots per inch of a screen for drawing in real millimetres (paper-scaled
// signals). The physical DPI a screen reports is used when it is plausible;
// a value that is not finite or lies outside 30..1000 (virtual and headless
// screens report 0 or nonsense) falls back to the logical DPI, and that in
// turn to 96.
class ScreenDensity
{
public:
    ScreenDensity() = delete;

    // The DPI to draw with, from a screen's physical and logical DPI.
    static double usableDpi(double physicalDpi, double logicalDpi);
    // The same for a screen (the probe's reading in place of its physical DPI
    // when one is set); 96 for no screen.
    static double dpiOf(const QScreen *screen);

    // Replaces the reading of a screen's physical DPI (tests); nullptr restores it.
    using PhysicalDpiProbe = double (*)(const QScreen *screen);
    static void setPhysicalDpiProbe(PhysicalDpiProbe probe);
};
