#pragma once

#include <QMenu>
#include <QPoint>
#include <QString>
#include <QWidget>

class Experiment;
class GeneralDataGraphic;
class GeneralDataProvider;
class QMouseEvent;
class QPainter;
class QPdfWriter;
class TimeEdit;

// The ECG panel of the record page: the record on a millimetre grid in the
// colours of the theme, at the paper speed and vertical scale of the
// application settings (VisualXOfflineMMPerSecond, VisualYOfflineScaleMKVPerMM),
// with the R peaks of the record's analysis model as "R" markers.
//
// Editing the R peaks, left button:
//   Alt + click        adds a peak at the sample clicked (or selects the peak already there);
//   Control + click    deletes the peak within 4 px of the click;
// right button: a menu with the values under the pointer that adds, deletes or
// moves a peak by 1, 5 or 10 ms, or moves it to the next right click. Every
// edit hands the complete sorted list of peak times to the analysis model
// (Experiment::setRPeaks, which stores it in the sidecar) and emits changed(),
// on which the owner recalculates and shows the markers again; an edit that
// changes nothing stores nothing and emits nothing. Edits find a peak by the
// sample it lies on (within half a sample period), at any sampling rate. The
// peaks of a read-only model (the record being recorded) are not edited.
//
// With Control or Alt, the mouse wheel changes the paper speed or the vertical
// scale settings (one notch: 1 mm/s or 1 µV/mm); without, it scrolls.
class ECGGraphic : public QWidget
{
    Q_OBJECT
public:
    explicit ECGGraphic(QWidget *parent = nullptr);
    ~ECGGraphic() override;

    GeneralDataGraphic *graph() const { return m_graph; }

    // The record and its analysis model (not owned); two nulls when a record is closed.
    void setData(GeneralDataProvider *provider, Experiment *experiment);
    GeneralDataProvider *provider() const { return m_provider; }
    Experiment *experiment() const { return m_experiment; }

    // Adds an "R" marker at every peak of the analysis model.
    void showRPeaks();
    void clearMarkers();
    // Selects the peak and centres the view on it.
    void showRPeak(int index);
    // The one edit of the peaks: removes the peak on removeSample and adds one
    // on addSample; -1 stands for none on either side.
    void replaceRPeak(qint64 removeSample, qint64 addSample);
    void setHighlightedChannel(int channel);

    // Asks for a file name and writes the whole record as a PDF file, then
    // opens it. A name of one of the record's data files is refused. The file
    // takes the place of one already there only when it is whole; otherwise
    // the user is told which file could not be written and why.
    void exportPdf(QString recordPath);
    // The file name the PDF export proposes: the record's folder and complete
    // base name followed by "-signal.pdf".
    static QString proposedPdfPath(const QString &recordPath);
    // The page of the signal PDF: A4 landscape, 300 dpi.
    static void setUpPdfWriter(QPdfWriter &writer);
    // Whether a file path is the record, its sidecar or another file that
    // holds the recording's data.
    static bool isRecordDataFile(const QString &recordPath, const QString &path);

    QWidget *toolWidget() const { return m_toolWidget; }
    // The peak (sample) that the next right click moves; -1 for none.
    qint64 pendingMoveSample() const { return m_pendingMoveSample; }
    void setPendingMoveSample(qint64 sample) { m_pendingMoveSample = sample; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void applyThemeColors();

signals:
    void cropped(QString filename);
    void changed();
    void markerSelected(int index);

private:
    void drawHoverHint(QPainter &painter, int x, int y);
    void editWithMouse(QMouseEvent *event);
    void openMenu(const QPoint &pos);
    double samplingRate() const;

    GeneralDataGraphic *m_graph = nullptr;
    GeneralDataProvider *m_provider = nullptr;
    Experiment *m_experiment = nullptr;
    TimeEdit *m_startTimeEdit = nullptr;
    TimeEdit *m_endTimeEdit = nullptr;
    QWidget *m_toolWidget = nullptr;
    qint64 m_pendingMoveSample = -1;
};

// The context menu of the ECG view at a point of its graph: time, sample
// number and channel values there (information only), then the peak edits:
// for a peak within 4 px, delete it or move it (by 1, 5 or 10 ms, or to the
// next right click); elsewhere, add one.
class GraphicMenu : public QMenu
{
    Q_OBJECT
public:
    GraphicMenu(QPoint pos, GeneralDataProvider *provider, GeneralDataGraphic *graph, ECGGraphic *owner);

    // The sample under the point, and the peak the edits act on (-1 for none).
    qint64 sample() const { return m_sample; }
    qint64 peakSample() const { return m_peak; }
    // The sample a move entry puts the peak on: whole samples of the rate per
    // step, the same in both directions, never before the first sample.
    static qint64 movedSample(qint64 sample, double rate, int milliseconds);

private:
    qint64 m_sample = -1;
    qint64 m_peak = -1;
};
