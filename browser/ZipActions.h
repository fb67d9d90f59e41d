#pragma once

#include "browser/RecordsTableWidget.h"

#include <QAction>

class BaseItem;

// Packs the checked records, every file of each record's group, into one zip
// archive that the user names; entries are named by their path relative to
// the records folder. A failed archive is reported and leaves no file; on
// success the archive's folder is opened.
class ExportToZipAction : public QAction
{
    Q_OBJECT
public:
    explicit ExportToZipAction(RecordsTableWidget *table, QObject *parent = nullptr);
    void run();

private:
    RecordsTableWidget *m_table;
};

// Unpacks a zip archive that the user picks into the folder of a folder item
// or of the root item, and adds the records it holds to the tree. An archive
// with any unsafe entry is refused as a whole; files that exist already are
// replaced or skipped only after a question; a failure leaves the folder as
// it was (see ZipImport). Once the archive is chosen, the record page lets
// go of its record and nothing in the tree stays checked.
class ImportFromZipAction : public QAction
{
    Q_OBJECT
public:
    ImportFromZipAction(BaseItem *item, RecordsTableWidget *table, QObject *parent = nullptr);
    void run();

private:
    RecordsTableWidget::ItemPlace m_place;
    RecordsTableWidget *m_table;
};
