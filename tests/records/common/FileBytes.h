#pragma once
// Whole-file reads and writes for the record-file tests.

#include <QByteArray>
#include <QString>

namespace recordstest {

// The file's bytes; empty when it cannot be opened.
QByteArray readAll(const QString &path);

// Replaces the file's content; false when it cannot be opened or written in full.
bool writeBytes(const QString &path, const QByteArray &bytes);

} // namespace recordstest
