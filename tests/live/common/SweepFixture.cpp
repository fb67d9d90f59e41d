/*
 * Helpers for the sweep display tests. shownGraphic builds and exposes a SignalGraphic at a given
 * paper scale. block and recordedEcg produce channel-wise data; recordedEcg reads two leads of
 * record 100, restores their polarity, removes the offset and filters them. feedInBlocks hands
 * data over in 40 ms slices, and waitDrawn polls until channel 0 has nothing pending. layerImage
 * finds a child layer by object name, and hasInk and colourAt probe its pixels.
 */
#include "SweepFixture.h"

#include "KrTest.h"
#include "foundation/NumericHelpers.h"
#include "kit/StyleHelper.h"
#include "live/DrawableWidget.h"
#include "records/edf/EDFReader.h"
#include "signal/filters/DataFilterTool.h"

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

QList<QList<float>> recordedEcg(int seconds)
{
    EDFReader reader(krtest::sharedDataPath("mitdb-100/100.edf"));
    // Any other rate would break the 360 Hz sample counts below, so the caller gets an empty list
    // instead.
    if (!reader.open() || int(reader.samplingRate()) != kRecordedEcgRate)
        return {};
    // The reader hands samples over negated (this program stores them so); this
    // file keeps the usual polarity, so it is turned back for an upright ECG.
    QList<QList<float>> signal;
    // Only channels 0 and 1 are read: MLII and V5.
    for (unsigned ch = 0; ch < 2; ++ch) {
        // For example, 10 seconds read 3600 samples from the start of the channel.
        QList<float> samples = reader.getChannelDataFloat(ch, 0, seconds * kRecordedEcgRate);
        const float offset = -average(samples);
        // Negating and adding back the mean gives zero mean: samples {1, 3} have mean 2 and offset
        // -2, and become {1, -1}.
        for (float &v : samples)
            v = -v - offset;
        // Filtered with the defaults the header lists.
        signal.append(DataFilterTool::process(samples, kRecordedEcgRate, 100, 0.5f, 50));
    }
    return signal;
}

void applyThemeColours(SignalGraphic &g)
{
    // Each pair maps one of the graphic's colour slots to a theme variable name.
    const QList<QPair<int, const char *>> roles{{1, "--n-grid-time-text"}, {0, "--n-grid-time"}, {2, "--n-text"},
                                                {3, "--n-grid-line"},      {4, "--n-grid-sub-line"}, {5, "--n-bg"}};
    for (const auto &role : roles)
        g.setColor(role.first, StyleHelper::ThemeColor(QLatin1String(role.second)));
    g.drawOverlay(); // the ruler's halo takes the new background at once
}

void feedInBlocks(SignalGraphic &graphic, const QList<QList<float>> &signal, int rate)
{
    // The first channel's length sets the total; an empty signal feeds nothing.
    const int total = signal.isEmpty() ? 0 : int(signal.first().size());
    int fed = 0;
    for (int block = 1; fed < total; ++block) {
        // End positions are cumulative and truncated, so rounding never drifts. At 360 Hz the
        // blocks end at 14, 28 and 43, giving slices of 14, 14 and 15 samples; the last end is
        // clamped to the total.
        const int end = std::min(total, int(block * rate * 0.04));
        QList<QList<float>> part;
        for (const QList<float> &channel : signal)
            part.append(channel.mid(fed, end - fed));
        graphic.addData(part);
        fed = end;
        // Every 8 blocks (320 ms of signal) the display gets a chance to draw. A timeout only
        // warns, and feeding goes on.
        if (block % 8 == 0 && !waitDrawn(graphic))
            qWarning("sweep display did not draw");
    }
}

bool waitDrawn(SignalGraphic &graphic)
{
    // Polls for at most 2 s and returns false if samples are still pending then.
    return QTest::qWaitFor([&graphic] { return graphic.pendingSamples(0) == 0; }, 2000);
}

QImage layerImage(const SignalGraphic &graphic, const char *layer)
{
    // Layers are looked up by object name; an unknown name gives a null image.
    const auto *widget = graphic.findChild<DrawableWidget *>(QLatin1String(layer));
    if (!widget)
        return {};
    // Uses the layer's image, or its pixmap when the image is null.
    return widget->image().isNull() ? widget->pixmap().toImage() : widget->image();
}

bool hasInk(const QImage &image, const QRect &rect)
{
    // The rectangle is clipped to the image. If nothing overlaps, the loops do not run and the
    // result is false.
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

QColor colourAt(const QImage &image, int x, int y)
{
    // toRgb returns the colour in the RGB spec whatever the pixel format.
    return image.pixelColor(x, y).toRgb();
}

} // namespace sweeptest
