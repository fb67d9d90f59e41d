#include "foundation/settings/KRSettings.h"

#include "foundation/FileReport.h"
#include "foundation/FileUtilities.h"
#include "foundation/PairedCommit.h"
#include "foundation/UnreadFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QXmlStreamWriter>

#include <cerrno>
#include <sys/stat.h>

AbstractSettings::AbstractSettings(QObject *parent)
    : QObject(parent)
{
}

namespace {

// What stands at the name itself (a link as the link), as a stamp of
// its device and inode only.
FileStamp nameStamp(const QString &path)
{
    FileStamp stamp;
    stamp.taken = true;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        stamp.present = true;
        stamp.device = quint64(st.st_dev);
        stamp.inode = quint64(st.st_ino);
    }
    return stamp;
}

} // namespace

QVariant AbstractSettings::getValue(QString)
{
    return QVariant();
}

KRSettings::KRSettings(QString path, bool autoSave, QObject *parent, KRSettingsFormat format)
    : AbstractSettings(parent)
{
    setFilepath(path);
    m_autoSave = autoSave;
    m_format = format;
}

KRSettings::~KRSettings()
{
    delete m_descriptor;
}

void KRSettings::setFilepath(QString path)
{
    if (!path.isEmpty()) {
        FileUtilities::createIfNotExists(QFileInfo(path).absolutePath());
    }
    m_path = path;
    m_nameTooLong = false;
    m_stamp = FileStamp();
    m_refused = FileStamp();
    m_refusedName = FileStamp();
    m_describedStamp = FileStamp();
    emit filePathChanged();
}

bool KRSettings::fileChangedOnDisk()
{
    if (!m_stamp.taken)
        return false;
    const FileStamp now = FileStamp::of(m_path);
    // Gone meanwhile: nothing is there to write over.
    if (!now.present || now == m_stamp)
        return false;
    // Written anew with the same bytes (another model of this program that
    // read them): nothing was changed.
    if (!m_stamp.matches(m_path))
        return true;
    adoptFileOnDisk();
    return false;
}

void KRSettings::adoptFileOnDisk()
{
    m_stamp = FileStamp::of(m_path, true);
    m_describedStamp = describedStampNow();
}

void KRSettings::adoptWrittenFile(const FileStamp &written, const FileStamp &described)
{
    if (!m_refuseChanged)
        return;
    m_stamp = written;
    m_describedStamp = madeFor(m_path).isEmpty() ? FileStamp() : described;
}

FileStamp KRSettings::describedStampNow() const
{
    const QString described = madeFor(m_path);
    return described.isEmpty() ? FileStamp() : FileStamp::of(described);
}

bool KRSettings::save()
{
    // A name the file system refuses is not tried again: the failure was
    // told once, with what to do.
    if (m_path.isEmpty() || m_nameTooLong)
        return false;
    const QString changedText = tr("The file %1 was changed by another program after it was read here; this change "
                                   "is not written. Open it again to go on.")
                                    .arg(QDir::toNativeSeparators(m_path));
    if (m_refuseChanged && fileChangedOnDisk()) {
        m_saveError = changedText;
        FileReport::writeFailed(m_path, m_saveError);
        return false;
    }
    // Checked again as the file is replaced, against another program that
    // writes it (or replaces the file it describes) meanwhile.
    PairedCommit::Result result = PairedCommit::Result::Written;
    FileStamp written;
    if (!writeTo(m_path, m_refuseChanged ? m_stamp : FileStamp(), &result, &written)) {
        if (result == PairedCommit::Result::Changed)
            m_saveError = changedText;
        else if (result == PairedCommit::Result::DescribedChanged)
            m_saveError = describedGone()
                              ? tr("%1 is gone from its folder: another program moved or removed it after it was "
                                   "read here, so this change is not written.")
                                    .arg(QDir::toNativeSeparators(madeFor(m_path)))
                              : tr("%1 was changed or replaced by another program after it was read here; this "
                                   "change is not written. Open it again to go on.")
                                    .arg(QDir::toNativeSeparators(madeFor(m_path)));
        else if (result == PairedCommit::Result::Busy)
            m_saveError = QCoreApplication::translate("FileUtilities",
                                                      "Another program is writing %1; try again when it has finished.")
                              .arg(QDir::toNativeSeparators(m_path));
        FileReport::writeFailed(m_path, m_saveError, failedSaveOutcome());
        return false;
    }
    // What this object wrote, stamped through the file's own descriptor:
    // another program's file at the name afterwards is never taken for it.
    if (m_refuseChanged)
        m_stamp = written;
    FileReport::written(m_path);
    emit saved();
    return true;
}

bool KRSettings::saveAs(QString path)
{
    return writeTo(path, FileStamp(), nullptr, nullptr);
}

QByteArray KRSettings::fileBytes()
{
    return (m_format == JSON ? metaDescriptor()->saveToJsonString() : metaDescriptor()->saveAsXmlString()).toUtf8();
}

bool KRSettings::writeTo(const QString &path, const FileStamp &unchangedSince, PairedCommit::Result *result,
                         FileStamp *written)
{
    if (path.isEmpty())
        return false;
    m_saveError.clear();
    m_refusedUnread = false;
    // A name the file system refuses to look up for its length can never
    // be written (its own answer: the limits differ between file systems,
    // in bytes or in characters).
    struct stat named {};
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0 && errno == ENAMETOOLONG) {
        m_saveError = tr("The name of the file %1 is longer than its file system allows, so the file cannot be "
                         "written.")
                          .arg(QDir::toNativeSeparators(path));
        m_nameTooLong = m_nameTooLong || path == m_path;
        return false;
    }
    if (!keepDamagedCopyBefore(path))
        return false;
    const QString describes = madeFor(path);
    const FileAccess describedAccess = describes.isEmpty() ? FileAccess() : FileAccess::of(describes);
    StagedFile staged(path, describedAccess.forNewFile());
    staged.setMadeFor(describedAccess);
    QString error;
    PairedCommit::Result outcome = PairedCommit::Result::Failed;
    FileStamp stamp;
    if (PairedCommit::writeStamped(staged, fileBytes(), &stamp, &error)) {
        // The file it describes (a record, for its sidecar) is checked only
        // when this object read the pair, with the refusal on.
        PairedCommit::Pair pair;
        pair.describing = staged.destination();
        pair.describingSince = unchangedSince;
        if (unchangedSince.taken && path == m_path && m_describedStamp.taken) {
            pair.described = FileUtilities::writeDestination(describes);
            pair.describedSince = m_describedStamp;
        }
        outcome = PairedCommit::commit(staged, pair, &error);
    }
    if (result)
        *result = outcome;
    if (written)
        *written = stamp;
    if (outcome != PairedCommit::Result::Written) {
        staged.discard();
        qWarning() << "Cannot write" << path << error;
        m_saveError = error.isEmpty() ? tr("The file could not be written.") : error;
        return false;
    }
    return true;
}

QString KRSettings::madeFor(const QString &) const
{
    return QString();
}

QString KRSettings::unreadRefusal(const QString &path, const QString &why)
{
    return tr("The file was not read, so it is not written over: %1").arg(UnreadFile::reason(path, why));
}

bool KRSettings::describedGone() const
{
    const QString described = madeFor(m_path);
    return !described.isEmpty() && m_describedStamp.present && !FileStamp::of(described).present;
}

QString KRSettings::failedSaveOutcome() const
{
    if (m_nameTooLong)
        return tr("The changes are kept by the program until it ends, but no change is saved under this name. Give "
                  "the file or its folder a shorter name to keep them.");
    if (!m_refusedUnread)
        return QString();
    const UnreadFile::Look look = UnreadFile::at(m_path);
    const QString remedy = UnreadFile::remedy(look);
    const QString then = UnreadFile::remedyKeepsFile(look)
                             ? tr("The file is read again when the program starts next.")
                             : tr("Once it is gone, the next change writes the file anew.");
    return tr("The changes are kept by the program until it ends, but they are not saved while that stands at "
              "the name.") +
           QLatin1Char(' ') + (remedy.isEmpty() ? then : remedy + QLatin1Char(' ') + then);
}

// A file read only in part holds values this object never read: its bytes
// are kept as a copy before the first write over it.
bool KRSettings::keepDamagedCopyBefore(const QString &path)
{
    // Nor is a file whose read was refused written over while it is there
    // (nor, when it was left, what stood at the name itself).
    const auto stillThere = [this, &path] {
        return m_refused.sameFile(FileStamp::of(path)) ||
               (m_refusedName.present && m_refusedName.sameFile(nameStamp(path)));
    };
    if (m_refused.present && QFileInfo(path).absoluteFilePath() == QFileInfo(m_path).absoluteFilePath() &&
        stillThere()) {
        m_saveError = unreadRefusal(path, m_refusedWhy);
        m_refusedUnread = true;
        return false;
    }
    if (m_readInPart.isEmpty()
        || QFileInfo(path).absoluteFilePath() != QFileInfo(m_readInPart).absoluteFilePath())
        return true;
    // Gone meanwhile, or another file put at its name: nothing of the file
    // read is left to keep (and nothing of another's is ever copied).
    if (!FileStamp::of(m_readInPart).sameFile(m_readInPartStamp)) {
        m_readInPart.clear();
        return true;
    }
    QString error;
    const QString copy = FileUtilities::keepDamagedCopy(m_readInPart, &error, m_readInPartStamp);
    if (copy.isEmpty()) {
        m_saveError = tr("The file could not be read in full, and a copy of it could not be kept: %1").arg(error);
        return false;
    }
    FileReport::damagedCopyKept(m_readInPart, copy);
    m_readInPart.clear();
    return true;
}

bool KRSettings::reload()
{
    if (m_path.isEmpty())
        return false;
    AbstractMetaDescriptor *list = metaDescriptor();
    // The file it describes first: its state is read from the file after.
    const FileStamp described = m_refuseChanged ? describedStampNow() : FileStamp();
    // One read, stamped before the file is read (a change while it is read
    // counts too), with the digest of the bytes read.
    QByteArray bytes;
    QString why;
    FileStamp stamp;
    bool refused = false;
    const bool read = FileStamp::read(m_path, FileStamp::kMostSettingsBytes, &bytes, &stamp, &why, &refused);
    m_refused = FileStamp();
    m_refusedName = FileStamp();
    m_readError.clear();
    if (!read && stamp.present) {
        m_readError = why;
        // A file that is there but cannot be read (or is no regular file) is
        // a failure, not an empty settings file: report it and change nothing.
        qWarning() << "Cannot read settings file" << m_path << why;
        // One refused for its size or its file system is left as it is, and
        // so is anything unread when the owner asks for that.
        if (refused || m_leaveUnread) {
            m_refused = stamp;
            m_refusedName = m_leaveUnread ? nameStamp(m_path) : FileStamp();
            m_refusedWhy = why;
        }
        emit readRefused();
        return false;
    }
    const FileStamp readStamp = stamp;
    if (!m_refuseChanged)
        stamp = FileStamp();
    if (read) {
        m_loading = true;
        if (m_format == JSON)
            list->loadFromJsonBytes(bytes);
        else
            list->loadFromXmlString(QString::fromUtf8(bytes));
        readMore(bytes);
        m_loading = false;
        const QString damage = list->readError();
        if (damage.isEmpty()) {
            m_readInPart.clear();
        } else {
            qWarning().noquote() << "Settings file read only in part:" << m_path << damage;
            m_readInPart = m_path;
            m_readInPartStamp = readStamp;
        }
    } else {
        m_readInPart.clear();
    }
    m_stamp = stamp;
    m_describedStamp = described;
    emit reloaded();
    return true;
}

void KRSettings::readMore(const QByteArray &)
{
}

void KRSettings::loadDefaults()
{
    metaDescriptor()->defaults();
    emit reloaded();
}

bool KRSettings::loadFromXMLString(QString xml)
{
    metaDescriptor()->loadFromXmlString(xml);
    emit reloaded();
    return true;
}

bool KRSettings::loadFromJson(const QJsonObject &object)
{
    return metaDescriptor()->loadFromJson(object);
}

bool KRSettings::loadFromJson(const QJsonDocument &doc)
{
    return metaDescriptor()->loadFromJson(doc);
}

bool KRSettings::loadFromJson(const QString &json)
{
    return metaDescriptor()->loadFromJson(json);
}

bool KRSettings::loadFromJson(const QByteArray &json)
{
    return metaDescriptor()->loadFromJson(json);
}

bool KRSettings::loadFromQVariantMap(const QMap<QString, QVariant> &map)
{
    return metaDescriptor()->loadFromQVariantMap(map);
}

QString KRSettings::saveToString()
{
    return metaDescriptor()->saveAsXmlString();
}

QJsonObject KRSettings::saveToJson()
{
    return metaDescriptor()->saveToJson();
}

QString KRSettings::saveToJsonString(QJsonDocument::JsonFormat format)
{
    return metaDescriptor()->saveToJsonString(format);
}

QString KRSettings::saveToJsonByteArray()
{
    return QString::fromUtf8(metaDescriptor()->saveToJsonByteArray(QJsonDocument::Compact));
}

QMap<QString, QVariant> KRSettings::getQVariantMap()
{
    return metaDescriptor()->getQVariantMap();
}

AbstractMetaDescriptor *KRSettings::metaDescriptor()
{
    if (!m_descriptor) {
        m_descriptor = new MetaDescriptor(nullptr);
        m_descriptor->set(this);
    }
    return m_descriptor;
}

bool KRSettings::containsProperty(QString name)
{
    return metaDescriptor()->propertyByName(name) != nullptr;
}

QVariant KRSettings::getValue(QString name)
{
    AbstractMetaDescription *d = metaDescriptor()->propertyByName(name);
    return d ? d->getValue() : QVariant();
}

QString KRSettings::getTextValue(QString name)
{
    AbstractMetaDescription *d = metaDescriptor()->propertyByName(name);
    return d ? d->getValue().toString() : QString();
}

bool KRSettings::setValue(QString name, QVariant value)
{
    return metaDescriptor()->setValue(name, value);
}

bool KRSettings::setTextValue(QString name, QString text)
{
    return metaDescriptor()->setTextValue(name, text);
}

QString KRSettings::getClassName()
{
    return metaDescriptor()->getClassName();
}

QList<QString> KRSettings::getPropertiesNames()
{
    QList<QString> names;
    for (AbstractMetaDescription *d : metaDescriptor()->getProperties())
        names << d->name;
    return names;
}

void KRSettings::changedProperty(QString name)
{
    emit propertyChanged(name);
    if (m_autoSave && !m_loading)
        save();
}

bool KRSettings::toogleItemInStringList(QList<QString> &list, QString item, bool add)
{
    item = item.trimmed();
    if (item.isEmpty())
        return false;
    const int index = list.indexOf(item);
    if (add && index < 0) {
        list.append(item);
        return true;
    }
    if (!add && index >= 0) {
        list.removeAt(index);
        return true;
    }
    return false;
}

QString KRSettings::writeComponentsToString(QList<KRSettings *> &list)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Component"));
    for (KRSettings *settings : list)
        if (settings)
            settings->metaDescriptor()->saveXmlContent(writer);
    writer.writeEndDocument();
    return xml;
}

void KRSettings::writeComponentsToFile(QIODevice &device, QList<KRSettings *> &list)
{
    if (device.isOpen() || !device.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    device.write(writeComponentsToString(list).toUtf8());
    device.close();
}

bool KRSettings::saveListFromString(QList<KRSettings *> &list, QString path)
{
    return AbstractMetaDescriptor::writeFileAtomically(path, writeComponentsToString(list).toUtf8());
}
