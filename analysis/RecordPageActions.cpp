#include "analysis/RecordPageActions.h"

#include "analysis/BaseDataSequenceWidget.h"
#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/StagedPdf.h"
#include "app/CorvaneModel.h"
#include "app/FontableWidget.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordInProgress.h"
#include "foundation/AppHelper.h"
#include "foundation/FileReport.h"
#include "foundation/FileUtilities.h"
#include "foundation/UnreadFile.h"
#include "kit/UserDialogs.h"
#include "records/providers/EDFDataProvider.h"
#include "records/tdf/TDFConverter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordPageActions {

namespace {

// The texts belong to the record page, whose toolbar runs these actions.
struct PageAmbrelViewRecordText
{
    Q_DECLARE_TR_FUNCTIONS(PageAmbrelViewRecord)
};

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

// While it lives, no write replaces the record or one of its recording's
// data files, whatever the path's spelling. The recording's text data file
// name is free for the text data export while no such file exists: the
// record's own text data export belongs there.
using FilesCheck = RecordInProgress::WriteScope::Check;

FilesCheck recordFilesKept(const QString &recordPath, bool textDataExport)
{
    return [recordPath, textDataExport](const QString &path) {
        if (!ECGGraphic::isRecordDataFile(recordPath, path))
            return QString();
        const bool textDataName = QFileInfo(path).suffix().compare(QLatin1String("tdf"), Qt::CaseInsensitive) == 0;
        if (textDataExport && textDataName && !taken(path))
            return QString();
        return PageAmbrelViewRecordText::tr("%1 is a file of the record. Choose another name.")
            .arg(QDir::toNativeSeparators(path));
    };
}

// Refuses, with a message, a target that the open scope keeps or that is a
// file of the record being recorded: the same check every staged write makes.
bool refusedTarget(const QString &target, const QString &title)
{
    return RecordInProgress::refuseWrite(target, title);
}

// Whether a text data file is whole: every line ends with CR LF, and the
// sample count its header got at the end is the number of sample lines.
// Read in pieces: a long record's file is large.
bool wholeTextDataFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> header = file.readLine().split(';');
    if (!file.seek(0))
        return false;
    qint64 lines = 0;
    char previous = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            return false;
        for (const char c : chunk) {
            lines += c == '\n' && previous == '\r' ? 1 : 0;
            previous = c;
        }
    }
    if (file.error() != QFileDevice::NoError || previous != '\n')
        return false;
    const qsizetype at = header.indexOf(QByteArrayLiteral("Samples"));
    bool number = false;
    const qint64 samples = at >= 0 && at + 1 < header.size() ? header.at(at + 1).trimmed().toLongLong(&number) : -1;
    // The header and the channel names, then one line per sample.
    return number && samples == lines - 2;
}

// Converts the record into a temporary file beside the target, which takes
// the target's place when the conversion succeeded and the file reads back
// whole; otherwise `error` says why (empty when the system gave no reason).
bool convertToTdf(const QString &recordPath, const QString &target, QString *error)
{
    StagedFile staged(target);
    if (!staged.isReady()) {
        *error = staged.error();
        return false;
    }
    errno = 0;
    // Written through the file made for it, whatever lies at its name by now.
    const bool converted = TDFConverter::convertEDFToTDF(recordPath, staged.descriptorPath());
    const QString writeFailure = FileUtilities::writeFailureText(errno);
    if (!converted || !wholeTextDataFile(staged.descriptorPath())) {
        *error = writeFailure.isEmpty() && converted ? PageAmbrelViewRecordText::tr("The written file is incomplete.")
                                                     : writeFailure;
        return false;
    }
    return staged.commit(error);
}

// The filters are in the saved file's data: its sidecar applies none. The
// model's signals are blocked, so that no filtered copy is made meanwhile.
void setFiltersOff(Experiment *experiment, float hpf, float lpf, float bsf, float scale)
{
    const bool blocked = experiment->blockSignals(true);
    const bool autoSave = experiment->getAutoSave();
    experiment->setAutoSave(false);
    experiment->setHPF(hpf);
    experiment->setLPF(lpf);
    experiment->setBSF(bsf);
    experiment->setScale(scale);
    experiment->setAutoSave(autoSave);
    experiment->blockSignals(blocked);
}

// The saved file's sidecar: the model's keys with its peaks and segments as
// they are now and the filters reset. Nothing is written, and the model keeps
// its filters.
QByteArray savedSidecar(Experiment *experiment)
{
    const bool autoSave = experiment->getAutoSave();
    experiment->setAutoSave(false);
    experiment->setRRData(SidecarText::rrDataText(experiment->rPeaks()));
    experiment->setSegmentsData(SidecarText::segmentsDataText(experiment->segments()));
    experiment->setAutoSave(autoSave);
    const float hpf = experiment->getHPF(), lpf = experiment->getLPF(), bsf = experiment->getBSF(),
                scale = experiment->getScale();
    setFiltersOff(experiment, 0.0f, 0.0f, 0.0f, 1.0f);
    const QByteArray bytes = experiment->saveToString().toUtf8();
    setFiltersOff(experiment, hpf, lpf, bsf, scale);
    return bytes;
}

// The access of a new file that holds what the record's sidecar holds: that
// of a new file made for the record, and no more readable than the sidecar
// (writable by its owner).
FileAccess newSidecarAccess(const QString &recordPath)
{
    const FileAccess access = FileAccess::of(recordPath).forNewFile();
    struct stat st {};
    const QString sidecar = FileUtilities::writeDestination(recordPath + QStringLiteral(".settings"));
    if (sidecar.isEmpty() || ::stat(QFile::encodeName(sidecar).constData(), &st) != 0)
        return access;
    return access.narrowedTo((st.st_mode & 0666) | 0600);
}

} // namespace

EDFDataProvider::Companion saveCompanion(Experiment *experiment, const QString &file, bool newFile,
                                         const QString &recordPath)
{
    EDFDataProvider::Companion companion;
    companion.path = file + QStringLiteral(".settings");
    companion.saved = savedSidecar(experiment);
    // Until the saved record has taken the record's place, the sidecar names
    // both: the record as it is, with the filters still to apply, and the
    // saved one, with none.
    SidecarText::RecordState pending;
    pending.hpf = experiment->getHPF();
    pending.lpf = experiment->getLPF();
    pending.bsf = experiment->getBSF();
    pending.scale = experiment->getScale();
    companion.bothStates = [saved = companion.saved, pending](const QByteArray &before, const QByteArray &after) {
        SidecarText::RecordState original = pending;
        original.digest = before;
        SidecarText::RecordState filtered;
        filtered.digest = after;
        return SidecarText::withRecordStates(saved, {original, filtered});
    };
    if (newFile)
        companion.newFileAccess = newSidecarAccess(recordPath);
    else
        companion.expected = experiment->fileStamp();
    return companion;
}

namespace {

// The changes named in a sentence: "the subject, the comment and the R peaks".
QString listedChanges(QStringList changes)
{
    if (changes.size() < 2)
        return changes.join(QString());
    const QString last = changes.takeLast();
    return PageAmbrelViewRecordText::tr("%1 and %2").arg(changes.join(QStringLiteral(", ")), last);
}

void tellSaveFailed(const QString &file, const QString &reason)
{
    AppHelper::warningMessage(PageAmbrelViewRecordText::tr("Ошибка сохранения") + QStringLiteral(":\n") +
                                  QDir::toNativeSeparators(file) + QStringLiteral("\n") + reason,
                              QString(), QMessageBox::Warning);
}

// A file dialog or a message box runs an event loop in which the page can
// let the record go (its table rebuilt when a recording ends meanwhile): the
// open model is watched through a guard and used after one only while the
// guard still holds it.
bool recordClosedMeanwhile(const QPointer<Experiment> &experiment, const QString &title)
{
    if (experiment)
        return false;
    AppHelper::warningMessage(PageAmbrelViewRecordText::tr("The record was closed meanwhile; nothing was written."),
                              title);
    return true;
}

} // namespace

void exportToTdf(QWidget *parent, const QString &recordPath, Experiment *openExperiment)
{
    Q_UNUSED(parent);
    if (!isRecordOpen(recordPath, openExperiment))
        return;
    const QString title = PageAmbrelViewRecordText::tr("Export to TDF");
    const QString target =
        UserDialogs::saveFileName(nullptr, title, proposedPath(recordPath, QStringLiteral(".tdf")),
                                  PageAmbrelViewRecordText::tr("Text Data Format (TDF)") + QStringLiteral(" (*.tdf)"));
    if (target.isEmpty())
        return;
    const RecordInProgress::WriteScope recordFiles({target}, recordFilesKept(recordPath, true));
    if (refusedTarget(target, title))
        return;
    QString reason;
    if (!convertToTdf(recordPath, target, &reason)) {
        // The record, then the file that could not be written and why.
        AppHelper::warningMessage(PageAmbrelViewRecordText::tr("Error converting EDF to TDF") +
                                      QStringLiteral(":\r\n") + recordPath + QStringLiteral("\r\n") +
                                      QDir::toNativeSeparators(target) +
                                      (reason.isEmpty() ? QString() : QStringLiteral(":\r\n") + reason),
                                  PageAmbrelViewRecordText::tr("Error"), QMessageBox::Warning);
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
    const QPointer<Experiment> experiment(openExperiment);
    const QString title = PageAmbrelViewRecordText::tr("Export PDF");
    const QString target = UserDialogs::saveFileName(nullptr, title, proposedPath(recordPath, QStringLiteral(".pdf")),
                                                     QStringLiteral("*.pdf"));
    if (target.isEmpty())
        return false;
    const RecordInProgress::WriteScope recordFiles({target}, recordFilesKept(recordPath, false));
    if (refusedTarget(target, title) || recordClosedMeanwhile(experiment, title))
        return false;

    // Written beside the target; it takes the target's place only when whole.
    StagedPdf pdf(target);
    QPdfWriter *printer = pdf.writer();
    if (printer) {
        printer->setResolution(kReportDpi);
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                           QPageLayout::Millimeter));
    }

    // The file that could not be written, and why.
    const QString failure =
        PageAmbrelViewRecordText::tr("The PDF file could not be written:\n%1").arg(QDir::toNativeSeparators(target));
    QString reason;
    QPainter painter;
    if (!printer || !painter.begin(printer)) {
        pdf.commit(false, &reason);
        AppHelper::warningMessage(failure + QLatin1Char('\n') + reason, title);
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
    const QRect band(margin, margin, printer->width() - 2 * margin, kHeaderHeight);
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

    const bool ended = painter.end();
    if (!pdf.commit(ended, &reason)) {
        AppHelper::warningMessage(failure + QLatin1Char('\n') + reason, title);
        return false;
    }
    openExportedFile(target);
    return true;
}

void openExportedFile(const QString &path, CorvaneModel *model)
{
    if (!model)
        model = CorvaneModel::Instance();
    if (model && model->settings() && !model->settings()->getOpenExportedExcel())
        return;
    AppHelper::openWrittenFile(path);
}

QString saveRecordChanges(QWidget *parent, const QString &recordPath, Experiment *openExperiment)
{
    if (!isRecordOpen(recordPath, openExperiment))
        return QString();
    if (RecordInProgress::refuse({recordPath}, PageAmbrelViewRecordText::tr("Save changes")))
        return QString();
    const QPointer<Experiment> experiment(openExperiment);
    const bool filtered = !openExperiment->dataProvider()->copyPath().isEmpty();
    const QStringList unsaved = openExperiment->unsavedChanges();
    // What stands unread at the sidecar's name is not written over: the
    // record is not saved in place while it stands there.
    const QString sidecarPath = openExperiment->getFilepath();
    const bool sidecarHeld =
        !openExperiment->sidecarNotRead().isEmpty() && UnreadFile::at(sidecarPath).kind != UnreadFile::Kind::Nothing;
    // Nor is a record that another program moved away or removed: the
    // filtered signal can go to a new file, and the user learns where to
    // look for the record.
    const bool gone = !sidecarHeld && openExperiment->describedGone();
    const QString notWritten =
        sidecarHeld ? UnreadFile::reason(sidecarPath, openExperiment->sidecarNotRead()) + QLatin1Char(' ') +
                          PageAmbrelViewRecordText::tr("Nothing is written at that name while it stands there.")
        : gone ? PageAmbrelViewRecordText::tr("%1 is gone from its folder: another program moved or removed it "
                                              "after it was opened here.")
                     .arg(QDir::toNativeSeparators(recordPath))
               : QString();
    const QString remedy = sidecarHeld ? openExperiment->sidecarRemedy()
                           : gone      ? openExperiment->failedSaveOutcome()
                                       : QString();
    if (!filtered) {
        if (unsaved.isEmpty()) {
            AppHelper::warningMessage(PageAmbrelViewRecordText::tr("The record has no unsaved signal changes."), PageAmbrelViewRecordText::tr("Save changes"),
                                      QMessageBox::Information);
            return QString();
        }
        // The changes are in the model only: its sidecar is written now
        // where it may be.
        if (sidecarHeld || gone) {
            AppHelper::warningMessage(
                PageAmbrelViewRecordText::tr("The changes to the record are not saved: %1.\n\n%2").arg(listedChanges(unsaved), notWritten) +
                    (remedy.isEmpty() ? QString() : QStringLiteral("\n\n") + remedy),
                PageAmbrelViewRecordText::tr("Save changes"), QMessageBox::Warning);
            return QString();
        }
        if (openExperiment->saveRRDataAndSegments()) {
            AppHelper::warningMessage(
                PageAmbrelViewRecordText::tr("Saved in %1: %2.").arg(QDir::toNativeSeparators(sidecarPath), listedChanges(unsaved)),
                PageAmbrelViewRecordText::tr("Save changes"), QMessageBox::Information);
        } else {
            // Told here, for this save, with what becomes of the changes
            // where that is not the usual write at the next change.
            FileReport::failureTold(sidecarPath);
            const QString outcome = openExperiment->failedSaveOutcome();
            AppHelper::warningMessage(
                PageAmbrelViewRecordText::tr("The changes to the record are not saved: %1.\n\n%2")
                        .arg(listedChanges(unsaved), UnreadFile::reason(sidecarPath, openExperiment->saveError())) +
                    (outcome.isEmpty() ? QString() : QStringLiteral("\n\n") + outcome),
                PageAmbrelViewRecordText::tr("Save changes"), QMessageBox::Warning);
        }
        return QString();
    }
    int choice = -1;
    if (sidecarHeld || gone) {
        // Only "Save as": a save in place would be refused.
        const int asked = AppHelper::choiceDialog(
            parent, PageAmbrelViewRecordText::tr("Сохранение изменений"),
            PageAmbrelViewRecordText::tr("The record cannot be saved in place: %1").arg(notWritten) + QStringLiteral("\n\n") +
                PageAmbrelViewRecordText::tr("Not saved: %1.").arg(listedChanges(unsaved)) + QStringLiteral("\n\n") +
                PageAmbrelViewRecordText::tr("\"Save as\" writes the record with these changes to a new file of your choice.") +
                (remedy.isEmpty() ? QString() : QStringLiteral("\n\n") + remedy),
            QMessageBox::Warning,
            {{PageAmbrelViewRecordText::tr("Save as"), QMessageBox::AcceptRole},
             {QCoreApplication::translate("Generic", "Cancel"), QMessageBox::RejectRole}});
        choice = asked == 0 ? 1 : -1;
    } else {
        choice = AppHelper::choiceDialog(
            parent, PageAmbrelViewRecordText::tr("Сохранение изменений"),
            PageAmbrelViewRecordText::tr("Нажмите 'Сохранить', чтобы внести изменения в открытый файл\n(все данные этого файла будут "
                     "безвозвратно перезаписаны)\n\nНажмите 'Сохранить как' для выбора нового имени файла"),
            QMessageBox::Warning,
            {{PageAmbrelViewRecordText::tr("Save"), QMessageBox::AcceptRole},
             {PageAmbrelViewRecordText::tr("Save as"), QMessageBox::AcceptRole},
             {QCoreApplication::translate("Generic", "Cancel"), QMessageBox::RejectRole}});
    }
    QString target;
    // Until the new file is saved (not the open record's sidecar afterwards).
    std::optional<RecordInProgress::WriteScope> recordFiles;
    if (choice == 1) {
        const QString title = PageAmbrelViewRecordText::tr("Save as");
        target = UserDialogs::saveFileName(parent, title, recordPath,
                                           PageAmbrelViewRecordText::tr("EDF Files (*.edf *.bdf)"));
        if (target.isEmpty())
            return QString();
        // The open record is overwritten only by "Save", after its warning.
        recordFiles.emplace(QStringList{target, target + QStringLiteral(".settings")},
                            recordFilesKept(recordPath, false));
        if (refusedTarget(target, title))
            return QString();
    } else if (choice != 0) {
        return QString();
    }
    if (recordClosedMeanwhile(experiment, PageAmbrelViewRecordText::tr("Save changes")))
        return QString();
    EDFDataProvider *provider = openExperiment->dataProvider();
    // The peaks, segments and keys written with the saved file are the
    // model's: they replace no sidecar that another program wrote since.
    if (openExperiment->fileChangedOnDisk()) {
        tellSaveFailed(openExperiment->getFilepath(),
                       PageAmbrelViewRecordText::tr(
                           "The settings file of the record was changed by another program after it was read "
                           "here; nothing was saved. Open the record again to save its changes."));
        return QString();
    }

    // The saved file and its sidecar change together or not at all, also
    // when the program is killed on the way (the provider's save).
    const bool newFile = !target.isEmpty();
    const QString file = newFile ? target : provider->path();
    const QString sidecar = file + QStringLiteral(".settings");
    const EDFDataProvider::Companion companion = saveCompanion(openExperiment, file, newFile, recordPath);
    QString reason, failed;
    const bool saved = provider->saveChanges(target, &reason, companion, &failed);
    recordFiles.reset();
    // The sidecar the save wrote from the model (also one that names both
    // states, left by a save that stopped after it), and never one that
    // another program wrote, counts as the model's own from now on.
    const bool adopt = !provider->companionWrittenElsewhere() && provider->companionStamp().taken;
    if (!newFile && adopt)
        openExperiment->adoptWrittenFile(provider->companionStamp(), provider->recordStamp());
    if (!saved) {
        tellSaveFailed(failed.isEmpty() ? file : failed, reason);
        return QString();
    }
    // After "Save as" the record that stays keeps the peaks and segments too,
    // in its own sidecar; the model follows the saved file until the page
    // opens it anew.
    if (newFile) {
        // (Not where what stands unread at the sidecar's name keeps it off,
        // nor where the record is gone.)
        if (!sidecarHeld && !gone)
            openExperiment->saveRRDataAndSegments();
        openExperiment->setFilepath(sidecar);
        if (adopt)
            openExperiment->adoptWrittenFile(provider->companionStamp(), provider->recordStamp());
    } else if (provider->companionWrittenElsewhere()) {
        // The model writes nothing over it; the page reads it with the
        // saved record.
        AppHelper::warningMessage(
            PageAmbrelViewRecordText::tr("The record was saved. Its settings file was changed by another program "
                                         "meanwhile and is kept as that program wrote it:\n%1")
                .arg(QDir::toNativeSeparators(sidecar)),
            PageAmbrelViewRecordText::tr("Save changes"), QMessageBox::Information);
        FileReport::failureTold(openExperiment->getFilepath());
    }
    setFiltersOff(openExperiment, 0.0f, 0.0f, 0.0f, 1.0f);
    return provider->path();
}

} // namespace RecordPageActions
