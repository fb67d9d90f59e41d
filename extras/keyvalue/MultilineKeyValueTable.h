#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTableWidget>

class LineEditAdapter;
class TextEditAdapter;

// A table whose rows hold a single-line key editor and a multi-line value
// editor. A value is taken when its editor loses the focus; a key can only be
// renamed to a key that does not exist yet (otherwise a warning is shown and
// the key editor takes the focus back).
class MultilineKeyValueTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit MultilineKeyValueTable(QWidget *parent = nullptr);

    // Inserts a row at the position (no check for an existing key).
    void insertMultilineRow(int row, QString key, QString value);
    // Appends a row after the last one.
    void addPair(QString key, QString value);
    void removeMultilineRow(int row);
    // The value, or a null text.
    QString valueByKey(QString key) const;
    // The key of each row, in row order.
    QList<QString> getKeys() const { return m_keys; }

signals:
    void changed();

private:
    // The row whose cell (in the column) holds the editor; -1 when none does.
    int rowOf(QWidget *editor, int column) const;
    void renameKey(LineEditAdapter *editor);
    // The value editor's height follows its document; the row fits it.
    void fitValueEditor(TextEditAdapter *editor);

    QList<QString> m_keys;
    QHash<QString, QString> m_values;
};
