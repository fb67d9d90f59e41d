#pragma once

#include "live/DeviceHeaderedWidget.h"

#include <QList>

class DataFiltersWidget;
class MenuButton;
class PropertyListControl;
class SignalGraphic;

// The live view of the running device: the sweep as content and, in the
// header, the "Annotations" menu with the record labels, a settings menu
// with the scale, filter and drawing controls, and the pause button.
//
// The two scale settings (VisualXSeconds across, VisualYScale upwards) are
// stepped by the mouse wheel over the sweep (Control: vertical, Alt:
// horizontal) and by Ctrl+arrow keys on the main window while the view is
// visible. A key steps a scale once however many live views are shown.
class SignalViewerWidget : public DeviceHeaderedWidget
{
    Q_OBJECT
public:
    // A null model or core leaves the view empty.
    SignalViewerWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent = nullptr);
    ~SignalViewerWidget() override;

    // The vertical scale in signal units per millimetre (setting VisualYScale).
    void setUnitsPerMm(float value);
    // The sweep speed in millimetres per second (setting VisualXSeconds).
    void setMmPerSecond(float value);
    void setSamplingRate(float rate);
    // Draws a block that has one list per channel of the view and hides the
    // waiting text; a block of another width is dropped and the text stays.
    void addData(QList<QList<float>> block);
    // Shows the waiting text again.
    void startWaiting();
    // Puts the montage's visual scale of each visible channel on the sweep.
    void syncChannelScales();
    // Gives the sweep the theme's colours.
    void applyThemeColors();

    SignalGraphic *graphic() const { return m_graphic; }
    DataFiltersWidget *filtersWidget() const { return m_filters; }
    PropertyListControl *horizontalScaleControl() const { return m_horizontalScale; }
    PropertyListControl *verticalScaleControl() const { return m_verticalScale; }
    PropertyListControl *antialiasingControl() const { return m_antialiasing; }
    PropertyListControl *rawModeControl() const { return m_rawMode; }
    MenuButton *annotationsButton() const { return m_annotationsButton; }

signals:
    void applyFilters();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void onPause() override;
    void onContinue() override;
    void onChannelsSet() override;
    void onChannelsFiltered() override;

private:
    void onSettingChanged(const QString &name);
    void applyDrawingSettings();
    void onWheel(int delta, bool ctrl, bool alt);
    void onWindowKey(Qt::Key key, bool ctrl, bool &decline);
    void resumeOnResize();

    SignalGraphic *m_graphic = nullptr;
    DataFiltersWidget *m_filters = nullptr;
    PropertyListControl *m_horizontalScale = nullptr;
    PropertyListControl *m_verticalScale = nullptr;
    PropertyListControl *m_antialiasing = nullptr;
    PropertyListControl *m_rawMode = nullptr;
    MenuButton *m_annotationsButton = nullptr;
    bool m_waiting = false;
};
