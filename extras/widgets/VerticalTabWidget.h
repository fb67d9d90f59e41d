#pragma once

#include <QTabBar>
#include <QTabWidget>

class QStyleOptionTab;
class QStylePainter;

// A tab bar for tabs on the left or right whose labels stand upright.
class VerticalTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    void drawUprightLabel(QStylePainter &painter, const QStyleOptionTab &option) const;
};

// A tab widget with its tabs on the left, labels upright.
class VerticalTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit VerticalTabWidget(QWidget *parent = nullptr);
};
