/*
 * Returns QCryptographicHash digests as hexadecimal text, computed over a text given in the call
 * or over the stored text.
 */
#include "extras/helpers/CryptographicHelper.h"

CryptographicHelper::CryptographicHelper(QObject *parent)
    : QObject(parent)
{
}

QString CryptographicHelper::encrypt(QCryptographicHash::Algorithm algorithm, QString text)
{
    const QByteArray bytes = (text.isEmpty() ? m_text : text).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

QString CryptographicHelper::encryptLatin(QCryptographicHash::Algorithm algorithm)
{
    // toLatin1 cannot keep characters outside Latin-1, so for such texts the result can differ
    // from what encrypt gives for the same text.
    return QString::fromLatin1(QCryptographicHash::hash(m_text.toLatin1(), algorithm).toHex());
}
