#pragma once

#include <QMainWindow>

// A main window that reports its state changes (with the state before the
// change), its closing and its resizing. It never refuses to close.
class KRMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit KRMainWindow(QWidget *parent = nullptr);

signals:
    void windowStateChanged(Qt::WindowStates state);
    void closing();
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
};
