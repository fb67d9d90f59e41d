/*
 * Builds the meta-index normaliser with fixed settings and maps a channel's spectrum power to a
 * 0..100 quality.
 */
#include "core/MeteringTypes.h"

#include <algorithm>
#include <cmath>

MetaIndexState::MetaIndexState() : RhythmNormalizer(0, 100, 0, 100, 1000, 0, 100, 10, 1000, 16, true) {}

namespace Metering {

int signalQualityFromPower(float p)
{
    if (!std::isfinite(p))
        return 0;
    const double power = p;
    if (power < 10)
        return std::max(0, int(power / 0.1));
    if (power <= 30)
        return 100;
    // At power 40: (1 + 10 / -20) * 100 = 50; from 50 up the factor is 0.
    const int q = int((1.0 + (std::min(power, 50.0) - 30.0) / -20.0) * 100.0);
    return q > 0 ? q : 0;
}

} // namespace Metering
