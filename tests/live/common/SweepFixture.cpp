#include "SweepFixture.h"

#include "live/DrawableWidget.h"

#include <QtTest>

namespace sweeptest {

std::unique_ptr<SignalGraphic> shownGraphic(int width, int height, double dotsPerCm)
{
    auto graphic = std::make_unique<SignalGraphic>();
    graphic->setDotsPerCm(dotsPerCm);
    graphic->resize(width, height);
    graphic->show();
    if (!QTest::qWaitForWindowExposed(graphic.get()))
        qWarning("sweep display not exposed");
    return graphic;
}

QList<QList<float>> block(const QList<float> &values, int samples)
{
    QList<QList<float>> result;
    for (float v : values)
        result.append(QList<float>(samples, v));
    return result;
}

bool waitDrawn(SignalGraphic &graphic)
{
    return QTest::qWaitFor([&graphic] { return graphic.pendingSamples(0) == 0; }, 2000);
}

QImage layerImage(const SignalGraphic &graphic, const char *layer)
{
    const auto *widget = graphic.findChild<DrawableWidget *>(QLatin1String(layer));
    if (!widget)
        return {};
    return widget->image().isNull() ? widget->pixmap().toImage() : widget->image();
}

bool hasInk(const QImage &image, const QRect &rect)
{
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

QColor colourAt(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).toRgb();
}

} // namespace sweeptest
