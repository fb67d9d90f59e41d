#pragma once

#include "core/RizevuCore.h"
#include "foundation/ConnectionHelper.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class CorvaneDeviceButton;
class CorvaneModel;
class IconWidget;
class NScrollViewer;
class NTimer;
class QLabel;
class QLineEdit;
class QPushButton;

// The panel in which the user searches for devices: one card per found
// device name, in the order found, filtered by a text; the search button
// (which also shows a running search) and, while a device runs, the stop
// button in its place; a warning while the computer's Bluetooth adapter is
// missing or off; why the last recording ended or failed (a stop or search
// ends the recording of the running device); and a message over the whole
// panel while a device starts.
// It owns no device logic: it follows the core's signals (queued) and asks
// the core for the found devices and the search state.
//
// The device page creates it once on the model and the core:
//   new DeviceSearchWidget(model, core, parent)
// A null model or core gives an empty panel that follows nothing.
class DeviceSearchWidget : public QWidget
{
    Q_OBJECT
public:
    // How long the connecting message stays without a device start, and how
    // often the Bluetooth adapter is checked, in ms; read at construction
    // (tests shorten them).
    static int connectingTimeoutMs;
    static int adapterPollMs;

    DeviceSearchWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent = nullptr);
    ~DeviceSearchWidget() override;

    QList<CorvaneDeviceButton *> cards() const { return m_cards; }
    QString filterText() const { return m_filterText; }

    QLineEdit *filterEdit() const { return m_filterEdit; }
    QPushButton *searchButton() const { return m_searchButton; }
    QLabel *searchText() const { return m_searchText; }
    IconWidget *searchIcon() const { return m_searchIcon; }
    QPushButton *stopButton() const { return m_stopButton; }
    QPushButton *bluetoothWarning() const { return m_bluetoothWarning; }
    // Why the last recording ended or failed (its device was stopped or
    // changed, a file of it could not be written); hidden until then and
    // again once a recording starts.
    QLabel *recordMessage() const { return m_recordMessage; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QLabel *connectingOverlay() const { return m_overlay; }

private:
    void addDeviceCard(DeviceInfo info);
    void applyFilter(QString text);
    void refreshState(bool clear);
    void styleConnectingOverlay();
    void checkBluetooth();
    void startSearch();

    CorvaneModel *m_model = nullptr;
    QPointer<RizevuCore> m_core;
    QStringList m_names;
    QList<CorvaneDeviceButton *> m_cards;
    QLabel *m_emptyLabel = nullptr;
    QLabel *m_overlay = nullptr;
    NTimer *m_overlayTimer = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    ConnectionHelper m_connections;
    QPushButton *m_bluetoothWarning = nullptr;
    QLabel *m_recordMessage = nullptr;
    NTimer *m_adapterTimer = nullptr;
    QPushButton *m_searchButton = nullptr;
    IconWidget *m_searchIcon = nullptr;
    QLabel *m_searchText = nullptr;
    QPushButton *m_stopButton = nullptr;
    NScrollViewer *m_scroll = nullptr;
    QString m_filterText;
    bool m_initialised = false;
};
