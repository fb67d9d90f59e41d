#include "analysis/ECGGraphic.h"

#include "analysis/GeneralDataGraphic.h"
#include "analysis/RecordPageActions.h"
#include "analysis/StagedPdf.h"
#include "browser/RecordInProgress.h"
#include "foundation/AppHelper.h"
#include "kit/UserDialogs.h"
#include "records/RecordFileGroup.h"
#include "records/providers/GeneralDataProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QUrl>

QString ECGGraphic::proposedPdfPath(const QString &recordPath)
{
    const QFileInfo info(recordPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-signal.pdf");
}

void ECGGraphic::setUpPdfWriter(QPdfWriter &writer)
{
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
}

bool ECGGraphic::isRecordDataFile(const QString &recordPath, const QString &path)
{
    return RecordFileGroup::isFileOf(recordPath, path, true);
}

void ECGGraphic::exportPdf(QString recordPath)
{
    if (!m_provider)
        return;
    const QString title = tr("Export PDF");
    // The record shown now; the dialogs below run event loops, in which the
    // page may let it go.
    const QPointer<GeneralDataProvider> record(m_provider);
    const auto closedMeanwhile = [&] {
        if (record && record == m_provider)
            return false;
        AppHelper::warningMessage(QCoreApplication::translate(
                                      "PageAmbrelViewRecord", "The record was closed meanwhile; nothing was written."),
                                  title);
        return true;
    };
    const QString target =
        UserDialogs::saveFileName(nullptr, title, proposedPdfPath(recordPath), QStringLiteral("*.pdf"));
    if (target.isEmpty() || closedMeanwhile())
        return;
    // Never over a file of the record, nor of the record being recorded.
    const RecordInProgress::WriteScope recordFiles({target}, [recordPath](const QString &path) {
        return isRecordDataFile(recordPath, path)
                   ? tr("%1 is a file of the record. Choose another name for the PDF file.")
                         .arg(QDir::toNativeSeparators(path))
                   : QString();
    });
    if (RecordInProgress::refuseWrite(target, title))
        return;

    // Written beside the target; it takes the target's place only when whole.
    StagedPdf pdf(target);
    QPdfWriter *printer = pdf.writer();
    GeneralDataGraphic::PrintResult result = GeneralDataGraphic::PrintResult::Failed;
    if (printer) {
        setUpPdfWriter(*printer);
        // A long record takes a while: progress, and a way to stop. A write
        // that failed (a full disk) stops the run too.
        const qint64 pages = m_graph->printPlan(printer).pages;
        QProgressDialog progress(tr("Writing the PDF file..."), tr("Cancel"), 0,
                                 int(std::min<qint64>(pages, 1 << 30)));
        progress.setWindowTitle(title);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(500);
        result = m_graph->print(printer, [&](qint64 page, qint64) {
            progress.setValue(int(std::min<qint64>(page, 1 << 30)));
            return !pdf.failed() && !progress.wasCanceled() && record && record == m_provider;
        });
        progress.reset();
    }

    QString reason;
    switch (result) {
    case GeneralDataGraphic::PrintResult::Cancelled:
        // Stopped by the user, or the record was closed meanwhile: what was
        // written of it is no use. A run that a failed write stopped is
        // reported below.
        if (!pdf.failed()) {
            closedMeanwhile();
            break;
        }
        [[fallthrough]];
    case GeneralDataGraphic::PrintResult::Printed:
    case GeneralDataGraphic::PrintResult::Failed:
        if (pdf.commit(result == GeneralDataGraphic::PrintResult::Printed, &reason)) {
            RecordPageActions::openExportedFile(target);
            break;
        }
        // The file that could not be written, and why; one that was there
        // before is left as it was.
        AppHelper::warningMessage(tr("The PDF file could not be written:\n%1").arg(QDir::toNativeSeparators(target)) +
                                      QLatin1Char('\n') + reason,
                                  title);
        break;
    case GeneralDataGraphic::PrintResult::NoRecord:
        break;
    }
}
