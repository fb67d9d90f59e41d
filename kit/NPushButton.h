#pragma once

#include <QPushButton>

// A push button that reports hovering, enabling and showing as signals and
// shows the pointing-hand cursor. A double click is reported and does not
// press the button a second time.
class NPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit NPushButton(QWidget *parent = nullptr);
    explicit NPushButton(const QString &text, QWidget *parent = nullptr);
    NPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
    NPushButton(const QIcon &icon, const QString &text, const QString &objectName, QWidget *parent = nullptr);
    ~NPushButton() override;

    bool isHovered() const { return m_hovered; }

signals:
    void mouseHover();
    void mouseLeft();
    void mouseHoverChanged(bool hovered);
    void disabled();
    void enabled();
    void enabledStateChanged(bool enabled);
    void doubleClicked();
    void onHidden();
    void onShown();
    void onVisibleChanged(bool visible);

public slots:
    void enable();
    void disable();
    void setEnabledState(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setUp();

    bool m_hovered = false;
};
