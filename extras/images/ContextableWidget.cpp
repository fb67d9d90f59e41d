/*
 * Stores the context as a QPointer, then emits contextChanged and calls the subclass hook.
 */
#include "extras/images/ContextableWidget.h"

ContextableWidget::ContextableWidget(QWidget *parent) : QWidget(parent) {}

void ContextableWidget::setContext(QObject *context)
{
    m_context = context;
    emit contextChanged(context);
    onContextChanged();
}
