#pragma once
// The ECG view test, one program in several files: the set-up (main.cpp), the
// scales, hover hint and theme (view.cpp), the R-peak edits with the mouse and
// the menu (edits.cpp), the signal PDF and the screenshots (pdf.cpp), and the
// records they open (support.cpp).
//
// The application model runs (HOME in the test's folder); records at 125, 250,
// 256 and 512 Hz are opened as the record page opens them, with sidecars that
// hold their peaks (no detection); edits are read back from the RRData of the
// sidecar file.

#include "AnalysisTestUtil.h"
#include "FakeBle.h"
#include "GraphFixtures.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "MitBihFixture.h"

#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/GeneralDataGraphic.h"
#include "analysis/GraphicScaleSettingsWidget.h"
#include "analysis/StagedPdf.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/TextHelper.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "kit/properties/PropertyListControl.h"
#include "platform/Platform.h"
#include "records/providers/EDFDataProvider.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace ecgtest {

const double kPxPerMm96 = 96.0 / 25.4;

QByteArray fileHash(const QString &path);
// The R-peak times (ms) stored in the record's sidecar file.
QList<double> storedPeaksMs(const QString &record);
// The stored peaks as the samples they lie on.
QList<qint64> storedPeakSamples(const QString &record, int rate);
// The entry of the menu (or of a submenu) with the translation of the source text.
QAction *findAction(QMenu *menu, const char *source);

// A record of the program opened in an ECG view as the record page opens it:
// the analysis model reloaded from a sidecar that holds the peaks (no
// detection), the view answering changed() by recalculating and showing the
// markers again.
struct Opened
{
    QString path;
    int rate = 0;
    QList<qint64> peaks; // samples
    std::unique_ptr<Experiment> experiment;
    std::unique_ptr<ECGGraphic> view;
    GeneralDataGraphic *graph() const { return view->graph(); }
    QByteArray sidecar() const { return fileHash(path + QStringLiteral(".settings")); }
    QList<qint64> stored() const { return storedPeakSamples(path, rate); }
};

// A record of `seconds` at `rate`, two channels, a peak every 0.8 s from sample 50.
std::unique_ptr<Opened> openRecord(const QString &folder, int rate, int seconds = 30);
void wheel(QWidget *target, QPoint angle, Qt::KeyboardModifiers modifiers);
// What a right click on the graph delivers.
void rightClick(GeneralDataGraphic *graph, QPoint pos);

} // namespace ecgtest

class TestEcgView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<krtest::FakeBleScope> m_ble;
    std::unique_ptr<CorvaneModel> m_model;
    analysistest::RecordingLauncher m_launcher;
    QStringList m_messages;

    CorvaneSettings *settings() const { return m_model->settings(); }
    // One row per sampling rate.
    static void rateRows(std::initializer_list<int> rates);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void scalesComeFromTheSettings();
    void wheelZoom_data();
    void wheelZoom();
    void scaleEditors_data();
    void scaleEditors();
    void scaleEditorsLayout();
    void altClickAdds_data();
    void altClickAdds();
    void ctrlClickDeletes_data();
    void ctrlClickDeletes();
    void lastPeakDeletedSelectsTheNewLast();
    void menuMoves_data();
    void menuMoves();
    void menuDeletesAndAdds_data();
    void menuDeletesAndAdds();
    void menuInformation();
    void tactileMove();
    void editsNeedARecord();
    void movesStayInsideTheRecord();
    void hoverHint_data();
    void hoverHint();
    void themeColours_data();
    void themeColours();
    void proposedPdfName_data();
    void proposedPdfName();
    void exportPdf();
    void exportPdfRefusesTheRecordsFiles_data();
    void exportPdfRefusesTheRecordsFiles();
    void exportPdfNotWritten();
    void exportPdfOnAFullDisk();
    void exportPdfShowsProgressAndStops();
    void screenshots();
};
