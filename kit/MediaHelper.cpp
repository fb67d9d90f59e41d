/*
 * Serves QIcons from one static map that is never cleared. Plain icons are keyed by their
 * normalised path, and recoloured ones by colour followed by path. recolorSVG rewrites SVG text
 * for iconColored and for IconWidget.
 */
#include "kit/MediaHelper.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

QMap<QString, QIcon> MediaHelper::m_icons;

QIcon MediaHelper::icon(QString path)
{
    // Only a leading "qrc:/" is rewritten, so "qrc:/a.svg" and ":/a.svg" share one cache entry.
    if (path.startsWith(QStringLiteral("qrc:/")))
        path = QStringLiteral(":/") + path.mid(5);
    auto it = m_icons.constFind(path);
    if (it != m_icons.cend())
        return it.value();
    // The icon is cached even when the path yields a null icon, so a bad path is not retried.
    const QIcon result(path);
    m_icons.insert(path, result);
    return result;
}

QString MediaHelper::recolorSVG(QString path, QString color, QString replaceWhat)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());

    const QString fillText = QStringLiteral("fill=\"") + color + QLatin1Char('"');
    // Only the first "<svg" tag is changed. A fill found inside it has its value replaced.
    // Otherwise one is inserted before the tag's '>', so `<svg width="4">` with "#FFF" becomes
    // `<svg width="4" fill="#FFF">`.
    const qsizetype root = text.indexOf(QStringLiteral("<svg"));
    if (root >= 0) {
        const qsizetype tagEnd = text.indexOf(QLatin1Char('>'), root);
        const qsizetype fill = text.indexOf(QStringLiteral("fill=\""), root);
        if (fill > 0 && tagEnd >= 0 && fill < tagEnd) {
            const qsizetype closing = text.indexOf(QLatin1Char('"'), fill + 6);
            if (closing >= 0)
                text.replace(fill, closing + 1 - fill, fillText);
        } else if (tagEnd >= 0) {
            text.insert(tagEnd, QLatin1Char(' ') + fillText);
        }
    }
    // Replaced everywhere in the text, not only in the root tag.
    if (!replaceWhat.isEmpty())
        text.replace(replaceWhat, color);
    return text;
}

QIcon MediaHelper::iconColored(QString path, QString color, QString replaceWhat)
{
    // Unlike icon(), this replaces "qrc:/" wherever it occurs in the path.
    path.replace(QStringLiteral("qrc:/"), QStringLiteral(":/"));
    if (color.isEmpty())
        return icon(path);
    // Shares the plain icons' map, and the colour is prefixed to keep the keys apart. A failed
    // render is cached as a null icon.
    const QString key = color + path;
    auto it = m_icons.constFind(key);
    if (it != m_icons.cend())
        return it.value();
    const QImage image = QImage::fromData(recolorSVG(path, color, replaceWhat).toUtf8());
    QIcon result;
    if (!image.isNull())
        result = QIcon(QPixmap::fromImage(image));
    m_icons.insert(key, result);
    return result;
}
