#pragma once

#include "app/window/Page.h"
#include "app/Segment.h"
#include "browser/RecordReader.h"
#include "foundation/ConnectionHelper.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class BaseDataSequenceWidget;
class BaseItem;
class CorvaneModel;
class ECGGraphic;
class ECGGraphicSettingsButton;
class Experiment;
class GraphicScaleSettingsWidget;
class MenuButton;
class OverallTable;
class PoincarePlot;
class PropertyListControl;
class PulseRangeStatsViewer;
class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTimer;
class RecordsTableWidget;
class RhythmogrammWidget;
class RRStatTable;

// The main window's page for recorded data. Its left side is the records
// table; its right side shows either the analysis of one record (header with
// the record's and the patient's texts, ECG view with the R peaks,
// rhythmogram, a row of five analysis views and a toolbar) or the summary
// table of several checked segments.
//
// View modes: 0 no record, 1 one record open, 2 several segments in the
// summary table.
//
// The page owns at most one open analysis model. Releasing it (another
// selection, a rebuilt table, another file, the page's end) first takes it
// away from the ECG view and every analysis view, then saves its R peaks and
// segments into the record's sidecar and destroys it, so that whatever reads
// the sidecar afterwards (the table's rebuild, the summary, the exports)
// sees the saved state and nothing keeps a pointer to the freed model.
class PageAmbrelViewRecord : public Page
{
    Q_OBJECT
public:
    explicit PageAmbrelViewRecord(CorvaneModel *model, QWidget *parent = nullptr);
    ~PageAmbrelViewRecord() override;

    int viewMode() const { return m_viewMode; }
    QString recordPath() const { return m_recordPath; }
    Experiment *openExperiment() const { return m_experiment; }
    RecordsTableWidget *recordsTable() const { return m_recordsTable; }
    // The header's word that the open record is being recorded; hidden
    // otherwise.
    QLabel *recordingNote() const { return m_recordingNote; }

    // How often, in ms, the page looks at the lock of the open record while
    // it is being recorded (here or by another program): once the recording
    // has stopped, the record is opened afresh. Read when a record opens.
    static int recordingLookMs;

    // What the records tree shows of a record: its patient texts and
    // segments, read through a model that changes nothing on disk; empty
    // when the record cannot be read.
    static RecordSummary recordSummary(const QString &path);

public slots:
    // Opens the record file (EDF or BDF) as the page's record: mode 1 on
    // success; a missing file keeps the open record, an unreadable one
    // leaves none open. Both are reported.
    void openFile(QString fileName);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TestRecordPage;
    friend class TestOpenRecords;

    // Construction parts.
    void buildToolbar(QWidget *rightSide);
    QWidget *buildHeader();
    void buildAnalysisViews();
    void connectTable();
    // Applies a change of the segment list of a record from the records tree
    // and stores it in the record's sidecar: through the open model when it
    // is the open record, otherwise straight into the sidecar. A sidecar that
    // can be read only in part, or that cannot be written, keeps its
    // segments (the open model too), and the user is told; false then.
    bool editSegments(const QString &recordPath, const std::function<void(QList<Segment> &)> &edit);

    void setViewMode(int mode);
    void applySplitterRule();
    // The toolbar on one line while it is wide enough for the offset bar and
    // the controls side by side, else the controls below the offset bar.
    void placeToolbarControls();
    void refreshRecord();
    void applyDimensionRR();
    void updateRecordInfo();
    void updatePatientInfo();
    void updateOffsetRange();

    // Opening records.
    void selectRecords(QList<BaseItem *> items);
    void showOpenDialog(QString &startFolder, QString &targetFolder);
    void onRecordStopped(const QStringList &paths, float durationSeconds);
    // The rebuilt table has no record checked: the open one is released,
    // once no record is being opened or detected.
    void onTableCleared();
    void confirmRecalculation();
    // Looks at the lock of the open record being recorded; once its
    // recording has stopped, opens it afresh (its peaks found on the whole
    // record), keeping its segment. Waits for the next look while a dialog,
    // a menu or a long job could hold the open model.
    void lookAtRecording();
    // The open record shows the segment (its index among the record's
    // segments), the offset box its first interval; mode 1.
    void showSegment(int segment);
    // Detaches the open model from every view, saves its sidecar and
    // destroys it; nothing happens without one.
    void releaseExperiment();
    void connectExperiment();

    // The first name "base(n).edf" (n from 2) that names no file, or the
    // path itself when it is free; base is the path without a final ".edf".
    static QString freeRecordName(const QString &path);

    Experiment *m_experiment = nullptr;
    ECGGraphic *m_ecg = nullptr;
    OverallTable *m_summary = nullptr;
    QLabel *m_infoLabel = nullptr;
    QLabel *m_patientLabel = nullptr;
    QLabel *m_recordingNote = nullptr;
    QTimer *m_recordingLook = nullptr;
    QString m_recordPath;
    QList<BaseItem *> m_selectedItems;
    RhythmogrammWidget *m_rhythmogram = nullptr;
    QList<BaseDataSequenceWidget *> m_analysisViews;
    QWidget *m_recalcSettingsHolder = nullptr;
    MenuButton *m_recalcButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QMenu *m_exportMenu = nullptr;
    PropertyListControl *m_unitControl = nullptr;
    QSpinBox *m_rrOffsetBox = nullptr;
    QWidget *m_rrOffsetBar = nullptr;
    QSplitter *m_mainSplitter = nullptr;
    QSplitter *m_recordSplitter = nullptr;
    QSplitter *m_analysisRow = nullptr;
    QWidget *m_rightSide = nullptr;
    QWidget *m_toolbar = nullptr;
    QWidget *m_toolbarControls = nullptr;
    QGridLayout *m_toolbarLayout = nullptr;
    RecordsTableWidget *m_recordsTable = nullptr;
    QAction *m_tdfAction = nullptr;
    QAction *m_rrExportAction = nullptr;
    QAction *m_signalPdfAction = nullptr;
    QAction *m_reportPdfAction = nullptr;
    ConnectionHelper m_experimentConnections;
    PulseRangeStatsViewer *m_pulseViewer = nullptr;
    PoincarePlot *m_poincare = nullptr;
    RRStatTable *m_statTable = nullptr;
    ECGGraphicSettingsButton *m_settingsButton = nullptr;
    GraphicScaleSettingsWidget *m_scaleWidget = nullptr;
    QString m_recordsFolder;
    int m_viewMode = 0;
};
