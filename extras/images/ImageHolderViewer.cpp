/*
 * Draws the holder's image scaled to fit the widget, keeping its aspect ratio, and placed by the
 * alignment flags. The viewer listens to the holder's imageChanged only while it has a holder, is
 * shown and is viewing. setImageHolder, showEvent and reconnectToImageHolder rebuild that one
 * connection, and hideEvent drops it. paintEvent clears the widget and hands drawing to
 * paintImage, which emits redrawn with the rectangle it filled.
 */
#include "extras/images/ImageHolderViewer.h"

#include "extras/images/ImageHolder.h"

#include <QDebug>
#include <QPainter>

#include <exception>

ImageHolderViewer::ImageHolderViewer(QWidget *parent) : QWidget(parent) {}

ImageHolderViewer::~ImageHolderViewer()
{
    m_holderConnection.clear();
    m_imageHolder = nullptr;
}

void ImageHolderViewer::setImageHolder(ImageHolder *holder)
{
    // Dropping the old link first means the previous holder's changes no longer repaint this
    // viewer, even when the new holder does not qualify for a connection.
    m_holderConnection.clear();
    m_imageHolder = holder;
    emit imageHolderChanged(holder);
    reconnectToImageHolder();
}

void ImageHolderViewer::setIsViewing(bool viewing)
{
    m_isViewing = viewing;
    emit isViewingChanged(viewing);
}

void ImageHolderViewer::setImageAlignment(Qt::Alignment alignment)
{
    m_imageAlignment = alignment;
    update();
}

void ImageHolderViewer::reconnectToImageHolder(bool reconnect)
{
    m_holderConnection.clear();
    // The list was just cleared, so repeated calls never stack connections; failing any one of the
    // four conditions leaves the viewer unconnected.
    if (!reconnect || !m_imageHolder || !m_shown || !m_isViewing)
        return;
    m_holderConnection << connect(m_imageHolder, &ImageHolder::imageChanged, this,
                                  &ImageHolderViewer::holderImageChanged);
    // Repaints at once, because changes made while unconnected were never seen.
    update();
}

void ImageHolderViewer::holderImageChanged()
{
    update();
}

void ImageHolderViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shown = true;
    reconnectToImageHolder();
}

void ImageHolderViewer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_shown = false;
    // While hidden, image changes cause no repaints; showEvent reconnects.
    m_holderConnection.clear();
}

void ImageHolderViewer::paintEvent(QPaintEvent *)
{
    if (width() == 0 && height() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    try {
        paintImage(painter);
    } catch (const std::exception &) {
        qDebug() << "Error in imageholderviewer";
    }
}

void ImageHolderViewer::paintImage(QPainter &painter)
{
    const int w = width();
    const int h = height();
    QImage image;
    if (m_imageHolder) {
        image = m_imageHolder->getImage();
        // A holder image without a usable last pixel draws nothing, leaving only the transparent
        // fill.
        if (image.isNull() || image.width() < 1 || image.height() < 1 || !image.valid(image.width() - 1, image.height() - 1))
            return;
    } else {
        image = QImage(320, 240, QImage::Format_RGB32);
        image.fill(Qt::black);
    }

    const double iw = image.width();
    const double ih = image.height();
    // Fits the limiting side: a 400 x 200 widget (ratio 2) with a 320 x 240 image (ratio 1.33)
    // gives s = 200 / 240, so dw = 266 and dh = 200.
    const double s = double(w) / h < iw / ih ? w / iw : h / ih;
    const int dw = int(iw * s);
    const int dh = int(ih * s);
    if (dw < 1 || dh < 1)
        return;

    // Centred unless a horizontal flag says otherwise; with w = 400 and dw = 266, x is 67.
    int x = (w - dw) / 2;
    if (m_imageAlignment & Qt::AlignLeft)
        x = 0;
    else if (m_imageAlignment & Qt::AlignRight)
        x = w - dw;
    int y = (h - dh) / 2;
    if (m_imageAlignment & Qt::AlignTop)
        y = 0;
    else if (m_imageAlignment & Qt::AlignBottom)
        y = h - dh;

    painter.drawImage(x, y, image.scaled(dw, dh, Qt::KeepAspectRatio, m_transformationMode));
    // Emitted while the painter is still active, so listeners can draw over the image.
    emit redrawn(&painter, x, y, dw, dh);
}
