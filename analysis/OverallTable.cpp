/*
 * Builds a read-only summary grid of HRV statistics for selected segment items. fill filters and
 * sorts the items with lessThan, then copies what each row needs into plain Row values. It runs an
 * Experiment per row under a cancellable BackgroundWork::Series and collects the statistics into
 * per-column row maps. It then rebuilds the table through setCell, which also widens
 * m_columnWidths, and sizes each column from those widths at the end.
 */
#include "analysis/OverallTable.h"

#include "analysis/BackgroundWork.h"
#include "analysis/Experiment.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "foundation/NumericHelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// Rows below the segments: a blank one, then M, D and σ.
constexpr int kSummaryRows = 4;

} // namespace

OverallTable::OverallTable(CorvaneModel *model, QWidget *parent) : QTableWidget(parent), m_model(model)
{
    horizontalHeader()->setDefaultSectionSize(50);
    setSelectionMode(QAbstractItemView::NoSelection);
    setStyleSheet(QStringLiteral("QHeaderView::section { text-align: center }"));
}

int OverallTable::segmentIndexOf(const BaseItem *item)
{
    // A segment item's kept index wins over its place in the tree; any other item counts by its
    // position among its record's children.
    if (const auto *segment = dynamic_cast<const SegmentItem *>(item))
        return segment->segmentIndex();
    const QTreeWidgetItem *record = item->parent();
    // indexOfChild takes a non-const pointer, hence the cast; an item without a parent gives -1.
    return record ? record->indexOfChild(const_cast<BaseItem *>(item)) : -1;
}

bool OverallTable::lessThan(const BaseItem *a, const BaseItem *b)
{
    // Both parents are read without a check: fill passes only items that have one.
    const QTreeWidgetItem *recordA = a->parent();
    const QTreeWidgetItem *recordB = b->parent();
    if (recordA != recordB) {
        const QString textA = recordA->text(0);
        const QString textB = recordB->text(0);
        if (textA != textB)
            return textA < textB;
        // Records of the same name in different folders stay apart.
        return RecordsTableWidget::itemPath(recordA) < RecordsTableWidget::itemPath(recordB);
    }
    if (a->text(0) != b->text(0))
        return a->text(0) < b->text(0);
    return segmentIndexOf(a) < segmentIndexOf(b);
}

QString OverallTable::valueText(double value)
{
    return std::isfinite(value) ? QString::number(value, 'f', 2) : QStringLiteral("-");
}

void OverallTable::setCell(const QFontMetrics &metrics, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setData(Qt::TextAlignmentRole, int(Qt::AlignRight | Qt::AlignVCenter));
    // Columns outside m_columnWidths are placed without widening anything.
    if (column >= 0 && column < m_columnWidths.size())
        m_columnWidths[column] = std::max(m_columnWidths.at(column), metrics.horizontalAdvance(text) + 8);
    setItem(row, column, item);
}

void OverallTable::fill(const QList<BaseItem *> &segments)
{
    QList<BaseItem *> items;
    for (BaseItem *item : segments) {
        // Null items and items without a record are dropped before sorting, which lessThan relies
        // on.
        if (item && item->parent())
            items.append(item);
    }
    // Stable, so items the comparison ranks equal keep the order they were given in.
    std::stable_sort(items.begin(), items.end(), &OverallTable::lessThan);
    // Opening a record may show a message (its box runs an event loop, in
    // which the records tree may be rebuilt and its items destroyed): what
    // the rows need of the items is taken now.
    struct Row
    {
        QString record;
        int segment = -1;
        QString label;
    };
    QList<Row> rowsOf;
    {
        QHash<const QTreeWidgetItem *, int> segmentsPerRecord;
        for (const BaseItem *item : std::as_const(items))
            ++segmentsPerRecord[item->parent()];
        for (const BaseItem *item : std::as_const(items)) {
            QString label = item->parent()->text(0);
            // Example: record A with two selected segments 1 and 2 gives rows "A : 1" and "A : 2";
            // a record with one selected segment is labelled "A" alone.
            if (segmentsPerRecord.value(item->parent()) > 1)
                label += QStringLiteral(" : ") + item->text(0);
            rowsOf.append({RecordsTableWidget::itemPath(item->parent()), segmentIndexOf(item), label});
        }
        // No item pointer is kept past this block.
        items.clear();
    }

    // Without a model or settings the shared current RR unit is used.
    const AmbrelCommon::DimensionRR unit =
        m_model && m_model->settings() ? m_model->settings()->getDimensionRR() : AmbrelCommon::currentDimensionRR;

    // Values are kept by row: a statistic a segment lacks leaves its cell
    // empty instead of moving the later segments' values up.
    QStringList columnNames;
    QStringList columnDescriptions;
    QList<QMap<int, double>> columnValues;
    QStringList patientNames;
    QStringList patientComments;
    int patientColumn = -1; // the name's column; the comment's follows
    // The patient columns are excluded, so a statistic with the same name as one of them gets a
    // column of its own.
    auto statisticColumn = [&](const QString &name) -> qsizetype {
        for (qsizetype column = 0; column < columnNames.size(); ++column) {
            if (columnNames.at(column) == name && column != patientColumn && column != patientColumn + 1)
                return column;
        }
        return -1;
    };
    // Records without stored R peaks are analysed one after another; Cancel
    // stops after the current one, and the rows not reached are left out.
    BackgroundWork::Series analyses(int(rowsOf.size()));
    for (int row = 0; row < rowsOf.size(); ++row) {
        if (!analyses.next(QFileInfo(rowsOf.at(row).record).fileName())) {
            // Truncating rowsOf keeps the labels, patient lists and row count in step with the
            // rows actually analysed.
            rowsOf.resize(row);
            break;
        }
        Experiment experiment(rowsOf.at(row).record);
        experiment.reload();
        experiment.setCurrentSegment(rowsOf.at(row).segment);
        // The segment is chosen before recalculating, in the unit fixed above, so every row uses
        // the same unit.
        experiment.recalculate(unit);
        for (const StatValue &stat : experiment.statValues()) {
            qsizetype column = statisticColumn(stat.name);
            if (column < 0) {
                // A new statistic gets a column in first-seen order; statistics first met after
                // row 0 land after the patient columns.
                column = columnNames.size();
                columnNames.append(stat.name);
                columnDescriptions.append(stat.description);
                columnValues.append(QMap<int, double>());
            }
            columnValues[column].insert(row, double(stat.value));
        }
        // The patient columns are inserted once, right after the statistics of the first analysed
        // row.
        if (row == 0) {
            patientColumn = int(columnNames.size());
            columnNames << QCoreApplication::translate("Generic", "PatientName")
                        << QCoreApplication::translate("Generic", "PatientComment");
            columnDescriptions << QString() << QString();
            columnValues << QMap<int, double>() << QMap<int, double>();
        }
        patientNames.append(experiment.getPatientName());
        patientComments.append(experiment.getPatientComment());
    }

    QStringList rowLabels;
    for (const Row &row : std::as_const(rowsOf))
        rowLabels.append(row.label);
    // Four extra labels: a blank row at index rows, then M, D and σ at rows + 1 to rows + 3, which
    // the tooltips below address.
    rowLabels << QStringLiteral(" ") << QStringLiteral("M") << QStringLiteral("D") << QStringLiteral("σ");

    const int rows = int(rowsOf.size());
    const int columns = int(columnNames.size());
    // clear removes the items and headers of the previous fill before the new sizes are set.
    clear();
    setRowCount(int(rowLabels.size()));
    setColumnCount(columns);
    setHorizontalHeaderLabels(columnNames);
    setVerticalHeaderLabels(rowLabels);
    const QStringList summaryTips = {tr("Mean (average)"), tr("Dispersion"), tr("Standard deviation")};
    for (int i = 0; i < summaryTips.size(); ++i) {
        if (QTableWidgetItem *header = verticalHeaderItem(rows + 1 + i))
            header->setToolTip(summaryTips.at(i));
    }
    for (int column = 0; column < columns; ++column) {
        if (QTableWidgetItem *header = horizontalHeaderItem(column))
            header->setToolTip(columnDescriptions.at(column));
    }

    // Widths are measured in the font the style sheets give the table, which
    // a table not yet shown has not received.
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    m_columnWidths.clear();
    for (const QString &name : std::as_const(columnNames)) {
        int width = metrics.horizontalAdvance(name);
        // Example: a header 30 pixels wide is raised to 42, giving 50 after the margin; one of 60
        // gives 68.
        if (width < 43)
            width = 42;
        m_columnWidths.append(width + 8);
    }

    for (int column = 0; column < columns; ++column) {
        // Patient columns hold text, not numbers, and get no summary; they are filled after this
        // loop.
        if (patientColumn >= 0 && (column == patientColumn || column == patientColumn + 1))
            continue;
        const QMap<int, double> &values = columnValues.at(column);
        QList<double> finite;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            setCell(metrics, it.key(), column, valueText(it.value()));
            if (std::isfinite(it.value()))
                finite.append(it.value());
        }
        // M, D and σ over the finite values only; a spread needs two of them.
        double mean = 0.0, dispersion = 0.0, deviation = 0.0;
        m_d_cko(finite, &mean, &dispersion, &deviation);
        const QString dash = QStringLiteral("-");
        setCell(metrics, rows + 1, column, finite.isEmpty() ? dash : valueText(mean));
        setCell(metrics, rows + 2, column, finite.size() < 2 ? dash : valueText(dispersion));
        setCell(metrics, rows + 3, column, finite.size() < 2 ? dash : valueText(deviation));
        // Segment rows without this statistic and the blank row get an empty read-only item, so no
        // cell of a numeric column can be edited.
        for (int row = 0; row < rows + 1; ++row) {
            if (!item(row, column)) {
                auto *empty = new QTableWidgetItem;
                empty->setFlags(empty->flags() & ~Qt::ItemIsEditable);
                setItem(row, column, empty);
            }
        }
    }
    if (patientColumn >= 0) {
        // patientNames and patientComments hold one entry per kept row, in rowsOf order.
        for (int row = 0; row < rows; ++row) {
            setCell(metrics, row, patientColumn, patientNames.at(row));
            setCell(metrics, row, patientColumn + 1, patientComments.at(row));
        }
    }

    // Widths are applied last, once every cell has been measured by setCell.
    for (int column = 0; column < columns; ++column)
        horizontalHeader()->resizeSection(column, m_columnWidths.at(column));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}
