#pragma once

#include "foundation/ConnectionHelper.h"

#include <QBrush>
#include <QList>
#include <QStringList>
#include <QWidget>

class CorvaneModel;
class RizevuCore;

// One dot per channel of the running device, labelled with the channel's
// name and coloured by the signal quality the core reports (percent): green
// from 90, yellow from 20, red below, grey without a value. The core reports
// quality only while its spectrum metering runs.
class SignalQualityWidget : public QWidget
{
    Q_OBJECT
public:
    // The model is not used.
    SignalQualityWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent = nullptr);

    QStringList dotNames() const { return m_dotNames; }
    QList<int> qualities() const { return m_qualities; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onDeviceStarted(const QStringList &names);
    void onDeviceStopped();

    ConnectionHelper m_connections;
    QStringList m_dotNames;
    QList<int> m_qualities;
    int m_dotSpacing = 1;
    int m_dotSize = 22;
    int m_labelPixelSize = 11;
    QBrush m_goodBrush{QColor(0x8B, 0xCB, 0x25), Qt::SolidPattern};
    QBrush m_badBrush{QColor(0xFD, 0x53, 0x3D), Qt::SolidPattern};
    QBrush m_fairBrush{QColor(0xFB, 0xC1, 0x25), Qt::SolidPattern};
    QBrush m_noValueBrush{QColor(0x99, 0x99, 0x99), Qt::SolidPattern};
};
