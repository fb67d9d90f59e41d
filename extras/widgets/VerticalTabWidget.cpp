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
        QRect upright(QPoint(), option.rect.size().transposed());
        upright.moveCenter(option.rect.center());
        option.rect = upright;
        const QPoint centre = tabRect(i).center();
        painter.translate(centre);
        painter.rotate(90);
        painter.translate(-centre);
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
        painter.restore();
    }
}

VerticalTabWidget::VerticalTabWidget(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new VerticalTabBar);
    setTabPosition(QTabWidget::West);
}
