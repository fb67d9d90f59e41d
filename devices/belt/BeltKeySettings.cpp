/*
 * Holds the two family keys as text properties and pushes them into LinvaraDevice. The constructor
 * loads the file. Each reload, and each setter called outside a load, converts the text with
 * keyFromText() and installs it through apply().
 */
#include "devices/belt/BeltKeySettings.h"

#include <QDebug>
#include <QRegularExpression>

BeltKeySettings::BeltKeySettings(QString filePath, QObject *parent)
    : KRSettings(filePath, false, parent, KRSettings::XML)
{
    // Connected before reload() is called, so a reloaded signal raised by that first load is not
    // missed.
    connect(this, &KRSettings::reloaded, this, [this] { apply(); });
    if (!filePath.isEmpty())
        reload();
    // Runs even without a file: both texts are then empty, so both families end up without a key.
    apply();
}

QByteArray BeltKeySettings::keyFromText(const QString &text)
{
    static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    const QString trimmed = text.trimmed();
    if (!hex32.match(trimmed).hasMatch())
        return {};
    return QByteArray::fromHex(trimmed.toLatin1());
}

int BeltKeySettings::apply() const
{
    int installed = 0;
    const struct
    {
        LinvaraDevice::LinvaraType type;
        const QString &text;
        const char *name;
    } keys[] = {{LinvaraDevice::BeltFamily, beltKey, "BeltFamilyKey"},
                {LinvaraDevice::SensorFamily, sensorKey, "SensorFamilyKey"}};
    for (const auto &k : keys) {
        const QByteArray key = keyFromText(k.text);
        // setFamilyKey() stores an empty key for invalid text, so a bad value also clears a key
        // set earlier. Only the property name is logged, never its text.
        if (LinvaraDevice::setFamilyKey(k.type, key))
            ++installed;
        else if (!k.text.trimmed().isEmpty())
            qDebug() << k.name << "is not 32 hexadecimal digits; the key is not used";
    }
    return installed;
}

void BeltKeySettings::setBeltFamilyKey(QString value)
{
    if (value == beltKey)
        return;
    beltKey = value;
    emit changedBeltFamilyKey(value);
    changedProperty(QStringLiteral("BeltFamilyKey"));
    // During a load the keys are left to the reloaded handler.
    if (!isLoading())
        apply();
}

void BeltKeySettings::setSensorFamilyKey(QString value)
{
    if (value == sensorKey)
        return;
    sensorKey = value;
    emit changedSensorFamilyKey(value);
    changedProperty(QStringLiteral("SensorFamilyKey"));
    if (!isLoading())
        apply();
}

void BeltKeySettings::resetBeltFamilyKey()
{
    setBeltFamilyKey(QString());
}

void BeltKeySettings::resetSensorFamilyKey()
{
    setSensorFamilyKey(QString());
}
