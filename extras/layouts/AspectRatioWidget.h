#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

class NRectangle;
class QGridLayout;

// Keeps an inner widget at a fixed aspect ratio (width / height), as large
// as the widget allows, and reports its scale against an original size.
class AspectRatioWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AspectRatioWidget(QWidget *parent = nullptr);
    AspectRatioWidget(double aspectRatio, QWidget *parent = nullptr);
    AspectRatioWidget(double width, double height, QWidget *parent = nullptr);

    void setAspectRatio(double ratio);
    // Also the original size the scale is measured against; a side of 0 is ignored.
    void setAspectRatio(double width, double height);
    void setAspectRatio(QSize size);
    // Replaces (and deletes) the previous inner widget; null leaves none.
    void setInnerWidget(QWidget *widget);
    void setInnerAlignment(Qt::Alignment alignment);
    void setCommonBackground(QColor color);
    void setInnerBackground(QColor color);

    double getAspectRatio() const { return m_aspectRatio; }
    QSize getOriginalSize() const { return m_originalSize; }
    double getCurrentScale() const { return m_currentScale; }
    QWidget *innerWidget() const { return m_innerWidget; }
    NRectangle *frame() const { return m_frame; }

signals:
    void resized(int resizedWidth, int resizedHeight);
    void changedScale(double scale);
    void changedAspectRatio(double scale);
    void changedOriginalSize(double width, double height);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
    void rebuild();

    double m_aspectRatio = 0;
    double m_currentScale = 0;
    bool m_hasOriginalSize = false;
    QSize m_originalSize = QSize(-1, -1);
    QWidget *m_innerWidget = nullptr;
    QGridLayout *m_innerLayout = nullptr;
    QGridLayout *m_containerLayout = nullptr;
    NRectangle *m_frame = nullptr;
};
