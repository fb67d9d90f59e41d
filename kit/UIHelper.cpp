/*
 * Static factories for buttons, labels and icons built from SVG files, recoloured by rewriting the
 * root element's fill attribute, plus palette, margin and layout teardown helpers. svgWithRootFill
 * feeds FixedSizeSvg and PixmapFromSvg, which IconFromSvg wraps; ClearLayout is the recursive core
 * of both Delete overloads and InsertToWidget.
 */
#include "kit/UIHelper.h"

#include "kit/CursorHelper.h"
#include "kit/MediaHelper.h"
#include "kit/NPushButton.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QUrl>

// The trailing text parameter is ignored; an empty style sheet is not set, so inherited styling
// applies.
QPushButton *UIHelper::GenerateSvgButton(QString path, QSize iconSize, QSize buttonSize, QString styleSheet,
                                         QString)
{
    auto *button = new QPushButton();
    button->setFixedSize(buttonSize);
    button->setIcon(MediaHelper::icon(path));
    button->setIconSize(iconSize);
    if (!styleSheet.isEmpty())
        button->setStyleSheet(styleSheet);
    return button;
}

QPushButton *UIHelper::GenerateSvgButton(QString text, QString path, QSize iconSize, QSize buttonSize,
                                         QString styleSheet, QString unused)
{
    QPushButton *button = GenerateSvgButton(path, iconSize, buttonSize, styleSheet, unused);
    button->setText(text);
    button->setFlat(true);
    return button;
}

NPushButton *UIHelper::GenerateSmartSvgButton(QString path, QSize, QSize buttonSize, QString, QString, QString)
{
    auto *button = new NPushButton();
    button->setFixedSize(buttonSize);
    button->setContentsMargins(0, 0, 0, 0);
    const QIcon normal = MediaHelper::icon(path);
    const QIcon hovered = MediaHelper::icon(path);
    const QIcon disabled = MediaHelper::icon(path);
    // The lambda holds the three icons by value and re-picks one on each change; disabled wins
    // over hovered.
    auto choose = [button, normal, hovered, disabled]() {
        if (!button->isEnabled())
            button->setIcon(disabled);
        else if (button->isHovered())
            button->setIcon(hovered);
        else
            button->setIcon(normal);
    };
    // With the button as context object both connections end when it is destroyed; the direct call
    // below sets the first icon.
    QObject::connect(button, &NPushButton::mouseHoverChanged, button, choose);
    QObject::connect(button, &NPushButton::enabledStateChanged, button, choose);
    choose();
    return button;
}

QString UIHelper::svgWithRootFill(QString path, QString color)
{
    QFile file(path);
    // An unreadable file yields an empty text, which FixedSizeSvg treats as no icon.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    // Only an occurrence after the first character counts. For <svg fill="#000" ...> the match is
    // 1, and start 11 skips the nine matched characters and the opening quote, so "#000", up to
    // the next quote, becomes the colour.
    const qsizetype match = text.indexOf(QStringLiteral("svg fill="));
    if (!color.isEmpty() && match > 0) {
        const qsizetype start = match + 10;
        const qsizetype end = text.indexOf(QLatin1Char('"'), start);
        // Without a closing quote the text is returned unchanged.
        if (end >= 0)
            text.replace(start, end - start, color);
    }
    return text;
}

static QPixmap renderSvgText(const QString &svg, QSize size)
{
    QSvgRenderer renderer(svg.toUtf8());
    if (size.width() < 1 || size.height() < 1)
        size = renderer.defaultSize();
    QPixmap pixmap(size);
    // Starting transparent keeps areas the SVG leaves unpainted see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // render() fills the painter's whole device, so the drawing is scaled to the pixmap size.
    renderer.render(&painter);
    return pixmap;
}

QPushButton *UIHelper::FixedSizeSvg(QString path, QSize size, QString color)
{
    auto *button = new QPushButton();
    button->setFlat(true);
    button->setContentsMargins(0, 0, 0, 0);
    if (color.isEmpty()) {
        button->setIcon(MediaHelper::icon(path));
    } else {
        // The recoloured text is decoded as image data through QImage, not renderSvgText, so no
        // size is applied to the drawing here.
        const QString svg = svgWithRootFill(path, color);
        if (!svg.isEmpty())
            button->setIcon(QIcon(QPixmap::fromImage(QImage::fromData(svg.toUtf8()))));
    }
    // Only a size with both sides positive fixes the button and icon size; otherwise default
    // sizing stays.
    if (size.width() > 0 && size.height() > 0) {
        button->setFixedSize(size);
        button->setIconSize(size);
    }
    return button;
}

QPushButton *UIHelper::btn(QString iconPath, QString text, QString toolTip, QSize iconSize)
{
    auto *button = new QPushButton(text);
    if (!iconPath.isEmpty())
        button->setIcon(MediaHelper::icon(iconPath));
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(iconSize);
    button->setToolTip(toolTip);
    return button;
}

QPixmap UIHelper::SvgToPixmap(QString path, QSize size)
{
    return QIcon(path).pixmap(size);
}

QPixmap UIHelper::PixmapFromSvg(QString path, QString color, QSize size)
{
    return renderSvgText(svgWithRootFill(path, color), size);
}

QIcon UIHelper::IconFromSvg(QString path, QString color, QSize size)
{
    QIcon icon;
    // Only the Normal mode gets a pixmap; QIcon derives the other modes from it.
    icon.addPixmap(PixmapFromSvg(path, color, size), QIcon::Normal);
    return icon;
}

void UIHelper::ChangeBackground(QWidget *widget, QColor color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(color));
    widget->setAutoFillBackground(true);
    widget->setPalette(palette);
}

void UIHelper::ChangeBorders(QFrame *frame, int lineWidth, QColor color)
{
    if (!frame)
        return;
    QPalette palette = frame->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(color));
    frame->setPalette(palette);
    // A plain box frame draws its lines in the WindowText colour set above, lineWidth pixels wide.
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(lineWidth);
}

QLabel *UIHelper::GenerateLabel(QString text, int fontSize, QColor color, bool bold, QString fontFamily)
{
    // Builds a QLabel-scoped sheet: size 12, red and bold give "QLabel { font-size: 12px; color:
    // #ff0000; font-weight: bold; }"; a non-positive size and an empty family are left out.
    QString style = QStringLiteral("QLabel { ");
    if (fontSize > 0)
        style += QStringLiteral("font-size: ") + QString::number(fontSize) + QStringLiteral("px; ");
    // color.name() writes #rrggbb, so any alpha is dropped.
    style += QStringLiteral("color: ") + color.name() + QStringLiteral("; ");
    if (bold)
        style += QStringLiteral("font-weight: bold; ");
    if (!fontFamily.isEmpty())
        style += QStringLiteral("font-family: ") + fontFamily + QStringLiteral("; ");
    style += QLatin1Char('}');
    auto *label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}

QLabel *UIHelper::GenerateBoldLabel(QString text, int fontSize, QColor color, QString fontFamily)
{
    return GenerateLabel(text, fontSize, color, true, fontFamily);
}

QLabel *UIHelper::GenerateLabelWithName(QString text, QString objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    return label;
}

QPushButton *UIHelper::GenerateLinkButton(QString url, QString text, QString toolTip, QString objectName)
{
    auto *button = new QPushButton(text.isEmpty() ? url : text);
    // The URL is captured by value and the button is the context, so the slot lives as long as the
    // button.
    QObject::connect(button, &QPushButton::clicked, button, [url]() { Platform::launcher()->openUrl(QUrl(url)); });
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    // The tool tip falls back to the URL too.
    button->setToolTip(toolTip.isEmpty() ? url : toolTip);
    return button;
}

QLabel *UIHelper::GenerateIconWidget(QIcon icon, QSize size)
{
    auto *label = new QLabel();
    label->setFixedSize(size);
    label->setPixmap(icon.pixmap(size));
    return label;
}

QLabel *UIHelper::GenerateIconWidget(QIcon icon, int width, int height)
{
    return GenerateIconWidget(icon, QSize(width, height));
}

void UIHelper::ClearLayout(QLayout *layout, bool deleteLayout)
{
    if (!layout)
        return;
    // takeAt(0) detaches the first item each time; the loop ends when it returns null on the
    // emptied layout.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *nested = item->layout()) {
            ClearLayout(nested, false);
            // A nested layout is its own item: deleting it deletes the item.
            delete nested;
            continue;
        }
        // Spacer items have no widget; deleting the null pointer does nothing.
        delete item->widget();
        delete item;
    }
    if (deleteLayout)
        delete layout;
}

void UIHelper::Delete(QLayoutItem *item)
{
    if (!item)
        return;
    // ClearLayout deletes the layout, which is the item itself, so it is not deleted again here.
    if (QLayout *layout = item->layout()) {
        ClearLayout(layout, true);
        return;
    }
    delete item->widget();
    delete item;
}

void UIHelper::Delete(QWidget *widget)
{
    if (!widget)
        return;
    // Emptying the widget's layout deletes the widgets it holds; without a layout null is passed,
    // which ClearLayout ignores.
    ClearLayout(widget->layout(), true);
    delete widget;
}

void UIHelper::InsertToWidget(QWidget *container, QWidget *widget, int margin, Qt::Alignment alignment)
{
    if (!container)
        return;
    // A widget holds only one layout, so the old one must go before the new grid installs itself;
    // a null widget leaves an empty grid.
    ClearLayout(container->layout(), true);
    auto *grid = new QGridLayout(container);
    if (widget)
        grid->addWidget(widget, 0, 0, alignment);
    SetGridMargins(grid, margin, 0, 0);
}

void UIHelper::SetGridMargins(QGridLayout *layout, int margin, int verticalSpacing, int horizontalSpacing)
{
    if (!layout)
        return;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setVerticalSpacing(verticalSpacing);
    layout->setHorizontalSpacing(horizontalSpacing);
}

QString UIHelper::findValidResource(QList<QString> candidates)
{
    // QFile::exists also accepts Qt resource paths starting with ":".
    for (const QString &candidate : candidates) {
        if (QFile::exists(candidate))
            return candidate;
    }
    return QString();
}
