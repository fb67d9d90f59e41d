#include "live/DrawableWidget.h"

#include <QPaintEvent>
#include <QPainter>

DrawableWidget::DrawableWidget(QWidget *parent) : QWidget(parent) {}

void DrawableWidget::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    m_image = QImage();
    update();
}

void DrawableWidget::setImage(const QImage &image)
{
    m_image = image;
    m_pixmap = QPixmap();
    update();
}

void DrawableWidget::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull() && m_pixmap.isNull())
        return;
    QPainter painter(this);
    // Only the damaged part is copied: the layers above and below repaint the
    // same region, so a full copy would cost a whole frame per small change.
    const QRect r = event->rect();
    if (!m_image.isNull())
        painter.drawImage(r.topLeft(), m_image, r);
    else
        painter.drawPixmap(r.topLeft(), m_pixmap, r);
}
