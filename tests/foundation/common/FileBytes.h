/*
 * Test helpers for whole-file I/O: readAll gives an empty array when the file cannot be opened,
 * and writeAll fails the current test unless it opens the file and writes every byte.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

namespace foundationtest {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

} // namespace foundationtest
