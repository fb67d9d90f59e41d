#pragma once
// A paint device that keeps what is painted on it as a list of operations
// (texts with their baseline position, lines, rectangles, ellipses and paths,
// in device coordinates, with the pen and brush in effect) instead of pixels.
// Widgets are rendered onto it with QWidget::render(&recorder).

#include <QBrush>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <memory>

struct PaintOp
{
    enum Kind { Text, Line, Rect, Ellipse, Path };
    Kind kind = Text;
    QString text;     // Text
    QPointF point;    // Text: start of the baseline
    QLineF line;      // Line
    QRectF rect;      // Rect, Ellipse, Path (its bounds)
    QPen pen;
    QBrush brush;
    QFont font;
};

class PaintRecorder : public QPaintDevice
{
public:
    explicit PaintRecorder(QSize size);
    ~PaintRecorder() override;

    QPaintEngine *paintEngine() const override;
    QList<PaintOp> ops() const;
    QList<PaintOp> ops(PaintOp::Kind kind) const;
    // The texts in painting order.
    QStringList texts() const;
    // The first text operation with this text; null when there is none.
    const PaintOp *findText(const QString &text) const;
    void clear();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    std::unique_ptr<QPaintEngine> m_engine;
};
