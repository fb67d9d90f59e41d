#include "analysis/PageAmbrelViewRecord.h"

#include "analysis/DeviationChart.h"
#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/GraphicScaleSettingsWidget.h"
#include "analysis/OverallTable.h"
#include "analysis/PoincarePlot.h"
#include "analysis/PulseRangeStatsViewer.h"
#include "analysis/RRIntervalExport.h"
#include "analysis/RRSpectrumWidget.h"
#include "analysis/RRStatTable.h"
#include "analysis/RecordPageActions.h"
#include "analysis/RhythmogrammWidget.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "core/RizevuCore.h"
#include "foundation/AppHelper.h"
#include "foundation/FileReport.h"
#include "foundation/UnreadFile.h"
#include "kit/MenuButton.h"
#include "kit/MenuPlacement.h"
#include "kit/StyleHelper.h"
#include "kit/UIHelper.h"
#include "kit/properties/PropertyListControl.h"
#include "records/RizevuCommon.h"
#include "records/providers/EDFDataProvider.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

int PageAmbrelViewRecord::recordingLookMs = 2000;

namespace {

// Why a file was not read, naming it once.
QString namingFile(const QString &path, const QString &why)
{
    return UnreadFile::reason(path, why);
}

// The largest first interval of the offset box: windows of 300 accepted intervals.
int maximumOffset(int acceptedIntervals)
{
    return std::max(acceptedIntervals, 300) - 299;
}

// Holds the analysis row: as high as the row needs, and only as wide as the
// page gives it, scrolling sideways when that is less than the row needs.
class AnalysisRowScroll : public QScrollArea
{
public:
    AnalysisRowScroll()
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
    }

    // The row keeps the page's background.
    void setRow(QWidget *row)
    {
        setWidget(row);
        row->setAutoFillBackground(false);
    }

    QSize minimumSizeHint() const override
    {
        QSize hint = QScrollArea::minimumSizeHint();
        if (const QWidget *row = widget()) {
            const int bar = horizontalScrollBar()->sizeHint().height();
            hint.setHeight(std::max(hint.height(), row->minimumSizeHint().height() + bar));
        }
        return hint;
    }
};

// The toolbar asks for no more width than its widest part: where it is
// narrower than its parts side by side, the page puts them on two lines.
class Toolbar : public QWidget
{
public:
    using QWidget::QWidget;

    QSize minimumSizeHint() const override
    {
        QSize hint = QWidget::minimumSizeHint();
        int widest = 0;
        for (const QWidget *part : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!part->isHidden())
                widest = std::max({widest, part->minimumWidth(), part->minimumSizeHint().width()});
        }
        hint.setWidth(widest);
        return hint;
    }
};

} // namespace

PageAmbrelViewRecord::PageAmbrelViewRecord(CorvaneModel *model, QWidget *parent) : Page(model, parent)
{
    if (!model)
        return;
    CorvaneSettings *settings = model->settings();

    // Records table, labels, rhythmogram.
    m_analysisRow = new QSplitter(Qt::Horizontal);
    // The header's texts wrap where the page is narrow: nothing of them is
    // cut off.
    m_infoLabel = new QLabel(this);
    m_infoLabel->setTextFormat(Qt::RichText);
    m_infoLabel->setWordWrap(true);
    // The note informs (a record being recorded, a file read as it lies):
    // in the colour of the page's other secondary texts, not the accent's.
    m_recordingNote = new QLabel(this);
    m_recordingNote->setObjectName(QStringLiteral("subtext"));
    m_recordingNote->setTextFormat(Qt::PlainText);
    m_recordingNote->setWordWrap(true);
    m_recordingNote->hide();
    m_patientLabel = new QLabel(this);
    m_patientLabel->setWordWrap(true);
    m_recordingLook = new QTimer(this);
    connections << connect(m_recordingLook, &QTimer::timeout, this, &PageAmbrelViewRecord::lookAtRecording);
    m_rhythmogram = new RhythmogrammWidget();
    m_recordsTable = new RecordsTableWidget(model, this);
    m_recordsTable->setContentsMargins(0, 8, 0, 0);
    m_recordsTable->setMinimumWidth(380);
    m_recordsTable->setRecordReader(&PageAmbrelViewRecord::recordSummary);

    // The table's open button and its rebuilds.
    connections << connect(m_recordsTable, &RecordsTableWidget::openRecord, this, [this] {
        QString start, target;
        showOpenDialog(start, target);
    });
    connections << connect(m_recordsTable, &RecordsTableWidget::cleared, this, [this] { onTableCleared(); });

    // ECG view and rhythmogram.
    m_ecg = new ECGGraphic(this);
    connections << connect(m_ecg, &ECGGraphic::changed, this, &PageAmbrelViewRecord::refreshRecord);
    connections << connect(m_ecg, &ECGGraphic::markerSelected, m_rhythmogram, &RhythmogrammWidget::setSelectedIndex);
    connections << connect(m_rhythmogram, &RhythmogrammWidget::rrClicked, this, [this](int, int originalIndex) {
        if (m_experiment && originalIndex >= 0 && originalIndex < m_experiment->rPeaks().size())
            m_ecg->showRPeak(originalIndex);
    });

    // A new ECG template asks before the peaks are detected again.
    connections << connect(settings, &CorvaneSettings::changedECGTemplate, this,
                           &PageAmbrelViewRecord::confirmRecalculation);

    // Export menu, recalculation popup, unit control, offset bar, toolbar.
    m_rightSide = new QWidget(this);
    buildToolbar(m_rightSide);

    // Header with the labels and the graph's scale controls.
    QWidget *header = buildHeader();

    // The analysis views.
    buildAnalysisViews();

    // Analysis row and record splitter.
    m_analysisRow->addWidget(m_analysisViews.at(5)); // deviation chart
    m_analysisRow->addWidget(m_poincare);
    m_analysisRow->addWidget(m_statTable);
    m_analysisRow->addWidget(m_analysisViews.at(2)); // RR spectrum
    m_analysisRow->addWidget(m_pulseViewer);
    m_analysisRow->setChildrenCollapsible(false);
    m_recordSplitter = new QSplitter(Qt::Vertical);
    m_recordSplitter->addWidget(m_ecg);
    m_recordSplitter->addWidget(m_rhythmogram);
    // Where the page is too narrow for the views' least widths, the row scrolls sideways.
    auto *rowScroll = new AnalysisRowScroll();
    rowScroll->setRow(m_analysisRow);
    m_recordSplitter->addWidget(rowScroll);
    m_recordSplitter->setChildrenCollapsible(false);

    // Summary table, hidden until several segments are checked.
    m_summary = new OverallTable(model, m_rightSide);
    m_summary->hide();

    // Right side.
    m_rightSide->setContentsMargins(0, 0, 0, 0);
    auto *rightLayout = new QVBoxLayout(m_rightSide);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(header, 0);
    rightLayout->addWidget(m_recordSplitter, 100);
    rightLayout->addWidget(m_summary, 100);
    rightLayout->addWidget(m_toolbar, 0, Qt::AlignBottom);

    // The TDF export follows its setting.
    connections << connect(settings, &BaseCorvaneSettings::changedRecordTDFAlongside, this,
                           [this] { setViewMode(m_viewMode); });

    // Segments and selections of the table.
    connectTable();

    // Main splitter.
    m_mainSplitter = new QSplitter(Qt::Horizontal);
    m_mainSplitter->addWidget(m_recordsTable);
    m_mainSplitter->addWidget(m_rightSide);
    m_mainSplitter->setChildrenCollapsible(false);
    auto *pageLayout = new QGridLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(m_mainSplitter, 0, 0);

    // Records folder and the end of recordings.
    m_recordsFolder = model->recordsFolder();
    m_recordsTable->setRootFolder(m_recordsFolder);
    updateRecordInfo();
    if (model->core())
        connections << connect(model->core(), &RizevuCore::recordStopped, this, &PageAmbrelViewRecord::onRecordStopped);

    // The RR unit.
    connections << connect(settings, &CorvaneSettings::changedDimensionRR, this,
                           &PageAmbrelViewRecord::applyDimensionRR);
    applyDimensionRR();

    // Start sizes, from the geometry before the page is laid out.
    // The pulse-range view gets a share too; without one it starts at its
    // narrowest and its bars run to the page's edge.
    const int w = m_analysisRow->width();
    m_analysisRow->setSizes({w / 3, w / 6, w / 6, w / 3, w / 6});
    const int h = m_recordSplitter->height();
    m_recordSplitter->setSizes({h / 3, h / 3, h / 3});

    // Splitter rule and the empty state.
    connections << connect(m_mainSplitter, &QSplitter::splitterMoved, this, &PageAmbrelViewRecord::applySplitterRule);
    setViewMode(0);
    emit m_mainSplitter->splitterMoved(0, 0);
}

RecordSummary PageAmbrelViewRecord::recordSummary(const QString &path)
{
    RecordSummary summary;
    Experiment experiment(path, Experiment::Access::ReadOnly);
    if (!experiment.dataProvider() || !experiment.dataProvider()->isValid())
        return summary;
    experiment.reload();
    summary.patientName = experiment.getPatientName();
    summary.patientComment = experiment.getPatientComment();
    summary.segments = experiment.segments();
    return summary;
}

PageAmbrelViewRecord::~PageAmbrelViewRecord()
{
    releaseExperiment();
}

void PageAmbrelViewRecord::buildToolbar(QWidget *rightSide)
{
    CorvaneSettings *settings = m_model->settings();

    // Export menu.
    m_exportMenu = new QMenu(this);
    m_exportMenu->setStyleSheet(QStringLiteral("QMenu {icon-size: 24px;}"));
    m_tdfAction = m_exportMenu->addAction(tr("Export to TDF"), this,
                                          [this] { RecordPageActions::exportToTdf(this, m_recordPath, m_experiment); });
    m_rrExportAction = m_exportMenu->addAction(tr("RR intervals to Excel"), this, [this] {
        RRIntervalExport::Context context;
        context.parent = this;
        context.model = m_model;
        context.recordPath = m_recordPath;
        context.openExperiment = m_experiment;
        context.summary = m_summary;
        RRIntervalExport::exportRRIntervals(context, m_selectedItems);
    });
    m_signalPdfAction = m_exportMenu->addAction(tr("Signal to PDF"), this, [this] { m_ecg->exportPdf(m_recordPath); });
    m_reportPdfAction = m_exportMenu->addAction(tr("Отчёт в PDF"), this, [this] {
        QList<BaseDataSequenceWidget *> visible;
        for (BaseDataSequenceWidget *view : std::as_const(m_analysisViews)) {
            if (view->isVisible())
                visible << view;
        }
        RecordPageActions::exportReportPdf(this, m_recordPath, m_experiment, visible);
    });
    const QList<QPair<QAction *, QString>> icons = {
        {m_tdfAction, QStringLiteral(":/Images/ecg-file-tdf.svg")},
        {m_rrExportAction, QStringLiteral(":/Images/ecg-file-table.svg")},
        {m_signalPdfAction, QStringLiteral(":/Images/ecg-file-data.svg")},
        {m_reportPdfAction, QStringLiteral(":/Images/ecg-file-filled.svg")}};
    for (const auto &icon : icons)
        StyleHelper::Instance()->setMenuActionIcon(icon.first, icon.second, QStringLiteral("#FFF"));

    m_exportButton = new QPushButton(tr("Export"), rightSide);
    StyleHelper::SetButtonIcon(m_exportButton, QStringLiteral(":/Images/ecg-file-export.svg"), QStringLiteral("#FFF"));
    m_exportButton->setFlat(true);
    m_exportButton->setIconSize(QSize(24, 24));
    m_exportButton->setMinimumWidth(120);
    m_exportButton->setMenu(m_exportMenu);
    // The toolbar is the page's lowest row: its popups open above it.
    MenuPlacement::openAbove(m_exportButton);

    // Recalculation popup.
    auto *recalculate = new QPushButton(tr("Пересчитать"));
    connections << connect(recalculate, &QPushButton::clicked, this, &PageAmbrelViewRecord::confirmRecalculation);
    m_recalcSettingsHolder = new QWidget();
    m_recalcSettingsHolder->setMinimumSize(260, 264);
    auto *save = new QPushButton(tr("Save changes"));
    connections << connect(save, &QPushButton::clicked, this, [this] {
        const QString saved = RecordPageActions::saveRecordChanges(this, m_recordPath, m_experiment);
        if (!saved.isEmpty())
            openFile(saved);
    });
    m_recalcButton =
        new MenuButton(StyleHelper::ColoredIcon(QStringLiteral(":/Images/ecg-file-calc.svg"), QStringLiteral("#FFF")),
                       tr("Пересчёт"), rightSide);
    StyleHelper::SetButtonIcon(m_recalcButton, QStringLiteral(":/Images/ecg-file-calc.svg"), QStringLiteral("#FFF"));
    m_recalcButton->setFlat(true);
    m_recalcButton->setIconSize(QSize(24, 24));
    m_recalcButton->setMinimumWidth(140);
    m_recalcButton->addWidgetToMenu(m_recalcSettingsHolder, 0, Qt::AlignLeft);
    m_recalcButton->addWidgetToMenu(recalculate, 0, Qt::AlignLeft);
    m_recalcButton->addWidgetToMenu(save, 0, Qt::AlignLeft);
    MenuPlacement::openAbove(m_recalcButton);

    // Unit control.
    m_unitControl = new PropertyListControl(settings, QStringLiteral("DimensionRR"),
                                            PropertyListControl::ViewMode_Property, rightSide);
    m_unitControl->setAutoFocus(false);
    if (QWidget *row = m_unitControl->getWidgetInfo(0).editor)
        row->setContentsMargins(8, 0, 8, 0);

    // First interval of the segment's analysis.
    m_rrOffsetBox = new QSpinBox();
    m_rrOffsetBox->setMinimum(1);
    m_rrOffsetBox->setStyleSheet(
        QStringLiteral("QSpinBox { margin: 0; padding: 0; border: 0; background: transparent; }"));
    connections << connect(m_rrOffsetBox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (!m_experiment)
            return;
        m_experiment->setSpectrumOffset(std::max(v, 1) - 1);
        for (BaseDataSequenceWidget *view : std::as_const(m_analysisViews))
            view->update();
    });
    m_rrOffsetBar = new QWidget();
    m_rrOffsetBar->setObjectName(QStringLiteral("rrOffsetBar"));
    m_rrOffsetBar->hide();
    auto *offsetLayout = new QHBoxLayout(m_rrOffsetBar);
    auto *offsetIcon = new QPushButton();
    offsetIcon->setFlat(true);
    offsetIcon->setIconSize(QSize(24, 24));
    offsetIcon->setContentsMargins(0, 0, 0, 0);
    StyleHelper::SetButtonIcon(offsetIcon, QStringLiteral(":/Images/segment-offset.svg"), QStringLiteral("#FFF"));
    offsetLayout->addWidget(offsetIcon);
    offsetLayout->addWidget(new QLabel(tr("Рассматриваемые RR-интервалы с")));
    offsetLayout->addWidget(m_rrOffsetBox);

    // Toolbar: the offset bar on the left, the unit control and the buttons
    // on the right, below the offset bar while the page is too narrow for both.
    m_toolbar = new Toolbar(rightSide);
    StyleHelper::Instance()->setStyledBackground(m_toolbar, QStringLiteral("--n-idle-bg"), Qt::transparent);
    m_toolbarControls = new QWidget(m_toolbar);
    auto *controlsLayout = new QHBoxLayout(m_toolbarControls);
    // The room above and below the offset bar's line, also on a line of
    // their own along the page's lower edge.
    const QMargins room = offsetLayout->contentsMargins();
    controlsLayout->setContentsMargins(0, room.top(), 0, room.bottom());
    controlsLayout->addWidget(m_unitControl);
    controlsLayout->addWidget(m_recalcButton);
    controlsLayout->addWidget(m_exportButton, 0, Qt::AlignRight);
    m_toolbarLayout = new QGridLayout(m_toolbar);
    m_toolbarLayout->setContentsMargins(0, 0, 0, 0);
    m_toolbarLayout->setVerticalSpacing(0);
    m_toolbarLayout->addWidget(m_rrOffsetBar, 0, 0, Qt::AlignLeft);
    m_toolbarLayout->addWidget(m_toolbarControls, 0, 1, Qt::AlignRight);
    m_toolbar->installEventFilter(this);
}

bool PageAmbrelViewRecord::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeToolbarControls();
    return Page::eventFilter(watched, event);
}

void PageAmbrelViewRecord::placeToolbarControls()
{
    const int oneLine = m_rrOffsetBar->sizeHint().width() + std::max(m_toolbarLayout->horizontalSpacing(), 0) +
                        m_toolbarControls->sizeHint().width();
    const int row = !m_rrOffsetBar->isHidden() && m_toolbar->width() < oneLine ? 1 : 0;
    const int index = m_toolbarLayout->indexOf(m_toolbarControls);
    int current = 0, column = 0, rowSpan = 0, columnSpan = 0;
    m_toolbarLayout->getItemPosition(index, &current, &column, &rowSpan, &columnSpan);
    if (current == row)
        return;
    m_toolbarLayout->removeWidget(m_toolbarControls);
    m_toolbarLayout->addWidget(m_toolbarControls, row, row == 0 ? 1 : 0, Qt::AlignRight);
}

QWidget *PageAmbrelViewRecord::buildHeader()
{
    CorvaneSettings *settings = m_model->settings();
    auto *header = new QWidget(m_rightSide);
    auto *labels = new QVBoxLayout();
    labels->setContentsMargins(4, 0, 0, 0);
    // The labels take the column's width, so that they wrap only where it ends.
    labels->addWidget(m_infoLabel, 0, Qt::AlignVCenter);
    labels->addWidget(m_recordingNote, 0, Qt::AlignVCenter);
    labels->addWidget(m_patientLabel, 0, Qt::AlignVCenter);
    m_settingsButton = new ECGGraphicSettingsButton(settings, header);
    m_scaleWidget = new GraphicScaleSettingsWidget(settings, QStringLiteral("VisualXOfflineMMPerSecond"),
                                                   QStringLiteral("VisualYOfflineScaleMKVPerMM"), 0, header);
    // The page's own scale editors never take the keyboard focus when they
    // show, so arrow keys and the wheel reach the graph, not the scale.
    for (GraphicScaleSettingsWidget *scales : {m_scaleWidget, m_settingsButton->scaleWidget()}) {
        if (!scales)
            continue;
        for (PropertyListControl *editor : {scales->horizontalEditor(), scales->verticalEditor()}) {
            if (editor)
                editor->setAutoFocus(false);
        }
    }
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 4, 0, 0);
    row->addLayout(labels, 100);
    row->addWidget(m_settingsButton, 0, Qt::AlignRight);
    row->addWidget(m_scaleWidget, 0, Qt::AlignRight);
    return header;
}

void PageAmbrelViewRecord::buildAnalysisViews()
{
    CorvaneSettings *settings = m_model->settings();
    m_poincare = new PoincarePlot();
    m_poincare->setRangeBpm(settings->getPoincareMinBpm(), settings->getPoincareMaxBpm());
    m_poincare->setAutoScale(settings->getAutoPoincareScale());
    connections << connect(m_poincare, &PoincarePlot::autoScaleOnChanged, settings,
                           &CorvaneSettings::setAutoPoincareScale);
    connections << connect(m_poincare, &PoincarePlot::rangeBpmChanged, settings,
                           [settings](double minBpm, double maxBpm) {
                               settings->setPoincareMinBpm(double(float(minBpm)));
                               settings->setPoincareMaxBpm(double(float(maxBpm)));
                           });

    auto *deviation = new DeviationChart();
    m_statTable = new RRStatTable();
    auto *spectrum = new RRSpectrumWidget();
    m_pulseViewer = new PulseRangeStatsViewer();
    m_pulseViewer->setContextMenuPolicy(Qt::CustomContextMenu);
    connections << connect(m_pulseViewer, &QWidget::customContextMenuRequested, this, [this] {
        QMenu menu;
        menu.addAction(tr("Recalc"), this, [this] {
            if (m_experiment)
                m_experiment->calculatePulseRanges();
        });
        menu.exec(QCursor::pos());
    });

    m_analysisViews = {m_rhythmogram, m_poincare, spectrum, m_statTable, m_pulseViewer, deviation};
}

void PageAmbrelViewRecord::connectTable()
{
    // A segment added or removed in the tree is stored at once in its
    // record's sidecar; the tree then shows what the sidecar holds.
    m_recordsTable->setSegmentStore(
        [this](const QString &path, const RecordsTableWidget::SegmentEdit &edit) { return editSegments(path, edit); });
    connections << connect(m_recordsTable, &RecordsTableWidget::onAddRecord, this, [this](QString folder) {
        QString start;
        showOpenDialog(start, folder);
    });
    connections << connect(m_recordsTable, &RecordsTableWidget::filesSelected, this,
                           &PageAmbrelViewRecord::selectRecords);
}

bool PageAmbrelViewRecord::editSegments(const QString &path, const std::function<void(QList<Segment> &)> &edit)
{
    const QString sidecar = path + QStringLiteral(".settings");
    QString reason;
    if (m_experiment && path == m_experiment->recordPath()) {
        if (m_experiment->changeSegments(edit, &reason))
            return true;
    } else if (Experiment::editStoredSegments(path, edit, &reason)) {
        return true;
    }
    // Told here, for this edit: a failed write of the sidecar needs no
    // second box.
    if (FileReport::isFailureTold(sidecar))
        FileReport::failureTold(sidecar);
    // The file once: a reason that names it stands for it.
    const QString file = QDir::toNativeSeparators(sidecar);
    QString text = reason.contains(file)
                       ? tr("The segments of the record were not changed: %1").arg(reason)
                       : tr("The segments of the record were not changed:\n%1\n\n%2").arg(file, reason);
    // What stands unread at the sidecar's name: what the user can do first.
    if (m_experiment && path == m_experiment->recordPath() && !m_experiment->sidecarNotRead().isEmpty()) {
        const UnreadFile::Look look = UnreadFile::at(sidecar);
        if (const QString remedy = UnreadFile::remedy(look); !remedy.isEmpty())
            text += QStringLiteral("\n\n") + remedy + QLatin1Char(' ') +
                    (UnreadFile::remedyKeepsFile(look) ? tr("Then open the record again and change its segments.")
                                                       : tr("Then change the segments again."));
    }
    AppHelper::warningMessage(text, tr("Segments"), QMessageBox::Warning);
    return false;
}

void PageAmbrelViewRecord::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    if (!m_mainSplitter)
        return;
    const int w = m_mainSplitter->width();
    m_mainSplitter->setSizes({w / 5, 4 * w / 5});
    emit m_mainSplitter->splitterMoved(0, 100);
}

void PageAmbrelViewRecord::setViewMode(int mode)
{
    if (!m_model)
        return;
    m_viewMode = mode;
    m_recalcButton->setVisible(mode == 1);
    m_unitControl->setVisible(mode == 1);
    m_recordSplitter->setVisible(mode == 1);
    m_exportButton->setVisible(mode > 0);
    m_summary->setVisible(mode == 2);
    m_infoLabel->setVisible(mode == 1 && !m_infoLabel->text().isEmpty());
    m_recordingNote->setVisible(mode == 1 && !m_recordingNote->text().isEmpty());
    m_patientLabel->setVisible(mode == 1 && !m_patientLabel->text().isEmpty());
    m_signalPdfAction->setVisible(mode == 1);
    m_reportPdfAction->setVisible(mode == 1);
    m_tdfAction->setVisible(mode == 1 && m_model->settings()->getRecordTDFAlongside());
    emit m_mainSplitter->splitterMoved(0, 0);
}

// The graph's scale controls: the compact button while the right side is
// narrow, the full widget from 1000 pixels on; neither beside the summary.
void PageAmbrelViewRecord::applySplitterRule()
{
    const QList<int> sizes = m_mainSplitter->sizes();
    const bool narrow = sizes.size() > 1 && sizes.at(1) < 1000;
    if (!m_summary->isHidden()) {
        m_settingsButton->hide();
        m_scaleWidget->hide();
        return;
    }
    const bool record = !m_recordSplitter->isHidden();
    m_settingsButton->setVisible(record && narrow);
    m_scaleWidget->setVisible(record && !narrow);
}

void PageAmbrelViewRecord::updateOffsetRange()
{
    m_rrOffsetBox->setMaximum(maximumOffset(m_experiment ? int(m_experiment->validRR().size()) : 0));
}

void PageAmbrelViewRecord::refreshRecord()
{
    m_ecg->clearMarkers();
    if (!m_experiment || !m_experiment->dataProvider() || m_experiment->dataProvider()->getChannelCount() < 1)
        return;
    m_experiment->recalculate(m_model->settings()->getDimensionRR());
    m_ecg->showRPeaks();
    for (BaseDataSequenceWidget *view : std::as_const(m_analysisViews))
        view->setExperiment(m_experiment);
    updateOffsetRange();
}

void PageAmbrelViewRecord::applyDimensionRR()
{
    const AmbrelCommon::DimensionRR unit = m_model->settings()->getDimensionRR();
    if (m_experiment)
        m_experiment->recalculate(unit);
    for (BaseDataSequenceWidget *view : std::as_const(m_analysisViews)) {
        view->setDimensionRR(unit);
        view->update();
    }
    if (m_experiment) {
        m_statTable->setExperiment(m_experiment);
        m_rhythmogram->setExperiment(m_experiment);
    }
}

void PageAmbrelViewRecord::updateRecordInfo()
{
    m_patientLabel->hide();
    // Only the record being recorded is opened read-only.
    const bool beingRecorded = m_experiment && m_experiment->isReadOnly();
    QString note = beingRecorded ? tr("Being recorded: shown as recorded when it was opened, read-only. Its "
                                      "R peaks are found once the recording has stopped.")
                                 : QString();
    // A file read otherwise than its header says (another program's, or a
    // cut recording of this program not finished yet): the user is told
    // what is shown and what is not.
    if (note.isEmpty() && m_experiment && m_experiment->dataProvider())
        note = m_experiment->dataProvider()->readNote();
    // A file of the record that stands at its name but is not read: what
    // stands there, why it is not read, and what the page shows instead.
    if (m_experiment) {
        QStringList notes = {note};
        if (const QString why = m_experiment->sidecarNotRead(); !why.isEmpty())
            notes << tr("%1 The record is shown with its samples only and its R peaks found afresh. Nothing is "
                        "written at that name while it stands there: changes to the record are not saved.")
                         .arg(namingFile(m_experiment->getFilepath(), why));
        if (const QString why = m_experiment->pulseRangesNotRead(); !why.isEmpty())
            notes << tr("%1 The pulse ranges are computed afresh and not written at that name while it stands there.")
                         .arg(namingFile(m_experiment->pulseRangesPath(), why));
        notes.removeAll(QString());
        note = notes.join(QLatin1Char('\n'));
    }
    m_recordingNote->setText(note);
    m_recordingNote->setVisible(!note.isEmpty() && m_viewMode == 1);
    if (m_recordPath.isEmpty() || !m_experiment || !m_experiment->dataProvider()) {
        m_infoLabel->setToolTip(QString());
        return;
    }
    EDFDataProvider *provider = m_experiment->dataProvider();
    QStringList shortTexts, longTexts;
    const int channels = provider->getChannelCount();
    if (channels > 1) {
        longTexts << tr("Channels") + QStringLiteral(": ") + QString::number(channels);
        shortTexts << QString::number(channels) + tr("ch");
    }
    const QString rate = QString::number(double(provider->getSamplingRate()), 'g', 6);
    shortTexts << rate + tr("Hz");
    longTexts << tr("Sampling rate") + QStringLiteral(": ") + rate + QLatin1Char(' ') + tr("Hz");
    const double duration = double(provider->getDurationSeconds());
    const QString time = RizevuCommon::timeToText(duration, false);
    shortTexts << time;
    longTexts << tr("Duration") + QStringLiteral(": ") + time + QStringLiteral(" [") +
                     QString::number(duration, 'g', 6) + QLatin1Char(' ') + tr("second(s)") + QLatin1Char(']');
    // A record written without filters says so with a bare "0", which reads
    // as an entry without a name: no filter.
    QMap<QString, float> filters = provider->getPrefilters();
    filters.remove(QString());
    if (!filters.isEmpty()) {
        longTexts << QStringLiteral("\n") + tr("Filters");
        for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
            const QString text = it.key() + QLatin1Char('=') + QString::number(double(it.value()), 'g', 6) + tr("Hz");
            shortTexts << text;
            longTexts << text;
        }
    }
    const QString text = QStringLiteral("<b>") + QFileInfo(m_recordPath).fileName().toHtmlEscaped() +
                         QStringLiteral("</b> (") + shortTexts.join(QStringLiteral(", ")) + QLatin1Char(')');
    m_infoLabel->setText(text);
    m_infoLabel->setToolTip(m_recordPath + QStringLiteral("\n\n") + longTexts.join(QLatin1Char('\n')));
}

void PageAmbrelViewRecord::updatePatientInfo()
{
    m_patientLabel->hide();
    QString text;
    if (m_experiment) {
        const QString name = m_experiment->getPatientName();
        const QString comment = m_experiment->getPatientComment();
        if (!name.isEmpty())
            text += QCoreApplication::translate("Generic", "PatientName") + QStringLiteral(": ") + name;
        if (!comment.isEmpty()) {
            if (!text.isEmpty())
                text += QStringLiteral("\r\n");
            text += QCoreApplication::translate("Generic", "PatientComment") + QStringLiteral(": ") + comment;
        }
    }
    m_patientLabel->setText(text);
    m_patientLabel->setVisible(!text.isEmpty());
}
