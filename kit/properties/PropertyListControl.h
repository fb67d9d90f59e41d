#pragma once

#include "kit/properties/BasePropertyListWidget.h"

#include <functional>

class AbstractSettings;
class QLayout;

// A generated editor over a settings object: a grid of rows for all its
// categories, for one category, or for one property.
//
// Rows whose description is bound to other properties ("VisibleBound") are
// shown only while their conditions hold, re-checked at once whenever a bound
// property changes. In the all-categories modes a category's label hides
// with its last visible row; in the category mode conditions are managed only
// while setManageCategoryVisibility(true) is on.
class PropertyListControl : public BasePropertyListWidget
{
    Q_OBJECT
public:
    // Held in an int: a mode that is none of these is a valid value and
    // builds a control without rows in a scroll area.
    enum ViewMode : int {
        ViewMode_AllScrolled = 0, // all categories, labelled when two or more, in a scroll area
        ViewMode_Category = 1,    // one category, in a scroll area
        ViewMode_Property = 2,    // one property, no conditions, no scroll area
        ViewMode_AllPlain = 3,    // as ViewMode_AllScrolled without the scroll area
    };
    Q_ENUM(ViewMode)

    PropertyListControl(AbstractSettings *settings, QString name, PropertyListControl::ViewMode mode,
                        QWidget *parent = nullptr);
    // One row for the description, without visibility conditions.
    explicit PropertyListControl(AbstractMetaDescription *description, QWidget *parent = nullptr);
    ~PropertyListControl() override;

    ViewMode viewMode() const { return m_mode; }
    QGridLayout *getLayout() const { return m_grid; }

    void addWidgetToFirstRow(QWidget *widget, int column = 0, Qt::Alignment alignment = Qt::Alignment());
    // A negative row means the grid's last row.
    void addWidgetToLayout(QWidget *widget, int row, int column, int rowSpan = 1, int columnSpan = 1,
                           Qt::Alignment alignment = Qt::Alignment());
    // Adds the widget on a new row below the last.
    void addWidgetToLastRow(QWidget *widget, int column = 0, Qt::Alignment alignment = Qt::Alignment());
    void addLayoutToFirstRow(QLayout *layout, int column = 0, Qt::Alignment alignment = Qt::Alignment());
    void addLayoutToLayout(QLayout *layout, int row, int column, int rowSpan = 1, int columnSpan = 1,
                           Qt::Alignment alignment = Qt::Alignment());
    void addLayoutToLastRow(QLayout *layout, int column = 0, Qt::Alignment alignment = Qt::Alignment());

    // Puts the widget in place of the named row's editor (the view keeps its
    // default button); false when no row has that name.
    bool substituteEditor(const QString &name, QWidget *widget);
    // Puts the widget (none to remove the header) in place of the named row's
    // header; the old header is detached and deleted later. False when no row
    // has that name.
    bool substituteHeader(const QString &name, QWidget *widget, Qt::Alignment alignment = Qt::Alignment());
    // True when the row has a header.
    bool showHeader(const QString &name, bool show);

    void setPadding(int padding);
    void setPadding(int left, int top, int right, int bottom);
    void setManageCategoryVisibility(bool manage);
    bool manageCategoryVisibility() const { return m_manageCategoryVisibility; }

    // The full size of all rows, also in the scrolled modes.
    QSize sizeHint() const override;
    // In the category mode, the number of rows visible after the last update
    // (before any, the rows without conditions); 0 in the other modes.
    int visibleProperties() const;
    int getHeaderColumnWidth() const;
    // A negative width lifts the limit.
    void setMaximumHeaderColumnWidth(int width);
    void setMinimumEditorWidth(int width);

signals:
    void propertyVisibilityChanged(int visibleProperties);
    void manageCategoryVisibilityChanged();

private:
    void addCategoryRows();
    void addAllRows();
    // Runs the update whenever a property the description is bound to changes.
    void connectBindings(AbstractMetaDescription *description, const std::function<void()> &update);
    void fullUpdate(AbstractMetaDescription *description, int row, const QString &category);
    void categoryUpdate(AbstractMetaDescription *description, int row);
    void placeContent();

    QString m_name;
    ViewMode m_mode = ViewMode_AllScrolled;
    QWidget *m_content = nullptr;
    QGridLayout *m_grid = nullptr;
    QMap<QString, int> m_categoryLabelRows;
    bool m_manageCategoryVisibility = false;
    bool m_categoryUpdated = false;
    int m_visibleRows = 0;
    int m_rowsWithoutConditions = 0;
};
