#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>

class CorvaneModel;
class GlobalConsoleTotalWidget;
class Page;

// The shell of the program's main window: its title and sizes, full screen
// following the setting FullScreen, the hidden hot keys (a second device
// window, the debug console, full screen), the question that follows a change
// of the interface language, and the closing order.
//
// Hot keys act on key release. Every other released key is reported through
// keyPressed; a receiver that sets decline marks the key event as not
// accepted.
class BaseCorvaneMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    BaseCorvaneMainWindow(CorvaneModel *model, QWidget *parent = nullptr);
    ~BaseCorvaneMainWindow() override;

    // The main window; null before one exists and after it is gone.
    static BaseCorvaneMainWindow *Instance();

    // The window geometry of full screen on a screen: the whole screen
    // except its bottom pixel row.
    static QRect fullScreenGeometry(const QRect &screen);
    // The remembered normal geometry brought back onto a screen: its top edge
    // moved into [top + 40, bottom - 99], its left edge to at least left + 30
    // (the opposite edges stay where they are).
    static QRect restoredGeometry(const QRect &normal, const QRect &screen);

    // The open console and second device window; null while none is open.
    GlobalConsoleTotalWidget *consoleWindow() const;
    Page *deviceWindow() const;

public slots:
    // Opens (and raises) or closes the second device window: a device page of
    // its own, maximised on another screen when there is one. It is destroyed
    // when closed; the next call makes a new one.
    void showDeviceWindow(bool show);
    // Opens (and raises) or closes the debug console window, destroyed when closed.
    void showConsole(bool show);
    // Puts the window into the state the setting FullScreen asks for.
    void applyFullScreen();

signals:
    void startupShown();
    void closing();
    void keyPressed(Qt::Key key, bool ctrl, bool alt, bool &decline);

protected:
    // Called for every released key that is no hot key, before keyPressed.
    virtual void onKeyRelease(QKeyEvent *event);
    virtual bool canClose();

    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Destroys the console and the second device window when they are open.
    void closeSideWindows();

    CorvaneModel *m_baseModel = nullptr;

private:
    void languageChanged();
    // Handles the hot key; false when the key is none.
    bool handleHotKey(QKeyEvent *event);

    QPointer<GlobalConsoleTotalWidget> m_console;
    QPointer<Page> m_deviceWindow;
    bool m_shown = false;
};
