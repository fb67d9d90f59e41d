// The device card on the real core and model: the picture of a device type,
// the mode line, the favourite star bound to the device (name and address),
// the countdown line, the click that starts the device, the battery of the
// running device and the montage files the mode line opens.

#include "DeviceRig.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "core/virtual/EDFVirtualDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "foundation/LanguageContext.h"
#include "live/BatteryWidget.h"
#include "live/CorvaneDeviceButton.h"
#include "live/MontageListEditor.h"
#include "signal/montage/MontageList.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

using namespace devicetest;

namespace {

// Fills only name, model, preferred channel count and modes; the other fields keep their defaults,
// enough for the picture and mode-text checks.
DeviceInfo device(const QString &name, const QString &model, int channels, const QMap<int, float> &modes)
{
    DeviceInfo info;
    info.name = name;
    info.model = model;
    info.preferredChannelCount = channels;
    info.channelModes = modes;
    return info;
}

} // namespace

class TestDeviceCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        krtest::installLook();
        // setLanguage returns the language it set, so this confirms en_US is available for the
        // English texts compared below.
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("en_US")), QStringLiteral("en_US"));
    }
    // Restores the language and the 1000 ms countdown tick after every test, so a row or test that
    // changed them does not affect the next.
    void cleanup()
    {
        LanguageContext::setLanguage(QStringLiteral("en_US"));
        CorvaneModel::countdownTickMs = 1000;
    }

    // The first matching row of the name table, ignoring case; every picture exists.
    void picture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::newRow("headset") << "LQ2-EEG16-1033" << "Linvara.png";
        QTest::newRow("headset, lower case") << "lq2-eeg21-7" << "Linvara.png";
        QTest::newRow("playback") << EDFVirtualDevice::deviceName << "EDFDevice.png";
        QTest::newRow("generator") << GeneratorVirtualDevice::deviceName << "GeneratorDevice.png";
        QTest::newRow("belt") << "Ambrel-2 (0042)" << "Ambrel.png";
        // An "Amb" name gets the belt picture even though it also contains "8R", so table order
        // decides the match.
        QTest::newRow("Amb before 8R") << "Amb-8R (12)" << "Ambrel.png";
        QTest::newRow("8R") << "Corvane-8R (9)" << "Corvane-8R.png";
        QTest::newRow("6R") << "Corvane-6R" << "Corvane-6R.svg";
        QTest::newRow("6Y") << "x6y" << "Corvane-6R.svg";
        QTest::newRow("OrnaK-6") << "OrnaK-6 11" << "Corvane-6R.svg";
        QTest::newRow("Orna-K6") << "orna-k6" << "Corvane-6R.svg";
        QTest::newRow("4R") << "Corvane-4R" << "Corvane-4R.png";
        QTest::newRow("muscle sensor") << "EMG-TAVO 3" << "EMG-TAVO.png";
        QTest::newRow("VYK") << "vyk-1" << "VYK.svg";
        // Names that match no row, and the empty name, fall back to the Corvane-8W picture.
        QTest::newRow("no match") << "Corvane-8W" << "Corvane-8W.png";
        QTest::newRow("empty") << "" << "Corvane-8W.png";
    }
    void picture()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        const QString path = CorvaneDeviceButton::picturePath(name);
        QCOMPARE(path, QStringLiteral(":/Images/CorvaneDevices/") + picture);
        QVERIFY(QFile::exists(path));
        // The resource must also load as a non-null 32×32 pixmap, not merely exist.
        QVERIFY(!QIcon(path).pixmap(32, 32).isNull());
    }

    void modeText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<DeviceInfo>("info");
        QTest::addColumn<QString>("text");
        // The map gives a rate per channel count. The text uses the first entry, 1 channel at 1000
        // Hz, not the 2-channel mode.
        const DeviceInfo belt = device("Amb-1", "Corvane", 1, {{1, 1000.0f}, {2, 500.0f}});
        // With no modes, the text falls back to the preferred channel count with no rate: "8ch".
        const DeviceInfo modeless = device("Corvane-8W", "Corvane", 8, {});
        const DeviceInfo generator = device("GeneratorDevice", "Virtual", 2, {{2, 250.5f}});
        QTest::newRow("en") << "en_US" << belt << "Automontage, 1ch@1000Hz";
        QTest::newRow("ru") << "ru_RU" << belt << "Автомонтаж, 1к.@1000Гц";
        QTest::newRow("no modes") << "en_US" << modeless << "Automontage, 8ch";
        QTest::newRow("no modes, ru") << "ru_RU" << modeless << "Автомонтаж, 8к.";
        // The virtual model's text has no "Automontage" prefix, and the rate keeps its fraction,
        // 250.5.
        QTest::newRow("virtual") << "en_US" << generator << "2ch@250.5Hz";
    }
    void modeText()
    {
        QFETCH(QString, language);
        QFETCH(DeviceInfo, info);
        QFETCH(QString, text);
        // If the language were not switched, the expected text would be compared against the wrong
        // translation.
        QCOMPARE(LanguageContext::setLanguage(language), language);
        QCOMPARE(CorvaneDeviceButton::modeText(info), text);
    }

    // The star stores the device (name and address); it follows the
    // favourite, and a device of the same name elsewhere is not it.
    void starBindsDevice()
    {
        DeviceRig rig;
        rig.search({kBeltName});
        const DeviceInfo belt = rig.found(kBeltName);
        // The impostor differs from the belt only by address, so the belt must have one.
        QVERIFY(!belt.address.isEmpty());
        CorvaneDeviceButton beltCard(belt, rig.core());
        CorvaneDeviceButton generatorCard(rig.found(GeneratorVirtualDevice::deviceName), rig.core());
        DeviceInfo elsewhere = belt;
        elsewhere.address = QStringLiteral("00:AA:BB:CC:DD:EE");
        CorvaneDeviceButton impostorCard(elsewhere, rig.core());
        CorvaneSettings *settings = rig.model->settings();
        QVERIFY(!beltCard.favoriteStar()->isChecked());
        // The unchecked icon is kept to check that the checked icon differs from it.
        const QImage outline = beltCard.favoriteStar()->icon().pixmap(24, 24, QIcon::Normal, QIcon::Off).toImage();

        beltCard.favoriteStar()->click();
        QCOMPARE(settings->getFavoriteDevice(), kBeltName);
        QCOMPARE(settings->getFavoriteDeviceAddress(), belt.address);
        QVERIFY(beltCard.favoriteStar()->isChecked());
        QVERIFY(beltCard.favoriteStar()->icon().pixmap(24, 24, QIcon::Normal, QIcon::On).toImage() != outline);
        // Gives the other cards time to react to the new favourite before the impostor is checked.
        QTest::qWait(20);
        QVERIFY(!impostorCard.favoriteStar()->isChecked());

        generatorCard.favoriteStar()->click();
        QCOMPARE(settings->getFavoriteDevice(), GeneratorVirtualDevice::deviceName);
        // The generator has no address, so the stored favourite address is empty.
        QVERIFY(settings->getFavoriteDeviceAddress().isEmpty());
        // Polled, because the belt card learns of the new favourite after the click.
        QTRY_VERIFY(!beltCard.favoriteStar()->isChecked());
        QVERIFY(generatorCard.favoriteStar()->isChecked());

        generatorCard.favoriteStar()->click();
        // A second click on the same star clears the favourite.
        QVERIFY(settings->getFavoriteDevice().isEmpty());
        QVERIFY(!generatorCard.favoriteStar()->isChecked());

        // A favourite's card opens with the filled star.
        rig.model->setFavoriteDeviceInfo(belt);
        CorvaneDeviceButton reopened(belt, rig.core());
        QVERIFY(reopened.favoriteStar()->isChecked());
    }

    // The countdown line shows on the favourite's card only: 5 for the tick
    // 4, the card grows to 72 px, and -1 brings back 48 px.
    void countdownLine_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first tick") << "favourite" << 4 << true;
        QTest::newRow("last tick") << "favourite" << 0 << true;
        QTest::newRow("stopped") << "favourite" << -1 << false;
        QTest::newRow("another device") << "other" << 4 << false;
        QTest::newRow("same name, other address") << "impostor" << 4 << false;
    }
    void countdownLine()
    {
        QFETCH(QString, card);
        QFETCH(int, seconds);
        QFETCH(bool, shown);
        DeviceRig rig;
        rig.search({kBeltName});
        DeviceInfo info = rig.found(card == "other" ? GeneratorVirtualDevice::deviceName : kBeltName);
        if (card == "impostor")
            info.address = QStringLiteral("00:AA:BB:CC:DD:EE");
        // The favourite is the belt with its real address. The "other" and "impostor" rows then
        // differ by name and by address.
        rig.model->settings()->setFavoriteDeviceAddress(rig.found(kBeltName).address);
        rig.model->settings()->setFavoriteDevice(kBeltName);
        CorvaneDeviceButton button(info, rig.core());
        button.resize(400, 48);
        button.show();
        // The earlier tick comes first, so the line must show the last tick and not the first.
        emit rig.model->favoriteDeviceTimeout(2); // an earlier tick
        emit rig.model->favoriteDeviceTimeout(seconds);
        QTest::qWait(20);
        QCOMPARE(button.countdownLine()->isVisible(), shown);
        QCOMPARE(button.minimumHeight(), shown ? 72 : 48);
        if (shown) {
            // The text adds one to the tick: tick 4 shows 5 s, tick 0 shows 1 s.
            QCOMPARE(button.countdownLine()->text(),
                     QStringLiteral("Connecting in %1s. Click to disconnect.").arg(seconds + 1));
        }
    }

    // The model's own countdown: the line appears with the first tick, and a
    // click on it stops the countdown, so the favourite is not started.
    void countdownLineCancels()
    {
        // A 100 ms tick lets the whole countdown fit within the waits below; cleanup restores 1000
        // ms.
        CorvaneModel::countdownTickMs = 100;
        DeviceRig rig;
        rig.search();
        const DeviceInfo generator = rig.found(GeneratorVirtualDevice::deviceName);
        CorvaneDeviceButton button(generator, rig.core());
        button.show();
        QSignalSpy ticks(rig.model.get(), &CorvaneModel::favoriteDeviceTimeout);
        // Making the generator the favourite starts the model's own countdown.
        button.favoriteStar()->click();
        QTRY_VERIFY(button.countdownLine()->isVisible());
        QCOMPARE(button.countdownLine()->text(), QStringLiteral("Connecting in 5s. Click to disconnect."));
        button.countdownLine()->click();
        QTRY_VERIFY(!button.countdownLine()->isVisible());
        QCOMPARE(button.minimumHeight(), 48);
        // 700 ms is longer than five 100 ms ticks, so a countdown that was not stopped would have
        // started the generator by now.
        QTest::qWait(700);
        QVERIFY(rig.core()->currentDeviceInfo().name.isEmpty());
        // The cancel is reported as a final tick of -1.
        QCOMPARE(ticks.last().at(0).toInt(), -1);
    }

    // A click on another device's card stops the favourite's countdown and
    // starts its own device (its preferred channel count), then reports it.
    void clickStartsOwnDevice()
    {
        CorvaneModel::countdownTickMs = 100;
        DeviceRig rig;
        rig.search({kBeltName});
        CorvaneDeviceButton generatorCard(rig.found(GeneratorVirtualDevice::deviceName), rig.core());
        CorvaneDeviceButton beltCard(rig.found(kBeltName), rig.core());
        QSignalSpy ticks(rig.model.get(), &CorvaneModel::favoriteDeviceTimeout);
        QSignalSpy selected(&beltCard, &CorvaneDeviceButton::selected);
        QSignalSpy starting(rig.core(), &RizevuCore::deviceStarting);
        generatorCard.favoriteStar()->click();
        // Waits for the first tick, so the countdown is running when the belt card is clicked.
        QTRY_VERIFY(!ticks.isEmpty());

        beltCard.click();
        // Checked without waiting, so the click must start the device before it returns.
        QCOMPARE(starting.count(), 1);
        QCOMPARE(rig.core()->currentDeviceInfo().name, kBeltName);
        // The started montage has as many channels as the offer's preferred channel count.
        QCOMPARE(rig.core()->getCurrentMontageChannelNames().size(), rig.found(kBeltName).preferredChannelCount);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).toString(), kBeltName);
        QCOMPARE(ticks.last().at(0).toInt(), -1);
        // After 700 ms the belt is still the device and was started once, so the cancelled
        // countdown did not start the generator.
        QTest::qWait(700);
        QCOMPARE(rig.core()->currentDeviceInfo().name, kBeltName);
        QCOMPARE(starting.count(), 1);
    }

    // The running device's card shows its battery; the other cards keep theirs.
    void battery()
    {
        DeviceRig rig;
        rig.search({kBeltName});
        CorvaneDeviceButton generatorCard(rig.found(GeneratorVirtualDevice::deviceName), rig.core());
        CorvaneDeviceButton beltCard(rig.found(kBeltName), rig.core());
        generatorCard.show();
        beltCard.show();
        QVERIFY(rig.runGenerator());
        QTest::qWait(20);
        // Right after the start the level is -1, which keeps the battery hidden.
        QVERIFY(!generatorCard.battery()->isVisible()); // -1 right after the start
        // The level is emitted on the core directly, as a running device would report it.
        emit rig.core()->deviceBatteryLevelUpdated(87);
        QTRY_VERIFY(generatorCard.battery()->isVisible());
        QCOMPARE(generatorCard.battery()->level(), 87);
        QVERIFY(!beltCard.battery()->isVisible());
        // A card that is not running keeps its initial level of 100 and stays hidden.
        QCOMPARE(beltCard.battery()->level(), 100);
        emit rig.core()->deviceBatteryLevelUpdated(-1);
        QTRY_VERIFY(!generatorCard.battery()->isVisible());
        // -1 hides the battery but leaves the last level, 87, in place.
        QCOMPARE(generatorCard.battery()->level(), 87);
    }

    // The mode line shows while AllowCustomMontage is on. On a Bluetooth
    // device it opens the montage files of the montages folder with the
    // device's rates and its default montage (high-pass 2, low-pass 40,
    // band-stop 50 on every channel); on a virtual device it does nothing.
    // (A search names no channels of a Bluetooth device; the card is given
    // the belt's two, so that its default montage has channels.)
    void modeLineOpensMontages()
    {
        DeviceRig rig;
        rig.search({kBeltName});
        DeviceInfo belt = rig.found(kBeltName);
        // A search gives no channel names for a Bluetooth device, so the card is given two.
        belt.channelNameList = QStringList{"ECG", "Omega"};
        CorvaneDeviceButton beltCard(belt, rig.core());
        CorvaneDeviceButton generatorCard(rig.found(GeneratorVirtualDevice::deviceName), rig.core());
        beltCard.show();
        QVERIFY(!beltCard.modeLine()->isVisible());
        // Checked without waiting, so the setting must update the card at once.
        rig.model->settings()->setAllowCustomMontage(true);
        QVERIFY(beltCard.modeLine()->isVisible());
        QCOMPARE(beltCard.modeLine()->text(), QStringLiteral("Automontage, 2ch@500Hz"));

        QString folder;
        QStringList frequencies;
        QList<MontageChannel> channels;
        QStringList titles;
        // The handler runs while the dialog is open and copies what the editor shows; the counter
        // it returns records how many dialogs it saw.
        const auto seen = onModalDialog([&](QDialog *dialog) {
            auto *editor = dialog->findChild<MontageListEditor *>();
            QVERIFY(editor);
            // The dialog is parented to the card.
            QCOMPARE(dialog->parent(), &beltCard);
            folder = editor->folder();
            for (int i = 0; i < editor->frequencyBox()->count(); ++i)
                frequencies << editor->frequencyBox()->itemText(i);
            for (MontageList *montage : editor->montages())
                titles << montage->title();
            if (!editor->montages().isEmpty())
                channels = editor->montages().first()->channels();
        });
        beltCard.modeLine()->click();
        QCOMPARE(*seen, 1);
        QCOMPARE(folder, rig.model->montagesFolder());
        // The belt offers a single rate, so the list has one entry.
        QCOMPARE(frequencies, QStringList{"500 Hz"});
        QCOMPARE(titles, QStringList{"Automontage"});
        QCOMPARE(channels.size(), 2);
        for (const MontageChannel &channel : channels) {
            QCOMPARE(channel.HP, 2.0);
            QCOMPARE(channel.LP, 40.0);
            QCOMPARE(channel.BS, 50.0);
        }

        // This handler only counts dialogs; the generator card's click must open none.
        const auto none = onModalDialog([](QDialog *) {}, 300);
        generatorCard.modeLine()->click();
        // Waits long enough for a dialog that would have opened to be seen.
        QTest::qWait(400);
        QCOMPARE(*none, 0);

        // Turning the setting off hides the line again.
        rig.model->settings()->setAllowCustomMontage(false);
        QVERIFY(!beltCard.modeLine()->isVisible());
    }

    // The card's own parts: picture, name, tooltip texts, sizes.
    void layout()
    {
        // The headset is offered only when non-ECG devices are allowed, so the settings are
        // prepared before the model reads them.
        DeviceRig rig([](CorvaneSettings &settings) { settings.setAllowNonECGDevices(true); });
        rig.search({kHeadsetName});
        CorvaneDeviceButton card(rig.found(kHeadsetName), rig.core());
        QCOMPARE(card.deviceName(), kHeadsetName);
        QCOMPARE(card.nameLabel()->text(), kHeadsetName);
        QCOMPARE(card.minimumHeight(), 48);
        // The button's own text stays empty; the name is shown by nameLabel.
        QVERIFY(card.text().isEmpty());
        // The picture ignores the mouse, so clicks on it reach the card itself.
        QVERIFY(card.pictureButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(!card.pictureButton()->icon().isNull());
        QCOMPARE(card.favoriteStar()->toolTip(),
                 QStringLiteral("<b>Mark device as favorite</b><br/><br/><em>Favorite device will start "
                                "automatically</em>"));
        QCOMPARE(card.battery()->size(), QSize(32, 16));
        // The battery starts hidden until a running device reports a level.
        QVERIFY(card.battery()->isHidden());
    }
};

KR_TEST_MAIN(TestDeviceCard)
#include "tst_devicecard.moc"
