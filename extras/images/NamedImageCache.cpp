/*
 * Each name maps to a list whose first entry is the original. setOriginalPixmap and
 * setOriginalImage reset the list, and getImageAndPixmap appends scaled copies the first time a
 * size is asked for.
 */
#include "extras/images/NamedImageCache.h"

void NamedImageCache::setOriginalPixmap(QString name, const QPixmap &pixmap)
{
    // operator[] creates the list, so a rejected picture still leaves an empty list, which lookups
    // treat as an unknown name.
    QList<Entry> &list = m_cache[name];
    list.clear();
    if (pixmap.width() >= 1)
        list.append({{pixmap.toImage(), pixmap, pixmap.size()}, pixmap.size()});
}

void NamedImageCache::setOriginalImage(QString name, const QImage &image)
{
    QList<Entry> &list = m_cache[name];
    list.clear();
    if (image.width() >= 1)
        list.append({{image, QPixmap::fromImage(image), image.size()}, image.size()});
}

QImageQPixmap NamedImageCache::getImageAndPixmap(QString name, QSize size)
{
    auto it = m_cache.find(name);
    if (it == m_cache.end() || it->isEmpty())
        return QImageQPixmap();
    QList<Entry> &list = *it;
    if (size.width() < 1)
        return list.first().record;
    for (const Entry &entry : list) {
        // Either size matches. An original of 200 x 100 asked for at 100 x 100 becomes 100 x 50,
        // and the next request for 100 x 100 finds it by the size asked for.
        if (entry.record.size == size || entry.requested == size)
            return entry.record;
    }
    // Always scaled from the original, never from an earlier copy.
    const QPixmap scaled = list.first().record.pixmap.scaled(size, m_aspectRatioMode, m_transformationMode);
    list.append({{scaled.toImage(), scaled, scaled.size()}, size});
    return list.last().record;
}

QImageQPixmap NamedImageCache::get(QList<QImageQPixmap> &list, QSize size)
{
    // Only the record's own size is compared.
    for (const QImageQPixmap &record : list) {
        if (record.size == size)
            return record;
    }
    return QImageQPixmap();
}
