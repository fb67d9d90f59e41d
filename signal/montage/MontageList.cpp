/*
 * Reads and writes montage files as XML through QXmlStreamReader and QXmlStreamWriter, using
 * whole-file reading and atomic writing from FileUtilities. read appends each valid Channel
 * element to a list and takes the title and frequency from the Montage element. saveAsString
 * writes them back and leaves out several attributes that hold their defaults, so a read restores
 * those defaults. The editing methods only change the in-memory list; nothing reaches the disk
 * until save or saveAs.
 */
#include "signal/montage/MontageList.h"

#include "foundation/FileUtilities.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

QString realText(double v)
{
    // Keeps six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06", so finer
    // values are rounded when saved.
    return QString::number(v, 'g', 6);
}

double readReal(QStringView text)
{
    // Text that is not a number reads as 0, so scale="abc" gives a scale of 0 rather than the
    // default 1.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

int readInt(QStringView text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// A device channel index from a file: a decimal integer from -1 (none yet) up
// to the highest index.
bool readIndex(QStringView text, int *out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // On refusal *out keeps its value; "1024" and "-2" are refused, while "-1" and " 7 " are
    // accepted.
    if (!ok || v < -1 || v > MontageList::kMaxChannelIndex)
        return false;
    *out = v;
    return true;
}

} // namespace

MontageList::MontageList(QString path, bool load, QObject *parent) : QObject(parent), m_path(std::move(path))
{
    // The result of read is not checked: a file that cannot be read leaves an empty list with this
    // path.
    if (!m_path.isEmpty() && load)
        read(m_path, this);
}

MontageList *MontageList::read(QString path, MontageList *list)
{
    // A montage may lie in a folder others write: read without waiting on
    // what is planted at its name, nor through another user's link.
    QByteArray bytes;
    QString why;
    if (!FileUtilities::readWholeFile(path, &bytes, &why)) {
        // Stays silent when nothing is at the path; a dangling link, for which exists() is false,
        // is still reported.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            qWarning().noquote() << "Cannot read montage file" << path << why;
        return nullptr;
    }
    const QString text = QString::fromUtf8(bytes);
    // The new list is made only after the file is read, so a failed read allocates nothing.
    if (!list)
        list = new MontageList();

    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = xml.name();
        // Element names are matched without regard to case and at any depth: a Channel is taken
        // wherever it stands in the document.
        if (element.compare(QLatin1String("channel"), Qt::CaseInsensitive) == 0) {
            MontageChannel ch;
            QString badG1, badG2; // the later attribute wins, as for every field
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                // Keys are lowered, so G1 and g1 name the same field; with G1="5" g1="x" the
                // channel is refused, and with G1="x" g1="5" it gets 5.
                const QString key = a.name().toString().toLower();
                const QStringView value = a.value();
                if (key == QLatin1String("name")) {
                    ch.name = value.toString();
                } else if (key == QLatin1String("g1")) {
                    badG1 = readIndex(value, &ch.G1) ? QString() : QStringLiteral("G1=\"%1\"").arg(value);
                } else if (key == QLatin1String("g2")) {
                    badG2 = readIndex(value, &ch.G2) ? QString() : QStringLiteral("G2=\"%1\"").arg(value);
                } else if (key == QLatin1String("lp") || key == QLatin1String("lpf")) {
                    ch.LP = readReal(value);
                } else if (key == QLatin1String("hp") || key == QLatin1String("hpf")) {
                    ch.HP = readReal(value);
                } else if (key == QLatin1String("bs") || key == QLatin1String("bsf")) {
                    ch.BS = readReal(value);
                } else if (key == QLatin1String("offset")) {
                    ch.offset = readReal(value);
                } else if (key == QLatin1String("visualscale")) {
                    ch.visualScale = readReal(value);
                } else if (key == QLatin1String("scale")) {
                    ch.scale = readReal(value);
                } else if (key == QLatin1String("ft") || key == QLatin1String("filtertype")) {
                    ch.FT = readInt(value);
                } else if (key == QLatin1String("color")) {
                    ch.color = value.toString();
                }
            }
            // A channel without a name is dropped silently, even when its indices are bad.
            if (ch.name.isEmpty())
                continue;
            // The channel's device channels index the data: an index that is not
            // a number or out of range refuses the channel. -1 (also a missing
            // index) is a channel not yet given a source, as the editor creates it;
            // the core checks every index against the running device.
            QString refused = badG1;
            if (!badG2.isEmpty())
                refused += (refused.isEmpty() ? QString() : QStringLiteral(", ")) + badG2;
            if (!refused.isEmpty()) {
                qDebug().noquote() << QStringLiteral("MontageList: channel \"%1\" in %2 refused: %3")
                                          .arg(ch.name, path, refused);
                continue;
            }
            list->m_channels.append(ch);
        } else if (element.compare(QLatin1String("montage"), Qt::CaseInsensitive) == 0) {
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                const QString key = a.name().toString().toLower();
                if (key == QLatin1String("frequency"))
                    list->m_frequency = float(readReal(a.value()));
                else if (key == QLatin1String("title"))
                    list->m_title = a.value().toString();
            }
        }
    }
    return list;
}

bool MontageList::reload()
{
    const QList<MontageChannel> before = m_channels;
    // read appends, so the channels are emptied first and restored if it fails; title and
    // frequency keep their values where the file omits them.
    m_channels.clear();
    if (read(m_path, this))
        return true;
    m_channels = before;
    return false;
}

QString MontageList::saveAsString() const
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Montage"));
    // A frequency of 0 or below, such as the default -1, is left out, and a later read then keeps
    // the list's own value.
    if (m_frequency > 0)
        xml.writeAttribute(QStringLiteral("frequency"), realText(double(m_frequency)));
    // The editors edit the title, so it is kept in the file.
    if (!m_title.isEmpty())
        xml.writeAttribute(QStringLiteral("title"), m_title);
    for (const MontageChannel &ch : m_channels) {
        xml.writeEmptyElement(QStringLiteral("Channel"));
        xml.writeAttribute(QStringLiteral("name"), ch.name);
        // G1 is always written, -1 included, so a channel without a source reads back as -1;
        // LPOrder, HPOrder and BS2 are not written, so a list that is read back has their
        // defaults.
        xml.writeAttribute(QStringLiteral("G1"), QString::number(ch.G1));
        if (ch.G2 >= 0)
            xml.writeAttribute(QStringLiteral("G2"), QString::number(ch.G2));
        xml.writeAttribute(QStringLiteral("LP"), realText(ch.LP));
        xml.writeAttribute(QStringLiteral("HP"), realText(ch.HP));
        xml.writeAttribute(QStringLiteral("BS"), realText(ch.BS));
        if (!ch.color.isEmpty())
            xml.writeAttribute(QStringLiteral("color"), ch.color);
        if (ch.offset != 0)
            xml.writeAttribute(QStringLiteral("offset"), realText(ch.offset));
        if (ch.scale != 1)
            xml.writeAttribute(QStringLiteral("scale"), realText(ch.scale));
        if (ch.visualScale != 1)
            xml.writeAttribute(QStringLiteral("visualScale"), realText(ch.visualScale));
        if (ch.FT != 1)
            xml.writeAttribute(QStringLiteral("FT"), QString::number(ch.FT));
    }
    xml.writeEndDocument();
    return text;
}

bool MontageList::saveAs(QString path, QString *error) const
{
    // An empty path fails without filling in error.
    if (path.isEmpty())
        return false;
    // The old file is replaced only when the whole new one is on the disk.
    QString reason;
    if (!FileUtilities::writeFileAtomically(path, saveAsString().toUtf8(), &reason)) {
        qWarning() << "MontageList: cannot write" << path << reason;
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

bool MontageList::save(QString path, QString *error)
{
    // The path is taken before writing, so it changes even when the write fails.
    if (!path.isEmpty())
        m_path = std::move(path);
    return saveAs(m_path, error);
}

void MontageList::removeChannel(int index)
{
    if (index >= 0 && index < m_channels.size())
        m_channels.removeAt(index);
}

void MontageList::moveChannel(int index, int direction)
{
    if (index < 0 || index >= m_channels.size())
        return;
    // Any direction not above 0, zero included, moves the channel up; a move past either end, such
    // as index 0 upward, does nothing.
    const int target = direction > 0 ? index + 1 : index - 1;
    if (target < 0 || target >= m_channels.size())
        return;
    m_channels.swapItemsAt(index, target);
}
