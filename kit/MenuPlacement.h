#pragma once

class QPushButton;

namespace MenuPlacement {

// The button's menu (QPushButton::setMenu, also a MenuButton's popup) opens
// above the button, its right edge at the button's where it would pass the
// window's right edge, and always inside the screen: for buttons at the
// bottom of a window, whose menus would otherwise open below the window's
// lower edge. Where the screen has no room above the button the menu stays
// where the toolkit puts it. Takes effect for the menu the button has now
// and lasts as long as the menu.
void openAbove(QPushButton *button);

} // namespace MenuPlacement
