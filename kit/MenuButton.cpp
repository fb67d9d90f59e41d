/*
 * A QPushButton whose menu, with no parent, is owned and deleted by the button itself.
 * addWidgetToMenu wraps each widget in a QWidgetAction parented to the button. A second panel with
 * its own layout is also created and deleted by the button; nothing shows it, but
 * setMenuContentsMargins keeps its margins in step with the menu's.
 */
#include "kit/MenuButton.h"

#include "kit/StyleHelper.h"
#include "kit/UIHelper.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

// Candidate resource paths that CloseIcon() tries in this order; the first one that exists is
// used.
const QList<QString> MenuButton::CLOSE_ICONS = {
    QStringLiteral(":/Images/close-circle.svg"),          QStringLiteral(":/Images/close.svg"),
    QStringLiteral(":/resources/close-circle.svg"),       QStringLiteral(":/resources/close.svg"),
    QStringLiteral(":/icons/close-circle.svg"),           QStringLiteral(":/icons/close.svg"),
    QStringLiteral(":/resources/Images/close-circle.svg"), QStringLiteral(":/resources/Images/close.svg"),
    QStringLiteral(":/resources/icons/close-circle.svg"), QStringLiteral(":/resources/icons/close.svg"),
};

MenuButton::MenuButton(QIcon icon, QString text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // A panel nothing shows, kept for callers that lay widgets out in it.
    m_panel = new QWidget();
    m_panel->setObjectName(QStringLiteral("menulike"));
    m_panel->setContentsMargins(0, 0, 0, 0);
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->setSpacing(2);
    m_menu = new QMenu();
    // setMenu makes a press on the button pop up m_menu.
    setMenu(m_menu);
    clear();
}

MenuButton::~MenuButton()
{
    // Neither the menu nor the panel has a parent widget.
    delete m_menu;
    delete m_panel;
}

void MenuButton::addWidgetToMenu(QWidget *widget, int, Qt::Alignment)
{
    // QWidgetAction takes ownership of its default widget. The action is parented to the button,
    // so both live until the button goes even after clear().
    auto *action = new QWidgetAction(this);
    action->setDefaultWidget(widget);
    m_menu->addAction(action);
}

void MenuButton::clear()
{
    // QMenu::clear removes the entries, but deletes only actions the menu owns; the widget actions
    // here are children of the button.
    m_menu->clear();
}

void MenuButton::hideMenuIndicator()
{
    // Replaces the button's whole style sheet, so any sheet set on it earlier is lost.
    setStyleSheet(QStringLiteral("QPushButton::menu-indicator { width: 0; image: none}"));
}

void MenuButton::setMenuContentsMargins(int left, int top, int right, int bottom)
{
    m_menu->setContentsMargins(left, top, right, bottom);
    m_panelLayout->setContentsMargins(left, top, right, bottom);
}

QIcon MenuButton::CloseIcon()
{
    // An empty path means none of CLOSE_ICONS exists, and a null icon is returned; the one found
    // is recoloured white.
    const QString path = UIHelper::findValidResource(CLOSE_ICONS);
    if (path.isEmpty())
        return QIcon();
    return StyleHelper::ColoredIcon(path, QStringLiteral("#FFF"));
}
