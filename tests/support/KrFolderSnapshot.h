#pragma once
// What a folder holds, for comparing before and after a file operation.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

namespace krtest {

// Every file and folder below a folder, hidden ones included, by path
// relative to it: a file with the sha256 of its content (hex), a folder as
// "name/" with an empty value, a symbolic link as a file (its target's
// content, empty when it leads nowhere).
inline QMap<QString, QByteArray> folderSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(folder.size() + 1);
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            result.insert(relative + '/', QByteArray());
            continue;
        }
        // A pipe or a device is named, never opened (that could wait for good).
        if (!it.fileInfo().isFile()) {
            result.insert(relative, QByteArrayLiteral("not a file"));
            continue;
        }
        QFile file(path);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        result.insert(relative, QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    }
    return result;
}

} // namespace krtest
