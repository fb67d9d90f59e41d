#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QSvgRenderer;

// Paints an SVG (animated ones included) or another image scaled into its
// rectangle, keeping the aspect ratio and centring it; dimmed to half
// opacity while disabled. The picture is fixed at construction.
class IconWidget : public QWidget
{
    Q_OBJECT
public:
    // An SVG given a colour is recoloured (root fill set, replaceWhat replaced
    // by the colour). A size with both sides above 0 fixes the widget's size.
    explicit IconWidget(QString path, QString color = QString(), QSize size = QSize(),
                        QString replaceWhat = QString(), QWidget *parent = nullptr);

    bool isAnimated() const { return m_animated; }
    // Whether an SVG may be drawn live (from the next repaint on).
    void animate(bool on) { m_animate = on; }
    // Draws live while disabled instead of while enabled.
    void setInvertedEnabledBehavior(bool inverted);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool drawsLive() const;

    QImage m_image;
    QSvgRenderer *m_renderer = nullptr;
    bool m_animated = false;
    int m_defaultWidth = 0;
    int m_defaultHeight = 0;
    bool m_animate = true;
    bool m_invertedEnabledBehavior = false;
};
