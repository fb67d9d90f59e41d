/*
 * Reads whole files and writes them with truncation through QFile; failures come back as empty
 * data or false.
 */
#include "FileBytes.h"

#include <QFile>

namespace recordstest {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace recordstest
