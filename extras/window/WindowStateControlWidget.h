#pragma once

#include "foundation/ConnectionHelper.h"

#include <QPointer>
#include <QWidget>

class KRMainWindow;
class QPushButton;

// A strip of minimise, maximise-or-restore and close buttons that drives a
// KRMainWindow; the maximise button's icon follows the window's state
// changes. Without a window the buttons do nothing.
class WindowStateControlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WindowStateControlWidget(KRMainWindow *window, QWidget *parent = nullptr);
    ~WindowStateControlWidget() override;

    QPushButton *minimizeButton() const { return m_minimizeButton; }
    QPushButton *maximizeButton() const { return m_maximizeButton; }
    QPushButton *closeButton() const { return m_closeButton; }

private:
    QPushButton *makeButton(const QString &text, const QString &iconPath);

    QPushButton *m_minimizeButton = nullptr;
    QPushButton *m_maximizeButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    ConnectionHelper m_connections;
    QPointer<KRMainWindow> m_window;
};
