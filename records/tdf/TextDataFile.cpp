#include "records/tdf/TextDataFile.h"

#include "foundation/FileUtilities.h"

#include <QDebug>
#include <QFile>
#include <cmath>
#include <unistd.h>

TextDataFile::TextDataFile(const QString &path) : dataFilePath(path) {}

TextDataFile::~TextDataFile()
{
    // The owner finishes a file with close(); here the handle is only released.
    delete outputFile;
}

void TextDataFile::setPrecision(int precision)
{
    valuePrecision = qBound(0, precision, 10);
}

// A field never carries the separator or a line break: either would split the
// table into other columns or lines.
QString TextDataFile::cleanField(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char('_');
    }
    return text;
}

QString TextDataFile::valueText(float value) const
{
    // Stored negated; adding 0.0 turns a negative zero into a plain zero.
    return QString::number(-double(value) + 0.0, 'f', valuePrecision);
}

bool TextDataFile::openForWrite(const QStringList &channels, double frequency, const QMap<QString, QVariant> &extraKeys)
{
    fileChannels = channels;
    fileFrequency = frequency;
    fileSampleCount = 0;
    flushedSampleCount = 0;

    delete outputFile;
    outputFile = new QFile(dataFilePath);
    if (!outputFile->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        qDebug() << "TextDataFile: cannot open" << dataFilePath << outputFile->errorString();
        delete outputFile;
        outputFile = nullptr;
        return false;
    }

    QStringList header{QStringLiteral("Frequency"), QString::number(frequency, 'f', 2), QStringLiteral("Samples"),
                       QString(kCountDigits, QLatin1Char('0'))};
    for (auto it = extraKeys.cbegin(); it != extraKeys.cend(); ++it) {
        header << cleanField(it.key()) << cleanField(it.value().toString());
    }
    if (!writeLn(header.join(QLatin1Char(';'))))
        return false;

    QStringList names;
    names.reserve(channels.size());
    for (const QString &name : channels)
        names << cleanField(name);
    return writeLn(names.join(QLatin1Char(';')));
}

bool TextDataFile::writeLn(const QString &line)
{
    if (!outputFile)
        return false;
    const QByteArray bytes = line.toUtf8();
    if (outputFile->write(bytes) != bytes.size())
        return false;
    return outputFile->write("\r\n", 2) == 2;
}

bool TextDataFile::writeMultiSamples(const QList<QList<float>> &block)
{
    if (block.isEmpty())
        return true;
    if (!outputFile)
        return false;

    QList<QStringList> lines;
    for (const QList<float> &channel : block) {
        for (int i = 0; i < channel.size(); ++i) {
            if (i >= lines.size())
                lines.append(QStringList());
            lines[i] << valueText(channel.at(i));
        }
    }
    for (const QStringList &line : qAsConst(lines)) {
        if (!writeLn(line.join(QLatin1Char(';'))))
            return false;
        ++fileSampleCount;
    }
    // The lines reach the file at least once per second of samples, so a
    // recording that is interrupted keeps all but its last second; a flush that
    // fails (a full disk) is reported.
    if (fileSampleCount - flushedSampleCount >= fileFrequency) {
        if (!outputFile->flush())
            return false;
        flushedSampleCount = fileSampleCount;
    }
    return true;
}

bool TextDataFile::writeSamples(const QList<float> &values)
{
    QStringList fields;
    fields.reserve(values.size());
    for (float v : values)
        fields << valueText(v);
    ++fileSampleCount;
    return writeLn(fields.join(QLatin1Char(';')));
}

bool TextDataFile::close()
{
    if (!outputFile)
        return true;

    // The last lines are still in the write buffer: a flush that fails (a full
    // disk) leaves them out, and the header then keeps its placeholder, so that
    // a reader counts the lines that did reach the file.
    bool finished = outputFile->flush() && outputFile->seek(0);
    if (finished) {
        const QString oldHeader = QString::fromUtf8(outputFile->readLine().trimmed());
        QStringList fields = oldHeader.split(QLatin1Char(';'), Qt::KeepEmptyParts);
        const int at = fields.indexOf(QStringLiteral("Samples"));
        if (at >= 0 && at + 1 < fields.size()) {
            QString count = QString::number(fileSampleCount);
            while (count.size() < kCountDigits)
                count.prepend(QLatin1Char('0'));
            fields[at + 1] = count;
            const QString newHeader = fields.join(QLatin1Char(';'));
            if (newHeader.size() == oldHeader.size()) {
                const QByteArray bytes = newHeader.toUtf8();
                finished = outputFile->seek(0) && outputFile->write(bytes) == bytes.size() && outputFile->flush();
            } else {
                qDebug() << "Cannot write header - size changed" << oldHeader << newHeader;
            }
        }
    }
    outputFile->close();
    finished = finished && outputFile->error() == QFileDevice::NoError;
    if (!finished)
        qDebug() << "TextDataFile: cannot finish" << dataFilePath << outputFile->errorString();
    delete outputFile;
    outputFile = nullptr;
    return finished;
}

bool TextDataFile::openForRead()
{
    sampleLines.clear();
    // As a file that others may have put there: a pipe, a device or another
    // user's link at the name is refused at once.
    QString why;
    const int fd = FileUtilities::openForReading(dataFilePath, &why);
    if (fd < 0) {
        qDebug().noquote() << "TextDataFile:" << why;
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }

    QStringList parts = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
    file.close();
    if (parts.size() < 4)
        return false;
    // The line end of the last line leaves an empty part that is no sample line.
    if (parts.last().isEmpty())
        parts.removeLast();

    const QStringList header = parts.at(0).split(QLatin1Char(';'), Qt::KeepEmptyParts);
    double frequency = 0.0;
    int count = 0;
    for (int i = 0; i < header.size(); ++i) {
        if (header.at(i) == QLatin1String("Frequency") && i + 1 < header.size()) {
            frequency = header.at(++i).toDouble();
        } else if (header.at(i) == QLatin1String("Samples") && i + 1 < header.size()) {
            bool ok = false;
            count = header.at(++i).toInt(&ok, 10);
            if (!ok)
                count = 0;
        }
    }
    if (!(frequency > 0.0) || !std::isfinite(frequency))
        return false;

    const int lines = int(parts.size()) - 2;
    if (count <= 0)
        count = lines;
    if (count <= 0)
        return false;

    fileFrequency = frequency;
    fileSampleCount = count;

    QStringList names;
    for (const QString &name : parts.at(1).split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            names << trimmed;
    }
    fileChannels = names;
    if (names.isEmpty())
        return false;

    sampleLines = parts.mid(2);
    return true;
}

QList<QList<float>> TextDataFile::readChannelWise(int from, int to, double scale) const
{
    const int channelCount = int(fileChannels.size());
    QList<QList<float>> result(channelCount);
    const int first = qMax(from, 0);
    const int last = qMin(to, int(sampleLines.size()));
    if (first >= last)
        return result;
    for (QList<float> &channel : result)
        channel.reserve(last - first);

    for (int line = first; line < last; ++line) {
        // Fields keep their column: an empty field reads as 0 for its own channel.
        const QStringList fields = sampleLines.at(line).split(QLatin1Char(';'), Qt::KeepEmptyParts);
        for (int c = 0; c < channelCount; ++c) {
            float value = 0.0f;
            if (c < fields.size()) {
                const QString field = fields.at(c).trimmed();
                if (!field.isEmpty())
                    value = float(double(field.toFloat()) * scale);
            }
            result[c].append(-value + 0.0f);
        }
    }
    return result;
}

QList<float> TextDataFile::readChannel(int channel, int from, int to) const
{
    if (channel < 0 || channel >= fileChannels.size())
        return {};
    return readChannelWise(from, to, 1.0).at(channel);
}

QList<float> TextDataFile::readChannel(const QString &channel, int from, int to) const
{
    const int index = int(fileChannels.indexOf(channel));
    if (index < 0)
        return {};
    return readChannel(index, from, to);
}
