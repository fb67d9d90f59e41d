/*
 * Opens one file for appending text when the object is built. Every write goes through writeBytes,
 * which drops the data when the file did not open and flushes after each piece.
 */
#include "extras/csv/CSVWriter.h"

#include "foundation/FileUtilities.h"

#include <QDir>
#include <QFileInfo>

CSVWriter::CSVWriter(QString path, bool removeExisting, QObject *parent)
    : QObject(parent)
    , m_fileName(path)
{
    // The folder is made first, so a file in a new folder can still be opened.
    FileUtilities::createIfNotExists(QFileInfo(path).absoluteDir().absolutePath());
    if (removeExisting)
        QFile::remove(path);
    auto file = std::make_unique<QFile>(path);
    // Append mode keeps earlier rows unless removeExisting deleted the file. When opening fails,
    // m_file stays empty.
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        m_file = std::move(file);
}

CSVWriter::~CSVWriter()
{
    if (m_file)
        m_file->close();
}

void CSVWriter::writeBytes(const QByteArray &bytes)
{
    if (!m_file)
        return;
    m_file->write(bytes);
    m_file->flush();
}

void CSVWriter::write(QString text)
{
    writeBytes(text.toUtf8());
}

void CSVWriter::writeLineEnd()
{
    writeBytes(QByteArrayLiteral("\n"));
}

void CSVWriter::write(int value, bool lineEnd)
{
    // write(5, true) gives "5;" followed by a line end. Without lineEnd the row stays open for the
    // next value.
    QString text = QString::number(value) + m_separator;
    if (lineEnd)
        text += QLatin1Char('\n');
    write(text);
}

void CSVWriter::write(float value, int decimals, bool lineEnd)
{
    // write(1.5f, 2) gives "1.50;".
    QString text = QString::number(double(value), 'f', decimals) + m_separator;
    if (lineEnd)
        text += QLatin1Char('\n');
    write(text);
}

void CSVWriter::write(QList<int> values)
{
    // Copies into a std::vector so that both list types share one row format.
    write(std::vector<int>(values.cbegin(), values.cend()));
}

void CSVWriter::write(std::vector<int> values)
{
    QString row;
    for (int value : values)
        row += QString::number(value) + m_separator;
    write(row + QLatin1Char('\n'));
}

void CSVWriter::write(const QList<float> &values, int decimals)
{
    write(std::vector<float>(values.cbegin(), values.cend()), decimals);
}

void CSVWriter::write(const std::vector<float> &values, int decimals)
{
    QString row;
    for (float value : values)
        row += QString::number(double(value), 'f', decimals) + m_separator;
    write(row + QLatin1Char('\n'));
}
