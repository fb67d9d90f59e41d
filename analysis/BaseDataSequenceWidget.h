#pragma once

#include "app/AmbrelCommon.h"
#include "app/FontableWidget.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPointer>
#include <QString>

class Experiment;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPainter;
class QRect;
class QTextOption;

// The base of the painted heart-rate-variability views of the record page:
// the record's analysis model (not owned), the unit RR values are shown in, a
// header row with the view's title above the content, the pens and brush the
// views paint with (taken from the theme and again on every theme change),
// and the wrapper that paints a view onto another device (the PDF report) in
// fixed light colours.
//
// Print layout: each view's paintContent places itself on the page (its
// device) at a fixed spot: the rhythmogram across the top quarter, the
// statistics table in the left third below it, the Poincaré plot and the
// pulse-range view beside it, the deviation chart and the spectrum below
// those. All six painted onto one page make the report's analysis page.
//
// The model is watched: when it is destroyed while still set, the view is
// handed none (setExperiment(nullptr)) and shows its empty state.
class BaseDataSequenceWidget : public FontableWidget
{
    Q_OBJECT
public:
    // Space above and beside the views on a printed page.
    static constexpr int printMargin = 20;
    // Colour of the titles on a printed page.
    static const QColor printTitleColor;

    explicit BaseDataSequenceWidget(QWidget *parent = nullptr);

    // The translated title of the view; empty by default.
    virtual QString title() const;
    // Stores the model; the views connect to it and rebuild their data.
    virtual void setExperiment(Experiment *experiment);
    Experiment *experiment() const;

    // Sets the unit; nothing happens when it is the current one. The caller
    // repaints.
    void setDimensionRR(AmbrelCommon::DimensionRR dimension);
    AmbrelCommon::DimensionRR dimensionRR() const { return m_dimensionRR; }
    // The unit's translated text ("BPM" or "MS" in English).
    QString dimensionText() const { return m_dimensionText; }
    int contentTop() const { return m_contentTop; }

    // The least width of the view's content. The view's minimum width is
    // that or what its header row needs, whichever is more.
    void setLeastWidth(int width);
    QSize minimumSizeHint() const override;

    // Adds a widget to the header row, after the title.
    void addHeaderWidget(QWidget *widget);
    // Puts the content widget below the header row.
    void setContentWidget(QWidget *widget, Qt::Alignment alignment = Qt::Alignment());

    // Paints the view onto a painter of another device (a page) in white,
    // black and #CCCCCC, with the font's point size taken as pixels; the
    // theme's colours are back afterwards.
    void paintForPrint(QPainter *painter);
    // Draws the title in the print title colour, 20 pixels above the rectangle.
    void drawTitle(QPainter *painter, const QRect &rect, const QTextOption &option);

    // Pens and brush as the view paints with them now.
    QPen subTextPen() const { return m_subTextPen; }
    QPen gridLinePen() const { return m_gridLinePen; }
    QPen gridSubLinePen() const { return m_gridSubLinePen; }
    QPen accentPen() const { return m_accentPen; }
    QPen textPen() const { return m_textPen; }
    QBrush backgroundBrush() const { return m_backgroundBrush; }

    static const QColor printBackgroundColor;
    static const QColor printSubTextColor;
    static const QColor printTextColor;
    static const QColor printGridLineColor;
    static const QColor printGridSubLineColor;
    static const QColor accentColor;

signals:
    void tableDataReady(QString key, double value, QString dimension);

public slots:
    void applyThemeColors();
    void updateDimensionText();

protected:
    // Called after every resize.
    virtual void onResize();
    virtual void clearData();
    // Called when the unit changed.
    virtual void onDimensionChanged();
    // Paints the view's print layout onto the painter's device.
    virtual void paintContent(QPainter *painter) = 0;

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // The size of the painter's device (the page) in device pixels.
    static QSize pageSize(QPainter *painter);
    // Stores the model (every setExperiment does) and watches for its end.
    void holdExperiment(Experiment *experiment);

    // Replaces the painter's transformation by a translation to the view's
    // place on the page.
    static void placeOnPage(QPainter *painter, qreal x, qreal y);

    QPointer<Experiment> m_experiment;
    QMetaObject::Connection m_experimentWatch;
    int m_contentTop = 32;
    int m_leastWidth = 0;
    AmbrelCommon::DimensionRR m_dimensionRR = AmbrelCommon::BPM;
    QLabel *m_titleLabel = nullptr;
    QHBoxLayout *m_headerLayout = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QString m_dimensionText;

    QPen m_subTextPen;
    QPen m_gridLinePen;
    QPen m_gridSubLinePen;
    QPen m_accentPen;
    QPen m_textPen;
    QBrush m_backgroundBrush;
};

// A widget class with a meta-object and nothing else; the program makes none.
class RRGraphic : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};
