#pragma once

#include "foundation/ConnectionHelper.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class KeyValueFile;
class QPushButton;
class QTableWidget;
class TextEditAdapter;

// An editable view of a KeyValueFile: one row per key (key editor, value
// editor, a delete button shown for the row being edited) and a last row for
// adding a key. Every edit goes straight into the file; a key editor whose
// text is already another key turns red and changes nothing until the clash
// is gone: while it is red, its row keeps working on the key it had before
// (value edits and the delete button reach that key, never the other one).
// The file is not owned and must outlive the widget.
class KeyValueWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KeyValueWidget(KeyValueFile *file, QWidget *parent = nullptr);

    KeyValueFile *getKeyValueFile() const { return m_file; }
    // Key editor text to value editor text for every row (a later row wins for equal keys).
    QMap<QString, QString> getMapFromTable() const;

    QTableWidget *table() const { return m_table; }
    QList<TextEditAdapter *> keyEditors() const { return m_keyEditors; }
    QList<TextEditAdapter *> valueEditors() const { return m_valueEditors; }
    QList<QPushButton *> deleteButtons() const { return m_deleteButtons; }
    TextEditAdapter *newKeyEditor() const { return m_newKeyEditor; }
    QPushButton *addButton() const { return m_addButton; }

public slots:
    void rebuild();

private:
    void addRow(const QString &key, const QString &value);
    void addNewKeyRow();
    void refreshValue(const QString &key);
    void adjustRowHeight(TextEditAdapter *keyEditor);
    void checkKey(TextEditAdapter *keyEditor);
    void checkNewKey();
    void fitNewKeyRow();
    void showDeleteButtonOf(int row);
    // The rows as the file holds them: each row's applied key to its value.
    QMap<QString, QString> appliedMap() const;

    KeyValueFile *m_file = nullptr;
    ConnectionHelper m_rowConnections;
    QTableWidget *m_table = nullptr;
    QList<TextEditAdapter *> m_keyEditors;
    QList<TextEditAdapter *> m_valueEditors;
    QList<QPushButton *> m_deleteButtons;
    // Per row, the key the file holds the row under (the key editor's text
    // unless that text clashes with another key).
    QList<QString> m_appliedKeys;
    TextEditAdapter *m_newKeyEditor = nullptr;
    QPushButton *m_addButton = nullptr;
};
