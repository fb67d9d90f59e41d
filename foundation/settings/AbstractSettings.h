#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class AbstractMetaDescriptor;

// The narrow interface through which property editors and the theme engine
// reach any settings object.
class AbstractSettings : public QObject
{
    Q_OBJECT
public:
    explicit AbstractSettings(QObject *parent = nullptr);

signals:
    void propertyChanged(QString name);

public slots:
    virtual AbstractMetaDescriptor *metaDescriptor() = 0;
    virtual QVariant getValue(QString name);
    virtual bool setValue(QString name, QVariant value) = 0;
};
