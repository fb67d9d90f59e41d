#include "extras/widgets/VerticalTabWidget.h"

#include <QStyleOptionTab>
#include <QStylePainter>

QSize VerticalTabBar::tabSizeHint(int index) const
{
    return QTabBar::tabSizeHint(index).transposed();
}

void VerticalTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionTab option;
    for (int i = 0; i < count(); ++i) {
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.save();
        drawUprightLabel(painter, option);
        painter.restore();
    }
}

void VerticalTabBar::drawUprightLabel(QStylePainter &painter, const QStyleOptionTab &option) const
{
    // Drawn here rather than by the style: a style lays out a side tab's
    // label for sideways text, and turning it upright with a rotated painter
    // puts the text off the tab under style sheets (which frame the label's
    // text rectangle twice). Icon and text are centred together in the tab.
    const bool enabled = option.state & QStyle::State_Enabled;
    const QRect rect = option.rect;
    const int textWidth = painter.fontMetrics().size(Qt::TextShowMnemonic, option.text).width();
    const QSize iconSize = option.icon.isNull() ? QSize(0, 0) : option.iconSize;
    const int gap = iconSize.width() > 0 && !option.text.isEmpty() ? 4 : 0;
    int x = rect.center().x() + 1 - (iconSize.width() + gap + textWidth) / 2;
    if (iconSize.width() > 0) {
        const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
        const QIcon::State state = option.state & QStyle::State_Selected ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = option.icon.pixmap(iconSize, devicePixelRatio(), mode, state);
        painter.drawPixmap(x, rect.center().y() + 1 - iconSize.height() / 2, pixmap);
        x += iconSize.width() + gap;
    }
    style()->drawItemText(&painter, QRect(x, rect.top(), textWidth, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, option.palette, enabled,
                          option.text, QPalette::WindowText);
}

VerticalTabWidget::VerticalTabWidget(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new VerticalTabBar);
    setTabPosition(QTabWidget::West);
}
