#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

class NPushButton;
class QFrame;
class QGridLayout;
class QLabel;
class QLayout;
class QLayoutItem;
class QPushButton;
class QWidget;

// Factories of pre-styled buttons, labels and icons made from SVG resources,
// and helpers for palettes and layouts. Created widgets have no parent unless
// one is given.
class UIHelper
{
public:
    UIHelper() = delete;

    static QPushButton *GenerateSvgButton(QString path, QSize iconSize, QSize buttonSize,
                                          QString styleSheet = QString(), QString unused = QString());
    // The same with a text; the button is flat.
    static QPushButton *GenerateSvgButton(QString text, QString path, QSize iconSize, QSize buttonSize,
                                          QString styleSheet = QString(), QString unused = QString());
    // A button whose icon follows its normal, hovered and disabled states
    // (all three from the one path).
    static NPushButton *GenerateSmartSvgButton(QString path, QSize iconSize, QSize buttonSize,
                                               QString unused1 = QString(), QString unused2 = QString(),
                                               QString unused3 = QString());
    // A flat button showing the SVG, its root fill (written as the first
    // attribute of the root element) replaced by the colour when one is given.
    static QPushButton *FixedSizeSvg(QString path, QSize size, QString color = QString());
    static QPushButton *btn(QString iconPath, QString text, QString toolTip = QString(), QSize iconSize = QSize());

    static QPixmap SvgToPixmap(QString path, QSize size);
    // The SVG rendered at the size (its own size when a side is below 1),
    // recoloured like FixedSizeSvg.
    static QPixmap PixmapFromSvg(QString path, QString color = QString(), QSize size = QSize(-1, -1));
    static QIcon IconFromSvg(QString path, QString color = QString(), QSize size = QSize(-1, -1));

    // The window-role brush of all colour groups, with background filling on.
    static void ChangeBackground(QWidget *widget, QColor color);
    static void ChangeBorders(QFrame *frame, int lineWidth, QColor color);

    static QLabel *GenerateLabel(QString text, int fontSize = 0, QColor color = Qt::black, bool bold = false,
                                 QString fontFamily = QString());
    static QLabel *GenerateBoldLabel(QString text, int fontSize = 0, QColor color = Qt::black,
                                     QString fontFamily = QString());
    static QLabel *GenerateLabelWithName(QString text, QString objectName, QWidget *parent = nullptr);
    // A button that opens the URL; it shows the text, or the URL when the text is empty.
    static QPushButton *GenerateLinkButton(QString url, QString text = QString(), QString toolTip = QString(),
                                           QString objectName = QString());
    static QLabel *GenerateIconWidget(QIcon icon, QSize size);
    static QLabel *GenerateIconWidget(QIcon icon, int width, int height);

    // Deletes every widget and nested layout of the layout; the layout itself
    // too when deleteLayout is set.
    static void ClearLayout(QLayout *layout, bool deleteLayout = false);
    static void Delete(QLayoutItem *item);
    static void Delete(QWidget *widget);
    // Replaces the container's layout (deleting its widgets) by a grid holding only the widget.
    static void InsertToWidget(QWidget *container, QWidget *widget, int margin = 0,
                               Qt::Alignment alignment = Qt::Alignment());
    static void SetGridMargins(QGridLayout *layout, int margin, int verticalSpacing, int horizontalSpacing);
    // The first candidate whose file exists, or an empty text.
    static QString findValidResource(QList<QString> candidates);

    // The SVG text of the file with the value of a leading root fill replaced
    // by the colour; an empty text when the file cannot be read.
    static QString svgWithRootFill(QString path, QString color);
};
