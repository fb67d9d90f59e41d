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

// The first seconds of MLII and V5 of the shared record 100.edf (360 Hz) as
// the device page shows them: upright, offset removed and filtered with the
// program's defaults (high-pass 0.5 Hz, low-pass 100 Hz, notch 50 Hz). Empty
// when the record cannot be read.
QList<QList<float>> recordedEcg(int seconds);
constexpr int kRecordedEcgRate = 360;

// Gives the layers the theme's colours, as the live view binds them.
void applyThemeColours(SignalGraphic &graphic);

// Feeds the signal to the display in 40 ms blocks, as the playback device
// delivers them, letting the display draw as they come.
void feedInBlocks(SignalGraphic &graphic, const QList<QList<float>> &signal, int rate);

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
