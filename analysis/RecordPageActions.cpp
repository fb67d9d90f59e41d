#include "analysis/RecordPageActions.h"

#include "analysis/BaseDataSequenceWidget.h"
#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "app/FontableWidget.h"
#include "browser/RecordInProgress.h"
#include "foundation/AppHelper.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"
#include "records/providers/EDFDataProvider.h"
#include "records/tdf/TDFConverter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QUrl>

#include <cstdio>

namespace RecordPageActions {

namespace {

// The texts belong to the record page, whose toolbar runs these actions.
QString pageText(const char *source)
{
    return QCoreApplication::translate("PageAmbrelViewRecord", source);
}

// The report prints at the resolution of the views' pixel-sized print fonts,
// whatever the screen.
constexpr int kReportDpi = 96;
constexpr int kHeaderHeight = 30;

bool isRecordOpen(const QString &recordPath, Experiment *experiment)
{
    return !recordPath.isEmpty() && experiment && experiment->dataProvider() && experiment->dataProvider()->isValid();
}

// The record's folder and complete base name followed by the suffix: for
// "a.edf", "a.EDF" and "a.bdf" alike "a.pdf", never the record itself.
QString proposedPath(const QString &recordPath, const QString &suffix)
{
    const QFileInfo info(recordPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + suffix;
}

bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Refuses a target that is the record or one of its recording's data files,
// with a message. The recording's text data file name is free while no such
// file exists: the record's own text data export belongs there.
bool refusedTarget(const QString &recordPath, const QString &target, const QString &title, bool textDataExport)
{
    if (!ECGGraphic::isRecordDataFile(recordPath, target))
        return false;
    const bool textDataName = QFileInfo(target).suffix().compare(QLatin1String("tdf"), Qt::CaseInsensitive) == 0;
    if (textDataExport && textDataName && !taken(target))
        return false;
    AppHelper::warningMessage(
        pageText("%1 is a file of the record. Choose another name.").arg(QDir::toNativeSeparators(target)), title);
    return true;
}

// A free name beside the target for a file that replaces it when complete.
QString stagingPath(const QString &target)
{
    const QFileInfo info(target);
    for (int n = 0;; ++n) {
        const QString path = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".%1.part").arg(n);
        if (!taken(path))
            return path;
    }
}

bool convertToTdf(const QString &recordPath, const QString &target)
{
    // The converter truncates its destination first: a file already at the
    // target is replaced only by a complete new one.
    const QString staged = stagingPath(target);
    if (!TDFConverter::convertEDFToTDF(recordPath, staged)) {
        QFile::remove(staged);
        return false;
    }
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        qDebug() << "RecordPageActions: cannot move" << staged << "to" << target;
        QFile::remove(staged);
        return false;
    }
    return true;
}

// The saved file's sidecar: the filters are in its data now, so none is
// applied when it is opened. The model is about to be released, which saves
// the sidecar again; its signals are blocked so that no filtered copy of the
// saved file is made meanwhile.
void storeSavedSidecar(Experiment *experiment, const QString &savedPath, bool newFile)
{
    // The peaks and segments as they are now; after "Save as" the record that
    // stays keeps them too, in its own sidecar.
    experiment->saveRRDataAndSegments();
    if (newFile)
        experiment->setFilepath(savedPath + QStringLiteral(".settings"));
    const bool blocked = experiment->blockSignals(true);
    const bool autoSave = experiment->getAutoSave();
    experiment->setAutoSave(false);
    experiment->setHPF(0.0f);
    experiment->setLPF(0.0f);
    experiment->setBSF(0.0f);
    experiment->setScale(1.0f);
    experiment->setAutoSave(autoSave);
    if (!experiment->save())
        qWarning() << "RecordPageActions: the sidecar of the saved file could not be written"
                   << experiment->getFilepath();
    experiment->blockSignals(blocked);
}

} // namespace

void exportToTdf(QWidget *parent, const QString &recordPath, Experiment *openExperiment)
{
    Q_UNUSED(parent);
    if (!isRecordOpen(recordPath, openExperiment))
        return;
    const QString title = pageText("Export to TDF");
    const QString target = UserDialogs::saveFileName(nullptr, title, proposedPath(recordPath, QStringLiteral(".tdf")),
                                                     pageText("Text Data Format (TDF)") + QStringLiteral(" (*.tdf)"));
    if (target.isEmpty() || refusedTarget(recordPath, target, title, true))
        return;
    if (!convertToTdf(recordPath, target)) {
        AppHelper::warningMessage(pageText("Error converting EDF to TDF") + QStringLiteral(":\r\n") + recordPath,
                                  pageText("Error"), QMessageBox::Warning);
        return;
    }
    AppHelper::showInFolder(target);
}

bool exportReportPdf(QWidget *parent, const QString &recordPath, Experiment *openExperiment,
                     const QList<BaseDataSequenceWidget *> &views)
{
    Q_UNUSED(parent);
    if (recordPath.isEmpty() || !openExperiment)
        return false;
    const QString title = pageText("Export PDF");
    const QString target = UserDialogs::saveFileName(nullptr, title, proposedPath(recordPath, QStringLiteral(".pdf")),
                                                     QStringLiteral("*.pdf"));
    if (target.isEmpty() || refusedTarget(recordPath, target, title, false))
        return false;

    const bool existed = taken(target);
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(target);
    printer.setResolution(kReportDpi);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setFullPage(true);

    const QString failure = pageText("The PDF file could not be written:\n%1").arg(QDir::toNativeSeparators(target));
    QPainter painter;
    if (!painter.begin(&printer)) {
        AppHelper::warningMessage(failure, title);
        return false;
    }
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setFamily(FontableWidget::defaultFamily);
    font.setPixelSize(int(FontableWidget::defaultSize));
    painter.setFont(font);

    // The header band across the page: the file name on the left, the
    // subject's name and comment on the right.
    const int margin = BaseDataSequenceWidget::printMargin;
    const QRect band(margin, margin, printer.width() - 2 * margin, kHeaderHeight);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignTop, QFileInfo(recordPath).fileName());
    const QString comment = openExperiment->getPatientComment();
    if (!comment.isEmpty()) {
        const QString name = openExperiment->getPatientName();
        painter.setPen(QColor(QStringLiteral("#666666")));
        painter.drawText(band, Qt::AlignRight | Qt::AlignTop,
                         name + (name.isEmpty() ? QString() : QStringLiteral("\r\n")) + comment);
    }

    for (BaseDataSequenceWidget *view : views) {
        if (view)
            view->paintForPrint(&painter);
    }

    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        if (!existed)
            QFile::remove(target);
        AppHelper::warningMessage(failure, title);
        return false;
    }
    Platform::launcher()->openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    return true;
}

QString saveRecordChanges(QWidget *parent, const QString &recordPath, Experiment *openExperiment)
{
    if (!isRecordOpen(recordPath, openExperiment))
        return QString();
    if (RecordInProgress::refuse({recordPath}, pageText("Save changes")))
        return QString();
    EDFDataProvider *provider = openExperiment->dataProvider();
    // Only a filtered copy holds changes to write; the subject, the comment
    // and the peaks are in the sidecar already.
    if (provider->copyPath().isEmpty()) {
        AppHelper::warningMessage(pageText("The record has no unsaved signal changes."), pageText("Save changes"),
                                  QMessageBox::Information);
        return QString();
    }
    const int choice = AppHelper::choiceDialog(
        parent, pageText("Сохранение изменений"),
        pageText("Нажмите 'Сохранить', чтобы внести изменения в открытый файл\n(все данные этого файла будут "
                 "безвозратно перезаписаны)\n\nНажмите 'Сохранить как' для выбора нового имени файла"),
        QMessageBox::Warning,
        {{pageText("Save"), QMessageBox::AcceptRole},
         {pageText("Save as"), QMessageBox::AcceptRole},
         {QCoreApplication::translate("Generic", "Cancel"), QMessageBox::RejectRole}});
    QString target;
    if (choice == 1) {
        const QString title = pageText("Save as");
        target = UserDialogs::saveFileName(parent, title, recordPath, pageText("EDF Files (*.edf *.bdf)"));
        // The open record is overwritten only by "Save", after its warning.
        if (target.isEmpty() || refusedTarget(recordPath, target, title, false))
            return QString();
    } else if (choice != 0) {
        return QString();
    }

    // A failure names the file that could not be written and why.
    const QString file = target.isEmpty() ? provider->path() : target;
    QString reason;
    if (!provider->saveChanges(target, &reason)) {
        AppHelper::warningMessage(pageText("Ошибка сохранения") + QStringLiteral(":\n") +
                                      QDir::toNativeSeparators(file) + QStringLiteral("\n") + reason,
                                  QString(), QMessageBox::Warning);
        return QString();
    }
    const QString saved = provider->path();
    storeSavedSidecar(openExperiment, saved, !target.isEmpty());
    return saved;
}

} // namespace RecordPageActions
