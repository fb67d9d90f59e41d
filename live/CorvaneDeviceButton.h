#pragma once

#include "core/RizevuCore.h"
#include "devices/DeviceInfo.h"
#include "foundation/ConnectionHelper.h"

#include <QPointer>
#include <QPushButton>
#include <QString>

class BatteryWidget;
class QLabel;

// The card of one found device in the device search panel: a picture of the
// device type, the name, the running device's battery, an optional line with
// the montage and rate (which opens the montage files of the device), the
// favourite star and the line of the favourite's automatic-start countdown.
// A click starts the device. The card keeps the device's offer as it was
// found and never refreshes it.
//
// The favourite is the device itself: the star stores its name and its
// Bluetooth address, and the countdown line shows only on the card of the
// device that matches both.
class CorvaneDeviceButton : public QPushButton
{
    Q_OBJECT
public:
    CorvaneDeviceButton(DeviceInfo info, RizevuCore *core, QWidget *parent = nullptr);

    QString deviceName() const { return m_info.name; }
    DeviceInfo deviceInfo() const { return m_info; }

    // The picture of a device type, chosen from the device name (ignoring case).
    static QString picturePath(const QString &deviceName);
    // The montage and rate line, e.g. "Automontage, 1ch@1000Hz"; a virtual
    // device has no montage part, and a device without modes no rate part.
    static QString modeText(const DeviceInfo &info);

    QPushButton *pictureButton() const { return m_picture; }
    QLabel *nameLabel() const { return m_name; }
    BatteryWidget *battery() const { return m_battery; }
    QPushButton *modeLine() const { return m_modeLine; }
    QPushButton *favoriteStar() const { return m_star; }
    QPushButton *countdownLine() const { return m_countdown; }

signals:
    // After every click, with the device name.
    void selected(QString serialNumber);
    // Declared for callers that follow favourites; the favourite itself goes
    // to the application model.
    void markedFavorite(QString serialNumber);

private:
    void startDevice();
    void openMontageEditor();
    void showCountdown(int seconds);
    void showBattery(int level);
    void showFavorite();

    DeviceInfo m_info;
    QPointer<RizevuCore> m_core;
    ConnectionHelper m_connections;
    QPushButton *m_picture = nullptr;
    QLabel *m_name = nullptr;
    BatteryWidget *m_battery = nullptr;
    QPushButton *m_modeLine = nullptr;
    QPushButton *m_star = nullptr;
    QPushButton *m_countdown = nullptr;
};
