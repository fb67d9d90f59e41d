/*
 * Wraps a single QString as the Value property, marked editable through class info, with
 * changedValue carrying the stored text after each setValue.
 */
#pragma once

#include <QObject>
#include <QString>

// One observable text; every set notifies, changed or not.
class NotifyString : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ValueEditable", "true")
    Q_PROPERTY(QString Value READ getValue WRITE setValue NOTIFY changedValue)
public:
    explicit NotifyString(QObject *parent = nullptr, QString value = QString())
        : QObject(parent), m_value(std::move(value))
    {
    }

    QString getValue() const { return m_value; }
    void setValue(QString value)
    {
        m_value = value;
        emit changedValue(m_value);
    }

signals:
    void changedValue(QString value);

private:
    QString m_value;
};
