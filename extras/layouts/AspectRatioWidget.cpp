/*
 * Shows an inner widget at a fixed width-to-height ratio, as large as the widget allows. The
 * widgets nest as follows: outer grid, a transparent scroll area without scroll bars, a content
 * widget whose container layout holds the frame, and the frame's inner layout holding the inner
 * widget. On each resize or setting change, rebuild computes the largest fitting size, fixes the
 * frame and the inner widget to it, and reports the scale against the original size when one was
 * given.
 */
#include "extras/layouts/AspectRatioWidget.h"

#include "kit/NRectangle.h"
#include "kit/UIHelper.h"

#include <QGridLayout>
#include <QScrollArea>

#include <cmath>

AspectRatioWidget::AspectRatioWidget(QWidget *parent) : QWidget(parent)
{
    init();
}

AspectRatioWidget::AspectRatioWidget(double aspectRatio, QWidget *parent) : QWidget(parent)
{
    init();
    setAspectRatio(aspectRatio);
}

AspectRatioWidget::AspectRatioWidget(double width, double height, QWidget *parent) : QWidget(parent)
{
    init();
    setAspectRatio(width, height);
}

void AspectRatioWidget::init()
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scrollArea = new QScrollArea;
    layout->addWidget(scrollArea);
    auto *content = new QWidget;
    m_frame = new NRectangle(QColor(0x333333));
    m_innerLayout = new QGridLayout(m_frame);
    m_innerLayout->setContentsMargins(0, 0, 0, 0);
    m_containerLayout = new QGridLayout(content);
    m_containerLayout->setContentsMargins(0, 0, 0, 0);
    m_containerLayout->setSpacing(0);
    // The frame is the single cell of the container layout, so setInnerAlignment positions it
    // within the free room.
    m_containerLayout->addWidget(m_frame, 0, 0, 1, 1);
    scrollArea->setWidget(content);
    // A resizable scroll-area widget follows the outer size, which rebuild then fits the frame
    // into.
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet(QStringLiteral("background: transparent; border: 0;"));
    scrollArea->setContentsMargins(0, 0, 0, 0);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AspectRatioWidget::setAspectRatio(double ratio)
{
    // A NaN never equals anything, so it always counts as a change.
    if (ratio == m_aspectRatio)
        return;
    m_aspectRatio = ratio;
    emit changedAspectRatio(ratio);
    rebuild();
}

void AspectRatioWidget::setAspectRatio(double width, double height)
{
    if (width == 0 || height == 0)
        return;
    // The stored original size is truncated to whole pixels, while the ratio uses the exact
    // doubles.
    const QSize size{int(width), int(height)};
    const bool sizeChanged = !m_hasOriginalSize || size != m_originalSize;
    m_hasOriginalSize = true;
    m_originalSize = size;
    // Emitted on every accepted call, even when the size is unchanged.
    emit changedOriginalSize(width, height);
    const double ratio = width / height;
    if (ratio != m_aspectRatio)
        setAspectRatio(ratio);
    else if (sizeChanged)
        rebuild(); // the same ratio against another original: the scale changes
}

void AspectRatioWidget::setAspectRatio(QSize size)
{
    if (size.width() == 0 || size.height() == 0)
        return;
    setAspectRatio(double(size.width()), double(size.height()));
}

void AspectRatioWidget::setInnerWidget(QWidget *widget)
{
    // The inner layout is cleared only when a widget was set before.
    if (m_innerWidget)
        UIHelper::ClearLayout(m_innerLayout, false);
    m_innerWidget = widget;
    if (widget)
        m_innerLayout->addWidget(widget);
    rebuild();
}

void AspectRatioWidget::setInnerAlignment(Qt::Alignment alignment)
{
    m_containerLayout->setAlignment(m_frame, alignment);
}

void AspectRatioWidget::setCommonBackground(QColor color)
{
    UIHelper::ChangeBackground(this, color);
}

void AspectRatioWidget::setInnerBackground(QColor color)
{
    m_frame->setBackground(color);
}

void AspectRatioWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void AspectRatioWidget::rebuild()
{
    const int w = width();
    const int h = height();
    // Besides 0, a NaN or negative ratio has no fitted size.
    if (w == 0 || h == 0 || !(m_aspectRatio > 0))
        return;
    QSize fitted;
    // A wider area fits the height, otherwise the width: 800x400 at 1.5 gives 600x400, and 300x400
    // gives 300x200.
    if (double(w) / h > m_aspectRatio)
        fitted = QSize(int(std::trunc(h * m_aspectRatio)), h);
    else
        fitted = QSize(w, int(std::trunc(w / m_aspectRatio)));
    if (m_frame)
        m_frame->setFixedSize(fitted);
    if (m_innerWidget)
        m_innerWidget->setFixedSize(fitted);
    if (m_hasOriginalSize) {
        // Example: a fitted width of 600 against a 1200-wide original gives a scale of 0.5.
        const double scale = double(fitted.width()) / m_originalSize.width();
        if (scale != m_currentScale) {
            m_currentScale = scale;
            emit changedScale(scale);
        }
    }
    // Emitted on every fitting rebuild, even when the size did not change.
    emit resized(fitted.width(), fitted.height());
}
