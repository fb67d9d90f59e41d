#include "analysis/OverallTable.h"

OverallTable::OverallTable(CorvaneModel *model, QWidget *parent)
    : QTableWidget(parent)
    , m_model(model)
{
}

void OverallTable::fill(const QList<BaseItem *> &segments)
{
    Q_UNUSED(segments);
}
