#pragma once

#include <QCryptographicHash>
#include <QObject>
#include <QString>

// Hexadecimal digests (lower case, no separators) of texts.
class CryptographicHelper : public QObject
{
    Q_OBJECT
public:
    explicit CryptographicHelper(QObject *parent = nullptr);

    // The digest of the text's UTF-8 bytes; of the stored text's when the text is empty.
    QString encrypt(QCryptographicHash::Algorithm algorithm, QString text = QString());
    // The digest of the stored text's Latin-1 bytes.
    QString encryptLatin(QCryptographicHash::Algorithm algorithm);

    void setText(const QString &text) { m_text = text; }
    // Empties the stored text.
    void reset() { m_text.clear(); }

private:
    QString m_text;
};
