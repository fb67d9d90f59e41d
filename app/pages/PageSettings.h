#pragma once

#include "app/window/Page.h"

class PropertyListControl;
class PropertyTabWidget;

// The third page of the main window: the application settings in a tabbed
// editor, one tab per category, with the virtual-device settings below the
// rows of the last tab while both AdvancedSettings and DeviceDebug are on.
// Every edit goes straight into the settings, which save themselves.
class PageSettings : public Page
{
    Q_OBJECT
public:
    explicit PageSettings(CorvaneModel *model, QWidget *parent = nullptr);

    PropertyTabWidget *editor() const { return m_editor; }
    PropertyListControl *virtualDevices() const { return m_virtualDevices; }

private:
    void updateVirtualDevices();

    PropertyTabWidget *m_editor = nullptr;
    PropertyListControl *m_virtualDevices = nullptr;
};
