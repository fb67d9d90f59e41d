#pragma once

#include "app/window/BaseCorvaneMainWindow.h"

class CorvaneMainMenu;
class NewVersionButton;
class Page;
class PageAbout;
class PageSettings;
class QGridLayout;
class QStackedLayout;

// The program's main window: the page strip with the new-version button
// above the four pages (device, records, settings, about), the hot key that
// switches the hidden pulse-range setting CalcBloodPressure (Ctrl+Alt+P or
// Ctrl+Alt+B), and the drop of one record file (".edf" or ".bdf"), which opens
// it on the record page.
//
// The window owns the application model: its destruction destroys the model.
class CorvaneMainWindow : public BaseCorvaneMainWindow
{
    Q_OBJECT
public:
    CorvaneMainWindow(CorvaneModel *model, QWidget *parent = nullptr);
    ~CorvaneMainWindow() override;

    // Whether a drag of these URLs may be dropped: exactly one local file
    // whose suffix is "edf" or "bdf" in any letter case.
    static bool acceptsDrop(const QList<QUrl> &urls);

    CorvaneMainMenu *menu() const { return m_menu; }
    Page *devicePage() const { return m_devicePage; }
    Page *recordPage() const { return m_recordPage; }
    PageSettings *settingsPage() const { return m_settingsPage; }
    PageAbout *aboutPage() const { return m_aboutPage; }
    QWidget *currentPage() const { return m_currentPage; }
    NewVersionButton *newVersionButton() const { return m_newVersionButton; }

public slots:
    void setCurrentPage(QWidget *page);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenu();
    void onKeyPressed(Qt::Key key, bool ctrl, bool alt);

    CorvaneModel *m_model = nullptr;
    QWidget *m_currentPage = nullptr;
    QGridLayout *m_centralLayout = nullptr;
    QStackedLayout *m_pages = nullptr;
    CorvaneMainMenu *m_menu = nullptr;
    Page *m_recordPage = nullptr;
    Page *m_devicePage = nullptr;
    PageSettings *m_settingsPage = nullptr;
    PageAbout *m_aboutPage = nullptr;
    NewVersionButton *m_newVersionButton = nullptr;
};
