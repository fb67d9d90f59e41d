#include "analysis/RecordPageActions.h"

namespace RecordPageActions {

void exportToTdf(QWidget *parent, const QString &recordPath, Experiment *openExperiment)
{
    Q_UNUSED(parent);
    Q_UNUSED(recordPath);
    Q_UNUSED(openExperiment);
}

bool exportReportPdf(QWidget *parent, const QString &recordPath, Experiment *openExperiment,
                     const QList<BaseDataSequenceWidget *> &views)
{
    Q_UNUSED(parent);
    Q_UNUSED(recordPath);
    Q_UNUSED(openExperiment);
    Q_UNUSED(views);
    return false;
}

QString saveRecordChanges(QWidget *parent, const QString &recordPath, Experiment *openExperiment)
{
    Q_UNUSED(parent);
    Q_UNUSED(recordPath);
    Q_UNUSED(openExperiment);
    return {};
}

} // namespace RecordPageActions
