#include "extras/keyvalue/KeyValueFile.h"

#include "foundation/FileUtilities.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <unistd.h>

namespace {

const QString kItems = QStringLiteral("items");
const QString kItem = QStringLiteral("item");
const QString kKey = QStringLiteral("key");
const QString kValue = QStringLiteral("value");

} // namespace

KeyValueFile::KeyValueFile(const QString &path, bool load, bool autosave, QObject *parent)
    : QObject(parent), m_path(path), m_autosave(autosave)
{
    if (load)
        reload();
}

void KeyValueFile::reload()
{
    if (m_path.isEmpty())
        return;
    // As a file that others may have put there: never waiting on a pipe,
    // never through another user's link.
    const int fd = FileUtilities::openForReading(m_path);
    QFile file;
    if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    if (!file.isOpen()) {
        // A file that is there but cannot be read is not written over
        // before a copy of it is kept.
        m_unreadPath = QFileInfo::exists(m_path) ? m_path : QString();
        return;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        // Any other start element (the root "items" or a foreign one) is
        // passed over token by token, so items nested in it are still read.
        if (!reader.isStartElement() || reader.name() != kItem)
            continue;
        QString key;
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isEndElement() && reader.name() == kItem)
                break;
            if (!reader.isStartElement())
                continue;
            if (reader.name() == kKey) {
                key = reader.readElementText();
            } else if (reader.name() == kValue) {
                const QString value = reader.readElementText();
                if (!reader.hasError())
                    m_items.insert(key, value);
            }
        }
    }
    // What a malformed file held past its error (an unescaped "&", invalid
    // UTF-8) was not read: the file is kept as a copy before the first save
    // writes over it. An empty file holds nothing to keep.
    const bool whole = !reader.hasError() || (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                                              file.size() == 0);
    m_unreadPath = whole && file.error() == QFileDevice::NoError ? QString() : m_path;
    file.close();
    emit loaded();
}

bool KeyValueFile::save()
{
    return saveAs(m_path);
}

bool KeyValueFile::saveAs(QString path)
{
    if (path.isEmpty())
        return false;
    // The file that was read only in part is kept before it is replaced.
    if (!m_unreadPath.isEmpty() && QFileInfo(path) == QFileInfo(m_unreadPath) && QFileInfo::exists(path)) {
        QString error;
        const QString copy = FileUtilities::keepDamagedCopy(path, &error);
        if (copy.isEmpty()) {
            qWarning() << "KeyValueFile: no copy of the damaged file" << path << "could be kept, so it is not written:"
                       << error;
            return false;
        }
        qWarning() << "KeyValueFile: the damaged file" << path << "is kept as" << copy;
        m_unreadPath.clear();
    }
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    writer.writeStartElement(kItems);
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        writer.writeStartElement(kItem);
        writer.writeTextElement(kKey, it.key());
        writer.writeTextElement(kValue, it.value().trimmed());
        writer.writeEndElement();
    }
    // Ending "items" closes the document; writeEndDocument() would add a line end.
    writer.writeEndElement();
    // The new file takes the old one's place only when every byte was written.
    QString error;
    if (writer.hasError() || !FileUtilities::writeFileAtomically(path, bytes, &error)) {
        qWarning() << "KeyValueFile: cannot write" << path << error;
        return false;
    }
    return true;
}

void KeyValueFile::setValue(const QString &key, const QString &value)
{
    const int before = m_items.size();
    m_items.insert(key, value);
    if (m_autosave)
        save();
    emit valueChanged(key);
    if (m_items.size() != before)
        emit itemsChanged();
}

void KeyValueFile::setMap(const QMap<QString, QString> &items)
{
    m_items = items;
    if (m_autosave)
        save();
    emit itemsChanged();
}

void KeyValueFile::removeKey(const QString &key)
{
    if (m_items.remove(key) == 0)
        return;
    save();
    emit itemsChanged();
}

QString KeyValueFile::getValue(const QString &key, bool *found) const
{
    const auto it = m_items.constFind(key);
    if (found)
        *found = it != m_items.constEnd();
    return it != m_items.constEnd() ? it.value() : QString();
}

bool KeyValueFile::containsKey(const QString &key) const
{
    return m_items.contains(key);
}

int KeyValueFile::indexOfKey(const QString &key) const
{
    const auto it = m_items.constFind(key);
    return it == m_items.constEnd() ? -1 : int(std::distance(m_items.constBegin(), it));
}

QString KeyValueFile::getValueCaseInsensitive(const QString &key, bool *found) const
{
    return getValue(key, found);
}

bool KeyValueFile::containsKeyCaseInsensitive(const QString &key) const
{
    return containsKey(key);
}

int KeyValueFile::indexOfKeyCaseInsensitive(const QString &key) const
{
    return indexOfKey(key);
}

void KeyValueFile::setValueCaseInsensitive(const QString &key, const QString &value)
{
    setValue(key, value);
}

void KeyValueFile::setFilename(const QString &path, bool save)
{
    if (path == m_path)
        return;
    m_path = path;
    if (save)
        this->save();
}
