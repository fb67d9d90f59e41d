#pragma once
// Shared by the source files of SignalGraphic.

#include <QImage>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>

namespace signalgraphic {

// Premultiplied ARGB is the format QPainter draws into and composes fastest.
constexpr QImage::Format kLayerFormat = QImage::Format_ARGB32_Premultiplied;

// The sweep cursor and the static-mode cursor.
const QPen &sweepCursorPen();

// An int of a double, saturated at the int range; NaN gives 0.
inline int saturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

// A transparent image of the layer format.
QImage clearedImage(int width, int height);

} // namespace signalgraphic
