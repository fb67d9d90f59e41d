/*
 * Picks the text data file behind a recording through a process-wide factory slot. When a factory
 * is installed, create() passes it only the path (the folder descriptor goes unused); otherwise it
 * builds a TextDataFileSink. That sink makes the file new through RecordOwnFile in the held
 * folder, then lets TextDataFile open the descriptor's own path, so the library writes the file
 * that was made and never whatever stands at the name. Until openForWrite() has made a
 * TextDataFile, writeMultiSamples() returns false and close() returns true.
 */
#include "core/RecordTextSink.h"

#include "core/RecordOwnFile.h"
#include "records/tdf/TextDataFile.h"

#include <QDebug>

#include <fcntl.h>

namespace {

RecordTextSink::Factory &factory()
{
    // A function-local static is built on first use and shared by create() and setFactory().
    static RecordTextSink::Factory f;
    return f;
}

// The text data file of a recording: made new at its path, then written
// (its header rewritten at the close) through the descriptor that made it.
class TextDataFileSink : public RecordTextSink
{
public:
    TextDataFileSink(const QString &path, int folderFd) : filePath(path), folder(folderFd) {}
    bool openForWrite(const QStringList &names, double rate, const QMap<QString, QVariant> &extra) override
    {
        // O_RDWR, since TextDataFile rewrites the header in place at the close.
        if (!own.create(folder, filePath, O_RDWR)) {
            qDebug() << "TextDataFile: cannot make" << filePath << own.reason();
            return false;
        }
        // The "/proc/self/fd/<n>" path reaches the made file even if another file was since put at
        // its name.
        file = std::make_unique<TextDataFile>(own.descriptorPath());
        return file->openForWrite(names, rate, extra);
    }
    bool writeMultiSamples(const QList<QList<float>> &block) override { return file && file->writeMultiSamples(block); }
    bool close() override { return !file || file->close(); }
    QString path() const override { return filePath; }
    // Before a file is made there is nothing that could be displaced, so it counts as at its name.
    bool isAtItsName() override { return !own.isOpen() || own.isAtItsName(); }
    QString reason() const override { return own.reason(); }
    bool nameTaken() const override { return own.nameTaken(); }
    void removeMade() override
    {
        // The TextDataFile is dropped before the file is taken from its name and its descriptor
        // closed.
        file.reset();
        own.removeMade();
    }

private:
    QString filePath;
    int folder = -1;
    RecordOwnFile own;
    std::unique_ptr<TextDataFile> file;
};

} // namespace

std::unique_ptr<RecordTextSink> RecordTextSink::create(const QString &path, int folderFd)
{
    if (factory())
        return factory()(path);
    return std::make_unique<TextDataFileSink>(path, folderFd);
}

void RecordTextSink::setFactory(Factory f)
{
    factory() = std::move(f);
}
