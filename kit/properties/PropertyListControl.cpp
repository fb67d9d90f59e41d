/*
 * Lays out property rows in a grid inside a content widget. Depending on the view mode, the
 * content goes straight into the base layout or into a transparent scroll area. The main
 * constructor builds a PropertyCategoryIndex and adds rows for one category, for one named
 * property, or for all categories. The second constructor shows a single given description. Rows
 * with visibility conditions are tied to the valueChanged signals of the properties they name, and
 * each such change reruns an update that shows or hides the row and, in the all-categories modes,
 * its category label.
 */
#include "kit/properties/PropertyListControl.h"

#include "foundation/settings/AbstractMetaDescription.h"
#include "foundation/settings/AbstractMetaDescriptor.h"
#include "foundation/settings/AbstractSettings.h"
#include "kit/UIHelper.h"
#include "kit/properties/BasePropertyView.h"
#include "kit/properties/PropertyCategoryIndex.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

namespace {

const QString kScrollAreaStyle = QStringLiteral("QScrollArea { background: transparent; border: 0; } "
                                                "QScrollArea > QWidget > QWidget { background: transparent; }")
                                 + QString(35, QLatin1Char(' '))
                                 + QStringLiteral("QScrollArea > QWidget > QScrollBar { background: palette(base)}");

} // namespace

PropertyListControl::PropertyListControl(AbstractSettings *settings, QString name, PropertyListControl::ViewMode mode,
                                         QWidget *parent)
    : BasePropertyListWidget(parent)
    , m_name(name)
    , m_mode(mode)
{
    // A null settings gives a null descriptor and so an empty index; category and all modes then
    // add no rows.
    AbstractMetaDescriptor *descriptor = settings ? settings->metaDescriptor() : nullptr;
    m_index = new PropertyCategoryIndex(descriptor);

    m_content = new QWidget(this);
    m_grid = new QGridLayout(m_content);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(4);

    switch (mode) {
    case ViewMode_Category:
        // In category mode, m_name is the category to show.
        addCategoryRows();
        break;
    case ViewMode_Property:
        if (descriptor)
            addPropertyToLayout(descriptor->propertyByName(name), m_grid);
        break;
    case ViewMode_AllScrolled:
    case ViewMode_AllPlain:
        addAllRows();
        break;
    }
    // Column 2 takes the extra width.
    m_grid->setColumnStretch(2, 100);
    placeContent();
    setContentsMargins(0, 0, 0, 0);
}

// This constructor builds no index and calls no placeContent; the content goes directly into the
// base layout with zero spacing.
PropertyListControl::PropertyListControl(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyListWidget(parent)
    , m_mode(ViewMode_Property)
{
    UIHelper::ChangeBackground(this, Qt::transparent);
    m_content = new QWidget(this);
    m_grid = new QGridLayout(m_content);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setColumnStretch(2, 100);
    m_baseLayout->addWidget(m_content, 0, 0);
    addPropertyToLayout(description, m_grid);
}

PropertyListControl::~PropertyListControl()
{
    // No visibility update may run while the rows go away.
    m_connections.clear();
    // The control owns the index.
    delete m_index;
    m_index = nullptr;
}

void PropertyListControl::addCategoryRows()
{
    // An unknown category gives an empty list and so no rows.
    const QList<AbstractMetaDescription *> descriptions = m_index->byCategory.value(m_name);
    for (AbstractMetaDescription *description : descriptions) {
        if (!description->editable)
            continue;
        const int row = addPropertyToLayout(description, m_grid);
        if (description->visibleBound.isEmpty()) {
            // These rows are what visibleProperties reports until the first visibility update has
            // run.
            ++m_rowsWithoutConditions;
            continue;
        }
        // Each update captures the row number its property got when it was added.
        auto update = [this, description, row] { categoryUpdate(description, row); };
        connectBindings(description, update);
        // Switching category management on or off reruns every conditional row's update.
        m_connections << connect(this, &PropertyListControl::manageCategoryVisibilityChanged, this, update);
        // Runs once now so that the row starts in line with current values; categoryUpdate does
        // nothing while management is off.
        update();
    }
}

void PropertyListControl::connectBindings(AbstractMetaDescription *description, const std::function<void()> &update)
{
    // A bound name that is not in the index, for example a property that is not editable or not
    // visible, gets no connection.
    for (auto binding = description->visibleBound.constBegin(); binding != description->visibleBound.constEnd();
         ++binding)
        if (AbstractMetaDescription *bound = m_index->byName.value(binding.key()))
            m_connections << connect(bound, &AbstractMetaDescription::valueChanged, this, update);
}

void PropertyListControl::addAllRows()
{
    // Category labels appear only when there are two or more categories.
    const bool labelled = m_index->categories.size() >= 2;
    for (const QString &category : std::as_const(m_index->categories)) {
        if (labelled) {
            auto *label = new QLabel(PropertyCategoryIndex::title(category), m_content);
            label->setContentsMargins(0, 10, 0, 0);
            label->setObjectName(QStringLiteral("propertyCategoryLabel"));
            label->setStyleSheet(QStringLiteral("font-weight: bold"));
            // Row 0 stays free for addWidgetToFirstRow.
            const int row = m_grid->count() == 0 ? 1 : m_grid->rowCount();
            m_grid->addWidget(label, row, 0);
            // The label's row is remembered so fullUpdate can find the label.
            m_categoryLabelRows.insert(category, row);
        }
        for (AbstractMetaDescription *description : m_index->byCategory.value(category)) {
            const int row = addPropertyToLayout(description, m_grid);
            if (description->visibleBound.isEmpty())
                continue;
            // Unlike category mode, these updates are not tied to manageCategoryVisibilityChanged.
            auto update = [this, description, row, category] { fullUpdate(description, row, category); };
            connectBindings(description, update);
            update();
        }
    }
    // An empty stretching row below the last row keeps the rows packed at the top.
    m_grid->setRowStretch(m_grid->rowCount(), 100);
}

void PropertyListControl::placeContent()
{
    if (m_mode == ViewMode_Property || m_mode == ViewMode_AllPlain) {
        m_baseLayout->addWidget(m_content, 0, 0, 1, 1);
        m_baseLayout->setRowStretch(0, 100);
        m_baseLayout->setColumnStretch(0, 100);
        // A single property's view has no spacing between its cells.
        if (m_mode == ViewMode_Property)
            m_grid->setSpacing(0);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setMinimumSize(30, 20);
    // Resizable, so the content follows the scroll area's width.
    scroll->setWidgetResizable(true);
    scroll->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_content);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_baseLayout->addWidget(scroll, 0, 0);
    m_grid->setRowStretch(m_grid->rowCount(), 100);
    UIHelper::ChangeBackground(scroll, Qt::transparent);
    scroll->setStyleSheet(kScrollAreaStyle);
}

void PropertyListControl::fullUpdate(AbstractMetaDescription *description, int row, const QString &category)
{
    updateRowVisibility(description, m_grid, row);
    // With fewer than two categories there are no labels to show or hide.
    if (m_index->categories.size() < 2)
        return;
    // The label stays visible while any member of its category has its visible flag set.
    bool anyVisible = false;
    for (AbstractMetaDescription *member : m_index->byCategory.value(category))
        anyVisible = anyVisible || member->visible;
    // A category without a remembered row gives -1, which finds no item, so no label changes.
    QLayoutItem *item = m_grid->itemAtPosition(m_categoryLabelRows.value(category, -1), 0);
    if (item && item->widget())
        item->widget()->setVisible(anyVisible);
}

void PropertyListControl::categoryUpdate(AbstractMetaDescription *description, int row)
{
    // While management is off nothing is updated; switching it on reruns every update through the
    // signal.
    if (!m_manageCategoryVisibility)
        return;
    updateRowVisibility(description, m_grid, row);
    // Counts the category's visible members. From now on visibleProperties reports this count
    // instead of the count of rows without conditions.
    int visible = 0;
    for (AbstractMetaDescription *member : m_index->byCategory.value(m_name))
        if (member->visible)
            ++visible;
    m_visibleRows = visible;
    m_categoryUpdated = true;
    updateGeometry();
    emit propertyVisibilityChanged(visibleProperties());
    reorderTabOrder();
}

int PropertyListControl::visibleProperties() const
{
    // Only category mode counts; every other mode reports 0.
    if (m_mode != ViewMode_Category)
        return 0;
    return m_categoryUpdated ? m_visibleRows : m_rowsWithoutConditions;
}

void PropertyListControl::setManageCategoryVisibility(bool manage)
{
    // Setting the same value emits nothing and reruns no updates.
    if (manage == m_manageCategoryVisibility)
        return;
    m_manageCategoryVisibility = manage;
    emit manageCategoryVisibilityChanged();
}

void PropertyListControl::addWidgetToFirstRow(QWidget *widget, int column, Qt::Alignment alignment)
{
    m_grid->addWidget(widget, 0, column, alignment);
}

void PropertyListControl::addWidgetToLayout(QWidget *widget, int row, int column, int rowSpan, int columnSpan,
                                            Qt::Alignment alignment)
{
    // A negative row means the grid's last row.
    m_grid->addWidget(widget, row < 0 ? m_grid->rowCount() - 1 : row, column, rowSpan, columnSpan, alignment);
}

void PropertyListControl::addWidgetToLastRow(QWidget *widget, int column, Qt::Alignment alignment)
{
    // rowCount is one past the last row, so the widget starts a new row.
    m_grid->addWidget(widget, m_grid->rowCount(), column, alignment);
}

void PropertyListControl::addLayoutToFirstRow(QLayout *layout, int column, Qt::Alignment alignment)
{
    m_grid->addLayout(layout, 0, column, alignment);
}

void PropertyListControl::addLayoutToLayout(QLayout *layout, int row, int column, int rowSpan, int columnSpan,
                                            Qt::Alignment alignment)
{
    // Unlike addWidgetToLayout, the row is used as given, even when negative.
    m_grid->addLayout(layout, row, column, rowSpan, columnSpan, alignment);
}

void PropertyListControl::addLayoutToLastRow(QLayout *layout, int column, Qt::Alignment alignment)
{
    m_grid->addLayout(layout, m_grid->rowCount(), column, alignment);
}

bool PropertyListControl::substituteEditor(const QString &name, QWidget *widget)
{
    // False only for an unknown name. An editor that is not a BasePropertyView returns true with
    // nothing changed.
    const int index = rowIndexOf(name);
    if (index < 0)
        return false;
    auto *view = qobject_cast<BasePropertyView *>(m_rows.at(index).editor);
    if (!view)
        return true;
    if (view->getEditor())
        view->nullifyEditor();
    // The replacement goes to the front of the view's editing layout; a null widget only removes
    // the editor.
    if (widget)
        view->getEditingLayout()->insertWidget(0, widget);
    return true;
}

bool PropertyListControl::substituteHeader(const QString &name, QWidget *widget, Qt::Alignment alignment)
{
    const int index = rowIndexOf(name);
    if (index < 0)
        return false;
    PropertyWidgetInfo &info = m_rows[index];
    if (QWidget *old = info.header) {
        // The old header is hidden and detached at once; deleteLater leaves its destruction to the
        // event loop.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    info.header = widget;
    // A null widget leaves the row without a header.
    if (widget)
        m_grid->addWidget(widget, info.row, 0, alignment);
    return true;
}

bool PropertyListControl::showHeader(const QString &name, bool show)
{
    const PropertyWidgetInfo info = getWidgetInfo(name);
    // False when the row's info holds no header.
    if (!info.header)
        return false;
    info.header->setVisible(show);
    return true;
}

void PropertyListControl::setPadding(int padding)
{
    m_grid->setContentsMargins(padding, padding, padding, padding);
}

void PropertyListControl::setPadding(int left, int top, int right, int bottom)
{
    m_grid->setContentsMargins(left, top, right, bottom);
}

QSize PropertyListControl::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The grid's size plus this widget's own margins.
    return m_grid->sizeHint() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int PropertyListControl::getHeaderColumnWidth() const
{
    int width = 0;
    // The widest size hint in column 0, which holds headers and category labels.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (QLayoutItem *item = m_grid->itemAtPosition(row, 0))
            width = qMax(width, item->sizeHint().width());
    return width;
}

void PropertyListControl::setMaximumHeaderColumnWidth(int width)
{
    // A negative width lifts the limit.
    const int maximum = width < 0 ? 16777200 : width;
    // Only rows that exist now are limited; rows added later are not.
    for (const PropertyWidgetInfo &info : std::as_const(m_rows))
        if (info.header)
            info.header->setMaximumWidth(maximum);
}

void PropertyListControl::setMinimumEditorWidth(int width)
{
    // The width goes to the editors of the rows that exist at the time of the call.
    for (const PropertyWidgetInfo &info : std::as_const(m_rows))
        if (info.editor)
            info.editor->setMinimumWidth(width);
}
