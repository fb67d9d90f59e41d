#pragma once

#include <QPointer>
#include <QWidget>

class AbstractSettings;
class MontageEditor;
class PropertyListControl;
class QPushButton;
class RizevuCore;

// The filter editor of the live view's settings menu: the high-pass,
// low-pass and band-stop cut-offs of the application settings, an "Apply"
// button that asks for them to reach the core, and a button that opens the
// per-channel montage window of the running device.
//
// The editor only writes the settings; whoever listens to apply() hands
// them to the core. There is one montage window for the whole program.
class DataFiltersWidget : public QWidget
{
    Q_OBJECT
public:
    // A null settings object or core leaves the editor empty.
    DataFiltersWidget(AbstractSettings *settings, RizevuCore *core, QWidget *parent = nullptr);

    // The montage window now open; null while none is.
    static MontageEditor *montageWindow();

    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *montageButton() const { return m_montageButton; }
    // The editors of "HPF", "LPF" and "BSF", in this order.
    QList<PropertyListControl *> filterControls() const { return m_controls; }

signals:
    void apply();

private:
    // Opens the montage window unless one is open.
    void openMontageWindow();

    QPointer<RizevuCore> m_core;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_montageButton = nullptr;
    QList<PropertyListControl *> m_controls;
};
