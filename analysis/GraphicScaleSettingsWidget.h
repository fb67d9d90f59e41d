#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

class AbstractSettings;
class PropertyListControl;

// Editors of the paper scale of the ECG view: the paper speed (mm/s) and the
// vertical scale (µV/mm), two properties of a settings object, each headed by
// an arrow icon instead of its name. Editing changes the setting; the view
// follows the setting's change signal.
class GraphicScaleSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    // viewMode 0 puts the editors side by side, 2 one above the other (any
    // other value gives no layout). The horizontal property comes first.
    GraphicScaleSettingsWidget(AbstractSettings *settings, QString horizontalProperty, QString verticalProperty,
                               int viewMode, QWidget *parent = nullptr);

    PropertyListControl *horizontalEditor() const { return m_horizontal; }
    PropertyListControl *verticalEditor() const { return m_vertical; }

private:
    PropertyListControl *makeEditor(AbstractSettings *settings, const QString &property, const QString &icon);

    PropertyListControl *m_horizontal = nullptr;
    PropertyListControl *m_vertical = nullptr;
};

// A flat cog button whose menu holds a title and both scale editors of the
// application's ECG view ("VisualXOfflineMMPerSecond", "VisualYOfflineScaleMKVPerMM").
class ECGGraphicSettingsButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ECGGraphicSettingsButton(AbstractSettings *settings, QWidget *parent = nullptr);

    GraphicScaleSettingsWidget *scaleWidget() const { return m_scales; }

private:
    GraphicScaleSettingsWidget *m_scales = nullptr;
};
