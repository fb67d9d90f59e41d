#pragma once
// The text data file (".tdf") of a recording, as the acquisition core uses it.
//
// SEAM: the text data file class lives in the record-file layer. Until it is
// part of this build, a recording writes a text data file only when a factory
// is installed with RecordTextSink::setFactory (tests install one); without a
// factory, startRecord goes on without a text data file, exactly as when the
// file cannot be opened.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class RecordTextSink
{
public:
    using Factory = std::function<std::unique_ptr<RecordTextSink>(const QString &path)>;

    virtual ~RecordTextSink() = default;

    // Writes the header (names, rate, extra keys sorted by key); false when the
    // file cannot be written.
    virtual bool openForWrite(const QStringList &names, double rate, const QMap<QString, QVariant> &extra) = 0;
    virtual bool writeMultiSamples(const QList<QList<float>> &block) = 0;
    // Rewrites the header with the sample count and closes the file.
    virtual void close() = 0;
    virtual QString path() const = 0;

    // A null result: no text data file for this recording.
    static std::unique_ptr<RecordTextSink> create(const QString &path);
    static void setFactory(Factory factory);
};
