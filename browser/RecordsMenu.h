#pragma once

#include <QMenu>
#include <QString>

class BaseItem;
class RecordsTableWidget;

// The context menu of the records tree: the entries that fit the item under
// the cursor (null over empty space), then cut, paste, export and import.
// Built for one right click and shown modally by the records table.
class RecordsMenu : public QMenu
{
    Q_OBJECT
public:
    RecordsMenu(BaseItem *item, RecordsTableWidget *table);

signals:
    // "Добавить запись" on a folder or the root item: its folder path.
    void onAddRecord(QString folder);

private:
    QAction *addEntry(const QString &icon, const QString &text);
};
