#pragma once
// Zip archives made by Python's zipfile for tests (tools/ref_zip.py).

#include "KrTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <initializer_list>
#include <utility>

namespace krtest {

// One entry of an archive layout: its name, data, "stored" or "deflated", and
// the name's encoding ("default": zipfile's choice; "utf-8" or "cp437"
// without the UTF-8 flag).
inline QJsonObject zipEntry(const QString &name, const QByteArray &data = {}, const QString &method = "deflated",
                            const QString &encoding = "default")
{
    return QJsonObject{
        {"name", name}, {"data", QString::fromLatin1(data.toBase64())}, {"method", method}, {"encoding", encoding}};
}

// Writes the archive the layout describes ({"entries": [...], "patch": [...],
// "truncate": f}); the layout is kept beside it as <archive>.json.
inline bool makeZip(const QString &archive, const QJsonObject &layout)
{
    QFile file(archive + ".json");
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(layout).toJson()) < 0)
        return false;
    file.close();
    runPython("tools/ref_zip.py", {"make", archive, archive + ".json"});
    return QFile::exists(archive);
}

// Little-endian fields, each a value and its size in bytes.
inline QByteArray zipFields(std::initializer_list<std::pair<quint64, int>> fields)
{
    QByteArray bytes;
    for (const auto &[value, size] : fields) {
        for (int i = 0; i < size; ++i)
            bytes += char(value >> (8 * i));
    }
    return bytes;
}

// The bytes of an archive of one stored entry whose directory declares
// `declaredSize` bytes for the `data` it holds, in a zip64 field from 4 GiB
// on (with 0xFFFFFFFF in the 32-bit field); its local header leaves the sizes
// to the directory (0xFFFFFFFF with a zip64 field).
inline QByteArray zipDeclaringSize(const QByteArray &name, const QByteArray &data, quint64 declaredSize)
{
    const quint64 nameSize = quint64(name.size());
    const quint64 dataSize = quint64(data.size());
    const bool zip64 = declaredSize >= 0xFFFFFFFF;
    const QByteArray local = zipFields({{0x04034b50, 4}, {45, 2}, {0x800, 2}, {0, 2}, {0, 2}, {0x5861, 2}, {0, 4},
                                        {0xFFFFFFFF, 4}, {0xFFFFFFFF, 4}, {nameSize, 2}, {20, 2}}) +
                             name + zipFields({{1, 2}, {16, 2}, {declaredSize, 8}, {dataSize, 8}}) + data;
    const QByteArray central =
        zipFields({{0x02014b50, 4}, {0x031E, 2}, {45, 2}, {0x800, 2}, {0, 2}, {0, 2}, {0x5861, 2}, {0, 4},
                   {dataSize, 4}, {zip64 ? 0xFFFFFFFF : declaredSize, 4}, {nameSize, 2}, {zip64 ? 12u : 0u, 2},
                   {0, 2}, {0, 2}, {0, 2}, {quint64(0100644) << 16, 4}, {0, 4}}) +
        name + (zip64 ? zipFields({{1, 2}, {8, 2}, {declaredSize, 8}}) : QByteArray());
    return local + central +
           zipFields({{0x06054b50, 4}, {0, 2}, {0, 2}, {1, 2}, {1, 2}, {quint64(central.size()), 4},
                      {quint64(local.size()), 4}, {0, 2}});
}

} // namespace krtest
