#pragma once

#include "kit/properties/BasePropertyListWidget.h"

class AbstractSettings;
class PropertyListControl;
class QTabWidget;

// A generated editor over a settings object with one tab per category, each
// a PropertyListControl in the category mode managing its conditional rows.
// A tab whose rows are all hidden by their conditions disappears until one
// of them shows again. The rows live in the tab controls, so the row
// operations of the base class find none on the tab widget itself.
class PropertyTabWidget : public BasePropertyListWidget
{
    Q_OBJECT
public:
    PropertyTabWidget(AbstractSettings *settings, QWidget *parent = nullptr);
    ~PropertyTabWidget() override;

    QTabWidget *getTabWidget() const { return m_tabs; }
    void setPadding(int padding);
    int tabCount() const { return m_controls.size(); }

    // Adds the widget to the control of that tab (creation order).
    void addWidgetToLayout(int tab, QWidget *widget, int row, int column, int rowSpan = 1, int columnSpan = 1,
                           Qt::Alignment alignment = Qt::Alignment());
    // Moves the tab of that category (ignoring case) to the index; with
    // select, the moved tab becomes current.
    void moveTab(QString category, int index, bool select = false);

private:
    void updateTabVisibility(PropertyListControl *control);

    QTabWidget *m_tabs = nullptr;
    PropertyCategoryIndex *m_ownIndex = nullptr;
    QList<PropertyListControl *> m_controls;
};
