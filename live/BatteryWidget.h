#pragma once

#include "foundation/ConnectionHelper.h"

#include <QString>
#include <QWidget>

class RizevuCore;

// A battery glyph with the charge in percent, optionally with a caption
// above it. Bound to the core (32 x 32) it follows the running device: its
// level, a tooltip with the device name and the reported percentage, and the
// device's serial number as caption. Unbound (32 x 16) it shows what
// setLevel() gives it.
class BatteryWidget : public QWidget
{
    Q_OBJECT
public:
    // The header form; a null core makes a header-sized glyph fed by setLevel().
    BatteryWidget(RizevuCore *core, QWidget *parent);
    // The card form.
    explicit BatteryWidget(QWidget *parent = nullptr);

    // The level shown is at most 100; a negative value means no known level,
    // and nothing is drawn then.
    void setLevel(int value);
    int level() const { return m_level; }
    void setText(QString caption);
    QString text() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onBatteryLevel(int value);
    void onDeviceStopped();
    void onDeviceStarted();

    int m_level = 100;
    QString m_caption;
    ConnectionHelper m_connections;
    RizevuCore *m_core = nullptr;
};
