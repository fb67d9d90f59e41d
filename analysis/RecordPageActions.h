#pragma once

#include <QList>
#include <QString>

class BaseDataSequenceWidget;
class Experiment;
class QWidget;

// The record page's toolbar actions on the open record.
namespace RecordPageActions {

// "Export to TDF": the record as a text data file, then revealed in the file
// manager. Does nothing without an open EDF record.
void exportToTdf(QWidget *parent, const QString &recordPath, Experiment *openExperiment);

// "Report to PDF": one A4 page with the file name, the patient texts and the
// given analysis views (those visible on the page, in the page's order),
// then opened. Returns whether a file was written.
bool exportReportPdf(QWidget *parent, const QString &recordPath, Experiment *openExperiment,
                     const QList<BaseDataSequenceWidget *> &views);

// "Save changes": Save (the filtered copy over the record) or Save as. Returns
// the path of the saved file, which the page then opens, or an empty text
// when nothing was saved.
QString saveRecordChanges(QWidget *parent, const QString &recordPath, Experiment *openExperiment);

} // namespace RecordPageActions
