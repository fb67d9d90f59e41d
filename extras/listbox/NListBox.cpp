/*
 * Shows each item of an ObservableCollection as a delegate wrapped in a ClickableWidget, laid out
 * in a grid inside a scroll area, with a centred label for the empty list. setItems ties the
 * collection's countChanged to rebuild, which throws away the item widgets, lays out new ones in
 * item order with a stretching filler after them and resets the selection to -1. Clicks flow
 * through itemClicked into setSelectedIndex, which sends the selection signals and repaints the
 * highlights through showSelection.
 */
#include "extras/listbox/NListBox.h"

#include "extras/listbox/ClickableWidget.h"
#include "extras/listbox/ObservableCollection.h"
#include "kit/UIHelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

NListBox::NListBox(QWidget *parent) : ContextableWidget(parent)
{
    auto *content = new QWidget;
    auto *outer = new QGridLayout(this);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(content);
    m_itemsLayout = new QGridLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    m_itemsLayout->setContentsMargins(0, 0, 0, 0);
    m_itemsLayout->setHorizontalSpacing(0);
    m_itemsLayout->setVerticalSpacing(0);
    outer->addWidget(m_scrollArea, 0, 0);

    // Set before setItems, so that call sees the collection is the list box's own and keeps it.
    m_ownItems = new ObservableCollection(this);
    setItems(m_ownItems);
    UIHelper::ChangeBackground(m_scrollArea, Qt::white);

    m_emptyListLabel = new QLabel;
    m_emptyListLabel->setAlignment(Qt::AlignCenter);
    m_emptyListLabel->setWordWrap(true);
    m_emptyListLabel->setContentsMargins(10, 10, 10, 10);
    m_emptyListLabel->setStyleSheet(QStringLiteral("QLabel { color : #999}"));
    // Both share cell 0,0 of the outer grid, so the label lies centred over the list.
    outer->addWidget(m_emptyListLabel, 0, 0, Qt::AlignCenter);
    // Only the collection made here drives the label.
    connect(m_ownItems, &ObservableCollection::countChanged, this, &NListBox::onItemsCountChanged,
            Qt::QueuedConnection);
    m_emptyListLabel->show();
}

void NListBox::setItems(ObservableCollection *items)
{
    // Cuts the link to the previous collection, so its later count changes no longer rebuild this
    // list.
    disconnect(m_rebuildConnection);
    m_items = items;
    emit itemsChanged(items);
    if (items)
        m_rebuildConnection = connect(items, &ObservableCollection::countChanged, this, &NListBox::rebuild);
    // A null collection counts as empty, so the rebuild leaves no item widgets.
    rebuild();
    if (m_ownItems && items != m_ownItems) {
        delete m_ownItems;
        m_ownItems = nullptr;
    }
}

void NListBox::onContextChanged()
{
    auto *collection = qobject_cast<ObservableCollection *>(getContext());
    // A context that is not an ObservableCollection leaves the list unchanged.
    if (!collection)
        return;
    // Clearing through setSelectedIndex sends the item and anythingSelected signals that a rebuild
    // alone does not.
    setSelectedIndex(-1);
    setItems(collection);
}

void NListBox::onItemsCountChanged(int count)
{
    m_emptyListLabel->setVisible(count < 1);
}

QWidget *NListBox::createDelegate(QObject *data)
{
    return emit itemCreateDelegate(data);
}

void NListBox::rebuild()
{
    m_clickConnections.clear();
    emit internalRebuildStart();
    // Reset directly, without the item and anythingSelected signals; only changedSelectedIndex(-1)
    // is sent at the end.
    m_selectedIndex = -1;

    // A rebuild may run inside a click of one of these widgets (a receiver of
    // the selection changing the collection), so they go once control returns
    // to the event loop.
    for (ClickableWidget *widget : std::as_const(m_itemWidgets)) {
        m_itemsLayout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_itemWidgets.clear();
    if (m_filler) {
        m_itemsLayout->removeWidget(m_filler);
        delete m_filler;
        m_filler = nullptr;
    }
    // Stretches of an earlier, longer or differently oriented list.
    for (int row = 0; row < m_itemsLayout->rowCount(); ++row)
        m_itemsLayout->setRowStretch(row, 0);
    for (int column = 0; column < m_itemsLayout->columnCount(); ++column)
        m_itemsLayout->setColumnStretch(column, 0);

    const bool vertical = m_orientation == Qt::Vertical;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        QObject *item = m_items->at(i);
        // A null item gets no widget but keeps its index as row or column; items A, null, B in a
        // vertical list take rows 0 and 2.
        if (!item)
            continue;
        QWidget *delegate = createDelegate(item);
        auto *widget = new ClickableWidget;
        UIHelper::InsertToWidget(widget, delegate, 1);
        m_clickConnections << connect(widget, &ClickableWidget::clicked, this, &NListBox::itemClicked);
        m_itemWidgets.append(widget);
        if (vertical) {
            m_itemsLayout->addWidget(widget, i, 0);
            m_itemsLayout->setRowStretch(i, 0);
        } else {
            m_itemsLayout->addWidget(widget, 0, i);
            m_itemsLayout->setColumnStretch(i, 0);
        }
    }
    // The filler takes the cell after the last index with stretch 100 against 0 for the items, so
    // the items keep their size and pack at the top or left; with three items in a vertical list
    // it sits in row 3.
    m_filler = new QWidget;
    if (vertical) {
        m_itemsLayout->addWidget(m_filler, n, 0);
        m_itemsLayout->setRowStretch(n, 100);
    } else {
        m_itemsLayout->addWidget(m_filler, 0, n);
        m_itemsLayout->setColumnStretch(n, 100);
    }

    emit internalRebuildEnd();
    emit changedSelectedIndex(-1);
}

QObject *NListBox::getSelectedItem() const
{
    return at(m_selectedIndex);
}

void NListBox::setSelectedIndex(int index)
{
    // With three items, 5 and -2 both become -1.
    if (index < 0 || index >= count())
        index = -1;
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit changedSelectedIndex(index);
    emit changedSelectedItem(getSelectedItem());
    emit anythingSelected(index >= 0);
    showSelection();
}

void NListBox::showSelection()
{
    // Positions count item widgets; they match item indexes only while the
    // collection holds no null items.
    for (int i = 0; i < m_itemWidgets.size(); ++i) {
        if (i == m_selectedIndex)
            m_itemWidgets[i]->highlight();
        else
            m_itemWidgets[i]->unhighlight();
    }
}

void NListBox::setSelectedItem(QObject *item)
{
    if (!m_items)
        return;
    const int index = m_items->indexOf(item);
    if (index >= 0)
        setSelectedIndex(index);
}

void NListBox::itemClicked(int clicks)
{
    auto *sender = qobject_cast<ClickableWidget *>(QObject::sender());
    // The highlight moves at once, also when setSelectedIndex returns early because the clicked
    // item is already selected.
    for (ClickableWidget *widget : std::as_const(m_itemWidgets))
        widget->unhighlight();
    if (sender)
        sender->highlight();
    // The widget's position in the list is taken as the item index.
    const int position = int(m_itemWidgets.indexOf(sender));
    if (position < 0)
        return;
    setSelectedIndex(position);
    // A double-click arrives as clicked(2), selects the item and then reports it.
    if (clicks > 1)
        emit selectedItemDoubleClicked(getSelectedItem());
}

void NListBox::setOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    emit changedOrientation(orientation);
    rebuild();
}

void NListBox::clear()
{
    // Clearing goes through the collection, whose countChanged rebuilds the list.
    if (m_items)
        m_items->clear();
}

int NListBox::count() const
{
    return m_items ? m_items->count() : 0;
}

QObject *NListBox::at(int index) const
{
    return m_items ? m_items->at(index) : nullptr;
}

void NListBox::setEmptyListText(QString text)
{
    m_emptyListLabel->setText(text);
}

void NListBox::setBackground(QColor color)
{
    // A width of 0 draws no border, so the border colour has no effect here.
    setBackgroundAndBorder(color, 0, Qt::black);
}

void NListBox::setTransparentBackground()
{
    setBackgroundAndBorder(Qt::transparent, 0, Qt::black);
}

void NListBox::setBackgroundAndBorder(QColor background, unsigned char borderWidth, QColor borderColor)
{
    UIHelper::ChangeBackground(m_scrollArea, background);
    // QColor::name() gives #RRGGBB without alpha, so a transparent colour is spelled out; a width
    // of 2 with #336699 gives "2px solid #336699".
    const QString backgroundText =
        background == QColor(Qt::transparent) ? QStringLiteral("transparent") : background.name();
    const QString borderText =
        borderWidth != 0 ? QString::number(borderWidth) + QStringLiteral("px solid ") + borderColor.name()
                         : QStringLiteral("0");
    // The rule covers the scroll area, the content widget inside its viewport and the scroll bars,
    // which keep the palette's base colour.
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: ") + backgroundText +
                                QStringLiteral("; border: ") + borderText +
                                QStringLiteral("; } QScrollArea > QWidget > QWidget { background: ") + backgroundText +
                                QStringLiteral("; }    QScrollArea > QWidget > QScrollBar { background: palette(base)}"));
}
