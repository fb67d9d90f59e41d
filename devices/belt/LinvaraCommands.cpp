// Commands of the belt and sensor families and their signatures.
//
// Multi-byte fields are big-endian. Settings and stop commands are followed by
// a 32-byte signature: the SHA-256 digest of the command encrypted with the
// family's AES-128 key in CBC mode with a zero vector (the digest fills two
// blocks exactly, so the zero padding adds nothing).

#include "devices/belt/LinvaraDevice.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QIODevice>

#include <openssl/evp.h>

#include <memory>

namespace {

struct FamilyKeys
{
    QByteArray belt;
    QByteArray sensor;
};

FamilyKeys &familyKeys()
{
    // Process-wide key slots shared by every device of a family, so a key installed once serves
    // all later starts.
    static FamilyKeys keys;
    return keys;
}

QByteArray &keyOf(LinvaraDevice::LinvaraType type)
{
    // Any type other than BeltFamily selects the sensor slot.
    return type == LinvaraDevice::BeltFamily ? familyKeys().belt : familyKeys().sensor;
}

// AES-128-CBC with a zero vector and zero padding to a whole number of blocks.
QByteArray encryptAes128CbcZeroIv(const QByteArray &key, QByteArray data)
{
    // A key of the wrong size yields no ciphertext, which signData() turns into an empty
    // signature.
    if (key.size() != LinvaraDevice::KeySize)
        return {};
    if (data.size() % 16 != 0)
        data.append(QByteArray(16 - data.size() % 16, '\0'));
    // Empty input is still empty after padding and gives no output.
    if (data.isEmpty())
        return {};

    // The unique_ptr frees the context on every return path.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return {};
    static const unsigned char zeroIv[16] = {};
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), zeroIv) != 1)
        return {};
    // OpenSSL padding is off because the input is already block-aligned; left on, it would add a
    // whole extra block.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);

    // Room for one extra block is reserved for the final call. With padding off nothing is written
    // there, so the output is the size of the input.
    QByteArray out(data.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    auto *outBytes = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_EncryptUpdate(ctx.get(), outBytes, &written, reinterpret_cast<const unsigned char *>(data.constData()),
                          int(data.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), outBytes + written, &finalWritten) != 1)
        return {};
    out.truncate(written + finalWritten);
    return out;
}

QByteArray hexWithBlanks(const QByteArray &bytes)
{
    return bytes.toHex(' ');
}

} // namespace

bool LinvaraDevice::setFamilyKey(LinvaraType type, const QByteArray &key)
{
    QByteArray &stored = keyOf(type);
    // A key of any other size clears the slot rather than keeping an older key. The result tells
    // whether the family now has a key.
    stored = key.size() == KeySize ? key : QByteArray();
    return !stored.isEmpty();
}

bool LinvaraDevice::hasFamilyKey(LinvaraType type)
{
    return keyOf(type).size() == KeySize;
}

void LinvaraDevice::clearFamilyKeys()
{
    setFamilyKey(BeltFamily, {});
    setFamilyKey(SensorFamily, {});
}

const char *LinvaraDevice::familyName(LinvaraType type)
{
    return type == BeltFamily ? "belt" : "sensor";
}

QByteArray LinvaraDevice::signData(QByteArray command, LinvaraType type)
{
    // The command is hashed first and only the digest is encrypted, so the signature has the same
    // length for every command.
    const QByteArray digest = QCryptographicHash::hash(command, QCryptographicHash::Sha256);
    const QByteArray signature = encryptAes128CbcZeroIv(keyOf(type == BeltFamily ? BeltFamily : SensorFamily), digest);
    // Any failure, a missing key included, gives an empty array, which the callers treat as not
    // sent.
    return signature.size() == SignatureSize ? signature : QByteArray();
}

QByteArray LinvaraDevice::signedMessageBytes(QByteArray command, LinvaraType type)
{
    const QByteArray signature = signData(command, type);
    if (signature.isEmpty())
        return {};
    // The signature follows the command bytes directly; the result is empty when the command could
    // not be signed.
    return command + signature;
}

QByteArray LinvaraDevice::ledBytes(unsigned char r, unsigned char g, unsigned char b)
{
    // Four bytes: a leading zero, then red, green and blue. LED bytes are written unsigned, unlike
    // settings and stop commands.
    QByteArray bytes(4, '\0');
    bytes[1] = char(r);
    bytes[2] = char(g);
    bytes[3] = char(b);
    return bytes;
}

QByteArray LinvaraDevice::settingsCommand(const LinvaraSettings &s)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    // QDataStream writes each field big-endian at the width of its declared type, after the
    // leading 0x01. The 21-channel form below is the same without reserved8.
    out << quint8(0x01) << s.mode << s.reserved1 << s.rateCode << s.reserved2 << s.channelMask << s.reserved3
        << s.reserved4 << s.reserved5 << s.reserved6 << s.reserved7 << s.reserved8;
    return bytes;
}

QByteArray LinvaraDevice::settingsCommand21(const LinvaraSettings21 &s)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint8(0x01) << s.mode << s.reserved1 << s.rateCode << s.reserved2 << s.channelMask << s.reserved3
        << s.reserved4 << s.reserved5 << s.reserved6 << s.reserved7;
    return bytes;
}

quint8 LinvaraDevice::emgModeCode(const QString &variant)
{
    if (variant == QLatin1String("eEMGXYZ"))
        return 30;
    if (variant == QLatin1String("EMGXYZ"))
        return 29;
    if (variant == QLatin1String("eEMG"))
        return 2;
    // Any other variant, such as EMG or ECG, gets 1.
    return 1;
}

QByteArray LinvaraDevice::settingsCommandEMG(const EmgTavoSettings &s, const QString &variant)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    // The mode code in the fourth position comes from the variant; the settings' own fields fill
    // the rest.
    out << quint8(0x01) << s.field1 << s.field2 << s.field3 << emgModeCode(variant) << s.field5 << s.field6 << s.field7
        << s.field8;
    return bytes;
}

QByteArray LinvaraDevice::stopCommand()
{
    // A one-byte command, which is signed like settings before it is sent.
    return QByteArray(1, char(0x02));
}

int LinvaraDevice::rateCode(int rate)
{
    // 100 and 125 share code 0. Any other rate gives -1, which start() replaces with 250 Hz.
    switch (rate) {
    case 100:
    case 125:
        return 0;
    case 250:
        return 1;
    case 500:
        return 2;
    case 1000:
        return 3;
    default:
        return -1;
    }
}

QByteArray LinvaraDevice::ledCommandFromText(const QString &arguments)
{
    const QStringList parts = arguments.split(QLatin1Char(','));
    // With fewer than three values, every colour is 0; values after the third are ignored.
    // Example: "10, 300, x" gives 10, 255 and 0.
    if (parts.size() < 3)
        return ledBytes(0, 0, 0);
    unsigned char colour[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qulonglong v = parts.at(i).trimmed().toULongLong(&ok, 10);
        // A value that is not an unsigned number gives 0; a larger one than a
        // colour holds gives the full 255 instead of wrapping around.
        colour[i] = !ok ? 0 : (v > 255 ? 255 : static_cast<unsigned char>(v));
    }
    return ledBytes(colour[0], colour[1], colour[2]);
}

bool LinvaraDevice::writeCommand(const QByteArray &bytes)
{
    // True means the write was handed to the service, not that the device acknowledged it.
    if (!controlService || !commandCharacteristic.isValid() || bytes.isEmpty())
        return false;
    controlService->writeCharacteristic(commandCharacteristic, bytes, QLowEnergyService::WriteWithResponse);
    return true;
}

bool LinvaraDevice::writeSettings(LinvaraSettings settings)
{
    // Without a key there is no signature and nothing is written, so the device is not configured.
    const QByteArray message = signedMessageBytes(settingsCommand(settings), linvaraFamily);
    if (message.isEmpty()) {
        qDebug() << displayName << "Settings not sent: no signing key for the" << familyName(linvaraFamily) << "family";
        return false;
    }
    // Logs the command and signature bytes and the channel mask; the key itself is not part of the
    // message.
    qDebug() << "Settings" << hexWithBlanks(message).constData() << uint(settings.channelMask);
    return writeCommand(message);
}

bool LinvaraDevice::writeSettings21(LinvaraSettings21 settings)
{
    const QByteArray message = signedMessageBytes(settingsCommand21(settings), linvaraFamily);
    if (message.isEmpty()) {
        qDebug() << displayName << "Settings not sent: no signing key for the" << familyName(linvaraFamily) << "family";
        return false;
    }
    return writeCommand(message);
}

bool LinvaraDevice::writeSettingsEMG(EmgTavoSettings settings)
{
    // The variant text picks the mode code that is written into the command.
    const QByteArray message = signedMessageBytes(settingsCommandEMG(settings, variantText), linvaraFamily);
    if (message.isEmpty()) {
        qDebug() << displayName << "Settings not sent: no signing key for the" << familyName(linvaraFamily) << "family";
        return false;
    }
    return writeCommand(message);
}
