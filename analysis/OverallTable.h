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
    // tree: an item's parent is its record; a segment item's kept index (its
    // place in the record's segment list, whatever the tree's sort order)
    // chooses the segment. Every segment is analysed afresh from its record;
    // while R peaks are found, the busy dialog names the record, tells how
    // many are left and offers Cancel, which leaves out the rows after the
    // current record's.
    void fill(const QList<BaseItem *> &segments);

private:
    // Puts a read-only, right-aligned cell and widens its column's entry of
    // m_columnWidths to the text's width + 8 when that is more.
    void setCell(const QFontMetrics &metrics, int row, int column, const QString &text);
    // The segment's index in its record's segment list (-1 when unknown).
    static int segmentIndexOf(const BaseItem *item);
    // Table order: by record text, then (within a record) by segment text.
    static bool lessThan(const BaseItem *a, const BaseItem *b);
    // Two decimals; "-" for a value that is not finite.
    static QString valueText(double value);

    CorvaneModel *m_model = nullptr;
    QList<int> m_columnWidths; // working data of one fill
};
