/*
 * Checks the belt and sensor command bytes, the rate codes, the LED and blink helpers, and the
 * signing of commands with per-family keys. Each test starts with test-only keys set for both
 * families and ends with both cleared, because the keys are process-wide static state. The
 * signature tests compare against the openssl command line when it is installed and skip that part
 * otherwise. The last tests load keys through the settings file and check which texts are taken as
 * keys.
 */
#include "BleTestSupport.h"
#include "KrTest.h"
#include "SimulatedBelt.h"
#include "devices/belt/BeltKeySettings.h"
#include "devices/belt/LinvaraDevice.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Test keys only; the devices' keys are provisioned per installation.
const QByteArray BeltTestKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
// A 16-byte key, the size AES-128 needs.
const QByteArray SensorTestKey = QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");

// Runs a program with arguments, feeding `input` on its standard input.
QByteArray runWithInput(const QString &program, const QStringList &arguments, const QByteArray &input, bool *ok)
{
    // Both the start and the finish wait up to 10 s. *ok turns false on a failed start, an
    // abnormal exit or a nonzero exit code. Standard output is returned even when ok is false.
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForStarted(10000);
    if (!*ok)
        return {};
    process.write(input);
    // Closing the write channel ends the program's input, so a command that reads until end of
    // input can finish.
    process.closeWriteChannel();
    *ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

} // namespace

class TestLinvaraCommands : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The keys are set again before each test, because some tests clear or replace them.
        LinvaraDevice::setFamilyKey(LinvaraDevice::BeltFamily, BeltTestKey);
        LinvaraDevice::setFamilyKey(LinvaraDevice::SensorFamily, SensorTestKey);
    }
    void cleanup() { LinvaraDevice::clearFamilyKeys(); }

    // Hexadecimal texts with blanks between the bytes (fromHex skips the blanks).
    void commandBytes_data()
    {
        // Each row pairs a built command with its expected bytes.
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("expected");
        LinvaraSettings belt;
        belt.rateCode = 3;
        QTest::newRow("16 channels at 1000 Hz")
            << LinvaraDevice::settingsCommand(belt)
            << QByteArray::fromHex("01 00 00 03 00 FF FF 00 02 19 00 00 00 1E 00 00 00 02");
        // Only the channel mask changes from the row above, so the two rows differ just in those
        // bytes.
        belt.channelMask = 0x0300;
        QTest::newRow("1 channel at 1000 Hz")
            << LinvaraDevice::settingsCommand(belt)
            << QByteArray::fromHex("01 00 00 03 00 03 00 00 02 19 00 00 00 1E 00 00 00 02");
        LinvaraSettings impedance;
        impedance.mode = 1;
        impedance.rateCode = 1;
        QTest::newRow("impedance mode") << LinvaraDevice::settingsCommand(impedance)
                                        << QByteArray::fromHex("01 01 00 01 00 FF FF 00 02 19 00 00 00 1E 00 00 00 02");
        LinvaraSettings21 wide;
        wide.rateCode = 1;
        QTest::newRow("21 channels at 250 Hz") << LinvaraDevice::settingsCommand21(wide)
                                               << QByteArray::fromHex("01 00 00 01 00 FF FF FF FF 00 02 00 00 00 02");
        wide.mode = 1;
        QTest::newRow("21 channels, impedance") << LinvaraDevice::settingsCommand21(wide)
                                                << QByteArray::fromHex("01 01 00 01 00 FF FF FF FF 00 02 00 00 00 02");
        const EmgTavoSettings emg;
        QTest::newRow("sensor eEMGXYZ") << LinvaraDevice::settingsCommandEMG(emg, "eEMGXYZ")
                                        << QByteArray::fromHex("01 00 64 00 1E 00 00 02 00");
        // Of the sensor variants, only "eEMGXYZ", "EMGXYZ" and "eEMG" change the command. The
        // empty variant and lower-case "emgxyz" give the same bytes, so the match is
        // case-sensitive.
        QTest::newRow("sensor EMGXYZ") << LinvaraDevice::settingsCommandEMG(emg, "EMGXYZ")
                                       << QByteArray::fromHex("010064001d00000200");
        QTest::newRow("sensor eEMG") << LinvaraDevice::settingsCommandEMG(emg, "eEMG")
                                     << QByteArray::fromHex("010064000200000200");
        QTest::newRow("sensor, empty variant")
            << LinvaraDevice::settingsCommandEMG(emg, "") << QByteArray::fromHex("010064000100000200");
        QTest::newRow("sensor, other case")
            << LinvaraDevice::settingsCommandEMG(emg, "emgxyz") << QByteArray::fromHex("010064000100000200");
        QTest::newRow("stop") << LinvaraDevice::stopCommand() << QByteArray::fromHex("02");
        QTest::newRow("LED") << LinvaraDevice::ledBytes(1, 2, 255) << QByteArray::fromHex("000102ff");
    }
    void commandBytes()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, expected);
        // Comparing spaced hex text makes a mismatch readable byte by byte in the failure message.
        QCOMPARE(command.toHex(' '), expected.toHex(' '));
    }

    void rateCodes_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("code");
        // 100 and 125 share code 0. Rates without a code give -1.
        QTest::newRow("100") << 100 << 0;
        QTest::newRow("125") << 125 << 0;
        QTest::newRow("250") << 250 << 1;
        QTest::newRow("500") << 500 << 2;
        QTest::newRow("1000") << 1000 << 3;
        QTest::newRow("300 unknown") << 300 << -1;
        QTest::newRow("0 unknown") << 0 << -1;
    }
    void rateCodes()
    {
        QFETCH(int, rate);
        QFETCH(int, code);
        QCOMPARE(LinvaraDevice::rateCode(rate), code);
    }

    // The signature equals what the openssl command line makes of the same
    // command: SHA-256, then AES-128-CBC with a zero vector and no padding.
    void signatureMatchesOpenssl_data()
    {
        // The rows cover both families, every command builder and an empty command.
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("family");
        LinvaraSettings belt;
        belt.rateCode = 3;
        LinvaraSettings21 wide;
        wide.rateCode = 1;
        QTest::newRow("belt settings") << LinvaraDevice::settingsCommand(belt) << int(LinvaraDevice::BeltFamily);
        QTest::newRow("21 settings") << LinvaraDevice::settingsCommand21(wide) << int(LinvaraDevice::BeltFamily);
        QTest::newRow("belt stop") << LinvaraDevice::stopCommand() << int(LinvaraDevice::BeltFamily);
        QTest::newRow("sensor settings") << LinvaraDevice::settingsCommandEMG(EmgTavoSettings(), "EMGXYZ")
                                         << int(LinvaraDevice::SensorFamily);
        QTest::newRow("sensor stop") << LinvaraDevice::stopCommand() << int(LinvaraDevice::SensorFamily);
        QTest::newRow("empty command") << QByteArray() << int(LinvaraDevice::BeltFamily);
    }
    void signatureMatchesOpenssl()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, family);
        const auto type = LinvaraDevice::LinvaraType(family);
        const QByteArray key = type == LinvaraDevice::BeltFamily ? BeltTestKey : SensorTestKey;
        const QByteArray signature = LinvaraDevice::signData(command, type);
        // SHA-256 gives a 32-byte digest, two AES blocks, so CBC without padding yields exactly 32
        // bytes.
        QCOMPARE(signature.size(), 32);
        QVERIFY(beltpackets::verifySignature(command, signature, key));
        // Signing the same command twice gives the same result, because the vector is fixed.
        QCOMPARE(LinvaraDevice::signData(command, type), signature); // fixed zero vector
        QCOMPARE(LinvaraDevice::signedMessageBytes(command, type), command + signature);

        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("the openssl command line is not installed");
        bool ok = false;
        // First the digest, then that digest encrypted with the family key.
        const QByteArray digest = runWithInput(openssl, {"dgst", "-sha256", "-binary"}, command, &ok);
        QVERIFY(ok);
        QCOMPARE(digest.size(), 32);
        // The key is passed as hex with -K, and the vector as 32 hex zeros, which is 16 zero
        // bytes.
        const QByteArray expected = runWithInput(openssl,
                                                 {"enc", "-aes-128-cbc", "-K", QString::fromLatin1(key.toHex()), "-iv",
                                                  QString(32, QLatin1Char('0')), "-nopad"},
                                                 digest, &ok);
        QVERIFY(ok);
        QCOMPARE(signature.toHex(), expected.toHex());
    }

    void signedLengths()
    {
        LinvaraSettings belt;
        // Each signed message is its command plus 32 signature bytes. The belt settings command is
        // 18 bytes, giving 50; the 21-channel one is 15, giving 47; the sensor one is 9, giving
        // 41; stop is 1, giving 33.
        QCOMPARE(
            LinvaraDevice::signedMessageBytes(LinvaraDevice::settingsCommand(belt), LinvaraDevice::BeltFamily).size(),
            50);
        QCOMPARE(LinvaraDevice::signedMessageBytes(LinvaraDevice::settingsCommand21(LinvaraSettings21()),
                                                   LinvaraDevice::BeltFamily)
                     .size(),
                 47);
        QCOMPARE(LinvaraDevice::signedMessageBytes(LinvaraDevice::settingsCommandEMG(EmgTavoSettings(), ""),
                                                   LinvaraDevice::SensorFamily)
                     .size(),
                 41);
        QCOMPARE(LinvaraDevice::signedMessageBytes(LinvaraDevice::stopCommand(), LinvaraDevice::BeltFamily).size(), 33);
    }

    // Each family signs with its own key; without a key nothing is signed.
    void familyKeys()
    {
        const QByteArray stop = LinvaraDevice::stopCommand();
        QVERIFY(LinvaraDevice::signData(stop, LinvaraDevice::BeltFamily) !=
                LinvaraDevice::signData(stop, LinvaraDevice::SensorFamily));
        QVERIFY(beltpackets::verifySignature(stop, LinvaraDevice::signData(stop, LinvaraDevice::SensorFamily),
                                             SensorTestKey));
        // A 15-byte key is rejected, and the belt key set in init() is gone afterwards, so a
        // rejected set leaves the family without a key.
        QVERIFY(!LinvaraDevice::setFamilyKey(LinvaraDevice::BeltFamily, QByteArray(15, 'k')));
        QVERIFY(!LinvaraDevice::hasFamilyKey(LinvaraDevice::BeltFamily));
        // Without a key, both the signature and the signed message come out empty.
        QVERIFY(LinvaraDevice::signData(stop, LinvaraDevice::BeltFamily).isEmpty());
        QVERIFY(LinvaraDevice::signedMessageBytes(stop, LinvaraDevice::BeltFamily).isEmpty());
        QVERIFY(LinvaraDevice::hasFamilyKey(LinvaraDevice::SensorFamily));
    }

    void ledText_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QByteArray>("expected");
        // Values above 255, here 300 and 70000, are clamped to 255 and do not wrap.
        QTest::newRow("clamped, not wrapped") << "255,300,7" << QByteArray::fromHex("00ffff07");
        QTest::newRow("plain") << "1,2,3" << QByteArray::fromHex("00010203");
        // Fewer than three parts, including an empty text, turn the LED off.
        QTest::newRow("two parts: off") << "255,255" << QByteArray::fromHex("00000000");
        QTest::newRow("empty: off") << "" << QByteArray::fromHex("00000000");
        // A part that is not a number, or is negative, becomes 0 while the other parts are kept.
        QTest::newRow("not a number") << "x,5,6" << QByteArray::fromHex("00000506");
        QTest::newRow("negative") << "-1,5,6" << QByteArray::fromHex("00000506");
        QTest::newRow("beyond 16 bits") << "70000,0,0" << QByteArray::fromHex("00ff0000");
        // Blanks around parts are trimmed and parts after the third are ignored.
        QTest::newRow("blanks and extra parts") << " 9 , 8 ,7,1" << QByteArray::fromHex("00090807");
    }
    void ledText()
    {
        QFETCH(QString, arguments);
        QFETCH(QByteArray, expected);
        QCOMPARE(LinvaraDevice::ledCommandFromText(arguments).toHex(), expected.toHex());
    }

    void blinkSchedule()
    {
        const QByteArray green = QByteArray::fromHex("0000ff00"), off = QByteArray::fromHex("00000000"),
                         blue = QByteArray::fromHex("000000ff");
        // Green and off alternate every 500 ms from 0 to 5000 ms, and the twelfth step, at 5500
        // ms, is blue.
        const QList<QPair<int, QByteArray>> expected{{0, green},    {500, off},  {1000, green}, {1500, off},
                                                     {2000, green}, {2500, off}, {3000, green}, {3500, off},
                                                     {4000, green}, {4500, off}, {5000, green}, {5500, blue}};
        QList<QPair<int, QByteArray>> actual;
        for (const auto &step : LinvaraDevice::blinkSchedule())
            actual.append({step.delayMs, step.colour});
        QCOMPARE(actual, expected);
    }

    void keySettings_data()
    {
        QTest::addColumn<QString>("beltText");
        QTest::addColumn<QString>("sensorText");
        QTest::addColumn<bool>("beltKey");
        QTest::addColumn<bool>("sensorKey");
        QTest::newRow("both") << QString::fromLatin1(BeltTestKey.toHex()) << QString::fromLatin1(SensorTestKey.toHex())
                              << true << true;
        // Surrounding blanks and upper-case digits are still accepted as a key.
        QTest::newRow("upper case with blanks")
            << " " + QString::fromLatin1(BeltTestKey.toHex()).toUpper() + " " << QString() << true << false;
        // Thirty hex digits, or 32 characters that are not hex digits, are rejected.
        QTest::newRow("too short") << QString::fromLatin1(BeltTestKey.toHex()).left(30) << QString() << false << false;
        QTest::newRow("not hexadecimal") << QString(32, QLatin1Char('g')) << QString(33, QLatin1Char('a')) << false
                                         << false;
    }
    // The keys come from their settings file; values that are not keys are not
    // used, and no value ever reaches the debug output.
    void keySettings()
    {
        QFETCH(QString, beltText);
        QFETCH(QString, sensorText);
        QFETCH(bool, beltKey);
        QFETCH(bool, sensorKey);
        // Keys are cleared before writing and again before loading, so whatever is found can only
        // have come from the file.
        LinvaraDevice::clearFamilyKeys();
        QTemporaryDir dir;
        const QString path = dir.filePath(BeltKeySettings::defaultFileName());
        {
            BeltKeySettings writer(path);
            // With auto-save off, the file is written only by the explicit save() below.
            writer.setAutoSave(false);
            writer.setBeltFamilyKey(beltText);
            writer.setSensorFamilyKey(sensorText);
            QVERIFY(writer.save());
        }
        LinvaraDevice::clearFamilyKeys();
        bletest::DebugCapture debug;
        // Constructing the settings is enough to hand its keys to the device.
        BeltKeySettings settings(path);
        QCOMPARE(LinvaraDevice::hasFamilyKey(LinvaraDevice::BeltFamily), beltKey);
        QCOMPARE(LinvaraDevice::hasFamilyKey(LinvaraDevice::SensorFamily), sensorKey);
        // The loaded belt key must sign exactly as the test key does.
        if (beltKey)
            QCOMPARE(LinvaraDevice::signData("x", LinvaraDevice::BeltFamily),
                     (LinvaraDevice::setFamilyKey(LinvaraDevice::BeltFamily, BeltTestKey),
                      LinvaraDevice::signData("x", LinvaraDevice::BeltFamily)));
        // No debug line may contain a key text, in either case.
        for (const QString &line : std::as_const(debug.lines)) {
            QVERIFY(beltText.trimmed().isEmpty() || !line.contains(beltText.trimmed(), Qt::CaseInsensitive));
            QVERIFY(sensorText.isEmpty() || !line.contains(sensorText, Qt::CaseInsensitive));
        }
        // A belt text that is present but rejected is reported by its setting name, without its
        // value.
        if (!beltKey && !beltText.isEmpty())
            QVERIFY(debug.contains(QStringLiteral("BeltFamilyKey is not 32 hexadecimal digits")));
    }

    void keySettingsDefaults()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(BeltKeySettings::defaultFileName());
        // A settings file that does not exist yields empty keys and leaves both families without a
        // key.
        BeltKeySettings settings(path);
        QVERIFY(settings.getBeltFamilyKey().isEmpty());
        QVERIFY(settings.getSensorFamilyKey().isEmpty());
        QVERIFY(!LinvaraDevice::hasFamilyKey(LinvaraDevice::BeltFamily));
        QVERIFY(!LinvaraDevice::hasFamilyKey(LinvaraDevice::SensorFamily));
        // A change takes effect at once; the program does not write the file.
        settings.setSensorFamilyKey(QString::fromLatin1(SensorTestKey.toHex()));
        QVERIFY(LinvaraDevice::hasFamilyKey(LinvaraDevice::SensorFamily));
        QVERIFY(!QFile::exists(path));
        // A reset removes the family key again at once.
        settings.resetSensorFamilyKey();
        QVERIFY(!LinvaraDevice::hasFamilyKey(LinvaraDevice::SensorFamily));
    }
};

KR_TEST_MAIN(TestLinvaraCommands)
#include "tst_linvaracommands.moc"
