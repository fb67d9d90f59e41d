#pragma once

#include "foundation/ConnectionHelper.h"

#include <QList>
#include <QString>
#include <QWidget>

class AbstractMetaDescription;
class BasePropertyView;
class PropertyCategoryIndex;
class QGridLayout;

// The common base of generated property editors: one row per property, a
// header (the display name) in grid column 0 and the property view chosen
// for the property's type and special type in column 1. Holds the rows,
// evaluates visibility conditions, keeps the tab order and switches all rows
// at once.
class BasePropertyListWidget : public QWidget
{
    Q_OBJECT
public:
    // One row of the editor. An empty record (no such row) has an empty
    // name, no header, no editor and row 0.
    struct PropertyWidgetInfo
    {
        QString name;
        QWidget *header = nullptr;
        // The row's BasePropertyView.
        QWidget *editor = nullptr;
        int row = 0;
    };

    explicit BasePropertyListWidget(QWidget *parent = nullptr);
    ~BasePropertyListWidget() override;

    // Adds the row of the description to the grid and returns its grid row;
    // -1 (nothing added) when either is null.
    int addPropertyToLayout(AbstractMetaDescription *description, QGridLayout *layout);
    // Creates the view for the description; columnSpan becomes 1 or 2.
    BasePropertyView *getPropertyView(AbstractMetaDescription *description, int &columnSpan);

    // Whether the named property's current value (as text) meets the
    // condition: terms separated by "|" (any holds) or "&&" (all hold), a
    // term beginning with "!" holding when the value differs from the rest.
    // A condition without terms, or a property the index does not hold, fails.
    bool checkVisibility(QString name, QString condition);

    void showHeaders(bool show);
    void showDefaultButtons(bool show);
    void hideItems(QList<QString> names);
    // Names compared ignoring case.
    void showItems(QList<QString> names, bool show = true);
    void setEditorsEnabled(bool enabled);

    // The first row of that name (ignoring case), or an empty record.
    PropertyWidgetInfo getWidgetInfo(QString name) const;
    // The row at the index (row order), or an empty record.
    PropertyWidgetInfo getWidgetInfo(int index) const;

    // Focus the row's editor once control returns to the event loop.
    void setFocusAt(int index);
    void setFocusAt(PropertyWidgetInfo info);
    void setFocusAt(QString name);
    void setFocusAtFirst();

    // With auto-focus on (the default), rebuilding the tab order focuses the first editor.
    void setAutoFocus(bool autoFocus) { m_autoFocus = autoFocus; }
    // Chains the editors of the visible rows in row order.
    void reorderTabOrder();

protected:
    void showEvent(QShowEvent *event) override;

    // Computes the row's visibility from its description's bindings, writes
    // it into the description and shows or hides the row's grid cells.
    bool updateRowVisibility(AbstractMetaDescription *description, QGridLayout *grid, int row);
    int rowIndexOf(const QString &name) const;

    QGridLayout *m_baseLayout = nullptr;
    QList<PropertyWidgetInfo> m_rows;
    ConnectionHelper m_connections;
    PropertyCategoryIndex *m_index = nullptr;
    bool m_autoFocus = true;
};
