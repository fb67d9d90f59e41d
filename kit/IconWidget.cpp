/*
 * Loads a picture once at construction. An SVG is kept as a renderer and also rasterised once at
 * its default size into m_image; any other file is loaded straight into m_image. paintEvent either
 * renders the SVG live, when drawsLive() holds, or scales the cached image into a centred
 * rectangle that keeps the aspect ratio.
 */
#include "kit/IconWidget.h"

#include "kit/MediaHelper.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

IconWidget::IconWidget(QString path, QString color, QSize size, QString replaceWhat, QWidget *parent)
    : QWidget(parent)
{
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        // With a colour, the recoloured SVG text is parsed instead of the file. An unreadable file
        // yields empty text and so a renderer with no size.
        if (!color.isEmpty())
            m_renderer = new QSvgRenderer(MediaHelper::recolorSVG(path, color, replaceWhat).toUtf8(), this);
        else
            m_renderer = new QSvgRenderer(path, this);
        m_animated = m_renderer->animated();
        m_defaultWidth = m_renderer->defaultSize().width();
        m_defaultHeight = m_renderer->defaultSize().height();
        // The raster copy is made only for a valid default size. Without it, m_image stays null
        // and only live drawing shows anything.
        if (m_defaultWidth > 0 && m_defaultHeight > 0) {
            m_image = QImage(m_defaultWidth, m_defaultHeight, QImage::Format_RGBA8888);
            m_image.fill(Qt::transparent);
            QPainter painter(&m_image);
            m_renderer->render(&painter);
        }
        if (m_animated) {
            // Queued, so that each animation frame repaints later from the event loop. Frames are
            // dropped while drawsLive() is false.
            connect(
                m_renderer, &QSvgRenderer::repaintNeeded, this,
                [this]() {
                    if (drawsLive())
                        repaint();
                },
                Qt::QueuedConnection);
        }
    } else {
        // A file that fails to load gives a null image of size 0×0, and paintEvent then paints
        // nothing.
        m_image = QImage(path);
        m_defaultWidth = m_image.width();
        m_defaultHeight = m_image.height();
    }
    if (size.width() > 0 && size.height() > 0)
        setFixedSize(size);
}

void IconWidget::setInvertedEnabledBehavior(bool inverted)
{
    m_invertedEnabledBehavior = inverted;
    repaint();
}

bool IconWidget::drawsLive() const
{
    // Any SVG qualifies, still or animated. Live drawing needs animation allowed and the enabled
    // state to differ from the inverted flag: enabled and not inverted, or disabled and inverted.
    return m_animate && m_renderer && (isEnabled() != m_invertedEnabledBehavior);
}

void IconWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    // A picture with no size (failed load or invalid SVG) paints nothing.
    if (m_defaultWidth == 0 || m_defaultHeight == 0)
        return;
    if (!isEnabled())
        painter.setOpacity(0.5);

    const double w = m_defaultWidth, h = m_defaultHeight;
    const double W = width(), H = height();
    const double widgetRatio = W / H, pictureRatio = w / h;
    double scale = 1;
    int left = 0, top = 0;
    // The ratios are NaN only for a widget of 0×0. The picture then keeps scale 1 at the top-left.
    if (std::isnan(widgetRatio) || std::isnan(pictureRatio)) {
        scale = 1;
    } else if (widgetRatio >= pictureRatio) {
        scale = H / h;
        left = int((W - H * w / h) / 2);
    } else {
        scale = W / w;
        top = int((H - W * h / w) / 2);
    }
    const QRectF target(left, top, w * scale, h * scale);

    if (drawsLive()) {
        m_renderer->render(&painter, target);
    } else if (!m_image.isNull()) {
        const QImage scaled = m_image.scaled(int(target.width()), int(target.height()), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
        painter.drawImage(QPoint(left, top), scaled);
    }
}
