/*
 * Builds a property editor for the ECGTemplate entry of the application model's settings, drops
 * its header and fills the widget with it edge to edge.
 */
#include "live/ECGTemplateSelector.h"

#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "kit/properties/PropertyListControl.h"

#include <QVBoxLayout>

ECGTemplateSelector::ECGTemplateSelector(QWidget *parent) : QWidget(parent)
{
    CorvaneModel *model = CorvaneModel::Instance();
    // Returning here leaves m_control null and sets no layout, so callers of control() must check
    // for null.
    if (!model || !model->settings())
        return;
    const QString name = QStringLiteral("ECGTemplate");
    m_control = new PropertyListControl(model->settings(), name, PropertyListControl::ViewMode_Property);
    m_control->setMinimumHeight(32);
    m_control->substituteHeader(name, nullptr);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_control);
    setContentsMargins(0, 0, 0, 0);
}
