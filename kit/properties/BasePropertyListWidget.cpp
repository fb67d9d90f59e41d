/*
 * Builds the rows of a property editor from setting descriptions and then works on them as a set.
 * addPropertyToLayout makes a header and, through getPropertyView, the view that matches the
 * description, places both in the next grid row and records them in m_rows. The later calls for
 * showing, hiding, enabling, focusing and tab order walk m_rows, not the layout. checkVisibility
 * and updateRowVisibility test a row's visibility bindings against other properties' current
 * values, found through m_index, which must be set before any condition can hold. Each show of the
 * widget rebuilds the tab chain.
 */
#include "kit/properties/BasePropertyListWidget.h"

#include "foundation/TextHelper.h"
#include "foundation/settings/AbstractMetaDescription.h"
#include "kit/StyleHelper.h"
#include "kit/properties/ChoicePropertyViews.h"
#include "kit/properties/ColorDatePropertyViews.h"
#include "kit/properties/DualDoubleSpinBox.h"
#include "kit/properties/NumericPropertyViews.h"
#include "kit/properties/PropertyCategoryIndex.h"
#include "kit/properties/TextPropertyViews.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

BasePropertyListWidget::BasePropertyListWidget(QWidget *parent)
    : QWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
    // The grid is kept in m_baseLayout, but rows go into whichever layout the caller hands to
    // addPropertyToLayout.
    m_baseLayout = new QGridLayout(this);
    m_baseLayout->setContentsMargins(0, 0, 0, 0);
}

BasePropertyListWidget::~BasePropertyListWidget() = default;

int BasePropertyListWidget::addPropertyToLayout(AbstractMetaDescription *description, QGridLayout *layout)
{
    if (!description || !layout)
        return -1;

    // The label stays the tooltip's target even when it is moved into the icon container below.
    auto *label = new QLabel(BasePropertyView::genericText(description->displayName), this);
    label->setContentsMargins(0, 0, 0, 0);
    label->setObjectName(QStringLiteral("propertyHeaderLabel"));
    QWidget *header = label;
    // With an icon, the header becomes a container holding a 16 by 16 icon and the reparented
    // label. The label's stretch of 100 keeps the icon at its fixed size beside it.
    if (!description->icon.isEmpty()) {
        auto *container = new QWidget(this);
        container->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout(container);
        row->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(container);
        icon->setFixedSize(16, 16);
        StyleHelper::SetLabelIcon(icon, description->icon, QStringLiteral("#FFF"));
        label->setParent(container);
        row->addWidget(icon, 0);
        row->addWidget(label, 100, Qt::AlignLeft);
        header = container;
    }

    int columnSpan = 1;
    // getPropertyView sets columnSpan. Views for files, folders, multiline and plain text report
    // 2, so they cover grid columns 1 and 2.
    BasePropertyView *view = getPropertyView(description, columnSpan);
    view->setContentsMargins(0, 0, 5, 0);

    // The translated "Description" attribute becomes the tooltip of both the header label and the
    // view.
    const auto found = description->attributes.constFind(QStringLiteral("Description"));
    if (found != description->attributes.constEnd()) {
        const QString tip = BasePropertyView::genericText(found.value());
        label->setToolTip(tip);
        view->setToolTip(tip);
    }
    // A read-only property still gets a view, only disabled; the view's constructor also leaves
    // out the default button then.
    if (description->readOnly)
        view->setEnabled(false);

    // rowCount() lies past every row in use, so each call appends below the earlier rows.
    const int row = layout->rowCount();
    layout->addWidget(header, row, 0);
    layout->addWidget(view, row, 1, 1, columnSpan, Qt::AlignLeft);
    // The record keeps the grid row, which need not equal the record's index in m_rows when the
    // layout held other rows first.
    m_rows.append(PropertyWidgetInfo{description->name, header, view, row});
    return row;
}

// Special types are tested first, then enums, then the type name by case-sensitive substring. The
// order matters: "QPointF" contains "QPoint" and both contain "int", so the point tests must come
// before the int test.
BasePropertyView *BasePropertyListWidget::getPropertyView(AbstractMetaDescription *description, int &columnSpan)
{
    const QString special = description->specialType;
    const bool hasSpecial = description->hasSpecialType;
    auto specialContains = [&](const char *word) {
        return hasSpecial && special.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    auto specialIs = [&](const char *word) {
        return hasSpecial && special.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    auto typeContains = [&](const char *word) { return description->type.contains(QLatin1String(word)); };

    columnSpan = 1;
    if (specialContains("PickFile") || specialContains("PickFolder")) {
        columnSpan = 2;
        return new SpecialPropertyView(description, this);
    }
    if (specialContains("Multiline")) {
        columnSpan = 2;
        return new MultilinePropertyView(description, this);
    }
    if (specialIs("Slider"))
        return new SliderPropertyView(description, this);
    // The string-list combo is chosen for the special type "EnumStringList", or for "StringList"
    // only when the type is QString (case ignored); other types fall through to the tests below.
    if (specialIs("EnumStringList")
        || (description->type.compare(QLatin1String("QString"), Qt::CaseInsensitive) == 0 && specialIs("StringList")))
        return new EnumStringListPropertyView(description, this);
    if (specialIs("Range"))
        return new DualDoubleSpinBox(description, DualDoubleSpinBox::DualMode_Range, this);
    if (description->isEnumType())
        return new EnumPropertyView(description, this);
    if (typeContains("QPointF"))
        return new DualDoubleSpinBox(description, DualDoubleSpinBox::DualMode_PointF, this);
    if (typeContains("QPoint"))
        return new DualDoubleSpinBox(description, DualDoubleSpinBox::DualMode_Point, this);
    if (typeContains("bool"))
        return new BoolPropertyView(description, this);
    if (typeContains("int"))
        return new IntPropertyView(description, this);
    if (typeContains("QDate"))
        return new DatePropertyView(description, this);
    if (typeContains("double") || typeContains("float"))
        return new DoublePropertyView(description, this);
    if (typeContains("QColor"))
        return new ColorPropertyView(description, this);
    // A type that none of the tests match, such as QString, falls back to a text view that spans
    // two columns.
    columnSpan = 2;
    return new StringPropertyView(description, this);
}

bool BasePropertyListWidget::checkVisibility(QString name, QString condition)
{
    // Without an index, or for a name the index does not hold, the condition fails.
    AbstractMetaDescription *description = m_index ? m_index->byName.value(name) : nullptr;
    if (!description)
        return false;
    // The value is compared as text; a bool property, for example, reads as "true" or "false".
    const QString value = description->getValue().toString();
    // Both "|" and "&&" separate terms, and empty parts are dropped, so "||" also works. The terms
    // of "a|b&&c" are not grouped: the test below decides whether all of them are ORed or ANDed.
    const QList<QString> terms = TextHelper::multisplit(condition, {QStringLiteral("|"), QStringLiteral("&&")},
                                                        Qt::SkipEmptyParts);
    if (terms.isEmpty())
        return false;
    // A "!x" term holds when the value differs from "x"; any other term needs exact,
    // case-sensitive equality.
    auto holds = [&value](const QString &term) {
        return term.startsWith(QLatin1Char('!')) ? value != term.mid(1) : value == term;
    };
    if (terms.size() == 1)
        return holds(terms.first());
    // A condition with "|" anywhere but at its very start is an OR of all its terms.
    const int bar = condition.indexOf(QLatin1Char('|'));
    // For the condition "1|2" with value "2", the bar is at index 1, so the terms are ORed and the
    // second one makes it true. A leading bar, as in "|a&&b", leads to the AND below.
    if (bar > 0) {
        for (const QString &term : terms)
            if (holds(term))
                return true;
        return false;
    }
    // Every term must hold: "!0&&!3" is true for value "2" and false for value "3".
    for (const QString &term : terms)
        if (!holds(term))
            return false;
    return true;
}

bool BasePropertyListWidget::updateRowVisibility(AbstractMetaDescription *description, QGridLayout *grid, int row)
{
    bool visible = true;
    // Each binding maps a property name to a condition. The row is visible only if all of them
    // hold, and the first failure stops the loop; with no bindings the row is visible.
    for (auto binding = description->visibleBound.constBegin(); binding != description->visibleBound.constEnd();
         ++binding) {
        if (!checkVisibility(binding.key(), binding.value())) {
            visible = false;
            break;
        }
    }
    description->visible = visible;
    // Only the header cell and the view cell are switched, and empty cells are skipped.
    for (int column = 0; column < 2; ++column) {
        QLayoutItem *item = grid->itemAtPosition(row, column);
        if (item && item->widget())
            item->widget()->setVisible(visible);
    }
    return visible;
}

void BasePropertyListWidget::showHeaders(bool show)
{
    for (const PropertyWidgetInfo &info : std::as_const(m_rows))
        if (info.header)
            info.header->setVisible(show);
}

void BasePropertyListWidget::showDefaultButtons(bool show)
{
    // qobject_cast skips editors that are not a BasePropertyView; a view without a default button
    // ignores the call.
    for (const PropertyWidgetInfo &info : std::as_const(m_rows))
        if (auto *view = qobject_cast<BasePropertyView *>(info.editor))
            view->showDefaultButton(show);
}

void BasePropertyListWidget::hideItems(QList<QString> names)
{
    showItems(names, false);
}

void BasePropertyListWidget::showItems(QList<QString> names, bool show)
{
    // Every row whose name is in the list is switched, so duplicate names are all affected. Unlike
    // updateRowVisibility, this leaves the description's visible flag untouched.
    for (const PropertyWidgetInfo &info : std::as_const(m_rows)) {
        if (!names.contains(info.name, Qt::CaseInsensitive))
            continue;
        if (info.header)
            info.header->setVisible(show);
        if (info.editor)
            info.editor->setVisible(show);
    }
}

void BasePropertyListWidget::setEditorsEnabled(bool enabled)
{
    for (const PropertyWidgetInfo &info : std::as_const(m_rows))
        if (info.editor)
            info.editor->setEnabled(enabled);
}

int BasePropertyListWidget::rowIndexOf(const QString &name) const
{
    // Returns an index into m_rows, not a grid row; the first match ignoring case wins.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

BasePropertyListWidget::PropertyWidgetInfo BasePropertyListWidget::getWidgetInfo(QString name) const
{
    return getWidgetInfo(rowIndexOf(name));
}

BasePropertyListWidget::PropertyWidgetInfo BasePropertyListWidget::getWidgetInfo(int index) const
{
    // An index out of range, including -1 from rowIndexOf, gives the empty record, and setFocusAt
    // then does nothing.
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : PropertyWidgetInfo();
}

void BasePropertyListWidget::setFocusAt(int index)
{
    setFocusAt(getWidgetInfo(index));
}

void BasePropertyListWidget::setFocusAt(PropertyWidgetInfo info)
{
    auto *view = qobject_cast<BasePropertyView *>(info.editor);
    QWidget *editor = view ? view->getEditor() : nullptr;
    // The zero timer defers focus until pending events have run. Because the timer is bound to the
    // editor, it is dropped if the editor is deleted first.
    if (editor)
        QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
}

void BasePropertyListWidget::setFocusAt(QString name)
{
    setFocusAt(getWidgetInfo(name));
}

void BasePropertyListWidget::setFocusAtFirst()
{
    // Row 0 is focused even when it is hidden, whereas reorderTabOrder skips hidden rows.
    setFocusAt(0);
}

void BasePropertyListWidget::reorderTabOrder()
{
    QList<QWidget *> chain;
    for (const PropertyWidgetInfo &info : std::as_const(m_rows)) {
        auto *view = qobject_cast<BasePropertyView *>(info.editor);
        // isVisible() is false until the widget and its ancestors are shown, which is why
        // showEvent rebuilds the chain.
        if (!view || !view->isVisible())
            continue;
        QWidget *editor = view->getEditor();
        if (!editor)
            continue;
        // An editor that takes focus only by click is raised to StrongFocus so that Tab reaches
        // it. Editors with other policies are chained as they are.
        if (editor->focusPolicy() == Qt::ClickFocus)
            editor->setFocusPolicy(Qt::StrongFocus);
        chain << editor;
    }
    // Links each editor to the next: A, B, C give A to B and B to C.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    // With m_autoFocus, the first chained editor takes focus at every rebuild, and so at every
    // show.
    if (!chain.isEmpty() && m_autoFocus)
        chain.first()->setFocus(Qt::OtherFocusReason);
}

void BasePropertyListWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reorderTabOrder();
}
