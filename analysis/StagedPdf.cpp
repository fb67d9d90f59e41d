#include "analysis/StagedPdf.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QPdfWriter>
#include <QRegularExpression>

namespace {

struct StagedPdfText
{
    Q_DECLARE_TR_FUNCTIONS(StagedPdf)
};

// The PDF engine writes many small pieces and ignores what its device
// answers; they are gathered here and handed on in chunks of this size.
constexpr qint64 kChunk = 256 * 1024;

// The end of a document: "startxref", the offset and "%%EOF" lie in its last
// bytes.
constexpr qint64 kTail = 2048;

} // namespace

// Hands the engine's bytes to the file, every write checked: the file is
// unbuffered, so a write that stops short is seen at once and the next one
// fails with the system's reason, which is kept. After a failure every
// further write fails without touching the file.
class StagedPdf::Device : public QIODevice
{
public:
    // Writes through the descriptor of the file made for the document.
    explicit Device(int descriptor) : m_descriptor(descriptor) {}

    bool begin()
    {
        if (m_descriptor < 0 ||
            !m_file.open(m_descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            m_error = FileUtilities::systemText(m_file);
            return false;
        }
        return open(QIODevice::WriteOnly);
    }

    // Writes what is gathered and closes the file; false when any write
    // failed.
    bool finish()
    {
        handOn();
        m_file.close();
        close();
        return m_error.isEmpty();
    }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Bytes handed on to the file whole (before any failure).
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override
    {
        if (failed())
            return -1;
        m_pending.append(data, length);
        if (m_pending.size() >= kChunk && !handOn())
            return -1;
        return length;
    }

private:
    bool handOn()
    {
        if (failed())
            return false;
        if (FileUtilities::writeWhole(m_file, m_pending.constData(), m_pending.size()))
            m_written += m_pending.size();
        else
            m_error = FileUtilities::systemText(m_file);
        m_pending.clear();
        return !failed();
    }

    int m_descriptor = -1;
    QFile m_file;
    QByteArray m_pending;
    qint64 m_written = 0;
    QString m_error;
};

StagedPdf::StagedPdf(const QString &target)
    : m_staged(target)
    , m_device(std::make_unique<Device>(m_staged.descriptor()))
{
    if (m_device->begin())
        m_writer = std::make_unique<QPdfWriter>(m_device.get());
}

StagedPdf::~StagedPdf()
{
    // The writer goes before the device it writes to.
    m_writer.reset();
}

bool StagedPdf::failed() const
{
    return m_device->failed();
}

bool StagedPdf::commit(bool painted, QString *error)
{
    const auto fail = [&](const QString &reason) {
        qDebug() << "StagedPdf: cannot write" << m_staged.target() << reason;
        m_staged.discard();
        if (error)
            *error = reason;
        return false;
    };
    const bool begun = m_writer != nullptr;
    m_writer.reset();
    const bool flushed = m_device->finish();
    if (!m_staged.isReady())
        return fail(m_staged.error());
    if (!begun || !flushed)
        return fail(m_device->error());
    if (!painted)
        return fail(StagedPdfText::tr("The PDF document could not be finished."));
    const qint64 size = QFileInfo(m_staged.descriptorPath()).size();
    if (size != m_device->written())
        return fail(
            StagedPdfText::tr("The PDF file holds %1 of the %2 bytes written.").arg(size).arg(m_device->written()));
    QString problem;
    if (!isWholeDocument(m_staged.descriptorPath(), &problem))
        return fail(problem);
    QString reason;
    if (!m_staged.commit(&reason))
        return fail(reason);
    return true;
}

bool StagedPdf::isWholeDocument(const QString &path, QString *problem)
{
    const auto wrong = [&](const char *what) {
        if (problem)
            *problem = StagedPdfText::tr(what);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = FileUtilities::systemText(file);
        return false;
    }
    const qint64 size = file.size();
    if (!file.read(5).startsWith("%PDF-"))
        return wrong(QT_TRANSLATE_NOOP("StagedPdf", "The file is no PDF document."));
    const qint64 tailStart = qMax<qint64>(0, size - kTail);
    if (!file.seek(tailStart))
        return wrong(QT_TRANSLATE_NOOP("StagedPdf", "The PDF document is incomplete."));
    QByteArray tail = file.read(kTail);
    while (!tail.isEmpty() && QByteArrayLiteral(" \t\r\n\f").contains(tail.back()))
        tail.chop(1);
    const qsizetype startxref = tail.lastIndexOf("startxref");
    if (!tail.endsWith("%%EOF") || startxref < 0)
        return wrong(QT_TRANSLATE_NOOP("StagedPdf", "The PDF document is incomplete."));
    bool number = false;
    const qint64 offset =
        tail.mid(startxref + 9, tail.size() - 5 - (startxref + 9)).trimmed().toLongLong(&number);
    if (!number || offset <= 0 || offset >= tailStart + startxref)
        return wrong(QT_TRANSLATE_NOOP("StagedPdf", "The PDF document is incomplete."));
    // A cross-reference table followed by its trailer, or a cross-reference
    // stream object.
    if (!file.seek(offset))
        return wrong(QT_TRANSLATE_NOOP("StagedPdf", "The PDF document is incomplete."));
    const QByteArray section = file.read(32);
    static const QRegularExpression streamObject(QStringLiteral("^\\d+\\s+\\d+\\s+obj\\b"));
    const bool table = section.startsWith("xref") && tail.lastIndexOf("trailer", startxref) >= 0;
    if (!table && !streamObject.match(QString::fromLatin1(section)).hasMatch())
        return wrong(QT_TRANSLATE_NOOP("StagedPdf", "The PDF document is incomplete."));
    return true;
}
