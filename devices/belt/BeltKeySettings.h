#pragma once

#include "devices/belt/LinvaraDevice.h"
#include "foundation/settings/KRSettings.h"

#include <QString>

// The signing keys of the belt and sensor families, each 32 hexadecimal digits
// (16 bytes). They are provisioned per installation in a settings file of
// their own (normally "BeltKeys.xml" beside the application settings) and are
// not part of the program: both are empty by default, the program never writes
// the file, and the values never go to the debug output.
//
// Every load and change installs the keys in LinvaraDevice; a text that is not
// 32 hexadecimal digits leaves its family without a key, so its devices are
// not started.
class BeltKeySettings : public KRSettings
{
    Q_OBJECT

    Q_CLASSINFO("BeltFamilyKeyCategory", "Devices")
    Q_CLASSINFO("BeltFamilyKeyEditable", "true")
    Q_CLASSINFO("BeltFamilyKeyNotVisible", "true")
    Q_CLASSINFO("BeltFamilyKeyDefault", "\"\"")
    Q_PROPERTY(QString BeltFamilyKey READ getBeltFamilyKey WRITE setBeltFamilyKey RESET resetBeltFamilyKey NOTIFY
                   changedBeltFamilyKey)

    Q_CLASSINFO("SensorFamilyKeyCategory", "Devices")
    Q_CLASSINFO("SensorFamilyKeyEditable", "true")
    Q_CLASSINFO("SensorFamilyKeyNotVisible", "true")
    Q_CLASSINFO("SensorFamilyKeyDefault", "\"\"")
    Q_PROPERTY(QString SensorFamilyKey READ getSensorFamilyKey WRITE setSensorFamilyKey RESET resetSensorFamilyKey
                   NOTIFY changedSensorFamilyKey)

public:
    static QString defaultFileName() { return QStringLiteral("BeltKeys.xml"); }

    // Reads the file when it exists and installs the keys.
    explicit BeltKeySettings(QString filePath, QObject *parent = nullptr);

    Q_INVOKABLE QString getBeltFamilyKey() const { return beltKey; }
    Q_INVOKABLE QString getSensorFamilyKey() const { return sensorKey; }

    // The 16 key bytes of a text of 32 hexadecimal digits (blanks around it
    // ignored); empty for any other text.
    static QByteArray keyFromText(const QString &text);

    // Installs both keys in LinvaraDevice; returns how many families have one.
    int apply() const;

public slots:
    void setBeltFamilyKey(QString value);
    void setSensorFamilyKey(QString value);
    void resetBeltFamilyKey();
    void resetSensorFamilyKey();

signals:
    void changedBeltFamilyKey(QString value);
    void changedSensorFamilyKey(QString value);

private:
    QString beltKey;
    QString sensorKey;
};
