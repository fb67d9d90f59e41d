/*
 * Draws a battery glyph with its percentage and an optional caption. When bound to the core,
 * queued signals drive it: battery reports set the level, tooltip and, if missing, the caption; a
 * device start sets the serial caption; a device stop clears everything and hides the glyph.
 * paintEvent places the caption and the glyph according to the widget's height.
 */
#include "live/BatteryWidget.h"

#include "core/RizevuCore.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QTextOption>

#include <algorithm>

namespace {

const QColor kChargeColour(0x00, 0xCC, 0xFF);

const QTextOption &centredText()
{
    static const QTextOption option(Qt::AlignCenter);
    return option;
}

// The serial number of the running device, when it has channels and one.
QString serialCaption(const RizevuCore *core)
{
    // The caption is empty for a device without channels.
    const DeviceInfo info = core->currentDeviceInfo();
    return info.currentChannels > 0 ? info.serialNumber : QString();
}

} // namespace

BatteryWidget::BatteryWidget(RizevuCore *core, QWidget *parent) : QWidget(parent), m_core(core)
{
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    // Without a core no signal is connected and the level keeps its default of 100.
    if (!core)
        return;
    // The core may be gone by the time a queued report arrives.
    const QPointer<RizevuCore> guard(core);
    m_connections << connect(
        core, &RizevuCore::deviceBatteryLevelUpdated, this,
        [this, guard](int value) {
            if (guard)
                onBatteryLevel(value);
        },
        Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::deviceStopped, this, [this] { onDeviceStopped(); }, Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::deviceStarted, this,
        [this, guard] {
            if (guard)
                onDeviceStarted();
        },
        Qt::QueuedConnection);
    setLevel(core->currentDeviceInfo().battery);
}

BatteryWidget::BatteryWidget(QWidget *parent) : QWidget(parent)
{
    setFixedSize(32, 16);
}

void BatteryWidget::setLevel(int value)
{
    // Only the top is clamped: 130 shows as 100, and a negative value stays negative and hides the
    // glyph.
    const int level = std::min(value, 100);
    if (level == m_level)
        return;
    m_level = level;
    update();
}

void BatteryWidget::setText(QString caption)
{
    m_caption = std::move(caption);
    update();
}

void BatteryWidget::onBatteryLevel(int value)
{
    setLevel(value);
    // The tooltip shows the reported value unclamped, so a report of 130 reads "130%" while the
    // glyph shows 100.
    setToolTip(m_core->currentDeviceInfo().name + QStringLiteral("\r\n") +
               QCoreApplication::translate("Generic", "Battery") + QStringLiteral(": ") + QString::number(value) +
               QLatin1Char('%'));
    // Fills in the serial when a report arrives before any start has set the caption.
    if (m_caption.isEmpty())
        onDeviceStarted();
}

void BatteryWidget::onDeviceStopped()
{
    setToolTip(QString());
    setLevel(-1);
    m_caption.clear();
    // Repaints even when the level was already -1 and setLevel returned early, so the cleared
    // caption is shown.
    update();
}

void BatteryWidget::onDeviceStarted()
{
    m_caption = serialCaption(m_core);
    update();
}

void BatteryWidget::paintEvent(QPaintEvent *)
{
    if (m_level < 0)
        return;
    const int w = width();
    const int fullHeight = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel offset puts the one-pixel outlines on pixel centres; it is undone before the
    // fill.
    p.translate(0.5, 0.5);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);

    int h = fullHeight;
    // With a caption, 32 pixels of height put the caption in rows 0 to 16 and the glyph in a
    // 16-pixel band moved down by 13.
    if (!m_caption.isEmpty() && fullHeight >= 12) {
        p.drawText(QRectF(0, 0, w, fullHeight / 2), m_caption, centredText());
        p.translate(0, fullHeight / 2 - 3);
        h = fullHeight / 2;
    } else if (fullHeight >= 17) {
        // With no caption, the glyph is centred vertically: for a height of 32, it gets a 16-pixel
        // band moved down by 8. Below 17 pixels it uses the full height.
        p.translate(0, fullHeight / 4);
        h = fullHeight / 2;
    }

    // The terminal first; the body drawn over it leaves a knob at the left end.
    p.setPen(Qt::black);
    p.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // The terminal is 10 by 6 and centred vertically; for h = 16 it starts at y 5.
    p.drawRoundedRect(QRectF(1, (h - 6) / 2, 10, 6), 1, 1);
    p.drawRoundedRect(QRectF(3, 1, w - 8, h - 2), 2, 2);

    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(kChargeColour, Qt::SolidPattern));
    p.translate(-0.5, -0.5);
    // For w = 32 the bar spans up to 21 pixels: level 50 gives 10, level 0 still gives 2.
    const int bar = std::max(2, (w - 11) * m_level / 100);
    p.drawRoundedRect(QRectF(5, 3, bar, h - 5), 2, 2);

    p.setPen(Qt::black);
    p.drawText(QRectF(5, 3, w - 11, h - 5), QString::number(m_level) + QLatin1Char('%'), centredText());
}
