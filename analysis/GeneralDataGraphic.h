#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QPen>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class GeneralDataProvider;
class NTimer;
class QLabel;
class QPainter;
class QPagedPaintDevice;
class QScrollBar;

// A mark at one sample of the record: a vertical line with a text.
struct GraphMarker
{
    int code = -1;
    QString text;
};

// A recorded signal drawn as on ECG paper: the horizontal scale is a paper
// speed (mm/s), the vertical one millimetres per signal unit (µV), and a
// millimetre is a real millimetre of the screen the widget is on. Every
// channel gets its own horizontal band over an optional 10 mm grid; every
// second of the record has a labelled line; markers are vertical lines with a
// text at sample positions. The view starts at a whole second and scrolls by
// whole seconds (scroll bar, wheel). A cursor overlay follows the mouse ten
// times a second without repainting the graph.
//
// The record comes from a data provider the graph does not own; it reads only
// the samples of the span it shows. print() puts the whole record on paper,
// page after page, every sample exactly once.
class GeneralDataGraphic : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralDataGraphic(QWidget *parent = nullptr);
    ~GeneralDataGraphic() override;

    // Colours of the drawing; the owner may recolour them (a repaint shows them).
    QPen markerPen;         // marker lines and texts
    QPen selectedMarkerPen; // the selected marker
    QPen secondLinePen;     // the line at each second
    QPen signalPen;         // the channel curves
    QPen dimmedSignalPen;   // the other channels while one is highlighted
    QPen cursorPen;         // the cursor line of the hover overlay
    QPen gridPen;           // the 10 mm grid
    QPen subGridPen;        // the 5 mm lines between them
    QPen textPen;           // time labels, channel names, the scale text of printed pages
    QColor backgroundColor;

    // The record (not owned; null for none). Removes every marker and adds one
    // per annotation of the record.
    void setDataProvider(GeneralDataProvider *provider);
    GeneralDataProvider *dataProvider() const { return m_provider; }

    void setMmPerSecond(float mmPerSecond);
    void setMmPerUnit(float mmPerUnit);
    double mmPerSecond() const { return m_mmPerSecond; }
    double mmPerUnit() const { return m_mmPerUnit; }
    void setGridVisible(bool visible);
    bool isGridVisible() const { return m_gridVisible; }
    // The channel drawn last and in signalPen while the others are dimmed; -1 for none.
    void setHighlightedChannel(int channel);
    int highlightedChannel() const { return m_highlightedChannel; }
    void setInverted(bool inverted);
    void setHoverEnabled(bool enabled);
    // A time range (seconds) filled behind the curves while end > start.
    void setHighlightRange(double startSeconds, double endSeconds);

    // Pixels per millimetre: from the screen the widget is on (see
    // ScreenDensity) until a value is set here, which then stays; a value
    // that is not a finite positive number returns to the screen's.
    void setPxPerMm(double pxPerMm);
    double pxPerMm() const { return m_pxPerMm; }
    double pxPerSecond() const { return m_pxPerSecond; }
    // The time that fits the width.
    double visibleSeconds() const { return m_visibleSeconds; }
    QScrollBar *scrollBar() const { return m_scrollBar; }
    // Height of the drawing area above the scroll bar.
    int graphHeight() const;

    // Markers, kept in the order of their sample index; a marker's index is
    // its place in that order.
    void addMarker(int code, qint64 sample, const QString &text, bool repaint);
    // At the sample nearest to the time.
    void addMarkerAtTime(int code, int milliseconds, const QString &text, bool repaint);
    // Removes every marker; the selection index stays and nothing repaints.
    void clearMarkers();
    int markerCount() const { return int(m_markers.size()); }
    // -1 when the index is out of range.
    qint64 markerSample(int index) const;
    GraphMarker marker(int index) const;
    // Index of the marker at the sample, -1 for none.
    int markerIndex(qint64 sample) const;
    // Selects the marker of the index (-1, or an index out of range, selects
    // none) and emits markerSelected; nothing when the index is the selected one.
    void selectMarker(int index);
    int selectedMarker() const { return m_selectedMarker; }

    // The record's length: its samples over the sampling rate; 0 without a record.
    double durationSeconds() const;
    // The latest whole second the view can start at, so that the end of the
    // record is in view; 0 when the record fits the width.
    int lastViewStart() const;
    // Starts the view at the whole second at or before the time; a time
    // before the record or past lastViewStart() is ignored.
    void setViewStart(float seconds);
    double viewStart() const { return m_viewStart; }
    // Shows the time in the middle (the end of the record stays at the right edge).
    void centerOn(float seconds);

    // x of a sample in the current view; -1 without a record.
    int sampleToX(qint64 sample) const;
    double xToTime(int x) const;
    qint64 xToSample(int x) const;
    // The markers within tolerancePx (at least one sample) of x, by sample index.
    QMap<qint64, GraphMarker> markersNear(int x, int tolerancePx) const;
    // What lies under x: the sample (-1 without a record), the time, the value
    // of every channel there and the markers near it.
    void inspectAt(int x, qint64 &sample, double &seconds, QList<float> &values,
                   QMap<qint64, GraphMarker> &nearMarkers, int tolerancePx) const;

    // How the record goes on paper: 20 mm margins, the current paper speed,
    // every sample once. Page i shows samples i * samplesPerPage up to
    // (i + 1) * samplesPerPage - 1.
    struct PrintPlan
    {
        double pxPerMm = 0.0;
        int margin = 0;     // printer pixels on every side
        int width = 0;      // printable width and height in printer pixels
        int height = 0;
        double pxPerSecond = 0.0;
        double pxPerSample = 0.0;
        qint64 samples = 0; // samples per channel in the record
        qint64 samplesPerPage = 1;
        qint64 pages = 0;
    };
    PrintPlan printPlan(QPagedPaintDevice *printer) const;
    // max(1, floor(width / pxPerSample)).
    static qint64 samplesPerPage(double width, double pxPerSample);
    // ceil(samples / perPage), at least one page.
    static qint64 pageCount(qint64 samples, qint64 perPage);

    enum class PrintResult
    {
        Printed,    // every page painted and the painter ended; whether a
                    // file written meanwhile is whole is for its writer to say
        NoRecord,   // nothing was begun
        Failed,     // the printer could not be painted on, or a page not started
        Cancelled   // the progress callback asked to stop
    };
    // Called before each page with its index and the page count; returning
    // false stops the print run.
    using PrintProgress = std::function<bool(qint64 page, qint64 pages)>;
    // Prints the whole record in print colours (white paper, fixed colours,
    // black text), the scale text at the top left of every page. The view on
    // the screen does not change.
    PrintResult print(QPagedPaintDevice *printer, const PrintProgress &progress = PrintProgress());

signals:
    void markerSelected(int index);
    void onMousePressEvent(QMouseEvent *event);
    // A tick of the hover overlay: the painter is open on the overlay image
    // (the cursor line at x is drawn); a receiver may draw over it or clear it.
    void hoverDraw(QPainter &painter, int x, int y);

protected slots:
    void drawHover();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One drawing of the record: what part of it goes where.
    struct Frame
    {
        int width = 0;
        int height = 0;
        double pxPerMm = 0.0;
        double pxPerSecond = 0.0;
        qint64 firstSample = 0; // at x = 0
        qint64 endSample = 0;   // samples read: firstSample up to, not including, endSample
        qint64 lastMarker = 0;  // markers from firstSample to lastMarker (inclusive) are drawn
    };
    // The pens a drawing uses: the members on the screen, fixed ones on paper.
    struct Look
    {
        QPen marker, selectedMarker, secondLine, signal, dimmedSignal, grid, subGrid, text;
    };
    Look screenLook() const;
    Look printLook() const;
    void paintFrame(QPainter &painter, const Frame &frame, const Look &look) const;
    void paintGrid(QPainter &painter, const Frame &frame, const Look &look) const;
    void paintTimeAxis(QPainter &painter, const Frame &frame, const Look &look, double rate) const;
    void paintChannels(QPainter &painter, const Frame &frame, const Look &look, int channels,
                       double pxPerSample) const;
    void paintMarkers(QPainter &painter, const Frame &frame, const Look &look, double pxPerSample) const;
    Frame screenFrame() const;
    void updateScale();
    double samplingRate() const;
    qint64 sampleCount() const;
    using MarkerList = std::vector<std::pair<qint64, GraphMarker>>;
    MarkerList::const_iterator lowerMarker(qint64 sample) const;

    GeneralDataProvider *m_provider = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    MarkerList m_markers;
    int m_scrollBarHeight = 16;
    int m_selectedMarker = -1;
    int m_highlightedChannel = -1;
    double m_mmPerSecond = 10.0;
    double m_mmPerUnit = 1.0;
    double m_viewStart = 0.0;
    double m_pxPerMm = 96.0 / 25.4;
    double m_pxPerSecond = 96.0 / 25.4 * 10.0;
    double m_visibleSeconds = 0.0;
    double m_highlightStart = 0.0;
    double m_highlightEnd = 0.0;
    double m_fixedPxPerMm = 0.0; // > 0 once set through setPxPerMm
    bool m_inverted = false;
    bool m_gridVisible = false;
    bool m_hoverEnabled = true;
    QLabel *m_hoverLabel = nullptr;
    NTimer *m_hoverTimer = nullptr;
};
