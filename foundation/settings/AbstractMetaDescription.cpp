/*
 * Describes one property of a QObject from the object's class information. MetaDescription::set
 * reads the property at an absolute meta-object index, then looks up entries named
 * "<property><Attribute>" and parses them into the typed fields inherited from
 * AbstractMetaDescription. parseDefault turns the declared default text into a form setTextValue
 * can write. Every write goes through setValue, where fitToProperty refuses numbers, points and
 * enumeration values the property's type cannot hold. The property's notify signal is routed to
 * valueChangedSlot, which re-reads the value and emits valueChanged.
 */
#include "foundation/settings/AbstractMetaDescription.h"

#include "foundation/TextHelper.h"

#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QMetaObject>
#include <QPoint>
#include <QPointF>
#include <QRegularExpression>
#include <QSize>

#include <cmath>
#include <limits>

namespace {

bool isPointOrSizeType(const QString &type)
{
    return type == QLatin1String("QPoint") || type == QLatin1String("QPointF") || type == QLatin1String("QSize");
}

// Reads a number default such as "0.5", "60.0f" or "1e-3": a number in C
// notation, optionally followed by the float suffix.
bool plainNumber(const QString &raw, QString &number)
{
    // Example: "60.0f" ends in the suffix and "60.0" reads as a number, so number becomes "60.0".
    // For "1e-3" the suffix test fails and the whole text is read. For "abc" both reads fail,
    // false is returned and number is left as it was.
    QString text = raw.trimmed();
    if (text.endsWith(QLatin1Char('f')) || text.endsWith(QLatin1Char('F'))) {
        bool ok = false;
        QLocale::c().toDouble(text.left(text.size() - 1), &ok);
        if (ok) {
            number = text.left(text.size() - 1);
            return true;
        }
    }
    // Also reached when the text ends in 'f' but the rest is no number; the whole text is then
    // tried and fails.
    bool ok = false;
    QLocale::c().toDouble(text, &ok);
    if (ok)
        number = text;
    return ok;
}

bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Whether a number converts to a value of the integer type T: Qt rounds a
// floating value (infinities and NaN fit no integer) and cuts an integer of
// another width down to T's bits, so both are checked against T's range first.
template <typename T> bool convertsInto(const QVariant &value)
{
    using limits = std::numeric_limits<T>;
    // Example for int: digits is 31 and upper is 2^31 = 2147483648. 2147483647.6 rounds to
    // 2147483648 and is refused, while -2147483648.4 rounds to -2147483648 and fits. For unsigned
    // the lower bound is 0, and -0.4 rounds to -0.0, which still compares >= 0.0.
    const int source = value.metaType().id();
    if (source == QMetaType::Double || source == QMetaType::Float) {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return false;
        const double r = std::round(v);
        const double upper = std::ldexp(1.0, limits::digits); // exclusive
        return r >= (limits::is_signed ? -upper : 0.0) && r < upper;
    }
    // Unsigned 64-bit sources are compared as unsigned, so a value above the qlonglong maximum is
    // not seen as negative.
    if (source == QMetaType::ULongLong || source == QMetaType::ULong)
        return value.toULongLong() <= qulonglong(limits::max());
    // Other integer sources pass through qlonglong. A negative fits only a signed T down to its
    // minimum: for short, -40000 is below -32768 and is refused.
    const qlonglong n = value.toLongLong();
    if (n < 0)
        return limits::is_signed && n >= qlonglong(limits::min());
    return qulonglong(n) <= qulonglong(limits::max());
}

bool convertsInto(int typeId, const QVariant &value)
{
    switch (typeId) {
    case QMetaType::Int: return convertsInto<int>(value);
    case QMetaType::UInt: return convertsInto<unsigned>(value);
    case QMetaType::LongLong: return convertsInto<qlonglong>(value);
    case QMetaType::ULongLong: return convertsInto<qulonglong>(value);
    case QMetaType::Long: return convertsInto<long>(value);
    case QMetaType::ULong: return convertsInto<unsigned long>(value);
    case QMetaType::Short: return convertsInto<short>(value);
    case QMetaType::UShort: return convertsInto<unsigned short>(value);
    case QMetaType::Char: return convertsInto<char>(value);
    case QMetaType::SChar: return convertsInto<signed char>(value);
    case QMetaType::UChar: return convertsInto<unsigned char>(value);
    // Targets that are not integers get no range check here.
    default: return true;
    }
}

// A coordinate of an integer point or size: truncated toward zero.
bool truncatedInt(double v, int &out)
{
    if (!std::isfinite(v))
        return false;
    // Truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2. A coordinate of 3e9 is past the
    // int maximum and is refused.
    const double t = std::trunc(v);
    if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max()))
        return false;
    out = int(t);
    return true;
}

// Makes `value` fit the property's type before it is written, or refuses it
// as a failed conversion is refused: a number outside an integer type or not
// finite, a point or size with such a coordinate (a point of decimals becomes
// an integer point by truncation), an enumeration value that names no
// enumerator.
bool fitToProperty(const QMetaProperty &property, const QVariant &value, QVariant &out)
{
    out = value;
    if (!value.isValid())
        return true; // the property's reset, as before
    const int target = property.metaType().id();
    const int source = value.metaType().id();
    const bool floating = source == QMetaType::Double || source == QMetaType::Float;

    // Flag types skip this branch and go on to the checks below, so their value is not matched
    // against enumerators.
    if (property.isEnumType() && !property.isFlagType()) {
        const QMetaEnum e = property.enumerator();
        qlonglong number = 0;
        bool ok = false;
        // A string is looked up as a key first: " Red " is trimmed to "Red". Only when no key
        // matches is the text read as a number, so " 2 " gives 2.
        if (source == QMetaType::QString || source == QMetaType::QByteArray) {
            const QByteArray text = value.toByteArray().trimmed();
            number = e.keysToValue(text.constData(), &ok);
            if (!ok)
                number = text.toLongLong(&ok); // a value written as its number
        } else if (floating) {
            // A floating value must be whole: 2.0 is taken as 2, while 2.5 is refused.
            const double d = value.toDouble();
            ok = d == std::trunc(d) && convertsInto<int>(value);
            number = ok ? qlonglong(d) : 0;
        } else if (isIntegerType(source)) {
            ok = convertsInto<int>(value);
            number = ok ? value.toLongLong() : 0;
        } else {
            number = value.toLongLong(&ok);
        }
        // The number must be the value of some enumerator, since valueToKey returns null
        // otherwise. The write then receives the number rather than the key text.
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max() ||
            !e.valueToKey(int(number)))
            return false;
        out = QVariant(number);
        return true;
    }
    // For a number into an integer property only the range is checked; out keeps the value
    // unchanged, and the write does the conversion.
    if (isIntegerType(target) && (floating || isIntegerType(source)))
        return convertsInto(target, value);
    // Example: QPointF(1.9, -2.9) written to a QPoint becomes QPoint(1, -2), and to a QSize
    // becomes QSize(1, -2). Any other pairing of types passes through unchanged.
    if ((target == QMetaType::QPoint || target == QMetaType::QSize) && source == QMetaType::QPointF) {
        const QPointF p = value.toPointF();
        int x = 0;
        int y = 0;
        if (!truncatedInt(p.x(), x) || !truncatedInt(p.y(), y))
            return false;
        out = target == QMetaType::QPoint ? QVariant(QPoint(x, y)) : QVariant(QSize(x, y));
    }
    return true;
}

} // namespace

AbstractMetaDescription::AbstractMetaDescription(QObject *parent)
    : QObject(parent)
{
}

MetaDescription::MetaDescription(QObject *parent)
    : AbstractMetaDescription(parent)
{
}

// The index is absolute in the object's meta-object, so it counts inherited properties too.
// Without an object this returns a default QMetaProperty.
QMetaProperty MetaDescription::metaprop() const
{
    if (!object)
        return {};
    return object->metaObject()->property(metapropertyindex);
}

QMetaEnum MetaDescription::enumerator()
{
    return metaprop().enumerator();
}

bool MetaDescription::isEnumType()
{
    return metaprop().isEnumType();
}

// Example: property "speed" with attribute "Default" gives the entry name "speedDefault".
QString MetaDescription::clinfo(const QString &attribute) const
{
    return name + attribute;
}

int MetaDescription::clindex(const QString &attribute) const
{
    // Without a described object no entry can be found.
    if (!object)
        return -1;
    // Qt searches the most derived class first and, within a class, from
    // the last entry to the first.
    return object->metaObject()->indexOfClassInfo(clinfo(attribute).toUtf8().constData());
}

// Returns a null QString when there is no entry. Callers test isNull to tell an absent entry from
// a present one.
QString MetaDescription::stringForAlias(const QString &attribute) const
{
    const int index = clindex(attribute);
    if (index < 0)
        return QString();
    return QString::fromUtf8(object->metaObject()->classInfo(index).value());
}

// Tokens are removed everywhere in the text, and the text is then replaced by its first
// comma-separated part. Example: "0.1f" becomes "0.1" and gives 0.1; "QPointF(3,4)" becomes "3,4",
// then "3", and gives 3. When no part is left, target is untouched and false is returned.
bool MetaDescription::assignDouble(double &target, QString &text)
{
    for (const char *token : {"f", "QPointF", "QSize", "QPoint", "(", ")"})
        text.remove(QLatin1String(token));
    const QStringList parts = text.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    text = parts.first();
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        target = value;
    return ok;
}

bool MetaDescription::parsePointOrSize(QString text, double &x, double &y)
{
    // "QPointF" is removed before "QPoint" so that no stray "F" is left behind. Example:
    // "QPointF(0.15,0.32)" becomes "0.15,0.32", giving x 0.15 and y 0.32.
    for (const char *token : {"QPointF", "QPoint", "QSize", "(", ")", "f"})
        text.remove(QLatin1String(token));
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    x = QLocale::c().toDouble(parts.at(0).trimmed());
    y = QLocale::c().toDouble(parts.at(1).trimmed());
    return true;
}

void MetaDescription::set(int index, QObject *describedObject)
{
    metapropertyindex = index;
    object = describedObject;
    // Only these three flags are cleared here. The min/max/step attributes below set them again
    // only when their number reads.
    hasMinimum = hasMaximum = hasStep = false;

    const QMetaProperty property = metaprop();
    name = QString::fromUtf8(property.name());
    type = QString::fromUtf8(property.typeName());
    // Stays 0 when the property's meta type is not valid.
    typeId = property.metaType().isValid() ? property.metaType().id() : 0;

    // Only the exact text "true" makes the property editable, and only editable properties are
    // saved, loaded and reset by the descriptor.
    editable = stringForAlias(QStringLiteral("Editable")) == QLatin1String("true");
    // The presence of the entry alone hides the property; its value is never read.
    visible = clindex(QStringLiteral("NotVisible")) < 0;
    const QString display = stringForAlias(QStringLiteral("DisplayName"));
    displayName = display.isNull() ? name : display;

    // type was set just above, and parseDefault needs it: for an enumeration it replaces type with
    // "Enum" and typeId with Int.
    const QString rawDefault = stringForAlias(QStringLiteral("Default"));
    if (!rawDefault.isNull()) {
        parseDefault(rawDefault);
        hasDefault = true;
    }

    // "VisibleBound" wins; "VisibleBinded" is read only when the first entry is absent.
    QString conditions = stringForAlias(QStringLiteral("VisibleBound"));
    if (conditions.isNull())
        conditions = stringForAlias(QStringLiteral("VisibleBinded"));
    if (!conditions.isNull())
        parseConditions(conditions);

    QString text = stringForAlias(QStringLiteral("Minimum"));
    if (!text.isNull())
        hasMinimum = assignDouble(minimum, text);
    text = stringForAlias(QStringLiteral("Maximum"));
    if (!text.isNull())
        hasMaximum = assignDouble(maximum, text);
    text = stringForAlias(QStringLiteral("Step"));
    if (!text.isNull())
        hasStep = assignDouble(step, text);

    text = stringForAlias(QStringLiteral("Prefix"));
    if (!text.isNull())
        prefix = text;
    text = stringForAlias(QStringLiteral("Suffix"));
    if (!text.isNull())
        suffix = text;

    // These four attributes are stored under their own attribute names, and only when the entry is
    // not empty.
    for (const QString &attribute : {QStringLiteral("Description"), QStringLiteral("Placeholder"),
                                     QStringLiteral("Precision"), QStringLiteral("Suggestions")}) {
        text = stringForAlias(attribute);
        if (!text.isEmpty())
            attributes.insert(attribute, text);
    }

    text = stringForAlias(QStringLiteral("SpecialType"));
    if (!text.isNull()) {
        specialType = text;
        hasSpecialType = true;
        // Splits at the first colon only. Example: "a:b:c" gives pickOption "a" and pickExtensions
        // "b:c"; without a colon the whole text becomes pickOption.
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            pickOption = text.left(colon);
            pickExtensions = text.mid(colon + 1);
        } else {
            pickOption = text;
        }
    }

    text = stringForAlias(QStringLiteral("Category"));
    if (!text.isNull())
        category = text;

    text = stringForAlias(QStringLiteral("Priority"));
    if (!text.isNull()) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        // A Priority entry that does not read as a decimal gives 0. Without the entry the priority
        // keeps the INT_MAX it starts with.
        priority = ok ? value : 0;
    }

    if (clindex(QStringLiteral("NoDefault")) >= 0)
        showDefault = false;
    if (clindex(QStringLiteral("ReadOnly")) >= 0)
        readOnly = true;
    text = stringForAlias(QStringLiteral("Icon"));
    if (!text.isNull())
        icon = text;

    // The notify signal carries no value that is used: valueChangedSlot reads the property again
    // before it emits valueChanged.
    if (property.hasNotifySignal()) {
        const int slot = metaObject()->indexOfSlot("valueChangedSlot()");
        QMetaObject::connect(object, property.notifySignalIndex(), this, slot, Qt::AutoConnection);
    }
}

void MetaDescription::parseDefault(const QString &rawText)
{
    QString raw = rawText;
    defaultValue = raw;
    // Example for an enumeration: "Colour::Red" keeps only "Red", the text after the last "::".
    if (metaprop().isEnumType()) {
        const int separator = raw.lastIndexOf(QLatin1String("::"));
        defaultValue = separator >= 0 ? raw.mid(separator + 2) : raw;
        type = QStringLiteral("Enum");
        typeId = QMetaType::Int;
    } else if (type == QLatin1String("int") || type == QLatin1String("float") || type == QLatin1String("double")) {
        // A number in C notation, with or without the float suffix, stays a
        // number ("1e-3", "60.0f"); otherwise every letter is dropped.
        QString number;
        // Example: "60.0f" gives "60.0". "5ms" is no number, so its letters are dropped and "5" is
        // left.
        if (plainNumber(raw, number)) {
            raw = number;
        } else {
            // Never destroyed (see app/ProgramEnding.h).
            static const QRegularExpression &letters = *new QRegularExpression(QStringLiteral("[A-Za-z]"));
            raw.remove(letters);
        }
        defaultValue = raw;
    } else if (type == QLatin1String("QString")) {
        // A string default loses the quote characters around it.
        defaultValue = TextHelper::trim(raw, QLatin1Char('"'));
    } else if (type == QLatin1String("QColor")) {
        // Never destroyed (see app/ProgramEnding.h).
        static const QRegularExpression &hex = *new QRegularExpression(QStringLiteral("(\\#[a-fA-F0-9]+)"));
        static const QRegularExpression &global = *new QRegularExpression(QStringLiteral("Qt::(\\w+)"));
        static const QRegularExpression &quoted =
            *new QRegularExpression(QStringLiteral("\\(\\s*\"(\\w+)\"\\s*\\)"));
        // Checked in this order: a hex literal, then a Qt::GlobalColor name, then a quoted name.
        // Examples: "Qt::red" and "QColor(\"red\")" both end as QColor's name text "#ff0000". When
        // nothing matches, or the colour is not valid, the raw text stays.
        QRegularExpressionMatch match = hex.match(raw);
        if (match.hasMatch()) {
            defaultValue = match.captured(1);
        } else if ((match = global.match(raw)).hasMatch()) {
            const QString word = match.captured(1);
            bool ok = false;
            // A word that is no GlobalColor key is tried as a colour name.
            const int value = QMetaEnum::fromType<Qt::GlobalColor>().keyToValue(word.toLatin1().constData(), &ok);
            const QColor colour = ok ? QColor(Qt::GlobalColor(value)) : QColor::fromString(word);
            if (colour.isValid())
                defaultValue = colour.name();
        } else if ((match = quoted.match(raw)).hasMatch()) {
            const QColor colour = QColor::fromString(match.captured(1));
            if (colour.isValid())
                defaultValue = colour.name();
        }
    }

    // Checked for every type, on raw as the branches above left it.
    if (raw.endsWith(QLatin1String("()"))) {
        const QString maker = raw.left(raw.size() - 2);
        if (maker == QLatin1String("QDateTime::currentDateTime")) {
            // The current time is taken at the moment set() runs, not when the default is applied
            // later.
            defaultValue = QDateTime::currentDateTime().toString(Qt::TextDate);
        } else if (maker == QLatin1String("QDateTime")) {
            // A default-constructed date or date-time is null, so these texts come out empty.
            defaultValue = QDateTime().toString();
        } else if (maker == QLatin1String("QDate")) {
            defaultValue = QDate().toString();
        } else if (object) {
            QString made;
            // Any other "name()" is called on the described object as a method returning QString.
            // When the call fails, defaultValue keeps the text it had.
            if (QMetaObject::invokeMethod(object, maker.toUtf8().constData(), Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, made)))
                defaultValue = made;
        }
    }
}

void MetaDescription::parseConditions(const QString &text)
{
    // Example: "a;!b;c:1:2" gives a → "true", b → "false", and c → "1:2", since only the first
    // colon splits key from value. A later part with the same key replaces the earlier one.
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        QStringList fields = part.split(QLatin1Char(':'));
        if (fields.size() == 1) {
            const QString single = fields.first();
            if (single.startsWith(QLatin1Char('!')))
                visibleBound.insert(single.mid(1), QStringLiteral("false"));
            else
                visibleBound.insert(single, QStringLiteral("true"));
        } else {
            const QString key = fields.takeFirst();
            visibleBound.insert(key, fields.join(QLatin1Char(':')));
        }
    }
}

QVariant MetaDescription::getValue()
{
    try {
        // Exceptions thrown by the property's read function are caught here and turned into an
        // invalid QVariant.
        return metaprop().read(object);
    } catch (...) {
        qDebug() << "ERROR getValue of" << name;
        return QVariant();
    }
}

bool MetaDescription::setValue(const QVariant &value)
{
    const QMetaProperty property = metaprop();
    // Returns false without an object, for a read-only property, when fitToProperty refuses the
    // value, or when the write itself fails.
    if (!object || !property.isWritable())
        return false;
    QVariant fitted;
    if (!fitToProperty(property, value, fitted))
        return false;
    return property.write(object, fitted);
}

bool MetaDescription::setTextValue(QString value)
{
    // Other types receive the text as a QString variant and rely on the property write to convert
    // it.
    if (!isPointOrSizeType(type))
        return setValue(QVariant(value));
    double x = 0;
    double y = 0;
    // Example: "1.9,2.9" for a QPoint goes through as QPointF(1.9, 2.9) and is written as
    // QPoint(1, 2).
    if (!parsePointOrSize(value, x, y))
        return false;
    // setValue truncates to an integer point or size, or refuses coordinates
    // no int holds.
    return setValue(QVariant(QPointF(x, y)));
}

void MetaDescription::setDefault()
{
    if (!hasDefault)
        return;
    const QMetaProperty property = metaprop();
    // A property with a reset function knows its own default: take what the
    // reset gave as the default text. Without one there is nothing to read
    // back, and the declared default is applied as it is.
    if (property.isResettable()) {
        // The reset is followed by setTextValue below, so a resettable property is written a
        // second time with its own value.
        property.reset(object);
        const QVariant current = getValue();
        if (isPointOrSizeType(type)) {
            // A point has no plain text form; keep the declared text when it
            // names the same point.
            double x = 0;
            double y = 0;
            const bool parsed = parsePointOrSize(defaultValue, x, y);
            double cx = 0;
            double cy = 0;
            if (type == QLatin1String("QSize")) {
                const QSize s = current.toSize();
                cx = s.width();
                cy = s.height();
            } else {
                const QPointF p = current.toPointF();
                cx = p.x();
                cy = p.y();
            }
            // Example: a declared "QSize(10,20)" is kept when the reset gives 10 by 20. Otherwise
            // the text is rebuilt with 17 significant digits, so parsePointOrSize reads back the
            // same doubles.
            if (!parsed || x != cx || y != cy)
                defaultValue = QStringLiteral("%1(%2,%3)")
                                   .arg(type, QString::number(cx, 'g', 17), QString::number(cy, 'g', 17));
        } else {
            const QString text = current.toString();
            if (text != defaultValue)
                defaultValue = text;
        }
    }
    setTextValue(defaultValue);
    // Emitted after every default, even when the property has its own notify signal.
    emit valueChanged(getValue());
}

void MetaDescription::valueChangedSlot()
{
    emit valueChanged(getValue());
}
