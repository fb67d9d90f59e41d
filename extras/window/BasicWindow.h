#pragma once

#include <QMainWindow>

class QCloseEvent;

// A main window that announces its closing with the close event; the window
// closes whatever the receivers do with the event.
class BasicWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit BasicWindow(QWidget *parent = nullptr);

signals:
    void closing(BasicWindow *sender, QCloseEvent *e);

protected:
    void closeEvent(QCloseEvent *event) override;
};
