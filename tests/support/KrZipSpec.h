#pragma once
// Zip archives made by Python's zipfile for tests (tools/ref_zip.py).

#include "KrTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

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

} // namespace krtest
