/*
 * Stores doubles as 8-byte big-endian values appended to a truncated file and reads them back by
 * seeking to index * 8. m_reading notes that a read moved the file position, so the next append
 * seeks back to the end first.
 */
#include "records/tools/DiskVector.h"

#include <QtEndian>

DiskVector::DiskVector(const QString &path) : m_file(path), m_path(path)
{
    m_file.open(QIODevice::ReadWrite | QIODevice::Truncate);
}

DiskVector::~DiskVector()
{
    m_file.close();
}

bool DiskVector::append(double value)
{
    if (!m_file.isOpen())
        return false;
    if (m_reading) {
        m_file.seek(m_file.size());
        m_reading = false;
    }
    char bytes[8];
    qToBigEndian(value, bytes);
    if (m_file.write(bytes, 8) != 8)
        return false;
    ++m_count;
    return true;
}

double DiskVector::at(int index)
{
    // Reads that are out of range, or made on a closed file, give 0.0, which zero-fills shorter
    // signals when records are written.
    if (index < 0 || index >= m_count || !m_file.isOpen())
        return 0.0;
    m_reading = true;
    char bytes[8];
    if (!m_file.seek(qint64(index) * 8) || m_file.read(bytes, 8) != 8)
        return 0.0;
    return qFromBigEndian<double>(bytes);
}

void DiskVector::remove()
{
    m_file.close();
    QFile::remove(m_path);
}
