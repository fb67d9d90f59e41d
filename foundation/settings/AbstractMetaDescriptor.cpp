/*
 * Keeps one description per writable property of a described object and moves their values to and
 * from XML and JSON. MetaDescriptor::parse fills m_list in property order and m_index by exact
 * name. Saving covers only editable descriptions: XML gets a root element named after the class,
 * with one child per property whose content depends on the type name, while JSON goes through a
 * QVariantMap. Loading matches elements or keys to editable descriptions and writes through each
 * description's setValue. A parse error is kept in m_readError while the loading still reports
 * success.
 */
#include "foundation/settings/AbstractMetaDescriptor.h"

#include "foundation/FileUtilities.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// readValue counts only children with this name as list entries.
const QString listItemTag = QStringLiteral("Item");

bool typeIs(const QString &type, const char *name)
{
    // The comparison ignores case, so "qpointf" and "QPointF" match alike.
    return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool isStringMapType(const QString &type)
{
    // "StringMap" is the alias of QMap<QString, QString>, the name under which
    // the meta-type system reports such a property.
    return typeIs(type, "StringMap") || typeIs(type, "QMap<QString,QString>") || typeIs(type, "QVariantMap")
        || typeIs(type, "QMap<QString,QVariant>");
}

bool isStringListType(const QString &type)
{
    return typeIs(type, "QStringList") || typeIs(type, "QList<QString>");
}

QMap<QString, QString> toStringMap(const QVariant &value)
{
    // An exact QMap<QString, QString> is taken as it is. Any other value goes through toMap, and
    // each value is turned into its string.
    if (value.metaType() == QMetaType::fromType<QMap<QString, QString>>())
        return value.value<QMap<QString, QString>>();
    QMap<QString, QString> map;
    const QVariantMap variants = value.toMap();
    for (auto it = variants.cbegin(); it != variants.cend(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

QString pointText(double x, double y)
{
    // 'g' with 6 significant digits: an x of 0.123456789 is written as "0.123457", so a QPointF
    // loads back rounded. The ';' is the separator readPoint splits on.
    return QString::number(x, 'g', 6) + QLatin1Char(';') + QString::number(y, 'g', 6);
}

// Writes the content of one property element by its type name.
void writeValue(QXmlStreamWriter &writer, const QString &type, const QVariant &value)
{
    // Each map entry becomes a child element named by its key, holding the value as text.
    if (isStringMapType(type)) {
        const QMap<QString, QString> map = toStringMap(value);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            writer.writeTextElement(it.key(), it.value());
    } else if (typeIs(type, "uchar")) {
        writer.writeCharacters(QString::number(uint(value.value<uchar>())));
    } else if (typeIs(type, "char")) {
        writer.writeCharacters(QString::number(int(static_cast<signed char>(value.value<char>()))));
    } else if (typeIs(type, "QPointF")) {
        const QPointF p = value.toPointF();
        writer.writeCharacters(pointText(p.x(), p.y()));
    } else if (typeIs(type, "QPoint")) {
        const QPoint p = value.toPoint();
        writer.writeCharacters(QString::number(p.x()) + QLatin1Char(';') + QString::number(p.y()));
    } else if (typeIs(type, "QSize")) {
        const QSize s = value.toSize();
        writer.writeCharacters(QString::number(s.width()) + QLatin1Char(';') + QString::number(s.height()));
    } else if (typeIs(type, "QByteArray")) {
        // Pairs with base64_decode_as_bytes in readValue.
        writer.writeCharacters(FileUtilities::base64_encode(value.toByteArray()));
    } else if (isStringListType(type)) {
        // One element per entry: a list has no text form that keeps its entries apart.
        for (const QString &item : value.toStringList())
            writer.writeTextElement(listItemTag, item);
    } else {
        writer.writeCharacters(value.toString());
    }
}

QPointF readPoint(const QString &text)
{
    // Example: "1.5;2" gives (1.5, 2). With fewer than two parts the point is (0, 0), and parts
    // after the second are ignored.
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < 2)
        return QPointF(0, 0);
    return QPointF(QLocale::c().toDouble(parts.at(0)), QLocale::c().toDouble(parts.at(1)));
}

// Reads the content of the element the reader stands on into a value for a
// property of the given type. Returns false when the element could not be
// read whole (the reader then holds an error).
bool readValue(QXmlStreamReader &reader, const QString &type, QMetaType propertyType, QVariant &value)
{
    // Both map forms are filled so the variant can match the property: a QVariantMap property gets
    // the variants, and anything else gets the QMap<QString, QString>.
    if (isStringMapType(type)) {
        QMap<QString, QString> map;
        QVariantMap variants;
        while (reader.readNextStartElement()) {
            const QString key = reader.name().toString();
            const QString text = reader.readElementText();
            map.insert(key, text);
            variants.insert(key, text);
        }
        if (reader.hasError())
            return false;
        if (propertyType == QMetaType::fromType<QVariantMap>())
            value = variants;
        else
            value = QVariant::fromValue(map);
        return true;
    }
    if (isStringListType(type)) {
        // Lists are written as <Item> children. Files of the older text form
        // hold the one entry as the element's text: without any <Item> child,
        // text that is not blank is a one-entry list.
        QStringList list;
        bool haveItems = false;
        QString text;
        // Stops at the end element of this property. Direct text is gathered, <Item> children
        // become entries, and other children are skipped. Example:
        // <L><Item>a</Item><Item>b</Item></L> gives ["a","b"], <L>x</L> gives ["x"], and <L> </L>
        // gives an empty list.
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isEndElement())
                break;
            if (reader.isCharacters()) {
                text += reader.text();
            } else if (reader.isStartElement()) {
                if (reader.name() == listItemTag) {
                    haveItems = true;
                    list << reader.readElementText();
                } else {
                    reader.skipCurrentElement();
                }
            }
        }
        if (reader.hasError())
            return false;
        if (!haveItems && !text.trimmed().isEmpty())
            list << text;
        value = list;
        return true;
    }
    // Reads up to and including the property's end element, which leaves the caller's loop past
    // this property.
    const QString text = reader.readElementText();
    if (reader.hasError())
        return false;
    if (typeIs(type, "QByteArray")) {
        value = FileUtilities::base64_decode_as_bytes(text);
    } else if (typeIs(type, "QPointF")) {
        value = readPoint(text);
    } else if (typeIs(type, "QPoint") || typeIs(type, "QSize")) {
        // The description truncates the coordinates to integers when it writes
        // the value, and refuses those no int holds.
        value = readPoint(text);
    } else {
        value = text;
    }
    return true;
}

// Only a MetaDescription has a property to ask. Anything else yields an invalid QMetaType, and a
// map is then read as QMap<QString, QString>.
QMetaType propertyMetaType(AbstractMetaDescription *description)
{
    if (auto *meta = qobject_cast<MetaDescription *>(description))
        return meta->metaprop().metaType();
    return QMetaType();
}

} // namespace

AbstractMetaDescriptor::AbstractMetaDescriptor(QObject *parent)
    : QObject(parent)
{
}

int AbstractMetaDescriptor::count() const
{
    return m_list.size();
}

AbstractMetaDescription *AbstractMetaDescriptor::at(int index) const
{
    // Out-of-range indexes give null rather than asserting.
    if (index < 0 || index >= m_list.size())
        return nullptr;
    return m_list.at(index);
}

AbstractMetaDescription *AbstractMetaDescriptor::propertyByName(const QString &name) const
{
    // Matches the exact name through m_index. setValue and setTextValue below search m_list
    // ignoring case instead.
    return m_index.value(name, nullptr);
}

QList<AbstractMetaDescription *> AbstractMetaDescriptor::getProperties() const
{
    return m_list;
}

QMap<QString, QString> AbstractMetaDescriptor::getPropertiesNameAndType() const
{
    QMap<QString, QString> result;
    // Keyed by property name, so the map comes out sorted by name.
    for (AbstractMetaDescription *d : m_list)
        result.insert(d->name, d->type);
    return result;
}

bool AbstractMetaDescriptor::setValue(const QString &name, const QVariant &value)
{
    // The first description whose name matches without regard to case gets the value.
    for (AbstractMetaDescription *d : m_list)
        if (d->name.compare(name, Qt::CaseInsensitive) == 0)
            return d->setValue(value);
    return false;
}

bool AbstractMetaDescriptor::setTextValue(const QString &name, const QString &text)
{
    for (AbstractMetaDescription *d : m_list)
        if (d->name.compare(name, Qt::CaseInsensitive) == 0)
            return d->setTextValue(text);
    return false;
}

void AbstractMetaDescriptor::defaults()
{
    // Only descriptions that are editable and declare a default are reset.
    for (AbstractMetaDescription *d : m_list)
        if (d->editable && d->hasDefault)
            d->setDefault();
}

void AbstractMetaDescriptor::clear()
{
    // The descriptions stay children of this object: parse creates them with this as their parent,
    // so they are deleted with the descriptor, not here.
    m_list.clear();
    m_index.clear();
}

// Exact, case-sensitive match among editable descriptions only, so loading never writes a property
// that is not editable.
AbstractMetaDescription *AbstractMetaDescriptor::savedByName(const QString &name) const
{
    for (AbstractMetaDescription *d : m_list)
        if (d->editable && d->name == name)
            return d;
    return nullptr;
}

QString AbstractMetaDescriptor::saveAsXmlString()
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    saveXmlContent(writer);
    writer.writeEndDocument();
    return xml;
}

bool AbstractMetaDescriptor::writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    // The reason is handed back only when the caller passed a place for it; the warning is logged
    // in any case.
    if (FileUtilities::writeFileAtomically(path, bytes, &reason))
        return true;
    if (error)
        *error = reason;
    qWarning() << "Cannot write" << path << reason;
    return false;
}

bool AbstractMetaDescriptor::readFile(const QString &path, QByteArray &bytes)
{
    return FileUtilities::readWholeFile(path, &bytes);
}

bool AbstractMetaDescriptor::save(QString file)
{
    return save(file, nullptr);
}

bool AbstractMetaDescriptor::save(QString file, QString *error)
{
    return writeFileAtomically(file, saveAsXmlString().toUtf8(), error);
}

bool AbstractMetaDescriptor::loadFromXmlString(QString xml)
{
    m_readError.clear();
    QXmlStreamReader reader(xml);
    reader.readNext();
    // Visits start elements at any depth, and the name of the root element is not checked. A
    // property's element is consumed whole by readValue.
    while (!reader.atEnd()) {
        if (reader.isStartElement()) {
            // An element name that matches no editable description is passed over, and its
            // children are visited in turn.
            if (AbstractMetaDescription *d = savedByName(reader.name().toString())) {
                QVariant value;
                // An element cut short (a damaged file) sets nothing; the
                // reading ends there.
                if (readValue(reader, d->type, propertyMetaType(d), value))
                    d->setValue(value);
            }
        }
        reader.readNext();
    }
    // An empty text is no damage: it holds nothing that could be lost.
    if (reader.hasError() && !xml.trimmed().isEmpty())
        m_readError = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
    return true;
}

bool AbstractMetaDescriptor::load(QString file)
{
    m_readError.clear();
    QByteArray bytes;
    // False only when the file cannot be read; damaged content still gives true.
    if (!readFile(file, bytes))
        return false;
    loadFromXmlString(QString::fromUtf8(bytes));
    return true;
}

bool AbstractMetaDescriptor::saveXmlContent(QXmlStreamWriter &writer)
{
    // With MetaDescriptor and no object the class name is empty.
    writer.writeStartElement(getClassName());
    for (AbstractMetaDescription *d : m_list) {
        if (!d->editable)
            continue;
        writer.writeStartElement(d->name);
        writeValue(writer, d->type, d->getValue());
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return true;
}

void AbstractMetaDescriptor::loadXmlContent(const QString &tag, QXmlStreamReader &reader)
{
    reader.readNext();
    if (reader.atEnd())
        return;
    // Reads properties until a start element named tag appears, or the input ends. It returns
    // while standing on that element, so the caller can go on from there.
    for (;;) {
        if (reader.isStartElement()) {
            if (reader.name() == tag)
                return;
            if (AbstractMetaDescription *d = savedByName(reader.name().toString())) {
                QVariant value;
                if (readValue(reader, d->type, propertyMetaType(d), value))
                    d->setValue(value);
            }
        }
        reader.readNext();
        if (reader.atEnd())
            return;
    }
}

QMap<QString, QVariant> AbstractMetaDescriptor::getQVariantMap()
{
    QMap<QString, QVariant> map;
    // Only editable descriptions are included, so the JSON holds the same properties as the XML.
    for (AbstractMetaDescription *d : m_list)
        if (d->editable)
            map.insert(d->name, d->getValue());
    return map;
}

QJsonObject AbstractMetaDescriptor::saveToJson()
{
    return QJsonObject::fromVariantMap(getQVariantMap());
}

QByteArray AbstractMetaDescriptor::saveToJsonByteArray(QJsonDocument::JsonFormat format)
{
    return QJsonDocument(saveToJson()).toJson(format);
}

QString AbstractMetaDescriptor::saveToJsonString(QJsonDocument::JsonFormat format)
{
    return QString::fromUtf8(saveToJsonByteArray(format));
}

bool AbstractMetaDescriptor::saveToJsonFile(QString file)
{
    return saveToJsonFile(file, nullptr);
}

bool AbstractMetaDescriptor::saveToJsonFile(QString file, QString *error)
{
    return writeFileAtomically(file, saveToJsonString().toUtf8(), error);
}

bool AbstractMetaDescriptor::loadFromJson(const QString &json)
{
    // Empty input at any stage of this chain gives false. So do malformed JSON, whose document is
    // null, and a document that is not an object.
    if (json.isEmpty())
        return false;
    return loadFromJson(json.toUtf8());
}

bool AbstractMetaDescriptor::loadFromJson(const QByteArray &json)
{
    if (json.isEmpty())
        return false;
    return loadFromJson(QJsonDocument::fromJson(json));
}

bool AbstractMetaDescriptor::loadFromJson(const QJsonDocument &doc)
{
    if (doc.isNull() || doc.isEmpty())
        return false;
    if (!doc.isObject()) {
        qDebug().noquote() << "JSON is not an object." << "bool AbstractMetaDescriptor::loadFromJson(QJsonDocument)";
        return false;
    }
    return loadFromJson(doc.object());
}

bool AbstractMetaDescriptor::loadFromJson(const QJsonObject &object)
{
    if (object.isEmpty()) {
        qDebug().noquote() << "JSON object is empty" << "bool AbstractMetaDescriptor::loadFromJson(QJsonObject)";
        return false;
    }
    return loadFromQVariantMap(object.toVariantMap());
}

bool AbstractMetaDescriptor::loadFromQVariantMap(const QMap<QString, QVariant> &map)
{
    // Keys are matched exactly. Keys that are absent leave their properties as they are, keys that
    // match no description are ignored, and true is returned even when a setValue refuses its
    // value.
    for (AbstractMetaDescription *d : m_list) {
        if (!d->editable)
            continue;
        auto it = map.constFind(d->name);
        if (it != map.cend())
            d->setValue(it.value());
    }
    return true;
}

bool AbstractMetaDescriptor::loadFromJsonFile(QString file)
{
    m_readError.clear();
    QByteArray bytes;
    if (!readFile(file, bytes))
        return false;
    return loadFromJsonBytes(bytes);
}

bool AbstractMetaDescriptor::loadFromJsonBytes(const QByteArray &bytes)
{
    m_readError.clear();
    // Parses once only to record where the text breaks. Blank input records no error; loadFromJson
    // then returns false for blank or malformed bytes alike.
    if (!bytes.trimmed().isEmpty()) {
        QJsonParseError parse;
        QJsonDocument::fromJson(bytes, &parse);
        if (parse.error != QJsonParseError::NoError)
            m_readError = QStringLiteral("offset %1: %2").arg(parse.offset).arg(parse.errorString());
    }
    return loadFromJson(QString::fromUtf8(bytes));
}

MetaDescriptor::MetaDescriptor(QObject *parent)
    : AbstractMetaDescriptor(parent)
{
}

QString MetaDescriptor::getClassName()
{
    if (!object)
        return QString();
    return QString::fromUtf8(object->metaObject()->className());
}

void MetaDescriptor::setItem(QMetaProperty *value)
{
    m_item = value;
    // Emitted on every call, even when the pointer is unchanged.
    emit itemChanged(value);
}

void MetaDescriptor::set(QObject *describedObject)
{
    parse(describedObject);
}

void MetaDescriptor::parse(QObject *describedObject)
{
    object = describedObject;
    // A null object is stored, and the list is left as it was.
    if (!object)
        return;
    const QMetaObject *meta = object->metaObject();
    // Indexes run over inherited properties too. Each one is handed to MetaDescription::set, whose
    // metaprop uses the same absolute index.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // objectName is skipped in any letter case, as are read-only properties, so every
        // description can be written.
        if (QString::fromUtf8(property.name()).compare(QLatin1String("objectName"), Qt::CaseInsensitive) == 0)
            continue;
        if (!property.isWritable())
            continue;
        auto *description = new MetaDescription(this);
        description->set(i, object);
        // Appended to what the list already holds; m_index keeps the last description for each
        // exact name.
        m_list.append(description);
        m_index.insert(description->name, description);
    }
}
