#pragma once

#include "analysis/BaseDataSequenceWidget.h"
#include "foundation/ConnectionHelper.h"

class QTableWidget;

// The heart-rate-variability statistics of the model as a two-column table:
// the statistic's name as row header (its description as the header's
// tooltip), the value and the unit. It fills itself anew after the model
// recomputed its statistics or moved its analysis window, once the event
// loop runs again. On a printed page it draws a boxed copy of the table.
class RRStatTable : public BaseDataSequenceWidget
{
    Q_OBJECT
public:
    explicit RRStatTable(QWidget *parent = nullptr);

    QString title() const override;
    // Fills the table from the model's rows and follows the model.
    void setExperiment(Experiment *experiment) override;

    QTableWidget *table() const { return m_statTable; }

protected:
    void paintContent(QPainter *painter) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTableWidget *m_statTable = nullptr;
    ConnectionHelper m_connections;
};
