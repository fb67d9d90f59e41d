#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// A table of text keys and text values, kept in memory and in a small XML
// file:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <items>
//       <item>
//           <key>a</key>
//           <value>1</value>
//       </item>
//   </items>
//
// one "item" per key in ascending key order, four blanks of indentation per
// level and no line end after the end tag of "items". Values are written
// with white space removed from both ends; the table in memory keeps them as
// set. With autosave on, setValue and setMap write the file after the change;
// removeKey always writes it.
class KeyValueFile : public QObject
{
    Q_OBJECT
public:
    explicit KeyValueFile(const QString &path = QString(), bool load = true, bool autosave = true,
                          QObject *parent = nullptr);

    void setValue(const QString &key, const QString &value);
    void setMap(const QMap<QString, QString> &items);
    // Removes the key; when it was there, saves the file whatever the
    // autosave flag and emits itemsChanged().
    void removeKey(const QString &key);

    // The value, or a null text; *found (when given) tells whether the key exists.
    QString getValue(const QString &key, bool *found = nullptr) const;
    bool containsKey(const QString &key) const;
    // Position of the key in keys(), or -1.
    int indexOfKey(const QString &key) const;
    QStringList keys() const { return m_items.keys(); }
    QStringList values() const { return m_items.values(); }
    QMap<QString, QString> items() const { return m_items; }

    // Keys are compared exactly here too: these give the same results as
    // their plain twins (a key that differs only in case is another key).
    QString getValueCaseInsensitive(const QString &key, bool *found = nullptr) const;
    bool containsKeyCaseInsensitive(const QString &key) const;
    int indexOfKeyCaseInsensitive(const QString &key) const;
    void setValueCaseInsensitive(const QString &key, const QString &value);

    QString getFilename() const { return m_path; }
    // Takes a new path (nothing happens for the current one) and, when save
    // is set, writes the file there.
    void setFilename(const QString &path, bool save);
    bool getAutosave() const { return m_autosave; }
    void setAutosave(bool autosave) { m_autosave = autosave; }

public slots:
    // Reads the file over the items in memory: keys the file holds take its
    // values, other keys stay. A missing path or an unreadable file changes
    // nothing; malformed XML ends the reading where it stands. Emits loaded().
    // A file that could not be read in full is kept as a copy beside it
    // ("<name>.damaged", FileUtilities::keepDamagedCopy) before the first
    // save writes over it; while no copy can be made, it is not written.
    void reload();
    bool save();
    // Writes the file in one step: a temporary file beside it takes its place
    // when every byte was written. False when the file could not be written;
    // a file already there is then left as it was.
    bool saveAs(QString path);

signals:
    void loaded();
    void valueChanged(QString key);
    void itemsChanged();

private:
    QString m_path;
    bool m_autosave = true;
    QMap<QString, QString> m_items;
    QString m_unreadPath; // the file last read, when it could not be read in full
};
