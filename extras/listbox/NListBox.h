#pragma once

#include "extras/images/ContextableWidget.h"
#include "extras/listbox/ObservableCollection.h"
#include "foundation/ConnectionHelper.h"

#include <QColor>
#include <QList>
#include <QPointer>

class ClickableWidget;
class QGridLayout;
class QLabel;
class QScrollArea;

// A scrolling list with single selection that shows every object of an
// ObservableCollection through a delegate widget (made by the receiver of
// itemCreateDelegate, or by a subclass) inside a ClickableWidget. Null items
// keep an empty line. Every count change of the collection rebuilds the list
// and clears the selection. A collection given as the context is shown too.
class NListBox : public ContextableWidget
{
    Q_OBJECT
    Q_PROPERTY(ObservableCollection *items READ getItems WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QObject *SelectedItem READ getSelectedItem WRITE setSelectedItem NOTIFY changedSelectedItem)
    Q_PROPERTY(int SelectedIndex READ getSelectedIndex WRITE setSelectedIndex NOTIFY changedSelectedIndex)
    Q_PROPERTY(Qt::Orientation Orientation READ getOrientation WRITE setOrientation NOTIFY changedOrientation)
public:
    explicit NListBox(QWidget *parent = nullptr);

    // The list box does not own a collection it is given. The empty one it
    // starts with is its own and is deleted once another replaces it.
    ObservableCollection *getItems() const { return m_items; }
    void setItems(ObservableCollection *items);
    QObject *getSelectedItem() const;
    // An object not in the collection changes nothing.
    void setSelectedItem(QObject *item);
    int getSelectedIndex() const { return m_selectedIndex; }
    // An index outside the collection selects nothing (-1).
    void setSelectedIndex(int index);
    Qt::Orientation getOrientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);

    void clear();
    int count() const;
    QObject *at(int index) const;

    void setEmptyListText(QString text);
    void setBackground(QColor color);
    void setTransparentBackground();
    void setBackgroundAndBorder(QColor background, unsigned char borderWidth, QColor borderColor);

    QList<ClickableWidget *> itemWidgets() const { return m_itemWidgets; }
    QLabel *emptyListLabel() const { return m_emptyListLabel; }
    QScrollArea *scrollArea() const { return m_scrollArea; }

public slots:
    void rebuild();

signals:
    void itemsChanged(ObservableCollection *value);
    void internalRebuildStart();
    void internalRebuildEnd();
    void changedSelectedItem(QObject *value);
    void selectedItemDoubleClicked(QObject *value);
    void anythingSelected(bool selected);
    void changedSelectedIndex(int value);
    void changedOrientation(Qt::Orientation value);
    // Asks for the delegate of one item; the last receiver's widget is used.
    QWidget *itemCreateDelegate(QObject *data);

protected:
    void onContextChanged() override;
    // The delegate of one item: by default the answer to itemCreateDelegate
    // (null without a receiver, which leaves the line empty).
    virtual QWidget *createDelegate(QObject *data);

protected slots:
    void itemClicked(int clicks);
    void onItemsCountChanged(int count);

private:
    void showSelection();

    QLabel *m_emptyListLabel = nullptr;
    QPointer<ObservableCollection> m_items;
    // The collection made at construction, until another one replaces it.
    ObservableCollection *m_ownItems = nullptr;
    QList<ClickableWidget *> m_itemWidgets;
    QScrollArea *m_scrollArea = nullptr;
    QGridLayout *m_itemsLayout = nullptr;
    QWidget *m_filler = nullptr;
    int m_selectedIndex = -1;
    Qt::Orientation m_orientation = Qt::Vertical;
    ConnectionHelper m_clickConnections;
    QMetaObject::Connection m_rebuildConnection;
};
