/*
 * Builds the live view around a SignalGraphic, with header controls bound to four settings, a
 * filters widget and an annotations menu. Setting changes, annotations and channel scale changes
 * reach the view over queued connections and are forwarded to the graphic. Wheel events from the
 * graphic and Ctrl+arrow keys from the main window step the two scale controls through their
 * property view. Data blocks go to the graphic only when their channel count matches the view.
 * Channel-set and filter callbacks push names, visible names and per-channel scales to the
 * graphic.
 */
#include "live/SignalViewerWidget.h"

#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "app/window/BaseCorvaneMainWindow.h"
#include "core/RizevuCore.h"
#include "kit/MenuButton.h"
#include "kit/StyleHelper.h"
#include "kit/properties/BasePropertyView.h"
#include "kit/properties/PropertyListControl.h"
#include "live/DataFiltersWidget.h"
#include "live/RecordLabelsWidget.h"
#include "live/SignalGraphic.h"
#include "live/SignalQualityWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {

struct GenericText
{
    // Gives the tr calls in this file the translation context "Generic".
    Q_DECLARE_TR_FUNCTIONS(Generic)
};

} // namespace

SignalViewerWidget::SignalViewerWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent)
    : DeviceHeaderedWidget(model, core, parent)
{
    // Without a model or core, m_graphic stays null and every guarded method below returns early.
    if (!model || !core)
        return;
    CorvaneSettings *settings = model->settings();

    m_horizontalScale = createSettingsPropertyControl(this, settings, QStringLiteral("VisualXSeconds"),
                                                      QStringLiteral(":/Images/arrow-left-right.svg"),
                                                      GenericText::tr("Horizontal scale"));
    m_horizontalScale->setContentsMargins(8, 0, 0, 8);
    m_verticalScale =
        createSettingsPropertyControl(this, settings, QStringLiteral("VisualYScale"),
                                      QStringLiteral(":/Images/arrow-up-down.svg"), GenericText::tr("Vertical scale"));
    m_antialiasing = createSettingsPropertyControl(this, settings, QStringLiteral("VisualAntialiasing"),
                                                   QStringLiteral(":/Images/antialiasing.svg"),
                                                   GenericText::tr("VisualAntialiasing"));
    m_rawMode = createSettingsPropertyControl(this, settings, QStringLiteral("VisualRawGraphicMode"),
                                              QStringLiteral(":/Images/raw-graphic.svg"),
                                              GenericText::tr("VisualRawGraphicMode"));
    auto *drawingRow = new QWidget();
    drawingRow->setContentsMargins(0, 0, 0, 0);
    auto *drawingLayout = new QHBoxLayout(drawingRow);
    drawingLayout->setContentsMargins(0, 0, 0, 0);
    drawingLayout->addWidget(m_antialiasing);
    drawingLayout->addWidget(m_rawMode);

    connections << connect(settings, &AbstractSettings::propertyChanged, this, &SignalViewerWidget::onSettingChanged,
                           Qt::QueuedConnection);

    m_graphic = new SignalGraphic();
    connections << connect(m_graphic, &SignalGraphic::onWheelEvent, this, &SignalViewerWidget::onWheel);
    connections << connect(m_graphic, &SignalGraphic::onResized, this, &SignalViewerWidget::resumeOnResize);

    SignalGraphic *graphic = m_graphic;
    // The receiver is the graphic, so the connection goes with it. The annotation's int is
    // ignored.
    connections << connect(
        core, &RizevuCore::newAnnotation, graphic,
        [graphic](const QString &text, int) { graphic->addAnnotation(text); }, Qt::QueuedConnection);
    // The channel and scale arguments are ignored; every visible channel is resynced.
    connections << connect(
        core, &RizevuCore::channelVisualScaleChanged, this, [this](int, double) { syncChannelScales(); },
        Qt::QueuedConnection);

    m_filters = new DataFiltersWidget(settings, core);
    m_filters->setContentsMargins(8, 16, 8, 8);
    connections << connect(m_filters, &DataFiltersWidget::apply, this, &SignalViewerWidget::applyFilters);

    m_annotationsButton = createHeaderMenuButton(QStringLiteral(":/Images/label.svg"), GenericText::tr("Annotations"));
    m_annotationsButton->addWidgetToMenu(new RecordLabelsWidget(model, core), 0, Qt::AlignLeft);
    insertWidget(m_annotationsButton, 0);

    enablePause(true);
    qualityWidget()->hide();

    addSettingsMenu(QList<QWidget *>{m_horizontalScale, m_verticalScale, m_filters,
                                     createMenuTitleLabel(GenericText::tr("View")), drawingRow},
                    GenericText::tr("Scale"));

    setContentWidget(m_graphic);
    // The waiting text stays until the first block with the right channel count arrives.
    startWaiting();

    // Connected directly: the key's decline flag is a reference.
    if (BaseCorvaneMainWindow *window = BaseCorvaneMainWindow::Instance())
        connections << connect(
            window, &BaseCorvaneMainWindow::keyPressed, this,
            [this](Qt::Key key, bool ctrl, bool, bool &decline) { onWindowKey(key, ctrl, decline); });

    applyThemeColors();
    // The overlay is redrawn too, because its ink colour depends on the background's lightness.
    connections << connect(StyleHelper::Instance(), &StyleHelper::changed, this, [this] {
        applyThemeColors();
        m_graphic->drawOverlay();
    });

    // Reads the antialiasing and raw-mode settings once; later changes come through
    // onSettingChanged.
    applyDrawingSettings();
}

SignalViewerWidget::~SignalViewerWidget() = default;

void SignalViewerWidget::setUnitsPerMm(float value)
{
    if (m_graphic)
        m_graphic->setUnitsPerMm(value);
}

void SignalViewerWidget::setMmPerSecond(float value)
{
    if (m_graphic)
        m_graphic->setMmPerSecond(value);
}

void SignalViewerWidget::setSamplingRate(float rate)
{
    if (m_graphic)
        m_graphic->setSamplingRate(rate);
}

void SignalViewerWidget::addData(QList<QList<float>> block)
{
    if (!m_graphic)
        return;
    if (block.size() != channelCount()) {
        // Nothing is drawn, so the view keeps saying that it waits for data.
        qDebug() << "Live view: a block of" << block.size() << "channels dropped; the view shows" << channelCount();
        return;
    }
    // The flag makes the header change once per waiting period instead of once per block.
    if (m_waiting) {
        m_waiting = false;
        setWaitingForData(false);
    }
    m_graphic->addData(block);
}

void SignalViewerWidget::startWaiting()
{
    m_waiting = true;
    setWaitingForData(true);
}

void SignalViewerWidget::onSettingChanged(const QString &name)
{
    if (!m_graphic || !model)
        return;
    CorvaneSettings *settings = model->settings();
    // Values are read as floats; names other than these four are ignored.
    if (name == QLatin1String("VisualXSeconds"))
        m_graphic->setMmPerSecond(settings->getValue(name).toFloat());
    else if (name == QLatin1String("VisualYScale"))
        m_graphic->setUnitsPerMm(settings->getValue(name).toFloat());
    else if (name == QLatin1String("VisualAntialiasing") || name == QLatin1String("VisualRawGraphicMode"))
        applyDrawingSettings();
}

void SignalViewerWidget::applyDrawingSettings()
{
    CorvaneSettings *settings = model->settings();
    const bool antialiasing = settings->getVisualAntialiasing();
    m_graphic->setAntialiasing(antialiasing);
    m_graphic->setRawGraphicMode(settings->getVisualRawGraphicMode());
    // The raw-mode control is shown only while antialiasing is off.
    m_rawMode->setVisible(!antialiasing);
}

void SignalViewerWidget::onWheel(int delta, bool ctrl, bool alt)
{
    // Ctrl picks the vertical scale even when Alt is also held. Neither modifier does nothing.
    PropertyListControl *target = ctrl ? m_verticalScale : alt ? m_horizontalScale : nullptr;
    if (!target)
        return;
    auto *view = qobject_cast<BasePropertyView *>(target->getWidgetInfo(0).editor);
    if (!view)
        return;
    // Zero counts as downward.
    if (delta >= 1)
        view->up();
    else
        view->down();
}

// One key event reaches every live view. The first visible one steps the
// scale and declines the key; the others see it declined and leave it, so a
// key steps a scale once however many device windows show a live view.
void SignalViewerWidget::onWindowKey(Qt::Key key, bool ctrl, bool &decline)
{
    if (decline || !ctrl || !isVisible() || !m_graphic)
        return;
    switch (key) {
    case Qt::Key_Left:
        // Left and Right take the Alt path to the horizontal scale, and Up and Down take the Ctrl
        // path to the vertical one. Up sends -1 and so calls down(), while Down calls up().
        emit m_graphic->onWheelEvent(-1, false, true);
        break;
    case Qt::Key_Up:
        emit m_graphic->onWheelEvent(-1, true, false);
        break;
    case Qt::Key_Right:
        emit m_graphic->onWheelEvent(1, false, true);
        break;
    case Qt::Key_Down:
        emit m_graphic->onWheelEvent(1, true, false);
        break;
    default:
        // Other keys leave decline untouched, so the next view or handler may still take them.
        return;
    }
    decline = true;
}

// Key presses end here: the scales follow the main window's keys on release.
void SignalViewerWidget::keyPressEvent(QKeyEvent *event)
{
    Q_UNUSED(event)
}

void SignalViewerWidget::resumeOnResize()
{
    // A resize resumes only a view that can pause and is paused.
    if (isPauseEnabled() && isPaused())
        setPaused(false);
}

void SignalViewerWidget::onPause()
{
    if (m_graphic)
        m_graphic->setPaused(true);
}

void SignalViewerWidget::onContinue()
{
    if (m_graphic)
        m_graphic->setPaused(false);
}

void SignalViewerWidget::onChannelsSet()
{
    if (!m_graphic)
        return;
    const QStringList names = channels();
    m_graphic->setChannels(names);
    // addAverageChannel ignores duplicates, so repeated channel sets keep one large Omega value.
    if (names.contains(QStringLiteral("Omega")))
        m_graphic->addAverageChannel(QStringLiteral("Omega"));
    syncChannelScales();
}

void SignalViewerWidget::onChannelsFiltered()
{
    if (!m_graphic)
        return;
    m_graphic->setVisibleChannels(visibleChannels());
    syncChannelScales();
}

// Scales are looked up and set by montage index. A visible name the montage does not know is
// skipped, and its scale on the graphic stays unchanged.
void SignalViewerWidget::syncChannelScales()
{
    if (!m_graphic || !model || !core)
        return;
    const QStringList names = m_graphic->visibleChannels();
    for (const QString &name : names) {
        const int index = core->getMontageChannelIndex(name);
        if (index >= 0)
            m_graphic->setChannelScale(index, core->getChannelVisualScale(index));
    }
}

void SignalViewerWidget::applyThemeColors()
{
    if (!m_graphic)
        return;
    struct Role
    {
        const char *variable;
        QRgb fallback;
        int role;
    };
    // Each entry pairs a theme variable with a fallback colour and the graphic's colour role
    // number it sets.
    static const Role roles[] = {
        {"--n-bg", 0xFFFFFF, 5},        {"--n-grid-line", 0xE0E0E0, 3}, {"--n-grid-sub-line", 0xE0E0E0, 4},
        {"--n-grid-time", 0xB9B9B9, 0}, {"--n-text", 0x000000, 2},      {"--n-grid-time-text", 0x666666, 1},
    };
    for (const Role &r : roles)
        m_graphic->setColor(r.role, StyleHelper::ThemeColor(QString::fromLatin1(r.variable), QColor(r.fallback)));
}
