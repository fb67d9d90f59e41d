/*
 * Checks DeviceInfo's JSON form and its use as a by-value meta type. toJson writes exactly seven
 * keys and leaves out currentChannels and channelNameList. channelModes becomes an array of
 * two-key objects, channels and frequency, ordered by channel count whatever the insertion order.
 * The type must be registered under the name "DeviceInfo" so that it can travel through QVariant
 * and queued signals.
 */
#include "KrTest.h"
#include "devices/DeviceInfo.h"

#include <QJsonArray>
#include <QJsonDocument>

class TestDeviceInfo : public QObject
{
    Q_OBJECT
private slots:
    void defaultRecord()
    {
        const QJsonObject j = DeviceInfo().toJson();
        QStringList keys = j.keys();
        keys.sort();
        // The keys are sorted first, so the comparison does not depend on the order of the JSON
        // object.
        QCOMPARE(keys, (QStringList{"battery", "channelModes", "maxChannels", "model", "name",
                                    "preferredChannelCount", "serialNumber"}));
        QVERIFY(j.value("name").isString() && j.value("name").toString().isEmpty());
        QVERIFY(j.value("serialNumber").isString() && j.value("serialNumber").toString().isEmpty());
        QVERIFY(j.value("model").isString() && j.value("model").toString().isEmpty());
        // The -99 fallback tells a missing key from a real value: defaults are 8 preferred
        // channels, 0 max channels and battery -1.
        QCOMPARE(j.value("preferredChannelCount").toInt(-99), 8);
        QCOMPARE(j.value("maxChannels").toInt(-99), 0);
        QCOMPARE(j.value("battery").toInt(-99), -1);
        QVERIFY(j.value("channelModes").isArray());
        QVERIFY(j.value("channelModes").toArray().isEmpty());
        const DeviceInfo d;
        QCOMPARE(d.currentChannels, 0);
        QVERIFY(d.channelNameList.isEmpty());
    }

    void filledRecord()
    {
        DeviceInfo d;
        d.name = "Ambrel-2 (A1)";
        d.serialNumber = "A1";
        d.model = "Corvane";
        d.maxChannels = 8;
        d.preferredChannelCount = 1;
        d.currentChannels = 2;
        d.battery = 77;
        // Inserted as 8, 1, 3; the JSON array must list them as 1, 3, 8.
        d.channelModes.insert(8, 125.0f);
        d.channelModes.insert(1, 1000.0f);
        d.channelModes.insert(3, 62.5f);
        d.channelNameList = QStringList{"ECG"};
        const QJsonObject j = d.toJson();
        QCOMPARE(j.size(), 7); // currentChannels and channel names stay out
        QCOMPARE(j.value("name").toString(), d.name);
        QCOMPARE(j.value("serialNumber").toString(), QStringLiteral("A1"));
        QCOMPARE(j.value("model").toString(), QStringLiteral("Corvane"));
        QCOMPARE(j.value("preferredChannelCount").toInt(), 1);
        QCOMPARE(j.value("maxChannels").toInt(), 8);
        QCOMPARE(j.value("battery").toInt(), 77);
        const QJsonArray modes = j.value("channelModes").toArray();
        QCOMPARE(modes.size(), 3);
        const QList<QPair<int, double>> expected{{1, 1000.0}, {3, 62.5}, {8, 125.0}};
        for (int i = 0; i < modes.size(); ++i) {
            const QJsonObject m = modes.at(i).toObject();
            QCOMPARE(m.size(), 2);
            QCOMPARE(m.value("channels").toInt(), expected.at(i).first);
            QCOMPARE(m.value("frequency").toDouble(), expected.at(i).second);
        }
        // 62.5 is exact as a float, so compact output must print it without rounding digits.
        QVERIFY(QJsonDocument(j).toJson(QJsonDocument::Compact).contains("\"frequency\":62.5"));
    }

    void passesQueuedSignalsByValue()
    {
        // Registering by name lets QMetaType::fromName find the same id.
        const int id = qRegisterMetaType<DeviceInfo>("DeviceInfo");
        QCOMPARE(QMetaType::fromName("DeviceInfo").id(), id);
        DeviceInfo a;
        a.name = "x";
        a.channelModes.insert(6, 125.0f);
        DeviceInfo b = a;
        b.channelModes.insert(1, 500.0f);
        // Changing the copy leaves the original with its single mode.
        QCOMPARE(a.channelModes.size(), 1); // value semantics
        const QVariant v = QVariant::fromValue(a);
        QCOMPARE(v.value<DeviceInfo>().name, QStringLiteral("x"));
    }
};

KR_TEST_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
