/*
 * Shows the model's statistics as a read-only table and draws a boxed copy of it on a printed
 * page. setExperiment keeps the model, connects queued refills to its spectrum-offset and
 * statistics signals, and rebuilds the rows. Each row has the name as its row header with the
 * description as tooltip, the value in column 0 and the unit in column 1. paintContent reads those
 * texts back from the table, so what prints is what the widget last filled.
 */
#include "analysis/RRStatTable.h"

#include "analysis/Experiment.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

RRStatTable::RRStatTable(QWidget *parent) : BaseDataSequenceWidget(parent)
{
    m_statTable = new QTableWidget();
    m_statTable->setFrameStyle(QFrame::NoFrame);
    m_statTable->setObjectName(QStringLiteral("transparentTable"));
    setContentWidget(m_statTable, Qt::AlignLeft);
    setLeastWidth(200);
}

QString RRStatTable::title() const
{
    return tr("Показатели");
}

void RRStatTable::setExperiment(Experiment *experiment)
{
    holdExperiment(experiment);
    m_connections.clear();
    QList<StatValue> rows;
    if (experiment) {
        // The model emits inside its own calculation: the table is filled
        // once that has returned.
        auto refill = [this, experiment] {
            // A queued refill for a model that was replaced or destroyed since does nothing.
            if (m_experiment.data() == experiment)
                setExperiment(experiment);
        };
        m_connections << connect(experiment, &Experiment::changedSpectrumOffset, this, refill, Qt::QueuedConnection);
        m_connections << connect(experiment, &Experiment::statsUpdated, this, refill, Qt::QueuedConnection);
        rows = experiment->statValues();
    }

    QStringList names;
    for (const StatValue &row : std::as_const(rows))
        names << row.name;
    m_statTable->clear();
    m_statTable->setRowCount(int(rows.size()));
    m_statTable->setColumnCount(2);
    m_statTable->setVerticalHeaderLabels(names);
    m_statTable->horizontalHeader()->hide();
    m_statTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_statTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_statTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    for (int r = 0; r < rows.size(); ++r) {
        const StatValue &row = rows.at(r);
        // The header item exists only because setVerticalHeaderLabels made it just above; if there
        // is none, the tooltip is skipped.
        if (QTableWidgetItem *header = m_statTable->verticalHeaderItem(r))
            header->setToolTip(row.description);
        auto *value = new QTableWidgetItem(row.valueText(1));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        m_statTable->setItem(r, 0, value);
        auto *unit = new QTableWidgetItem(row.unit);
        unit->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        unit->setFlags(unit->flags() & ~Qt::ItemIsEditable);
        m_statTable->setItem(r, 1, unit);
    }
    update();
    // Done after the items are set, so the columns fit the new texts.
    m_statTable->resizeColumnsToContents();
}

void RRStatTable::resizeEvent(QResizeEvent *event)
{
    BaseDataSequenceWidget::resizeEvent(event);
    // Keeps the table exactly as wide as the widget, which suits the horizontal scroll bar being
    // always off.
    m_statTable->setFixedWidth(width());
}

void RRStatTable::paintContent(QPainter *painter)
{
    const QSize page = pageSize(painter);
    const double H = page.height();
    const int m = printMargin;
    placeOnPage(painter, 2 * m, 0.25 * H + m);
    // The table takes the page's left third less two margins, split into three equal columns: a
    // 794-pixel-wide page with m = 10 gives tw = 244 and c = 81.
    const int tw = page.width() / 3 - 2 * m;
    const int c = tw / 3;
    const int th = int(0.75 * H - 3 * m);
    const int rows = m_statTable->rowCount();
    // An empty table gives a row height of 0 instead of dividing by zero; otherwise the rows share
    // the lower three quarters less three margins.
    const double rh = rows > 0 ? (0.75 * H - 3 * m) / rows : 0.0;

    painter->setPen(Qt::gray);
    painter->setBrush(Qt::transparent);
    painter->drawRect(0, 0, tw, th);
    painter->drawLine(c, 0, c, th);
    painter->drawLine(2 * c, 0, 2 * c, th);

    auto text = [this](int r, int column) {
        // Column -1 stands for the row header, the statistic's name.
        const QTableWidgetItem *item = column < 0 ? m_statTable->verticalHeaderItem(r) : m_statTable->item(r, column);
        return item ? item->text().trimmed() : QString();
    };
    for (int r = 0; r < rows; ++r) {
        // Each row's top is computed from r * rh, so truncation does not add up down the table.
        const int y = int(r * rh);
        const int h = int(rh);
        painter->setPen(Qt::gray);
        painter->drawLine(0, y, tw, y);
        painter->setPen(Qt::black);
        painter->drawText(QRect(0, y, c, h), Qt::AlignRight | Qt::AlignVCenter, text(r, -1) + QLatin1Char(' '));
        painter->drawText(QRect(c, y, c, h), Qt::AlignRight | Qt::AlignVCenter, text(r, 0) + QLatin1Char(' '));
        painter->drawText(QRect(2 * c, y, c, h), Qt::AlignLeft | Qt::AlignVCenter, QLatin1Char(' ') + text(r, 1));
    }
}
