#include "browser/ZipActions.h"

#include "browser/RecordInProgress.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/ZipImport.h"
#include "foundation/AppHelper.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"
#include "records/RecordFileGroup.h"
#include "records/zip/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

// A modal progress window for a long zip call; shown only when the call takes
// a while. Its callback returns false once the user cancelled.
class ZipProgress
{
public:
    explicit ZipProgress(const QString &label)
    {
        m_dialog.setLabelText(label);
        m_dialog.setCancelButtonText(QCoreApplication::translate("Generic", "Cancel"));
        m_dialog.setRange(0, 1000);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setValue(0);
    }
    ZipArchive::Progress callback()
    {
        return [this](qint64 done, qint64 total) {
            m_dialog.setValue(total > 0 ? int(qMin<qint64>(done * 1000 / total, 1000)) : 0);
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

QString zipFilter(const QString &archiveWord)
{
    return archiveWord + QStringLiteral(" (*.zip)");
}

QStringList sortedPaths(const QSet<BaseItem *> &items)
{
    QStringList paths;
    for (const BaseItem *item : items)
        paths << RecordsTableWidget::itemPath(item);
    paths.sort();
    return paths;
}

} // namespace

ExportToZipAction::ExportToZipAction(RecordsTableWidget *table, QObject *parent)
    : QAction(tr("Экспорт выбранных в .zip"), parent ? parent : table), m_table(table)
{
    setThemedActionIcon(this, QStringLiteral(":/Images/export.svg"));
    connect(this, &QAction::triggered, this, &ExportToZipAction::run);
}

void ExportToZipAction::run()
{
    if (m_table->checkedFiles.isEmpty()) {
        AppHelper::warningMessage(tr("Отметьте файлы для экспорта!"), tr("Нет выбранных файлов!"));
        return;
    }
    QStringList records = sortedPaths(m_table->checkedFiles);
    const QStringList folders = sortedPaths(m_table->checkedFolders);
    // The record being recorded is still growing: it is left out.
    QString leftOut;
    records.removeIf([&leftOut](const QString &record) {
        const QString name = RecordInProgress::recordNameOf(record);
        if (leftOut.isEmpty())
            leftOut = name;
        return !name.isEmpty();
    });
    if (!leftOut.isEmpty()) {
        AppHelper::warningMessage(
            (records.isEmpty() ? tr("\"%1\" is being recorded. It can be exported once the recording has stopped.")
                               : tr("\"%1\" is being recorded and is left out of the archive."))
                .arg(leftOut),
            tr("Экспорт в .ZIP"), QMessageBox::Information);
        if (records.isEmpty())
            return;
    }
    // The proposal: the record's path with its suffix replaced, or the folder's path.
    QString suggested;
    if (folders.isEmpty()) {
        const QFileInfo record(records.first());
        suggested = record.absolutePath() + QLatin1Char('/') + record.completeBaseName() + QStringLiteral(".zip");
    } else {
        suggested = folders.first() + QStringLiteral(".zip");
    }
    const QString archive = UserDialogs::saveFileName(nullptr, tr("Экспорт в .ZIP"), suggested, zipFilter(tr("Архив")));
    if (archive.isEmpty())
        return;

    QList<ZipArchive::Source> sources;
    QStringList missing;
    // What stands at a record's names without being its file (another
    // user's link, a pipe, ...) is not packed, and the user is told.
    QStringList notPacked;
    for (const QString &record : records) {
        const RecordFileGroup group(record);
        if (!group.hasRecordFile()) {
            QString line = record;
            for (const RecordFileGroup::LeftOut &entry : group.leftOut()) {
                if (entry.name == QFileInfo(record).fileName())
                    line += QStringLiteral(" (") + entry.reason + QLatin1Char(')');
            }
            missing << line;
            continue;
        }
        notPacked << group.leftOutLines();
        // The record's folder relative to the records folder; empty directly in it.
        QString relative = group.folder() + QLatin1Char('/');
        relative = relative.startsWith(m_table->rootFolder) ? relative.mid(m_table->rootFolder.size()) : QString();
        for (const QString &name : group.names())
            sources.append({group.folder() + QLatin1Char('/') + name, relative + name});
    }
    if (!missing.isEmpty()) {
        m_table->reportFailedFiles(tr("Экспорт в .ZIP"), tr("These records could not be found:"), missing);
        m_table->refresh();
        return;
    }
    // Never let the archive replace a file of a record it packs, nor of the
    // record being recorded, however its path is spelled.
    const RecordInProgress::WriteScope packed({archive}, [records](const QString &path) {
        for (const QString &record : records) {
            if (RecordFileGroup::isFileOf(record, path))
                return tr("The archive cannot replace a file of an exported record:") + QStringLiteral("\r\n\r\n") +
                       QDir::toNativeSeparators(path);
        }
        return QString();
    });
    if (RecordInProgress::refuseWrite(archive, tr("Экспорт в .ZIP")))
        return;
    QString error;
    bool written = false;
    {
        ZipProgress progress(tr("Writing the archive…"));
        written = ZipArchive::compressFiles(archive, sources, &error, progress.callback());
    }
    if (!written) {
        AppHelper::warningMessage(tr("The archive could not be written:") + QStringLiteral("\r\n\r\n") + error,
                                  tr("Экспорт в .ZIP"));
        return;
    }
    if (!notPacked.isEmpty())
        m_table->reportFailedFiles(tr("Экспорт в .ZIP"),
                                   tr("The archive holds the records without these files: they are not files of "
                                      "the records and are not read."),
                                   notPacked);
    Platform::openFolder(QFileInfo(archive).absolutePath());
}

ImportFromZipAction::ImportFromZipAction(BaseItem *item, RecordsTableWidget *table, QObject *parent)
    : QAction(tr("Импорт из .zip"), parent ? parent : table), m_place(RecordsTableWidget::placeOf(item)), m_table(table)
{
    setThemedActionIcon(this, QStringLiteral(":/Images/import.svg"));
    connect(this, &QAction::triggered, this, &ImportFromZipAction::run);
}

void ImportFromZipAction::run()
{
    const auto isFolder = [this](BaseItem *item) {
        return item && (item == m_table->rootItem || dynamic_cast<FolderItem *>(item));
    };
    BaseItem *target = m_table->findItem(m_place);
    if (!isFolder(target))
        return;
    const QString targetPath = RecordsTableWidget::itemPath(target);
    const QString archive = UserDialogs::openFileName(nullptr, tr("Импорт из .ZIP"), QString(), zipFilter(tr("Архив")));
    if (archive.isEmpty())
        return;
    // The record page lets go of an open record, and writes what it writes
    // then, before the import looks at the files it would replace: it
    // neither writes over what the import brings afterwards nor takes it
    // for another program's change.
    emit m_table->filesSelected({});
    m_table->uncheckAll();
    ZipImport import(archive, targetPath);
    if (!import.prepare()) {
        QString text = tr("The archive was not imported.") + QStringLiteral("\r\n\r\n") + import.error();
        QStringList lines;
        for (const ZipArchive::Refusal &refusal : import.refused())
            lines << refusal.entry + QStringLiteral(": ") + refusal.reason;
        if (!lines.isEmpty())
            text += QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n"));
        AppHelper::warningMessage(text, tr("Импорт из .ZIP"));
        return;
    }
    // Not a file of the record being recorded, whether it exists yet or not.
    if (RecordInProgress::refuse(import.destinations(), tr("Импорт из .ZIP")))
        return;
    ZipImport::Existing existing = ZipImport::Existing::Overwrite;
    if (!import.existing().isEmpty()) {
        const int answer = AppHelper::confirmDialogWithCancel(
            tr("Импорт из .ZIP"),
            tr("These files exist already in the folder:") + QStringLiteral("\r\n\r\n") +
                import.existing().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
                tr("Overwrite them with the files of the archive?"),
            QMessageBox::Question, {tr("Overwrite"), tr("Skip existing")});
        if (answer < 0)
            return;
        existing = answer == 1 ? ZipImport::Existing::Overwrite : ZipImport::Existing::Skip;
    }
    bool imported = false;
    {
        ZipProgress progress(tr("Extracting the archive…"));
        imported = import.run(existing, progress.callback());
    }
    if (!imported) {
        AppHelper::warningMessage(tr("The archive was not imported; the folder is unchanged.") +
                                      QStringLiteral("\r\n\r\n") + import.error(),
                                  tr("Импорт из .ZIP"));
        return;
    }
    // The dialogs' and the progress window's event loops may have rebuilt
    // the tree: the folder's item is found again.
    target = m_table->findItem(targetPath);
    if (!isFolder(target)) {
        m_table->refresh();
        return;
    }
    // Items for the records under their own folders; one already shown gets no second item.
    for (const QString &record : import.records()) {
        QStringList parts = record.split(QLatin1Char('/'));
        const QString fileName = parts.takeLast();
        BaseItem *current = target;
        for (const QString &part : std::as_const(parts)) {
            FolderItem *next = nullptr;
            for (int i = 0; i < current->childCount() && !next; ++i) {
                auto *folder = dynamic_cast<FolderItem *>(current->child(i));
                if (folder && folder->key() == part)
                    next = folder;
            }
            current = next ? next : m_table->addFolderItem(current, part, false);
        }
        bool shown = false;
        for (int i = 0; i < current->childCount() && !shown; ++i) {
            auto *file = dynamic_cast<FileItem *>(current->child(i));
            shown = file && file->key() == fileName;
        }
        if (!shown)
            m_table->addFileItem(current, fileName);
    }
}
