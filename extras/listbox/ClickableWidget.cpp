/*
 * Turns mouse presses, double-clicks and releases into the widget's click signals, paints a
 * highlight background that follows the IsHighlighted state, and asks closing() receivers before a
 * close goes ahead. Every highlight change goes through paintHighlight, which also marks the
 * background as set so that a later style change paints it again.
 */
#include "extras/listbox/ClickableWidget.h"

#include "kit/UIHelper.h"

#include <QCloseEvent>
#include <QMouseEvent>

const QColor ClickableWidget::HighlightColor = QColor(0x3399FF);

ClickableWidget::ClickableWidget(QWidget *parent) : QWidget(parent) {}

void ClickableWidget::paintHighlight(bool highlighted)
{
    m_backgroundSet = true;
    UIHelper::ChangeBackground(this, highlighted ? HighlightColor : QColor(Qt::transparent));
}

void ClickableWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange && m_backgroundSet)
        paintHighlight(m_isHighlighted);
}

void ClickableWidget::highlight()
{
    // Painted before the state changes because setIsHighlighted paints only on a real change; this
    // way an unchanged state is painted again too.
    paintHighlight(true);
    setIsHighlighted(true);
}

void ClickableWidget::unhighlight()
{
    paintHighlight(false);
    setIsHighlighted(false);
}

void ClickableWidget::setIsHighlighted(bool highlighted)
{
    if (highlighted == m_isHighlighted)
        return;
    m_isHighlighted = highlighted;
    paintHighlight(highlighted);
    emit changedIsHighlighted(highlighted);
}

void ClickableWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    // A left or middle press counts as one click; a double-click reports two.
    emit clicked(1);
    emit clickedWithPos(1, event->position().toPoint());
}

void ClickableWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    emit clicked(2);
    emit doubleClicked();
    emit clickedWithPos(2, event->position().toPoint());
}

void ClickableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    emit released();
    if (event->button() == Qt::RightButton)
        emit rightClicked();
}

void ClickableWidget::closeEvent(QCloseEvent *event)
{
    bool cancel = false;
    // A receiver cancels through the reference; closed() follows only when none did.
    emit closing(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    emit closed();
}
