#pragma once
// The text data file (".tdf") of a recording, as the acquisition core uses it.
// By default it is the record-file layer's TextDataFile; tests may install
// another factory to watch what the core hands over.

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
    // Rewrites the header with the sample count and closes the file; false
    // when the last lines or the header could not be written.
    virtual bool close() = 0;
    virtual QString path() const = 0;
    // Whether the file written is still the one at its path: false once
    // another program removed it, moved it away or put something else there.
    virtual bool isAtItsName() { return true; }
    // Why openForWrite() failed, in words for the user; empty when unknown.
    virtual QString reason() const { return QString(); }
    // openForWrite() failed because something stood at the file's name.
    virtual bool nameTaken() const { return false; }
    // The recording goes to another name: the file made goes again (only
    // while its name still names it).
    virtual void removeMade() {}

    // The installed factory's sink, or a TextDataFile on `path`: a new file
    // that the sink makes in the folder open as `folderFd` (the path's last
    // name there) and writes through its own descriptor (nothing that
    // stands at the name is written or followed).
    static std::unique_ptr<RecordTextSink> create(const QString &path, int folderFd);
    // An empty factory restores the TextDataFile.
    static void setFactory(Factory factory);
};
