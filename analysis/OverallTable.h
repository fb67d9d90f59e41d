#pragma once

#include <QList>
#include <QTableWidget>

class BaseItem;
class CorvaneModel;
class QFontMetrics;

// The summary of several checked record segments: one row per segment with
// every heart-rate-variability statistic of that segment and the record's
// patient name and comment, then the mean (M), dispersion (D) and standard
// deviation (σ) of each statistic over the segments. Read only.
class OverallTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit OverallTable(CorvaneModel *model, QWidget *parent = nullptr);

    // Rebuilds the whole table for the given segment items of the records
    // tree: an item's parent is its record, its position among the parent's
    // children its segment index.
    void fill(const QList<BaseItem *> &segments);

private:
    CorvaneModel *m_model = nullptr;
};
