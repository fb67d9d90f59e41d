#pragma once

#include <QByteArray>
#include <QString>

class QTemporaryDir;

namespace kittest {

// Writes (or overwrites) a file in the folder and returns its path; stops the test program when it cannot.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content);

} // namespace kittest
