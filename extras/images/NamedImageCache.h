#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>

// One picture in both forms with its size; the empty record has null forms
// and the size (-1, -1).
struct QImageQPixmap
{
    QImage image;
    QPixmap pixmap;
    QSize size = QSize(-1, -1);
};

// Named originals with scaled copies made on first request and kept until
// the name's original is replaced.
class NamedImageCache
{
public:
    NamedImageCache() = default;

    // Replaces the name's original and drops its copies; a picture narrower
    // than one pixel leaves the name without any.
    void setOriginalPixmap(QString name, const QPixmap &pixmap);
    void setOriginalImage(QString name, const QImage &image);

    // The original for a size narrower than one pixel, else the copy scaled
    // to fit the size (keeping the aspect ratio); the empty record for an
    // unknown name.
    QImageQPixmap getImageAndPixmap(QString name, QSize size);
    QPixmap getPixmap(QString name, QSize size) { return getImageAndPixmap(name, size).pixmap; }
    QImage getImage(QString name, QSize size) { return getImageAndPixmap(name, size).image; }

    // The first record of the list of that size, or the empty record.
    static QImageQPixmap get(QList<QImageQPixmap> &list, QSize size);

private:
    struct Entry
    {
        QImageQPixmap record;
        // The size asked for when the copy was made. A request in another
        // aspect ratio than the original's comes out smaller than asked, so
        // it is found again by what was asked, not only by what it became.
        QSize requested;
    };

    Qt::TransformationMode m_transformationMode = Qt::SmoothTransformation;
    Qt::AspectRatioMode m_aspectRatioMode = Qt::KeepAspectRatio;
    // The first entry of each list is the original.
    QMap<QString, QList<Entry>> m_cache;
};
