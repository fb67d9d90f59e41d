#include "extras/images/ImageHolder.h"

ImageHolder::ImageHolder(QObject *parent) : QObject(parent), m_image(3, 2, QImage::Format_RGBA8888)
{
    m_image.fill(Qt::gray);
}

void ImageHolder::setImage(QImage image)
{
    // A deep copy, so that an image over a producer's buffer cannot change under the viewers.
    m_image = image.copy();
    if (m_image.width() != m_width) {
        m_width = m_image.width();
        emit widthChanged(m_width);
    }
    if (m_image.height() != m_height) {
        m_height = m_image.height();
        emit heightChanged(m_height);
    }
    emit imageChanged();
}

void ImageHolder::setPixmap(QPixmap pixmap)
{
    setImage(pixmap.toImage());
}

void ImageHolder::setEmptyImage(QColor color)
{
    QImage image(10, 10, QImage::Format_RGBA8888);
    image.fill(color);
    setImage(image);
}

QImage ImageHolder::getImage()
{
    // Implicitly shared: the caller's copy detaches on its first write.
    return m_image;
}

void ImageHolder::setWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit widthChanged(width);
}

void ImageHolder::setHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    emit heightChanged(height);
}
