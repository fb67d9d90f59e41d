#pragma once

#include <QSlider>

// A slider (horizontal by default) that jumps to a left-clicked position and
// ignores the wheel; a right press beside the handle is reported.
class DirectJumpSlider : public QSlider
{
    Q_OBJECT
public:
    explicit DirectJumpSlider(QWidget *parent = nullptr);

    // Whether wheel turns go on to the parent widget instead of stopping here.
    void setPassWheel(bool pass) { m_passWheel = pass; }
    bool passesWheel() const { return m_passWheel; }

signals:
    void rightButtonPressed();
    void sliderJump(int pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_passWheel = false;
};
