/*
 * Shows the tabbed settings editor with the virtual-device list appended to its last tab. The list
 * is visible only while DeviceDebug and AdvancedSettings are both on, and visibility is rechecked
 * whenever either setting changes.
 */
#include "app/pages/PageSettings.h"

#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "kit/properties/PropertyListControl.h"
#include "kit/properties/PropertyTabWidget.h"

#include <QVBoxLayout>

PageSettings::PageSettings(CorvaneModel *model, QWidget *parent) : Page(model, parent)
{
    CorvaneSettings *settings = model->settings();

    m_editor = new PropertyTabWidget(settings, nullptr);
    m_editor->setPadding(8);
    m_editor->setContentsMargins(8, 8, 8, 8);

    m_virtualDevices = new PropertyListControl(settings->virtualDevicesSettings(), QString(),
                                               PropertyListControl::ViewMode_AllPlain, nullptr);
    m_virtualDevices->setPadding(0);
    m_virtualDevices->setContentsMargins(0, 0, 0, 0);

    setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_editor);

    // Below the rows of the last tab, the one that holds DeviceDebug.
    m_editor->addWidgetToLayout(m_editor->tabCount() - 1, m_virtualDevices, -1, 0, 1, 2);

    // Runs once before the connections are made, so the first view already matches the stored
    // settings.
    updateVirtualDevices();
    connections << connect(settings, &BaseCorvaneSettings::changedDeviceDebug, this,
                           &PageSettings::updateVirtualDevices);
    connections << connect(settings, &BaseCorvaneSettings::changedAdvancedSettings, this,
                           &PageSettings::updateVirtualDevices);
}

void PageSettings::updateVirtualDevices()
{
    const CorvaneSettings *settings = m_model->settings();
    // Both switches must be on; turning off either one hides the list.
    m_virtualDevices->setVisible(settings->getDeviceDebug() && settings->getAdvancedSettings());
    // Asks the editor to recompute its size after the list appears or hides.
    m_editor->updateGeometry();
}
