/*
 * Holds a table of named columns, one QVariant per cell, kept in memory as rows, and reads or
 * writes it as delimited text or in a binary form. Each column's number format comes from
 * cellFormatMap. writeHeaders() snapshots cellFormatMap into columnFormats, which every later
 * writeDataLine() uses, so formats must be set before a file is started. A file is either saved
 * whole with save() or written continuously: startContinuousRecord() writes the header,
 * writeLastLine() appends the newest row, and stopWriting() flushes and closes. load() tells the
 * two forms apart by the 8-byte marker that opens a binary file.
 */
#include "records/csv/NumericTableCSV.h"

#include "foundation/FileUtilities.h"
#include "foundation/TextHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <unistd.h>

NumericTableCSV::NumericTableCSV(QObject *parent) : QObject(parent) {}

NumericTableCSV::~NumericTableCSV()
{
    // Deleting the QFile closes it and flushes what is buffered, but any failure there is not
    // reported; stopWriting() is the way to learn of it.
    delete continuousFile;
}

void NumericTableCSV::setHeaders(const QList<QString> &names)
{
    headers = names;
    // New headers drop every row, since cells are stored by column position.
    rows.clear();
}

void NumericTableCSV::resetValues()
{
    rows.clear();
}

void NumericTableCSV::setCellFormat(int column, CellNumberFormat format)
{
    // Formats are keyed by position and read only by writeHeaders(); a column without one is
    // written as CellNumberFormat_Double.
    cellFormatMap.insert(column, format);
}

void NumericTableCSV::setCellFormat(const QString &column, CellNumberFormat format)
{
    setCellFormat(columnIndex(column), format);
}

int NumericTableCSV::columnIndex(const QString &name) const
{
    // Gives -1 for an unknown name, which setValue() and valueAt() treat as out of range and
    // ignore.
    return int(headers.indexOf(name));
}

void NumericTableCSV::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || column < 0 || column >= headers.size())
        return;
    // Rows are added up to the requested index, each filled with 0.0 for every column: setValue(3,
    // ...) on an empty table makes four rows.
    while (rows.size() <= row)
        rows.append(QList<QVariant>(headers.size(), QVariant(0.0)));
    QList<QVariant> &cells = rows[row];
    // A loaded row may be shorter than the column: it grows to reach it.
    while (cells.size() <= column)
        cells.append(QVariant(0.0));
    cells[column] = value;
}

void NumericTableCSV::setValue(int row, const QString &column, const QVariant &value)
{
    setValue(row, columnIndex(column), value);
}

QVariant NumericTableCSV::valueAt(int column, int row) const
{
    // Any out-of-range column or row, including -1 from an unknown name, reads as 0 rather than
    // failing.
    if (column < 0 || column >= headers.size() || row < 0 || row >= rows.size() || column >= rows.at(row).size())
        return QVariant(0);
    return rows.at(row).at(column);
}

QVariant NumericTableCSV::valueAt(const QString &column, int row) const
{
    return valueAt(columnIndex(column), row);
}

double NumericTableCSV::doubleValueAt(int column, int row) const
{
    return valueAt(column, row).toDouble();
}

double NumericTableCSV::doubleValueAt(const QString &column, int row) const
{
    return valueAt(column, row).toDouble();
}

QList<QVariant> NumericTableCSV::valuesAt(int column, int first, int last) const
{
    QList<QVariant> values;
    if (column < 0 || column >= headers.size())
        return values;
    // `last` is exclusive, and a negative `last` or one past the rows means up to the end.
    // Example: first 2, last 5 gives rows 2, 3 and 4; first -1, last -1 gives every row.
    const int end = (last >= 0 && last < rows.size()) ? last : int(rows.size());
    for (int row = qMax(first, 0); row < end; ++row)
        values << valueAt(column, row);
    return values;
}

QList<QVariant> NumericTableCSV::valuesAt(const QString &column, int first, int last) const
{
    return valuesAt(columnIndex(column), first, last);
}

QList<double> NumericTableCSV::doubleValuesAt(int column, int first, int last) const
{
    QList<double> values;
    for (const QVariant &v : valuesAt(column, first, last))
        values << v.toDouble();
    return values;
}

QList<double> NumericTableCSV::doubleValuesAt(const QString &column, int first, int last) const
{
    return doubleValuesAt(columnIndex(column), first, last);
}

QString NumericTableCSV::binaryTypeName(int format)
{
    // These names make up the type line of a binary file. loadBinary() maps them back, with float
    // becoming CellNumberFormat_Double_2precision, so a 1-precision column reloads as 2-precision.
    switch (format) {
    case CellNumberFormat_Int8:
        return QStringLiteral("int8");
    case CellNumberFormat_Int16:
        return QStringLiteral("int16");
    case CellNumberFormat_Int32:
        return QStringLiteral("int32");
    case CellNumberFormat_Int64:
        return QStringLiteral("int64");
    case CellNumberFormat_Double_1precision:
    case CellNumberFormat_Double_2precision:
        return QStringLiteral("float");
    default:
        return QStringLiteral("double");
    }
}

int NumericTableCSV::binarySize(int format)
{
    // Byte widths of a binary cell must match binaryTypeName(), because a binary row has no
    // delimiter and the reader finds each cell by these widths alone.
    switch (format) {
    case CellNumberFormat_Int8:
        return 1;
    case CellNumberFormat_Int16:
        return 2;
    case CellNumberFormat_Int32:
    case CellNumberFormat_Double_1precision:
    case CellNumberFormat_Double_2precision:
        return 4;
    default:
        return 8;
    }
}

QString NumericTableCSV::cellText(const QVariant &value, int format) const
{
    // Int8 and Int16 are printed from toInt() without narrowing, unlike in cellBytes(), so text
    // and binary can differ for values outside those types' range.
    switch (format) {
    case CellNumberFormat_Int8:
    case CellNumberFormat_Int16:
    case CellNumberFormat_Int32:
        return QString::number(value.toInt());
    case CellNumberFormat_Int64:
        return QString::number(value.toLongLong());
    case CellNumberFormat_Double_1precision:
        return TextHelper::numToStr(value.toDouble(), 1);
    case CellNumberFormat_Double_2precision:
        return TextHelper::numToStr(value.toDouble(), 2);
    case CellNumberFormat_Double_3precision:
        return TextHelper::numToStr(value.toDouble(), 3);
    default:
        return TextHelper::numToStr(value.toDouble(), -1);
    }
}

QByteArray NumericTableCSV::cellBytes(const QVariant &value, int format)
{
    // Every cell is big-endian and exactly binarySize() bytes. Integers are narrowed by the casts,
    // and the 1- and 2-precision doubles are stored as float and lose precision.
    QByteArray bytes(binarySize(format), '\0');
    char *out = bytes.data();
    switch (format) {
    case CellNumberFormat_Int8:
        out[0] = char(qint8(value.toInt()));
        break;
    case CellNumberFormat_Int16:
        qToBigEndian(qint16(value.toInt()), out);
        break;
    case CellNumberFormat_Int32:
        qToBigEndian(qint32(value.toInt()), out);
        break;
    case CellNumberFormat_Int64:
        qToBigEndian(qint64(value.toLongLong()), out);
        break;
    case CellNumberFormat_Double_1precision:
    case CellNumberFormat_Double_2precision:
        qToBigEndian(float(value.toDouble()), out);
        break;
    default:
        qToBigEndian(value.toDouble(), out);
        break;
    }
    return bytes;
}

bool NumericTableCSV::load(const QString &path)
{
    // The table is cleared before reading, so a failed load leaves it empty; loadedPath is
    // recorded even then.
    headers.clear();
    rows.clear();
    loadedPath = path;
    // As a file that others may have put there: never waiting on a pipe,
    // never through another user's link.
    const int fd = FileUtilities::openForReading(path);
    QFile file;
    if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    // A file under 8 bytes cannot hold the binary marker and is refused outright, a text file
    // included.
    if (!file.isOpen() || file.size() < 8)
        return false;
    const QByteArray marker = file.read(8);
    // Both loaders read from the start; loadBinary() takes the marker as its first header line.
    file.seek(0);
    const bool ok = marker == "[Binary]" ? loadBinary(file) : loadText(file);
    file.close();
    if (!ok) {
        headers.clear();
        rows.clear();
    }
    return ok;
}

bool NumericTableCSV::loadText(QFile &file)
{
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    if (lines.size() < 2)
        return false;
    headers = TextHelper::splitAndTrim(lines.at(0), separator);
    for (int i = 1; i < lines.size(); ++i) {
        // Decimal commas become points across the whole line before splitting. Cells stay strings,
        // turned into numbers only by doubleValueAt() and the like.
        const QString line = QString(lines.at(i)).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
        if (line.isEmpty())
            continue;
        QList<QVariant> row;
        // Empty parts are kept, so a line ending with the separator, as writeDataLine() writes it,
        // gives one empty cell beyond the last column.
        for (const QString &part : line.split(separator, Qt::KeepEmptyParts))
            row << QVariant(part);
        rows << row;
    }
    return true;
}

bool NumericTableCSV::loadBinary(QFile &file)
{
    QStringList lines;
    // The first four lines are the marker, the names, the type names and the byte sizes written by
    // writeHeaders(); the data starts right after them.
    while (lines.size() < 4 && !file.atEnd())
        lines << QString::fromUtf8(file.readLine());
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
    }
    const QStringList names = TextHelper::splitAndTrim(lines.value(1), separator);
    const QStringList types = TextHelper::splitAndTrim(lines.value(2), separator);
    const QStringList sizes = TextHelper::splitAndTrim(lines.value(3), separator);
    // Only the three lines' lengths are compared; the widths actually used come from the type
    // names through binarySize(), not from the sizes line.
    if (names.size() != types.size() || types.size() != sizes.size())
        return false;

    QList<int> formats;
    for (const QString &type : types) {
        if (type == QLatin1String("int") || type == QLatin1String("int32"))
            formats << CellNumberFormat_Int32;
        else if (type == QLatin1String("int8"))
            formats << CellNumberFormat_Int8;
        else if (type == QLatin1String("int16"))
            formats << CellNumberFormat_Int16;
        else if (type == QLatin1String("int64"))
            formats << CellNumberFormat_Int64;
        else if (type == QLatin1String("float"))
            formats << CellNumberFormat_Double_2precision;
        else if (type == QLatin1String("double"))
            formats << CellNumberFormat_Double;
        else
            return false; // a column of unknown width makes every later byte unreadable
    }
    // The loaded types replace every format, so a save() after loading writes the same widths
    // back.
    cellFormatMap.clear();
    for (int i = 0; i < formats.size(); ++i)
        cellFormatMap.insert(i, CellNumberFormat(formats.at(i)));
    headers = names;
    // Rows of no cells would never reach the end of the data.
    if (formats.isEmpty())
        return true;

    const QByteArray data = file.readAll();
    qsizetype pos = 0;
    // Each row takes the sum of the widths, and a short tail is padded with zeros. Example: int64
    // and float columns make 12 bytes a row. With 30 data bytes the rows start at 0, 12 and 24,
    // and the third row's int64 gets 6 real bytes and its float none, so the float reads 0.
    while (pos < data.size()) {
        QList<QVariant> row;
        for (int format : qAsConst(formats)) {
            char cell[8] = {0};
            const qsizetype size = binarySize(format);
            const qsizetype available = qMin(size, data.size() - pos);
            if (available > 0)
                std::memcpy(cell, data.constData() + pos, size_t(available));
            pos += size;
            switch (format) {
            case CellNumberFormat_Int8:
                row << int(qint8(cell[0]));
                break;
            case CellNumberFormat_Int16:
                row << int(qFromBigEndian<qint16>(cell));
                break;
            case CellNumberFormat_Int32:
                row << int(qFromBigEndian<qint32>(cell));
                break;
            case CellNumberFormat_Int64:
                row << qFromBigEndian<qint64>(cell);
                break;
            case CellNumberFormat_Double_2precision:
                row << qFromBigEndian<float>(cell);
                break;
            default:
                row << qFromBigEndian<double>(cell);
                break;
            }
        }
        rows << row;
    }
    return true;
}

void NumericTableCSV::writeHeaders(QFile *file, bool asText)
{
    if (!file || !file->isOpen())
        return;
    // The formats are fixed here for the whole file: a later setCellFormat() does not change a
    // file already begun.
    columnFormats.clear();
    for (int i = 0; i < headers.size(); ++i)
        columnFormats << cellFormatMap.value(i, CellNumberFormat_Double);

    QString text;
    if (asText) {
        for (const QString &name : qAsConst(headers))
            text += name + separator;
        text += QLatin1Char('\n');
    } else {
        text = QStringLiteral("[Binary]\n");
        for (const QString &name : qAsConst(headers))
            text += name + separator;
        text += QLatin1Char('\n');
        for (int format : qAsConst(columnFormats))
            text += binaryTypeName(format) + separator;
        text += QLatin1Char('\n');
        for (int format : qAsConst(columnFormats))
            text += QString::number(binarySize(format)) + separator;
        text += QLatin1Char('\n');
    }
    file->write(text.toUtf8());
}

bool NumericTableCSV::writeDataLine(QFile *file, int row, bool asText)
{
    if (row < 0 || row >= rows.size() || !file || !file->isOpen())
        return false;
    // Only columns that have both a header and a snapshotted format are written.
    const int columns = qMin(int(headers.size()), int(columnFormats.size()));
    const QList<QVariant> &cells = rows.at(row);
    QByteArray bytes;
    if (asText) {
        QString text;
        // A text row shorter than the headers just has fewer fields.
        for (int c = 0; c < columns && c < cells.size(); ++c)
            text += cellText(cells.at(c), columnFormats.at(c)) + separator;
        text += QLatin1Char('\n');
        bytes = text.toUtf8();
    } else {
        // Binary rows are padded with 0 to the full width, since the reader has no other way to
        // find where a row ends.
        for (int c = 0; c < columns; ++c)
            bytes += cellBytes(c < cells.size() ? cells.at(c) : QVariant(0), columnFormats.at(c));
    }
    // True when QFile took every byte; the data may still sit in its buffer, so a disk error can
    // show only at flush or close.
    return file->write(bytes) == bytes.size();
}

bool NumericTableCSV::save(const QString &path, bool asText)
{
    // A table without headers or rows writes no file at all.
    if (headers.isEmpty() || rows.isEmpty())
        return false;
    FileUtilities::createIfNotExists(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    writeHeaders(&file, asText);
    bool ok = true;
    for (int row = 0; row < rows.size(); ++row)
        ok = writeDataLine(&file, row, asText) && ok;
    file.close();
    // Checking error() after close() catches a failure of the final flush.
    return ok && file.error() == QFileDevice::NoError;
}

bool NumericTableCSV::startContinuousRecord(const QString &path, bool asText)
{
    // A file already open is closed first without reporting its flush, and the new one truncates
    // whatever stands at `path`.
    if (continuousFile) {
        continuousFile->close();
        delete continuousFile;
        continuousFile = nullptr;
    }
    continuousRecording = false;
    FileUtilities::createIfNotExists(QFileInfo(path).absolutePath());
    continuousFile = new QFile(path);
    if (continuousFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        continuousRecording = true;
        continuousTextLines = asText;
        // Formats are snapshotted now, so setCellFormat() calls must come before this one.
        writeHeaders(continuousFile, asText);
    } else {
        delete continuousFile;
        continuousFile = nullptr;
    }
    return continuousRecording;
}

bool NumericTableCSV::writeLastLine()
{
    if (!continuousFile || rows.isEmpty())
        return false;
    // Only the newest row is written, so this must be called once after each row is complete;
    // written rows stay in memory.
    return writeDataLine(continuousFile, int(rows.size()) - 1, continuousTextLines);
}

bool NumericTableCSV::stopWriting()
{
    if (!continuousFile)
        return false;
    // The last rows are still in the write buffer: a flush that fails (a full
    // disk) loses them, and the record is not complete.
    const bool flushed = continuousFile->flush();
    continuousFile->close();
    const bool finished = flushed && continuousFile->error() == QFileDevice::NoError;
    delete continuousFile;
    continuousFile = nullptr;
    continuousRecording = false;
    return finished;
}
