/*
 * Declares a round two-state widget whose checked state and two colours are Qt properties, each
 * with its own change signal.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A filled circle that switches between two colours on a left click.
class RoundToggle : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isChecked READ getIsChecked WRITE setIsChecked NOTIFY isCheckedChanged)
    Q_PROPERTY(QColor untoggledColor READ getUntoggledColor WRITE setUntoggledColor NOTIFY untoggledColorChanged)
    Q_PROPERTY(QColor toggledColor READ getToggledColor WRITE setToggledColor NOTIFY toggledColorChanged)
public:
    explicit RoundToggle(QWidget *parent = nullptr);

    bool getIsChecked() const { return m_isChecked; }
    QColor getUntoggledColor() const { return m_untoggledColor; }
    QColor getToggledColor() const { return m_toggledColor; }
    // The colours apply from the next repaint.
    void setUntoggledColor(QColor color);
    void setToggledColor(QColor color);

public slots:
    // It is a slot, so a signal from another object can drive the state. It emits only on a real
    // change.
    void setIsChecked(bool checked);

signals:
    void isCheckedChanged(bool checked);
    // Emitted on every colour setter call, even when the colour stays the same.
    void untoggledColorChanged(QColor color);
    void toggledColorChanged(QColor color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_isChecked = false;
    QColor m_untoggledColor = QColor(Qt::red);
    // Qt resolves the name "green" to a colour when the object is created.
    QColor m_toggledColor = QColor("green");
};
