#pragma once

#include "foundation/settings/AbstractMetaDescription.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class QXmlStreamReader;
class QXmlStreamWriter;

// The list of property descriptions of one object (every writable property
// but objectName, in meta-object order) and the forms in which the saved
// ("Editable" = "true") properties are written and read: an XML document, a
// JSON object and a variant map.
class AbstractMetaDescriptor : public QObject
{
    Q_OBJECT
public:
    explicit AbstractMetaDescriptor(QObject *parent = nullptr);

public slots:
    virtual void set(QObject *object) = 0;

public:
    virtual QString getClassName() = 0;

    int count() const;
    AbstractMetaDescription *at(int index) const;
    AbstractMetaDescription *propertyByName(const QString &name) const;
    QList<AbstractMetaDescription *> getProperties() const;
    QMap<QString, QString> getPropertiesNameAndType() const;
    bool setValue(const QString &name, const QVariant &value);
    bool setTextValue(const QString &name, const QString &text);
    void defaults();

public slots:
    void clear();

public:
    // XML document. Saving to a file is atomic: the file is replaced only
    // when the whole document was written; the result tells whether it was.
    Q_INVOKABLE QString saveAsXmlString();
    Q_INVOKABLE bool save(QString file);
    // The same; on failure `error` (when given) gets the reason.
    bool save(QString file, QString *error);
    bool loadFromXmlString(QString xml);
    Q_INVOKABLE bool load(QString file);
    // Why the last read of an XML or JSON text (from a file or not) stopped
    // before its end, as the reader gives it; empty when the whole text was
    // read and for a text that holds nothing but blanks. The values read
    // before that place are set, the others keep theirs.
    QString readError() const { return m_readError; }
    bool saveXmlContent(QXmlStreamWriter &writer);
    void loadXmlContent(const QString &tag, QXmlStreamReader &reader);

    // JSON and variant map.
    QMap<QString, QVariant> getQVariantMap();
    Q_INVOKABLE QJsonObject saveToJson();
    Q_INVOKABLE QByteArray saveToJsonByteArray(QJsonDocument::JsonFormat format = QJsonDocument::Compact);
    Q_INVOKABLE QString saveToJsonString(QJsonDocument::JsonFormat format = QJsonDocument::Compact);
    bool saveToJsonFile(QString file);
    bool saveToJsonFile(QString file, QString *error);
    bool loadFromJson(const QString &json);
    bool loadFromJson(const QByteArray &json);
    bool loadFromJson(const QJsonDocument &doc);
    bool loadFromJson(const QJsonObject &object);
    bool loadFromQVariantMap(const QMap<QString, QVariant> &map);
    bool loadFromJsonFile(QString file);
    // A JSON text read from a file; a text that is not JSON sets readError().
    bool loadFromJsonBytes(const QByteArray &bytes);

    // Writes bytes to a file atomically (write to a temporary file, then
    // rename over the old one). Used for every settings file.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

protected:
    QList<AbstractMetaDescription *> m_list;
    QMap<QString, AbstractMetaDescription *> m_index;

private:
    QString m_readError;
    AbstractMetaDescription *savedByName(const QString &name) const;
    static bool readFile(const QString &file, QByteArray &bytes);
};

class MetaDescriptor : public AbstractMetaDescriptor
{
    Q_OBJECT
    Q_PROPERTY(QMetaProperty *item READ getItem WRITE setItem NOTIFY itemChanged)
public:
    explicit MetaDescriptor(QObject *parent = nullptr);

    QObject *object = nullptr;

    QString getClassName() override;
    QMetaProperty *getItem() const { return m_item; }
    void setItem(QMetaProperty *value);

public slots:
    void set(QObject *object) override;

signals:
    void itemChanged(QMetaProperty *value);

private:
    void parse(QObject *object);
    QMetaProperty *m_item = nullptr;
};
