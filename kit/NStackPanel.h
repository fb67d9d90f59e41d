#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;

// A row or column of widgets stacked from the start edge at their own sizes;
// the last one takes the remaining length, its content kept at the start.
class NStackPanel : public QWidget
{
    Q_OBJECT
public:
    explicit NStackPanel(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    void add(QWidget *widget);
    NStackPanel &operator<<(QWidget *widget);
    // Takes the widget out (it loses its parent and is hidden, not deleted).
    void remove(QWidget *widget);
    // Hides every item and deletes it later.
    void clear();
    // Every item aligned to the start edge; the last one stretches.
    void realign();

    QWidget *at(int index) const;
    int count() const { return int(m_items.size()); }
    Qt::Orientation orientation() const { return m_orientation; }
    QBoxLayout *boxLayout() const { return m_layout; }

    void setSpacing(int spacing);
    void setPadding(int padding);
    void setPadding(int left, int top, int right, int bottom);
    // Contents margins of every current item (items added later keep theirs).
    void setItemPadding(int padding);
    void setItemPadding(int left, int top, int right, int bottom);
    // Lasts until the next add, remove or clear realigns the items.
    void setItemAlignment(QWidget *widget, Qt::Alignment alignment);
    void setItemAlignmentByIndex(int index, Qt::Alignment alignment);
    void setOrientation(Qt::Orientation orientation);

private:
    Qt::Orientation m_orientation;
    QBoxLayout *m_layout = nullptr;
    QList<QWidget *> m_items;
    QMargins m_padding;
};
