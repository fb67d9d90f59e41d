#pragma once

#include "foundation/ConnectionHelper.h"

#include <QList>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>

// Keeps a property of one object in step with a property of another (one
// way, both ways or once) or with the result of a method of the source,
// recomputed whenever one of the listed source properties notifies. A value
// is written only when it differs, so a two-way binding does not echo.
// Destroying either object ends the binding.
class PropertyBinder : public QObject
{
    Q_OBJECT
public:
    enum BindingMode { TwoWay = 0, OneWay = 1, OneTime = 2 };
    Q_ENUM(BindingMode)

    explicit PropertyBinder(QObject *parent = nullptr);
    ~PropertyBinder() override;

    // Binds targetProperty of target to sourceProperty of source and copies
    // the value once. False, with no binding left, for a missing object, an
    // empty name or a property the object lacks.
    bool bind(QObject *source, QObject *target, const QString &sourceProperty, const QString &targetProperty,
              BindingMode mode);
    // Binds targetProperty of target to the result of the source's method
    // (its signature, such as "total()"), recomputed when one of the source
    // properties notifies. A missing method lists the source's methods on the
    // debug output.
    bool bind(QObject *source, QObject *target, QList<QString> sourceProperties, QString methodName,
              const QString &targetProperty);

    // Writes from's value to `to` when the two values differ.
    void writeProperty(QObject *from, QObject *to, QMetaProperty fromProperty, QMetaProperty toProperty);

private slots:
    void onValueChanged1();
    void onValueChanged2();
    void onValueChangedForMethod();
    void destroyBinding();

private:
    ConnectionHelper m_connections;
    QObject *m_source = nullptr;
    QObject *m_target = nullptr;
    QMetaProperty m_sourceProperty;
    QMetaProperty m_targetProperty;
    QMetaMethod m_sourceMethod;
};
