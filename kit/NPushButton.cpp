/*
 * Extends QPushButton with signals for hover, enabled state and visibility. Every constructor ends
 * in setUp, which installs the button as its own event filter and sets the pointing-hand cursor.
 * Hover is tracked from the Enter and Leave events that filter sees; visibility comes from the
 * show and hide overrides.
 */
#include "kit/NPushButton.h"

#include "kit/CursorHelper.h"

#include <QEvent>

NPushButton::NPushButton(QWidget *parent)
    : QPushButton(parent)
{
    setUp();
}

NPushButton::NPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setUp();
}

NPushButton::NPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    setUp();
}

NPushButton::NPushButton(const QIcon &icon, const QString &text, const QString &objectName, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    if (!objectName.isEmpty())
        setObjectName(objectName);
    setUp();
}

NPushButton::~NPushButton()
{
    // Undoes the self-installation made in setUp.
    removeEventFilter(this);
}

void NPushButton::setUp()
{
    installEventFilter(this);
    CursorHelper::setCursor(this, Qt::PointingHandCursor);
}

void NPushButton::enable()
{
    // The signals fire only on an actual change; calling this on a button that is already enabled
    // does nothing.
    if (isEnabled())
        return;
    setEnabled(true);
    emit enabled();
    emit enabledStateChanged(true);
}

void NPushButton::disable()
{
    if (!isEnabled())
        return;
    setEnabled(false);
    emit disabled();
    emit enabledStateChanged(false);
}

void NPushButton::setEnabledState(bool enabled)
{
    if (enabled)
        enable();
    else
        disable();
}

bool NPushButton::eventFilter(QObject *watched, QEvent *event)
{
    // Hover changes are recorded only while the button is enabled.
    if (watched == this && isEnabled()) {
        if (event->type() == QEvent::Enter) {
            m_hovered = true;
            emit mouseHover();
            emit mouseHoverChanged(true);
        } else if (event->type() == QEvent::Leave) {
            m_hovered = false;
            emit mouseLeft();
            emit mouseHoverChanged(false);
        }
    }
    return QPushButton::eventFilter(watched, event);
}

void NPushButton::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

void NPushButton::showEvent(QShowEvent *event)
{
    // The base handler runs before the signals, so receivers see the button already shown.
    QPushButton::showEvent(event);
    emit onShown();
    emit onVisibleChanged(true);
}

void NPushButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    emit onHidden();
    emit onVisibleChanged(false);
}
