/*
 * Writes bytes into a named file inside a temporary folder, truncating any old one, and calls
 * qFatal when opening fails or the write comes up short.
 */
#include "KitTestFiles.h"

#include <QFile>
#include <QTemporaryDir>

namespace kittest {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace kittest
