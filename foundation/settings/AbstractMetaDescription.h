#pragma once

#include <QMap>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>

// Everything known about one property of a settings object: its name and
// type, the attributes its class information gives it ("<Name>Default",
// "<Name>Minimum", ...) parsed into typed fields, and the operations that
// read, write and reset its value.
class AbstractMetaDescription : public QObject
{
    Q_OBJECT
public:
    explicit AbstractMetaDescription(QObject *parent = nullptr);

    QString defaultValue;
    double minimum = 0;
    double maximum = 0;
    double step = 0;
    QString type;
    QString displayName;
    QMap<QString, QString> visibleBound;
    QString name;
    QString category;
    QString pickOption;
    QString pickExtensions;
    QString specialType;
    QString suffix = QStringLiteral("");
    QString prefix = QStringLiteral("");
    QStringList stringList;
    QString icon = QStringLiteral("");
    QMap<QString, QString> attributes;
    int typeId = 0;
    int priority = INT_MAX;
    bool showDefault = true;
    bool readOnly = false;
    bool editable = false;
    bool visible = false;
    bool hasMinimum = false;
    bool hasMaximum = false;
    bool hasDefault = false;
    bool hasStep = false;
    bool hasSpecialType = false;

signals:
    void valueChanged(QVariant value);

public:
    virtual QMetaEnum enumerator() = 0;
    virtual bool isEnumType() = 0;
public slots:
    virtual bool setValue(const QVariant &value) = 0;
    virtual QVariant getValue() = 0;
    virtual void setDefault() = 0;
    virtual void valueChangedSlot() = 0;
    virtual bool setTextValue(QString value) = 0;
};

class MetaDescription : public AbstractMetaDescription
{
    Q_OBJECT
public:
    explicit MetaDescription(QObject *parent = nullptr);

    int metapropertyindex = -1;
    QObject *object = nullptr;

    QMetaEnum enumerator() override;
    bool isEnumType() override;
    QMetaProperty metaprop() const;

    // The value of this property's class-information entry for the attribute; null when absent.
    QString stringForAlias(const QString &attribute) const;
    // Index of that entry in the meta-object's class information; -1 when absent.
    int clindex(const QString &attribute) const;
    // The entry name: the property name followed by the attribute.
    QString clinfo(const QString &attribute) const;
    // Reads the number of an attribute text ("0.1f", "QPointF(0,0)") into target.
    bool assignDouble(double &target, QString &text);
    // Reads the two numbers of a point or size text ("QPointF(0.15,0.32)", "1.9,2.9").
    static bool parsePointOrSize(QString text, double &x, double &y);

public slots:
    void set(int metapropertyindex, QObject *object);
    bool setValue(const QVariant &value) override;
    QVariant getValue() override;
    void setDefault() override;
    void valueChangedSlot() override;
    bool setTextValue(QString value) override;

private:
    void parseDefault(const QString &raw);
    void parseConditions(const QString &text);
};
