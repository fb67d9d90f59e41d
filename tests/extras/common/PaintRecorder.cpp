/*
 * Provides a paint device whose engine draws nothing and instead logs each drawing call as a
 * PaintOp. Each op carries the pen, brush and font in effect, and its geometry is mapped through
 * the current transform into device coordinates. QPainter reports state changes through
 * updateState before it draws, so each op takes a snapshot of the latest state. PaintRecorder owns
 * the engine, exposes the log through ops, texts and findText, and reports itself as a 96 dpi
 * device of the given size. clear empties the log between paints.
 */
#include "PaintRecorder.h"

#include <QPainter>
#include <QTextItem>

namespace {

class RecordingEngine : public QPaintEngine
{
public:
    // Claiming every feature means QPainter passes calls here as issued instead of emulating
    // unsupported ones through other calls.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<PaintOp> ops;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        // Only the dirty parts are copied; the rest keep their earlier values, so a pen set once
        // applies to every later op until it changes.
        const QPaintEngine::DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyFont)
            m_font = state.font();
        if (flags & DirtyTransform)
            m_transform = state.transform();
    }

    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        PaintOp op = make(PaintOp::Text);
        op.text = textItem.text();
        // Only the start point is mapped. The font is then replaced by the text item's own font
        // instead of the painter-state font set in make.
        op.point = m_transform.map(p);
        op.font = textItem.font();
        ops.append(op);
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintOp op = make(PaintOp::Line);
            op.line = m_transform.map(lines[i]);
            ops.append(op);
        }
    }
    // Integer overloads convert to floating point and reuse the QLineF path, so the same ops are
    // recorded whichever form the caller uses.
    void drawLines(const QLine *lines, int count) override
    {
        const QList<QLineF> converted(lines, lines + count);
        drawLines(converted.constData(), count);
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintOp op = make(PaintOp::Rect);
            // mapRect gives the bounding box of the transformed rectangle, so under a rotation the
            // recorded rect is larger than the shape drawn.
            op.rect = m_transform.mapRect(rects[i]);
            ops.append(op);
        }
    }
    void drawRects(const QRect *rects, int count) override
    {
        const QList<QRectF> converted(rects, rects + count);
        drawRects(converted.constData(), count);
    }
    void drawEllipse(const QRectF &rect) override
    {
        PaintOp op = make(PaintOp::Ellipse);
        op.rect = m_transform.mapRect(rect);
        ops.append(op);
    }
    void drawEllipse(const QRect &rect) override { drawEllipse(QRectF(rect)); }
    // Paths and polygons keep only the bounding box of their transformed shape, and both are
    // recorded as Path.
    void drawPath(const QPainterPath &path) override
    {
        PaintOp op = make(PaintOp::Path);
        op.rect = m_transform.map(path).boundingRect();
        ops.append(op);
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        PaintOp op = make(PaintOp::Path);
        op.rect = m_transform.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect();
        ops.append(op);
    }
    // Pixmaps leave no op in the log.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

private:
    PaintOp make(PaintOp::Kind kind) const
    {
        PaintOp op;
        op.kind = kind;
        op.pen = m_pen;
        op.brush = m_brush;
        op.font = m_font;
        return op;
    }

    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QTransform m_transform;
};

} // namespace

PaintRecorder::PaintRecorder(QSize size) : m_size(size), m_engine(std::make_unique<RecordingEngine>()) {}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine *PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

QList<PaintOp> PaintRecorder::ops() const
{
    // Returns a copy of the log, so later painting does not change a list already returned.
    return static_cast<RecordingEngine *>(m_engine.get())->ops;
}

QList<PaintOp> PaintRecorder::ops(PaintOp::Kind kind) const
{
    QList<PaintOp> result;
    for (const PaintOp &op : ops()) {
        if (op.kind == kind)
            result.append(op);
    }
    return result;
}

QStringList PaintRecorder::texts() const
{
    QStringList result;
    for (const PaintOp &op : ops(PaintOp::Text))
        result.append(op.text);
    return result;
}

const PaintOp *PaintRecorder::findText(const QString &text) const
{
    // Iterates the engine's own list by reference so the returned pointer points into the live
    // log. The pointer lasts only until the next recorded op or clear.
    const QList<PaintOp> &all = static_cast<RecordingEngine *>(m_engine.get())->ops;
    for (const PaintOp &op : all) {
        if (op.kind == PaintOp::Text && op.text == text)
            return &op;
    }
    return nullptr;
}

void PaintRecorder::clear()
{
    static_cast<RecordingEngine *>(m_engine.get())->ops.clear();
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Converts pixels to millimetres at 96 dpi (25.4/96 = 254/960), truncating; for example,
        // 960 pixels give 254 mm and 100 pixels give 26 mm.
        return m_size.width() * 254 / 960;
    case PdmHeightMM:
        return m_size.height() * 254 / 960;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // The scaled form of the ratio 1 reported for PdmDevicePixelRatio.
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}
