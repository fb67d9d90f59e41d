#pragma once
// Shared by the sweep display tests: a shown display with an injected paper
// scale, channel-wise blocks and pixel probes of its layers.

#include "live/SignalGraphic.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <memory>

namespace sweeptest {

// A top-level display of the given size, shown and exposed, with dotsPerCm
// injected before it is shown.
std::unique_ptr<SignalGraphic> shownGraphic(int width, int height, double dotsPerCm);

// One channel per value, each holding `samples` copies of its value.
QList<QList<float>> block(const QList<float> &values, int samples);

// Waits until the sweep consumed the pending samples of channel 0.
bool waitDrawn(SignalGraphic &graphic);

// The image a layer of the display shows ("gridLayer", "textLayer", "timeLayer",
// "overlayLayer", "stillLayer").
QImage layerImage(const SignalGraphic &graphic, const char *layer);

// Whether any pixel of the rectangle (clipped to the image) is not fully transparent.
bool hasInk(const QImage &image, const QRect &rect);

// The colour of a pixel, without alpha premultiplication.
QColor colourAt(const QImage &image, int x, int y);

} // namespace sweeptest
