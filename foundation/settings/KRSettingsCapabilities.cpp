// Self-description of a settings object's properties for outside clients.
#include "foundation/settings/KRSettings.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QMetaEnum>

namespace {

// Looks up the text in the "Generic" translation context, using its local 8-bit bytes as the
// source key; with no translation loaded it comes back unchanged, so callers compare it with the
// input to tell whether a translation exists.
QString generic(const QString &text)
{
    return QCoreApplication::translate("Generic", text.toLocal8Bit().constData());
}

// Strips a leading "!-" marker from a suffix or prefix, so that "!-px" becomes "px"; any other
// text is returned as it is.
QString withoutMarker(const QString &text)
{
    return text.startsWith(QLatin1String("!-")) ? text.mid(2) : text;
}

} // namespace

// Builds one JSON object per property for outside clients: the fixed keys first, then every
// attribute under its own key, then the remaining keys. An attribute whose key equals one already
// inserted (for example "name") replaces it, since QJsonObject::insert overwrites. A null
// description gives an empty object.
QJsonObject KRSettings::getPropertyCapabilities(AbstractMetaDescription *d)
{
    QJsonObject o;
    if (!d)
        return o;
    o.insert(QStringLiteral("name"), d->name);
    o.insert(QStringLiteral("type"), d->type);
    // "nameTranslated" (and the other "…Translated" keys below) appears only when a translation
    // differs from the source text, so a client falls back to the untranslated value.
    const QString nameTranslated = generic(d->name);
    if (nameTranslated != d->name)
        o.insert(QStringLiteral("nameTranslated"), nameTranslated);
    o.insert(QStringLiteral("value"), QJsonValue::fromVariant(d->getValue()));
    if (d->hasDefault)
        o.insert(QStringLiteral("default"), d->defaultValue);
    if (d->hasMinimum)
        o.insert(QStringLiteral("min"), d->minimum);
    if (d->hasMaximum)
        o.insert(QStringLiteral("max"), d->maximum);
    if (d->hasStep)
        o.insert(QStringLiteral("step"), d->step);
    if (d->hasSpecialType)
        o.insert(QStringLiteral("specialType"), d->specialType);
    if (!d->category.isEmpty()) {
        o.insert(QStringLiteral("category"), d->category);
        const QString translated = generic(d->category);
        if (translated != d->category)
            o.insert(QStringLiteral("categoryTranslated"), translated);
    }
    for (auto it = d->attributes.cbegin(); it != d->attributes.cend(); ++it)
        o.insert(it.key(), it.value());
    if (!d->pickOption.isEmpty())
        o.insert(QStringLiteral("pickOption"), d->pickOption);
    if (!d->pickExtensions.isEmpty())
        o.insert(QStringLiteral("pickExtensions"), d->pickExtensions);
    if (!d->suffix.isEmpty()) {
        const QString text = withoutMarker(d->suffix);
        o.insert(QStringLiteral("suffix"), text);
        const QString translated = generic(text);
        if (translated != text)
            o.insert(QStringLiteral("suffixTranslated"), translated);
    }
    if (!d->prefix.isEmpty()) {
        const QString text = withoutMarker(d->prefix);
        o.insert(QStringLiteral("prefix"), text);
        const QString translated = generic(text);
        if (translated != text)
            o.insert(QStringLiteral("prefixTranslated"), translated);
    }
    // The raw "Description" attribute was already copied by the loop above; this adds a translated
    // copy under the lower-case key.
    if (d->attributes.contains(QStringLiteral("Description")))
        o.insert(QStringLiteral("description"), generic(d->attributes.value(QStringLiteral("Description"))));
    // "enums" and "enumsTranslations" are parallel arrays: index i of one matches index i of the
    // other, and every entry gets a translation slot even when it is untranslated.
    if (!d->stringList.isEmpty()) {
        QJsonArray entries;
        QJsonArray translations;
        for (const QString &entry : d->stringList) {
            entries.append(entry);
            translations.append(generic(entry));
        }
        o.insert(QStringLiteral("enums"), entries);
        o.insert(QStringLiteral("enumsTranslations"), translations);
    }
    // For a Qt enum the keys are translated with the enum's own name as the context, not
    // "Generic".
    if (d->isEnumType()) {
        const QMetaEnum e = d->enumerator();
        QJsonArray keys;
        QJsonArray translations;
        for (int i = 0; i < e.keyCount(); ++i) {
            const QString key = QString::fromLatin1(e.key(i));
            keys.append(key);
            translations.append(QCoreApplication::translate(e.enumName(), e.key(i)));
        }
        o.insert(QStringLiteral("enum"), keys);
        o.insert(QStringLiteral("enumTranslations"), translations);
    }
    // These flags are written only when they differ from the usual case, so a missing key means
    // shown default, writable and visible.
    if (!d->showDefault)
        o.insert(QStringLiteral("hideDefault"), true);
    if (d->readOnly)
        o.insert(QStringLiteral("readOnly"), true);
    if (!d->visible)
        o.insert(QStringLiteral("hidden"), true);
    // Joined as "key:value;key:value" in the order the container iterates, for example {"mode":
    // "2"} becomes "mode:2".
    if (!d->visibleBound.isEmpty()) {
        QStringList conditions;
        for (auto it = d->visibleBound.cbegin(); it != d->visibleBound.cend(); ++it)
            conditions << it.key() + QLatin1Char(':') + it.value();
        o.insert(QStringLiteral("visibleBound"), conditions.join(QLatin1Char(';')));
    }
    return o;
}

// With `all` false only properties that are both visible and editable are listed; with `all` true
// every property is, hidden ones included.
QJsonArray KRSettings::getAllCapabilitiesJson(bool all)
{
    QJsonArray result;
    for (AbstractMetaDescription *d : metaDescriptor()->getProperties())
        if (all || (d->visible && d->editable))
            result.append(getPropertyCapabilities(d));
    return result;
}

// A flat text form of the same information, for example ["name"="speed", "type"="int",
// "default"="5", "value"="7", "minimum"="0", "maximum"="100", "step"="1"]. A null description
// gives an empty string.
QString KRSettings::getPropertyCapabilitiesString(AbstractMetaDescription *d)
{
    if (!d)
        return QString();
    auto entry = [](const QString &key, const QString &value) {
        return QLatin1Char('"') + key + QStringLiteral("\"=\"") + value + QLatin1Char('"');
    };
    QStringList entries;
    entries << entry(QStringLiteral("name"), d->name) << entry(QStringLiteral("type"), d->type)
            << entry(QStringLiteral("default"), d->defaultValue)
            << entry(QStringLiteral("value"), d->getValue().toString());
    // The range keys are written only for these three type names. They use six significant digits,
    // so 1234567 becomes "1.23457e+06".
    if (d->type == QLatin1String("int") || d->type == QLatin1String("float") || d->type == QLatin1String("double")) {
        entries << entry(QStringLiteral("minimum"), QString::number(d->minimum, 'g', 6))
                << entry(QStringLiteral("maximum"), QString::number(d->maximum, 'g', 6))
                << entry(QStringLiteral("step"), QString::number(d->step, 'g', 6));
    }
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Holds at most one entry, keyed by the property's name; it is empty when no property has that
// name.
QMap<QString, QString> KRSettings::getPropertyCapabilities(QString name)
{
    QMap<QString, QString> result;
    for (AbstractMetaDescription *d : metaDescriptor()->getProperties()) {
        if (d->name == name) {
            result.insert(d->name, getPropertyCapabilitiesString(d));
            break;
        }
    }
    return result;
}

// One single-entry map per property, hidden ones included, in the descriptor's order.
QList<QMap<QString, QString>> KRSettings::getAllCapabilities()
{
    QList<QMap<QString, QString>> result;
    for (AbstractMetaDescription *d : metaDescriptor()->getProperties())
        result.append({{d->name, getPropertyCapabilitiesString(d)}});
    return result;
}
