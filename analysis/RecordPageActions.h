#pragma once

#include "records/providers/EDFDataProvider.h"

#include <QList>
#include <QString>

class BaseDataSequenceWidget;
class CorvaneModel;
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

// A file an export of the page has just written, opened with the desktop's
// program for it when the application setting "Open files after export" asks
// for it (that of `model`, else of the program's model; on without either).
// Off, nothing is opened and nothing is said.
void openExportedFile(const QString &path, CorvaneModel *model = nullptr);

// "Save changes": Save (the filtered copy over the record) or Save as. Returns
// the path of the saved file, which the page then opens, or an empty text
// when nothing was saved.
QString saveRecordChanges(QWidget *parent, const QString &recordPath, Experiment *openExperiment);

// The sidecar that "Save" (in place) or "Save as" (`newFile`) of the open
// record writes with the saved file `file`: the model's keys, peaks and
// segments with no filter, and while the record is replaced, both states of
// it (see RecordSave).
EDFDataProvider::Companion saveCompanion(Experiment *experiment, const QString &file, bool newFile,
                                         const QString &recordPath);

} // namespace RecordPageActions
