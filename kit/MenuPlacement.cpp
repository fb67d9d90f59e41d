/*
 * Repositions a push button's menu so it opens above the button, each time the menu is shown.
 * openAbove installs an event filter object on the menu. The filter is parented to the menu, so it
 * is deleted with it. On every Show event the filter builds rectangles in global coordinates from
 * the screen, the button and its window, then moves the menu.
 */
#include "kit/MenuPlacement.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Moves the menu it watches into place each time it shows.
class AbovePlacer : public QObject
{
public:
    AbovePlacer(QPushButton *button, QMenu *menu) : QObject(menu), m_button(button), m_menu(menu) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_button is a QPointer, so if the button is destroyed before its menu this check fails
        // and the menu stays where the toolkit placed it.
        if (watched == m_menu && event->type() == QEvent::Show && m_button)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        QScreen *screen = m_button->screen();
        if (!screen)
            return;
        const QRect available = screen->availableGeometry();
        const QRect button(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
        QRect menu = m_menu->geometry();
        // Example: button top 300, menu height 350 and available top 0 give -50, which is above
        // the screen, so the menu keeps its place.
        if (button.top() - menu.height() < available.top())
            return;
        menu.moveBottom(button.top() - 1);
        menu.moveLeft(button.left());
        const QWidget *window = m_button->window();
        const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        if (menu.right() > windowRect.right())
            menu.moveRight(button.right());
        // The upper bound never drops below the left edge, so a menu wider than the screen starts
        // at the screen's left edge.
        menu.moveLeft(std::clamp(menu.left(), available.left(),
                                 std::max(available.left(), available.right() + 1 - menu.width())));
        m_menu->move(menu.topLeft());
    }

    QPointer<QPushButton> m_button;
    QMenu *m_menu;
};

} // namespace

namespace MenuPlacement {

void openAbove(QPushButton *button)
{
    QMenu *menu = button ? button->menu() : nullptr;
    if (!menu)
        return;
    menu->installEventFilter(new AbovePlacer(button, menu));
}

} // namespace MenuPlacement
