#pragma once

#include <QIcon>
#include <QMap>
#include <QString>

// Icons loaded from resource paths, and SVG icons recoloured for the dark
// theme, each made once per key and then served from one cache that lives
// for the whole run.
class MediaHelper
{
public:
    MediaHelper() = delete;

    // The icon of a path ("qrc:/..." is read as ":/...").
    static QIcon icon(QString path);
    // The SVG text of a file with its root element's fill set to the colour,
    // and every replaceWhat (when given) replaced by the colour; an empty text
    // when the file cannot be read.
    static QString recolorSVG(QString path, QString color, QString replaceWhat);
    // The icon of recolorSVG rendered at the SVG's own size; an empty colour
    // gives icon(path).
    static QIcon iconColored(QString path, QString color, QString replaceWhat);

    // Number of cached icons (plain and recoloured).
    static int cachedCount() { return m_icons.size(); }

private:
    static QMap<QString, QIcon> m_icons;
};
