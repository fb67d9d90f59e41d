/*
 * Edits key/value pairs in a two-column table whose cells hold a one-line key editor and a
 * multi-line value editor. Two parallel stores back the rows: m_keys gives each row's key in row
 * order, and m_values maps each key to its value. Editors report back through their focus signals:
 * losing the focus commits a value or renames a key, and changed() is emitted afterwards. Rows
 * shift as others are inserted or removed, so each handler looks up its editor's current row with
 * rowOf instead of keeping an index.
 */
#include "extras/keyvalue/MultilineKeyValueTable.h"

#include "extras/keyvalue/EditAdapters.h"
#include "foundation/AppHelper.h"

#include <QHeaderView>
#include <QMessageBox>

#include <algorithm>

MultilineKeyValueTable::MultilineKeyValueTable(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(2);
    setHorizontalHeaderLabels({tr("Key"), tr("Value")});
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void MultilineKeyValueTable::insertMultilineRow(int row, QString key, QString value)
{
    // Out-of-range positions are pulled into the table, for example row 10 in a 3-row table
    // appends at 3 and -1 inserts at 0.
    row = std::clamp(row, 0, rowCount());
    insertRow(row);
    m_keys.insert(row, key);
    // An existing key's value is replaced here, since the hash holds one value per key.
    m_values.insert(key, value);

    auto *keyEditor = new LineEditAdapter();
    keyEditor->setText(key);
    auto *valueEditor = new TextEditAdapter();
    valueEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    valueEditor->setWordWrapMode(QTextOption::NoWrap);
    valueEditor->setLineWrapMode(QTextEdit::NoWrap);
    valueEditor->setPlainText(value);

    // Each editor is the context of its own connections, so the handlers end with the editor.
    connect(keyEditor, &LineEditAdapter::focusGained, keyEditor,
            [this, keyEditor] { setCurrentCell(rowOf(keyEditor, 0), 0); });
    connect(keyEditor, &LineEditAdapter::focusLost, keyEditor, [this, keyEditor] { renameKey(keyEditor); });
    connect(valueEditor, &TextEditAdapter::focusGained, valueEditor,
            [this, valueEditor] { setCurrentCell(rowOf(valueEditor, 1), 1); });
    connect(valueEditor, &TextEditAdapter::focusLost, valueEditor, [this, valueEditor] {
        // Looked up now rather than captured, because earlier inserts or removals move the row; -1
        // once the editor is out of the table.
        const int r = rowOf(valueEditor, 1);
        if (r < 0)
            return;
        m_values.insert(m_keys.at(r), valueEditor->toPlainText());
        emit changed();
    });
    // Both text and size changes refit, so the row height follows the value's line count.
    connect(valueEditor, &QTextEdit::textChanged, valueEditor, [this, valueEditor] { fitValueEditor(valueEditor); });
    connect(valueEditor, &TextEditAdapter::resized, valueEditor, [this, valueEditor] { fitValueEditor(valueEditor); });

    setCellWidget(row, 0, keyEditor);
    setCellWidget(row, 1, valueEditor);
    // The row shows its whole value from the start.
    fitValueEditor(valueEditor);
}

void MultilineKeyValueTable::fitValueEditor(TextEditAdapter *editor)
{
    // The document with the editor's frame and padding, so that no line is cut.
    editor->setFixedHeight(editor->heightForDocument(0));
    const int r = rowOf(editor, 1);
    if (r >= 0)
        resizeRowToContents(r);
}

void MultilineKeyValueTable::addPair(QString key, QString value)
{
    insertMultilineRow(rowCount(), key, value);
}

void MultilineKeyValueTable::removeMultilineRow(int row)
{
    if (row < 0 || row >= rowCount() || row >= m_keys.size())
        return;
    removeRow(row);
    // The key must be read before removeAt drops it from m_keys.
    m_values.remove(m_keys.at(row));
    m_keys.removeAt(row);
}

QString MultilineKeyValueTable::valueByKey(QString key) const
{
    return m_values.value(key);
}

int MultilineKeyValueTable::rowOf(QWidget *editor, int column) const
{
    // Linear scan over the column's cell widgets; the first match wins.
    for (int r = 0; r < rowCount(); ++r) {
        if (cellWidget(r, column) == editor)
            return r;
    }
    return -1;
}

void MultilineKeyValueTable::renameKey(LineEditAdapter *editor)
{
    const int row = rowOf(editor, 0);
    if (row < 0 || row >= m_keys.size())
        return;
    const QString oldKey = m_keys.at(row);
    const QString newKey = editor->text();
    // An unchanged key neither touches the hash nor emits changed().
    if (oldKey == newKey)
        return;
    // On a clash the editor keeps the clashing text, m_keys still holds the old key, and the
    // editor takes the focus back until the user resolves it.
    if (m_values.contains(newKey)) {
        AppHelper::warningMessage(tr("Define different key!"), tr("Key already exists!"), QMessageBox::Warning);
        editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // take removes the old entry and returns its value, which moves to the new key; m_keys is
    // updated so the row and the hash stay in step.
    m_values.insert(newKey, m_values.take(oldKey));
    m_keys[row] = newKey;
    emit changed();
}
