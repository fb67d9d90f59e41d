#pragma once
// Whole-file reads and writes for the tests of every subsystem.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace krtest {

// The file's bytes; empty when it cannot be opened.
inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's content (making the file when it is missing); false
// when it cannot be opened or written in full.
inline bool putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace krtest
