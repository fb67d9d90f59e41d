/*
 * Serializes the description to JSON. The address, the current channel count and the channel names
 * are left out.
 */
#include "devices/DeviceInfo.h"

#include <QJsonArray>

QJsonObject DeviceInfo::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("serialNumber"), serialNumber);
    json.insert(QStringLiteral("model"), model);
    json.insert(QStringLiteral("preferredChannelCount"), preferredChannelCount);
    json.insert(QStringLiteral("maxChannels"), maxChannels);
    json.insert(QStringLiteral("battery"), battery);
    QJsonArray modes;
    // QMap iterates in ascending key order: modes by channel count.
    for (auto it = channelModes.cbegin(); it != channelModes.cend(); ++it) {
        QJsonObject mode;
        mode.insert(QStringLiteral("channels"), it.key());
        // The rate is written as a double: modes {8: 250, 1: 1000} give [{channels 1, frequency
        // 1000}, {channels 8, frequency 250}].
        mode.insert(QStringLiteral("frequency"), double(it.value()));
        modes.append(mode);
    }
    json.insert(QStringLiteral("channelModes"), modes);
    return json;
}
