#include "analysis/ECGGraphic.h"

#include "analysis/GeneralDataGraphic.h"
#include "foundation/AppHelper.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"
#include "records/RecordFileGroup.h"
#include "records/providers/GeneralDataProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QUrl>

QString ECGGraphic::proposedPdfPath(const QString &recordPath)
{
    const QFileInfo info(recordPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-signal.pdf");
}

void ECGGraphic::setUpPdfPrinter(QPrinter &printer, const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(300);
    printer.setOutputFileName(path);
}

bool ECGGraphic::isRecordDataFile(const QString &recordPath, const QString &path)
{
    const QFileInfo record(recordPath);
    const QFileInfo target(path);
    const auto folder = [](const QFileInfo &info) {
        const QString canonical = QFileInfo(info.absolutePath()).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(info.absolutePath()) : canonical;
    };
    if (folder(record) != folder(target))
        return false;
    return RecordFileGroup(record.absoluteFilePath()).holdsRecordedData(target.fileName());
}

void ECGGraphic::exportPdf(QString recordPath)
{
    if (!m_provider)
        return;
    const QString title = tr("Export PDF");
    const QString target =
        UserDialogs::saveFileName(nullptr, title, proposedPdfPath(recordPath), QStringLiteral("*.pdf"));
    if (target.isEmpty())
        return;
    if (isRecordDataFile(recordPath, target)) {
        AppHelper::warningMessage(tr("%1 is a file of the record. Choose another name for the PDF file.")
                                      .arg(QDir::toNativeSeparators(target)),
                                  title);
        return;
    }

    const bool existed = QFileInfo::exists(target);
    QPrinter printer(QPrinter::PrinterResolution);
    setUpPdfPrinter(printer, target);

    // A long record takes a while: progress, and a way to stop.
    const qint64 pages = m_graph->printPlan(&printer).pages;
    QProgressDialog progress(tr("Writing the PDF file..."), tr("Cancel"), 0, int(std::min<qint64>(pages, 1 << 30)));
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    const QPointer<GeneralDataProvider> record(m_provider);
    const GeneralDataGraphic::PrintResult result =
        m_graph->print(&printer, [&](qint64 page, qint64) {
            progress.setValue(int(std::min<qint64>(page, 1 << 30)));
            return !progress.wasCanceled() && record && record == m_provider;
        });
    progress.reset();

    switch (result) {
    case GeneralDataGraphic::PrintResult::Printed:
        Platform::launcher()->openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
        break;
    case GeneralDataGraphic::PrintResult::Cancelled:
        // Stopped by the user, or the record was closed meanwhile: what was
        // written of it is no use.
        QFile::remove(target);
        break;
    case GeneralDataGraphic::PrintResult::Failed:
        // A file begun here and not finished is no use either; one that was
        // there before is left alone.
        if (!existed && QFileInfo(target).isFile())
            QFile::remove(target);
        AppHelper::warningMessage(tr("The PDF file could not be written:\n%1").arg(QDir::toNativeSeparators(target)),
                                  title);
        break;
    case GeneralDataGraphic::PrintResult::NoRecord:
        break;
    }
}
