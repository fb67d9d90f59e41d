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

namespace {

bool isPointOrSizeType(const QString &type)
{
    return type == QLatin1String("QPoint") || type == QLatin1String("QPointF") || type == QLatin1String("QSize");
}

// Reads a number default such as "0.5", "60.0f" or "1e-3": a number in C
// notation, optionally followed by the float suffix.
bool plainNumber(const QString &raw, QString &number)
{
    QString text = raw.trimmed();
    if (text.endsWith(QLatin1Char('f')) || text.endsWith(QLatin1Char('F'))) {
        bool ok = false;
        QLocale::c().toDouble(text.left(text.size() - 1), &ok);
        if (ok) {
            number = text.left(text.size() - 1);
            return true;
        }
    }
    bool ok = false;
    QLocale::c().toDouble(text, &ok);
    if (ok)
        number = text;
    return ok;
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

QString MetaDescription::clinfo(const QString &attribute) const
{
    return name + attribute;
}

int MetaDescription::clindex(const QString &attribute) const
{
    if (!object)
        return -1;
    // Qt searches the most derived class first and, within a class, from
    // the last entry to the first.
    return object->metaObject()->indexOfClassInfo(clinfo(attribute).toUtf8().constData());
}

QString MetaDescription::stringForAlias(const QString &attribute) const
{
    const int index = clindex(attribute);
    if (index < 0)
        return QString();
    return QString::fromUtf8(object->metaObject()->classInfo(index).value());
}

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
    hasMinimum = hasMaximum = hasStep = false;

    const QMetaProperty property = metaprop();
    name = QString::fromUtf8(property.name());
    type = QString::fromUtf8(property.typeName());
    typeId = property.metaType().isValid() ? property.metaType().id() : 0;

    editable = stringForAlias(QStringLiteral("Editable")) == QLatin1String("true");
    visible = clindex(QStringLiteral("NotVisible")) < 0;
    const QString display = stringForAlias(QStringLiteral("DisplayName"));
    displayName = display.isNull() ? name : display;

    const QString rawDefault = stringForAlias(QStringLiteral("Default"));
    if (!rawDefault.isNull()) {
        parseDefault(rawDefault);
        hasDefault = true;
    }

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
        priority = ok ? value : 0;
    }

    if (clindex(QStringLiteral("NoDefault")) >= 0)
        showDefault = false;
    if (clindex(QStringLiteral("ReadOnly")) >= 0)
        readOnly = true;
    text = stringForAlias(QStringLiteral("Icon"));
    if (!text.isNull())
        icon = text;

    if (property.hasNotifySignal()) {
        const int slot = metaObject()->indexOfSlot("valueChangedSlot()");
        QMetaObject::connect(object, property.notifySignalIndex(), this, slot, Qt::AutoConnection);
    }
}

void MetaDescription::parseDefault(const QString &rawText)
{
    QString raw = rawText;
    defaultValue = raw;
    if (metaprop().isEnumType()) {
        const int separator = raw.lastIndexOf(QLatin1String("::"));
        defaultValue = separator >= 0 ? raw.mid(separator + 2) : raw;
        type = QStringLiteral("Enum");
        typeId = QMetaType::Int;
    } else if (type == QLatin1String("int") || type == QLatin1String("float") || type == QLatin1String("double")) {
        // A number in C notation, with or without the float suffix, stays a
        // number ("1e-3", "60.0f"); otherwise every letter is dropped.
        QString number;
        if (plainNumber(raw, number)) {
            raw = number;
        } else {
            static const QRegularExpression letters(QStringLiteral("[A-Za-z]"));
            raw.remove(letters);
        }
        defaultValue = raw;
    } else if (type == QLatin1String("QString")) {
        defaultValue = TextHelper::trim(raw, QLatin1Char('"'));
    } else if (type == QLatin1String("QColor")) {
        static const QRegularExpression hex(QStringLiteral("(\\#[a-fA-F0-9]+)"));
        static const QRegularExpression global(QStringLiteral("Qt::(\\w+)"));
        static const QRegularExpression quoted(QStringLiteral("\\(\\s*\"(\\w+)\"\\s*\\)"));
        QRegularExpressionMatch match = hex.match(raw);
        if (match.hasMatch()) {
            defaultValue = match.captured(1);
        } else if ((match = global.match(raw)).hasMatch()) {
            const QString word = match.captured(1);
            bool ok = false;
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

    if (raw.endsWith(QLatin1String("()"))) {
        const QString maker = raw.left(raw.size() - 2);
        if (maker == QLatin1String("QDateTime::currentDateTime")) {
            defaultValue = QDateTime::currentDateTime().toString(Qt::TextDate);
        } else if (maker == QLatin1String("QDateTime")) {
            defaultValue = QDateTime().toString();
        } else if (maker == QLatin1String("QDate")) {
            defaultValue = QDate().toString();
        } else if (object) {
            QString made;
            if (QMetaObject::invokeMethod(object, maker.toUtf8().constData(), Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, made)))
                defaultValue = made;
        }
    }
}

void MetaDescription::parseConditions(const QString &text)
{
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
        return metaprop().read(object);
    } catch (...) {
        qDebug() << "ERROR getValue of" << name;
        return QVariant();
    }
}

bool MetaDescription::setValue(const QVariant &value)
{
    const QMetaProperty property = metaprop();
    if (!object || !property.isWritable())
        return false;
    return property.write(object, value);
}

bool MetaDescription::setTextValue(QString value)
{
    if (!isPointOrSizeType(type))
        return setValue(QVariant(value));
    double x = 0;
    double y = 0;
    if (!parsePointOrSize(value, x, y))
        return false;
    if (type == QLatin1String("QPointF"))
        return setValue(QVariant(QPointF(x, y)));
    if (type == QLatin1String("QPoint"))
        return setValue(QVariant(QPoint(int(x), int(y))));
    return setValue(QVariant(QSize(int(x), int(y))));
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
    emit valueChanged(getValue());
}

void MetaDescription::valueChangedSlot()
{
    emit valueChanged(getValue());
}
