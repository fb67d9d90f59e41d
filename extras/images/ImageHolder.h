#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>

// Owns one image and announces every new one; a producer sets images into
// it and viewers draw them.
class ImageHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QImage image READ getImage WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(int width READ getWidth WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int height READ getHeight WRITE setHeight NOTIFY heightChanged)
public:
    explicit ImageHolder(QObject *parent = nullptr);

    void setPixmap(QPixmap pixmap);
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // Only the reported size changes; the image stays.
    void setWidth(int width);
    void setHeight(int height);

public slots:
    // A 10 x 10 image of the colour.
    virtual void setEmptyImage(QColor color);
    // Keeps a copy; the reported size follows the image's.
    virtual void setImage(QImage image);
    virtual QImage getImage();

signals:
    void imageChanged();
    void widthChanged(int width);
    void heightChanged(int height);

private:
    // The size of the grey placeholder image held until the first setImage.
    int m_height = 2;
    int m_width = 3;
    QImage m_image;
};
