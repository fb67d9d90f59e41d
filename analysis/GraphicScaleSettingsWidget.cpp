/*
 * Builds the paper-scale editors. makeEditor turns each settings property into a
 * PropertyListControl headed by a 24-pixel icon. The widget lays the pair out by view mode, and
 * the cog button embeds a vertical pair in its drop-down menu through a QWidgetAction.
 */
#include "analysis/GraphicScaleSettingsWidget.h"

#include "kit/StyleHelper.h"
#include "kit/properties/PropertyListControl.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

GraphicScaleSettingsWidget::GraphicScaleSettingsWidget(AbstractSettings *settings, QString horizontalProperty,
                                                       QString verticalProperty, int viewMode, QWidget *parent)
    : QWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
    QBoxLayout *layout = nullptr;
    // Only 0 and 2 choose a layout; for any other mode layout stays null and the else branch below
    // runs.
    if (viewMode == 0)
        layout = new QHBoxLayout(this);
    else if (viewMode == 2)
        layout = new QVBoxLayout(this);
    m_horizontal = makeEditor(settings, horizontalProperty, QStringLiteral(":/Images/arrow-left-right.svg"));
    m_vertical = makeEditor(settings, verticalProperty, QStringLiteral(":/Images/arrow-up-down.svg"));
    if (layout) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(m_horizontal);
        layout->addWidget(m_vertical);
    } else {
        // With no layout to adopt them, the editors are made children here, as addWidget would
        // otherwise do.
        m_horizontal->setParent(this);
        m_vertical->setParent(this);
    }
}

PropertyListControl *GraphicScaleSettingsWidget::makeEditor(AbstractSettings *settings, const QString &property,
                                                            const QString &icon)
{
    auto *editor = new PropertyListControl(settings, property, PropertyListControl::ViewMode_Property);
    auto *header = new QLabel();
    header->setFixedSize(24, 24);
    StyleHelper::SetLabelIcon(header, icon, QStringLiteral("#FFF"));
    editor->substituteHeader(property, header, Qt::Alignment());
    // The minimum is cleared first and the height then raised, leaving a least width of 0 and a
    // least height of 30.
    editor->setMinimumSize(0, 0);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setMinimumHeight(30);
    return editor;
}

ECGGraphicSettingsButton::ECGGraphicSettingsButton(AbstractSettings *settings, QWidget *parent)
    : QPushButton(parent)
{
    // The icon follows the theme (black on light, white on dark).
    StyleHelper::SetButtonIcon(this, QStringLiteral(":/Images/cog.svg"), QStringLiteral("#FFF"));
    setFlat(true);
    setIconSize(QSize(20, 20));

    auto *menu = new QMenu(this);
    // The panel becomes the action's default widget, so the menu shows the title and editors
    // instead of a text entry; the stretch keeps them at the panel's top.
    auto *action = new QWidgetAction(this);
    auto *panel = new QWidget();
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(tr("Настройки")));
    m_scales = new GraphicScaleSettingsWidget(settings, QStringLiteral("VisualXOfflineMMPerSecond"),
                                              QStringLiteral("VisualYOfflineScaleMKVPerMM"), 2);
    layout->addWidget(m_scales);
    layout->addStretch();
    action->setDefaultWidget(panel);
    menu->addAction(action);
    setMenu(menu);
}
