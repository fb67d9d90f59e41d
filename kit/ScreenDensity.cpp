/*
 * Picks a drawing DPI from a screen's physical and logical readings. A probe held in a file-level
 * pointer can replace the physical reading.
 */
#include "kit/ScreenDensity.h"

#include <QScreen>

#include <cmath>

namespace {

ScreenDensity::PhysicalDpiProbe g_probe = nullptr;

bool plausible(double dpi)
{
    return std::isfinite(dpi) && dpi >= 30.0 && dpi <= 1000.0;
}

} // namespace

double ScreenDensity::usableDpi(double physicalDpi, double logicalDpi)
{
    // Example: physical 0 with logical 144 gives 144.
    return plausible(physicalDpi) ? physicalDpi : plausible(logicalDpi) ? logicalDpi : 96.0;
}

double ScreenDensity::dpiOf(const QScreen *screen)
{
    if (!screen)
        return usableDpi(0.0, 0.0);
    return usableDpi(g_probe ? g_probe(screen) : screen->physicalDotsPerInch(), screen->logicalDotsPerInch());
}

void ScreenDensity::setPhysicalDpiProbe(PhysicalDpiProbe probe)
{
    g_probe = probe;
}
