// How the record page comes to show a record: the records table's check
// boxes, the open dialog (with the conversion of text data files and the
// offer to copy a file into the records folder), a file dropped on the main
// window, the end of a recording and a change of the ECG template.

#include "analysis/PageAmbrelViewRecord.h"

#include "analysis/BackgroundWork.h"
#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/OverallTable.h"
#include "analysis/PulseRangeStatsViewer.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordInProgress.h"
#include "browser/RecordsProgress.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "foundation/AppHelper.h"
#include "foundation/FileCopy.h"
#include "foundation/FileUtilities.h"
#include "foundation/UnreadFile.h"
#include "kit/MenuButton.h"
#include "kit/UIHelper.h"
#include "kit/UserDialogs.h"
#include "kit/properties/BasePropertyView.h"
#include "kit/properties/PropertyListControl.h"
#include "records/edf/EDFReader.h"
#include "records/providers/EDFDataProvider.h"
#include "records/tdf/TDFConverter.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>

void PageAmbrelViewRecord::releaseExperiment()
{
    if (!m_experiment)
        return;
    Experiment *experiment = m_experiment;
    m_experiment = nullptr;
    m_experimentConnections.clear();
    // Nothing may keep the model once it is gone: the views, the ECG view and
    // the popup's editor of its settings.
    m_ecg->setData(nullptr, nullptr);
    m_ecg->clearMarkers();
    for (BaseDataSequenceWidget *view : std::as_const(m_analysisViews))
        view->setExperiment(nullptr);
    m_pulseViewer->setValues({});
    // Nor may the header go on naming it.
    m_infoLabel->clear();
    m_infoLabel->setToolTip(QString());
    m_infoLabel->hide();
    m_patientLabel->clear();
    m_patientLabel->hide();
    m_recordingNote->clear();
    m_recordingNote->hide();
    m_recordingLook->stop();
    if (QLayout *layout = m_recalcSettingsHolder->layout())
        UIHelper::ClearLayout(layout, false);
    // The sidecar is written now, so that what reads it next (the table's
    // rebuild, the summary, an export) sees the peaks and segments.
    // A sidecar that was there but not read (another user's link, a file
    // that cannot be read) is not written over for a record only looked at.
    if (experiment->dataProvider() && experiment->dataProvider()->isValid() && experiment->sidecarNotRead().isEmpty())
        experiment->saveRRDataAndSegments();
    delete experiment;
}

void PageAmbrelViewRecord::openFile(QString fileName)
{
    if (!m_model || fileName.isEmpty())
        return;
    // A drop while a record opens or its peaks are detected waits for it.
    if (BackgroundWork::deferWhileBusy(this, [this, fileName] { openFile(fileName); }))
        return;
    m_recordPath = fileName;
    if (!QFileInfo::exists(fileName)) {
        AppHelper::warningMessage(tr("File does not exist") + QStringLiteral(":\n\"") + fileName + QLatin1Char('"'),
                                  QString(), QMessageBox::Warning);
        return;
    }
    releaseExperiment();

    // Opening a record on its page, unlike listing it, finishes a recording
    // of this program that was cut short once nothing writes it any more.
    Experiment *experiment = nullptr;
    {
        const EDFReader::MayFinish mayFinish;
        experiment = new Experiment(m_recordPath);
    }
    // A filter whose copy cannot be written (a full disk) leaves the record
    // shown unfiltered; the user learns it once the page is back in its loop.
    if (EDFDataProvider *provider = experiment->dataProvider()) {
        connect(
            provider, &EDFDataProvider::copyFailed, this,
            [this, provider = QPointer<EDFDataProvider>(provider)](const QString &folder, const QString &reason) {
                if (!provider || !m_experiment || m_experiment->dataProvider() != provider)
                    return;
                m_ecg->update();
                AppHelper::warningMessage(
                    tr("The filters could not be applied: the filtered copy of the record could not be "
                       "written in the folder:\n%1\n%2\n\nThe record is shown unfiltered.")
                        .arg(QDir::toNativeSeparators(folder), reason),
                    QString(), QMessageBox::Warning);
            },
            Qt::QueuedConnection);
    }
    // A sidecar that is there but cannot be read (another user's link, which
    // is not followed; a pipe; a file this user may not read) leaves the
    // record with its samples and the peaks found afresh, and nothing is
    // written at its name: the user learns why once the page is back in its
    // loop, and the page's note keeps saying so.
    if (!experiment->reload() && !experiment->readError().isEmpty()) {
        QString unread =
            tr("The settings file of the record was not read:\n%1\n\nThe record opens with its samples only and its "
               "R peaks found afresh, without the peaks, segments, filters and notes of that file. Nothing is "
               "written at that name while it stands there: changes to the record are not saved.")
                .arg(UnreadFile::reason(experiment->getFilepath(), experiment->readError()));
        if (const QString remedy = experiment->sidecarRemedy(); !remedy.isEmpty())
            unread += QStringLiteral("\n\n") + remedy;
        QTimer::singleShot(0, this, [unread] { AppHelper::warningMessage(unread, QString(), QMessageBox::Warning); });
    }
    // The record was changed by another program after a save of it was cut
    // short: the user learns, once the page is back in its loop, which
    // filters each state of it asked for.
    if (const QString unmatched = experiment->unmatchedStatesText(); !unmatched.isEmpty())
        QTimer::singleShot(0, this,
                           [unmatched] { AppHelper::warningMessage(unmatched, QString(), QMessageBox::Warning); });
    experiment->recalculate(m_model->settings()->getDimensionRR());
    if (!experiment->dataProvider() || !experiment->dataProvider()->isValid()) {
        AppHelper::warningMessage(tr("File could not be open") + QStringLiteral(":\n\"") + fileName + QLatin1Char('"'),
                                  QString(), QMessageBox::Warning);
        delete experiment;
        m_recordPath.clear();
        updateRecordInfo();
        return;
    }
    m_experiment = experiment;
    for (BaseDataSequenceWidget *view : std::as_const(m_analysisViews))
        view->setExperiment(m_experiment);
    connectExperiment();
    m_ecg->setHighlightedChannel(m_experiment->getChannelIndex() - 1);

    // The popup edits the record's sidecar settings.
    auto *editor = new PropertyListControl(m_experiment, QString(), PropertyListControl::ViewMode_AllScrolled);
    if (QLayout *layout = m_recalcSettingsHolder->layout())
        UIHelper::ClearLayout(layout, false);
    UIHelper::InsertToWidget(m_recalcSettingsHolder, editor);
    // Its text fields (the subject, the comment) are as wide as a line of
    // them needs from the start: empty, they would be a sliver that grows
    // only while the user types.
    const int fieldWidth = editor->fontMetrics().averageCharWidth() * 24;
    for (int index = 0;; ++index) {
        const BasePropertyListWidget::PropertyWidgetInfo row = editor->getWidgetInfo(index);
        if (row.name.isEmpty())
            break;
        auto *view = qobject_cast<BasePropertyView *>(row.editor);
        if (auto *field = view ? qobject_cast<QLineEdit *>(view->getEditor()) : nullptr)
            field->setMinimumWidth(std::max(field->minimumWidth(), fieldWidth));
    }

    updatePatientInfo();
    {
        const QSignalBlocker block(m_rrOffsetBox);
        m_rrOffsetBox->setMinimum(1);
        updateOffsetRange();
        m_rrOffsetBox->setValue(m_experiment->spectrumOffset() + 1);
    }
    updateRecordInfo();
    // The record being recorded is shown read-only: nothing to recalculate or
    // save until its recording stops.
    m_recalcButton->setEnabled(!m_experiment->isReadOnly());
    if (m_experiment->isReadOnly())
        m_recordingLook->start(recordingLookMs);
    m_ecg->setData(m_experiment->dataProvider(), m_experiment);
    refreshRecord();
    setViewMode(1);
}

void PageAmbrelViewRecord::connectExperiment()
{
    m_experimentConnections.clear();
    // A save of the model's own at the freed name of a sidecar that was not
    // read ends the note that changes are not saved.
    m_experimentConnections << connect(m_experiment, &KRSettings::saved, this, [this] {
        if (m_experiment)
            updateRecordInfo();
    });
    m_experimentConnections << connect(m_experiment, &PostProcessingSettings::changedPatientName, this,
                                       [this](const QString &name) {
                                           updatePatientInfo();
                                           m_recordsTable->setPatientName(m_recordPath, name);
                                       });
    m_experimentConnections << connect(m_experiment, &PostProcessingSettings::changedPatientComment, this,
                                       [this](const QString &comment) {
                                           updatePatientInfo();
                                           m_recordsTable->setPatientComment(m_recordPath, comment);
                                       });
    m_experimentConnections << connect(
        m_experiment, &Experiment::pulseRangeCalculated, this,
        [this] {
            if (m_experiment)
                m_pulseViewer->setValues(m_experiment->pulseRanges());
        },
        Qt::QueuedConnection);
    m_pulseViewer->setValues(m_experiment->pulseRanges());
    m_experimentConnections << connect(
        m_experiment, &Experiment::channelChanged, this,
        [this] {
            if (m_experiment)
                m_ecg->setHighlightedChannel(m_experiment->getChannelIndex() - 1);
        },
        Qt::QueuedConnection);
}

void PageAmbrelViewRecord::selectRecords(QList<BaseItem *> items)
{
    if (!m_model)
        return;
    qDebug() << "SEL";
    for (BaseItem *item : std::as_const(items))
        qDebug() << "ITEM" << RecordsTableWidget::itemPath(item ? item->parent() : nullptr);
    qDebug() << "";

    m_rrOffsetBar->setVisible(items.size() == 1);
    m_selectedItems = items;

    if (items.isEmpty()) {
        releaseExperiment();
        setViewMode(0);
        return;
    }
    if (items.size() > 1) {
        releaseExperiment();
        setViewMode(2);
        m_summary->fill(items);
        return;
    }

    BaseItem *item = items.first();
    QTreeWidgetItem *record = item ? item->parent() : nullptr;
    const QString path = record ? RecordsTableWidget::itemPath(record) : QString();
    if (path.isEmpty())
        return;
    // The segment's list index, kept by its item whatever the tree's order;
    // taken now, since opening the record can show a message box whose event
    // loop may rebuild the tree.
    int segment = -1;
    if (auto *segmentItem = dynamic_cast<SegmentItem *>(item))
        segment = segmentItem->segmentIndex();
    else if (record)
        segment = record->indexOfChild(item);
    QString openPath;
    if (m_experiment) {
        openPath = m_experiment->getFilepath();
        if (openPath.endsWith(QStringLiteral(".settings")))
            openPath.chop(int(QStringLiteral(".settings").size()));
    }
    if (!m_experiment || openPath != path) {
        releaseExperiment();
        openFile(path);
    }
    if (m_experiment)
        showSegment(segment);
}

void PageAmbrelViewRecord::showSegment(int segment)
{
    if (segment != m_experiment->currentSegment()) {
        m_experiment->setCurrentSegment(segment);
        refreshRecord();
    }
    {
        const QSignalBlocker block(m_rrOffsetBox);
        updateOffsetRange();
        m_rrOffsetBox->setValue(m_experiment->spectrumOffset() + 1);
    }
    setViewMode(1);
}

void PageAmbrelViewRecord::lookAtRecording()
{
    if (!m_experiment || !m_experiment->isReadOnly()) {
        m_recordingLook->stop();
        return;
    }
    const QString path = m_experiment->recordPath();
    if (RecordInProgress::contains(path))
        return;
    // A dialog, a menu, a long job or work on many records (which lets the
    // page go) may hold the open model: the record is opened afresh at the
    // next look after them.
    if (BackgroundWork::isBusy() || RecordsProgress::isRunning() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return;
    m_recordingLook->stop();
    const int segment = m_experiment->currentSegment();
    openFile(path);
    if (!m_experiment || m_experiment->recordPath() != path)
        return;
    showSegment(segment);
    // The table read the record while its sidecar was still to come.
    m_recordsTable->setPatientName(path, m_experiment->getPatientName());
    m_recordsTable->setPatientComment(path, m_experiment->getPatientComment());
}

QString PageAmbrelViewRecord::freeRecordName(const QString &path)
{
    // A name is taken by whatever stands at it, a link that leads nowhere
    // too, and by the record being recorded: a record of its name up to the
    // case would share its files.
    const auto taken = [](const QString &name) {
        const QFileInfo at(name);
        return at.exists() || at.isSymLink() || RecordInProgress::contains(name);
    };
    if (!taken(path))
        return path;
    QString base = path;
    if (base.endsWith(QStringLiteral(".edf")))
        base.chop(4);
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('(') + QString::number(n) + QStringLiteral(").edf");
        if (!taken(candidate))
            return candidate;
    }
}

void PageAmbrelViewRecord::showOpenDialog(QString &startFolder, QString &targetFolder)
{
    if (!m_model)
        return;
    if (startFolder.isEmpty() || !QFileInfo(startFolder).isDir())
        startFolder = m_model->recordsFolder();
    if (!m_recordPath.isEmpty() && QFileInfo(m_recordPath).isFile())
        startFolder = QFileInfo(m_recordPath).absolutePath();

    const QString filter = tr("EDF/BDF file") + QStringLiteral(" (*.edf *.bdf)") + QStringLiteral(";;") +
                           tr("Text Data File") + QStringLiteral(" (*.tdf)");
    QString chosen = UserDialogs::openFileName(this, tr("Open EDF or BDF file"), startFolder, filter);
    if (chosen.isEmpty())
        return;

    if (chosen.endsWith(QStringLiteral(".tdf"), Qt::CaseInsensitive)) {
        if (!AppHelper::confirmDialog(tr("Внимание!"), tr("Этот файл будет сконвертирован в EDF.\r\nПродолжить?"),
                                      QMessageBox::Warning))
            return;
        // The converted record never replaces a file: a recording keeps its
        // EDF beside its text data file, and the converter overwrites.
        // Only the file's own suffix changes: a folder named "x.tdf" stays.
        const QString edf = freeRecordName(chosen.left(chosen.size() - 4) + QStringLiteral(".edf"));
        if (!TDFConverter::convertTDFToEDF(chosen, edf, 1.0)) {
            AppHelper::warningMessage(tr("Conversion error for file:") + QStringLiteral("\r\n") + chosen, tr("Error"),
                                      QMessageBox::Warning);
            return;
        }
        chosen = edf;
    }

    if (targetFolder.isEmpty() || !QFileInfo(targetFolder).isDir())
        targetFolder = m_model->recordsFolder();
    targetFolder = FileUtilities::FolderSlash(targetFolder);
    QString target = targetFolder + QFileInfo(chosen).fileName();

    QString toOpen = chosen;
    if (AppHelper::confirmDialog(QString(),
                                 tr("Copy this file to the records directory?") + QStringLiteral("\r\n") +
                                     tr("Otherwise it will be viewed just this time"),
                                 QMessageBox::Information)) {
        target = freeRecordName(target);
        // Read through the safe open (a pipe or another user's link at the
        // chosen name is refused at once) into a new file of its own, no
        // more readable than the chosen one.
        QString why;
        if (!FileCopy::toNewFile(chosen, target, &why)) {
            AppHelper::warningMessage(tr("The file could not be copied to:") + QStringLiteral("\r\n") + target +
                                          QStringLiteral("\r\n\r\n") + why,
                                      tr("Error"), QMessageBox::Warning);
            return;
        }
        // The target folder's own item (a folder of the same name elsewhere
        // in the tree is not it); none when it lies outside the tree.
        BaseItem *folder = m_recordsTable->findItem(QDir::cleanPath(targetFolder));
        if (folder && (folder == m_recordsTable->rootItem || dynamic_cast<FolderItem *>(folder))) {
            if (FileItem *added = m_recordsTable->addFileItem(folder, QFileInfo(target).fileName()))
                m_recordsTable->selectItem(added, true);
        }
        toOpen = target;
    }
    m_recordsTable->selectFile(toOpen, true);
    openFile(toOpen);
}

void PageAmbrelViewRecord::onRecordStopped(const QStringList &paths, float durationSeconds)
{
    if (!m_model || paths.isEmpty())
        return;
    // The table's rebuild releases the open record: not while one is being
    // opened or its peaks are detected, nor while the summary or an export
    // reads the table's items.
    if (BackgroundWork::deferWhileBusy(this,
                                       [this, paths, durationSeconds] { onRecordStopped(paths, durationSeconds); }))
        return;
    if (paths.first().toLower().startsWith(m_recordsFolder.toLower()))
        m_recordsTable->refresh();
}

void PageAmbrelViewRecord::onTableCleared()
{
    if (BackgroundWork::deferWhileBusy(this, [this] { onTableCleared(); }))
        return;
    // The items of the old tree are gone with it.
    m_selectedItems.clear();
    m_rrOffsetBar->hide();
    releaseExperiment();
    setViewMode(0);
}

void PageAmbrelViewRecord::confirmRecalculation()
{
    if (!m_experiment || m_experiment->isReadOnly())
        return;
    const QPointer<Experiment> asked(m_experiment);
    if (!AppHelper::confirmDialog(QString(), tr("Все пики, расставленные вручную, будут потеряны.\r\nПродолжить?"),
                                  QMessageBox::Information))
        return;
    // The box's event loop may have released the record (a rebuilt table).
    if (!asked || asked != m_experiment)
        return;
    m_experiment->setCurrentSegment(0);
    m_experiment->segments().clear();
    m_experiment->redetectRPeaks();
    m_recordsTable->resetSegments();
    refreshRecord();
}
