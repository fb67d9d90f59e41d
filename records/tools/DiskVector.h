#pragma once

#include <QFile>
#include <QString>

// A growable sequence of doubles kept in a file: value i is the big-endian IEEE
// double at byte offset 8 * i. All values are appended before any is read.
class DiskVector
{
public:
    explicit DiskVector(const QString &path);
    ~DiskVector();

    bool isOpen() const { return m_file.isOpen(); }
    bool append(double value);
    double at(int index);
    int size() const { return m_count; }
    QString path() const { return m_path; }
    // Closes the file and deletes it.
    void remove();

private:
    int m_count = 0;
    QFile m_file;
    QString m_path;
    bool m_reading = false;
};
