/*
 * Binds objects through Qt's meta-object system, in two ways. One copies a source property to a
 * target property whenever a notify signal fires. The other reruns a source method when listed
 * properties notify, and writes its result to the target property. Each bind first ends the
 * previous binding. The connections go into m_connections, which destroyBinding clears together
 * with the object pointers; destroyBinding runs from the destructor, from the next bind, and when
 * either object is destroyed.
 */
#include "extras/helpers/PropertyBinder.h"

#include <QDebug>
#include <QMetaObject>

namespace {

QMetaProperty findProperty(const QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    // An unknown name gives index -1 and an invalid QMetaProperty, which the callers check with
    // isValid.
    return meta->property(meta->indexOfProperty(name.toUtf8().constData()));
}

QMetaMethod slotOf(const QObject *object, const char *signature)
{
    const QMetaObject *meta = object->metaObject();
    // The signature must match the slot's normalized form exactly, such as "onValueChanged1()".
    // Otherwise the result is an invalid method.
    return meta->method(meta->indexOfSlot(signature));
}

} // namespace

PropertyBinder::PropertyBinder(QObject *parent)
    : QObject(parent)
{
}

PropertyBinder::~PropertyBinder()
{
    destroyBinding();
}

bool PropertyBinder::bind(QObject *source, QObject *target, const QString &sourceProperty,
                          const QString &targetProperty, BindingMode mode)
{
    destroyBinding();
    if (!source || !target || sourceProperty.isEmpty() || targetProperty.isEmpty())
        return false;
    const QMetaProperty from = findProperty(source, sourceProperty);
    const QMetaProperty to = findProperty(target, targetProperty);
    if (!from.isValid() || !to.isValid())
        return false;

    // OneTime, or a source property without a notify signal, makes no change connection, so the
    // value is copied only once below.
    if (mode != OneTime && from.hasNotifySignal())
        m_connections << connect(source, from.notifySignal(), this, slotOf(this, "onValueChanged1()"));
    m_connections << connect(source, &QObject::destroyed, this, &PropertyBinder::destroyBinding);
    if (mode == TwoWay && to.hasNotifySignal())
        m_connections << connect(target, to.notifySignal(), this, slotOf(this, "onValueChanged2()"));
    m_connections << connect(target, &QObject::destroyed, this, &PropertyBinder::destroyBinding);

    m_source = source;
    m_target = target;
    m_sourceProperty = from;
    m_targetProperty = to;
    // The first copy always goes from source to target, so in TwoWay mode the source's value wins
    // at the start.
    writeProperty(source, target, from, to);
    return true;
}

bool PropertyBinder::bind(QObject *source, QObject *target, QList<QString> sourceProperties, QString methodName,
                          const QString &targetProperty)
{
    destroyBinding();
    if (!source || !target || sourceProperties.isEmpty() || targetProperty.isEmpty())
        return false;
    const QMetaProperty to = findProperty(target, targetProperty);
    if (!to.isValid())
        return false;
    const QMetaObject *meta = source->metaObject();
    // indexOfMethod needs the full normalized signature: "total()" is found, "total" is not.
    const int methodIndex = meta->indexOfMethod(methodName.toUtf8().constData());
    if (methodIndex < 0) {
        qDebug() << "Method" << methodName << "not found, available methods are:";
        for (int i = 0; i < meta->methodCount(); ++i)
            qDebug() << meta->method(i).name();
        return false;
    }

    const QMetaMethod recompute = slotOf(this, "onValueChangedForMethod()");
    for (const QString &name : qAsConst(sourceProperties)) {
        const QMetaProperty property = findProperty(source, name);
        // Names the source lacks, or properties without a notify signal, are skipped silently, and
        // the bind still succeeds.
        if (property.isValid() && property.hasNotifySignal())
            m_connections << connect(source, property.notifySignal(), this, recompute);
    }
    m_connections << connect(source, &QObject::destroyed, this, &PropertyBinder::destroyBinding);
    m_connections << connect(target, &QObject::destroyed, this, &PropertyBinder::destroyBinding);

    m_source = source;
    m_target = target;
    m_sourceMethod = meta->method(methodIndex);
    m_targetProperty = to;
    // The method runs once now, so the target holds a result before any source property changes.
    onValueChangedForMethod();
    return true;
}

void PropertyBinder::writeProperty(QObject *from, QObject *to, QMetaProperty fromProperty, QMetaProperty toProperty)
{
    if (!from && !to)
        return;
    const QVariant value = fromProperty.read(from);
    // Comparing first stops two-way echo. A target write fires the target's notify,
    // onValueChanged2 then finds both values equal, and nothing is written back.
    if (value != toProperty.read(to))
        toProperty.write(to, value);
}

void PropertyBinder::onValueChanged1()
{
    writeProperty(m_source, m_target, m_sourceProperty, m_targetProperty);
}

void PropertyBinder::onValueChanged2()
{
    writeProperty(m_target, m_source, m_targetProperty, m_sourceProperty);
}

void PropertyBinder::onValueChangedForMethod()
{
    if (!m_source && !m_target)
        return;
    const QMetaType type = m_sourceMethod.returnMetaType();
    // QVariant(type) gives default storage of the method's return type, which invoke fills through
    // the return argument.
    QVariant result(type);
    const QGenericReturnArgument receiver = type.id() == QMetaType::Void
                                                ? QGenericReturnArgument()
                                                : QGenericReturnArgument(m_sourceMethod.typeName(), result.data());
    // DirectConnection runs the method now in this thread, so result is filled before it is
    // written.
    const bool called = m_sourceMethod.invoke(m_source, Qt::DirectConnection, receiver);
    if (!called)
        return;
    // The target's signals are blocked during the write, so its notify does not fire. Restoring
    // the earlier state keeps any blocking set elsewhere.
    const bool blocked = m_target->blockSignals(true);
    m_targetProperty.write(m_target, result);
    m_target->blockSignals(blocked);
}

void PropertyBinder::destroyBinding()
{
    m_connections.clear();
    m_source = nullptr;
    m_target = nullptr;
}
