#pragma once

#include <QString>

class BasePropertyListWidget;
class BasePropertyView;
class QTabWidget;
class QWidget;

namespace krtest {

// The view of the named row; null when the list has no such row.
BasePropertyView *viewOf(const BasePropertyListWidget &list, const QString &name);

// What the view shows as one text: a spin box's value (as its locale writes
// it), a line or text edit's text, a combo box's current text, a check box's
// "true" or "false", a date as yyyy-MM-dd, two boxes as "a;b", a colour view's label.
QString shownValue(BasePropertyView *view);

// The widget a user types into: the first box of two, the spin box beside a slider, else the editor.
QWidget *typingTarget(BasePropertyView *view);

// The index of the tab holding that category (its tab data); -1 when none.
int tabOfCategory(QTabWidget *tabs, const QString &category);

// Lets queued calls run (the description-to-view updates and the text views' writes).
void settle();

} // namespace krtest
