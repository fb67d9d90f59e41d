#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

// A widget that turns mouse presses into click signals, can be highlighted,
// and lets a receiver of closing() refuse a close.
class ClickableWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool IsHighlighted READ getIsHighlighted WRITE setIsHighlighted NOTIFY changedIsHighlighted)
public:
    explicit ClickableWidget(QWidget *parent = nullptr);

    static const QColor HighlightColor;

    bool getIsHighlighted() const { return m_isHighlighted; }
    void setIsHighlighted(bool highlighted);

public slots:
    void highlight();
    void unhighlight();

signals:
    void changedIsHighlighted(bool value);
    void clicked(int clickCount);
    void clickedWithPos(int clickCount, QPoint pos);
    void doubleClicked();
    void released();
    void rightClicked();
    // A receiver that sets cancel keeps the widget open.
    void closing(bool &cancel);
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintHighlight(bool highlighted);

    bool m_isHighlighted = false;
    // Whether the background was set by a (un)highlight; a theme switch
    // restores the palette the widget had when it was first styled, so the
    // background is set again after one.
    bool m_backgroundSet = false;
};
