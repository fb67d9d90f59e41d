#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// A widget that shows one image or one pixmap at its top-left corner; the
// image wins when both were set at some point (setting one drops the other).
class DrawableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DrawableWidget(QWidget *parent = nullptr);

    void setPixmap(const QPixmap &pixmap);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    const QPixmap &pixmap() const { return m_pixmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QPixmap m_pixmap;
};
