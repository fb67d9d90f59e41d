/*
 * Edits a KeyValueFile as a table of rows, each holding a key editor, a value editor and a delete
 * button, with a final row for entering a new key. rebuild discards every row and recreates them
 * from the file's items; it runs after the file's itemsChanged and loaded. m_keyEditors,
 * m_valueEditors, m_deleteButtons and m_appliedKeys are parallel lists indexed by row. A row's
 * applied key is the key last written to the file for it, and it differs from the editor's text
 * while that text clashes. The widget's own writes block the file's signals, so the table is not
 * rebuilt under the editor being typed in.
 */
#include "extras/keyvalue/KeyValueWidget.h"

#include "extras/keyvalue/EditAdapters.h"
#include "extras/keyvalue/KeyValueFile.h"
#include "kit/UIHelper.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace {

// The least height fittingHeight gives any editor.
constexpr int kMinRowHeight = 30;
// Marks a key editor whose text is already another key in the file.
const QString kClashStyle = QStringLiteral("color: red");

// Height that shows the whole document of an editor: the document and the
// editor's surround (6 for the border and margin of the widget's own style
// sheet), at least one row.
int fittingHeight(TextEditAdapter *editor)
{
    // The 6 is the style sheet's 1 px border and 2 px margin on both sides, used until the editor
    // is shown.
    return std::max(editor->heightForDocument(6), kMinRowHeight);
}

void setUpEditor(TextEditAdapter *editor, const QString &text)
{
    // Without wrapping or a vertical scroll bar, the height follows the line count, and the row
    // grows with it.
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setWordWrapMode(QTextOption::NoWrap);
    editor->setLineWrapMode(QTextEdit::NoWrap);
    // Keys and values are plain text, also when they look like markup.
    editor->setPlainText(text);
}

} // namespace

KeyValueWidget::KeyValueWidget(KeyValueFile *file, QWidget *parent) : QWidget(parent), m_file(file)
{
    // The editors are white in every theme, so their text is black in every theme too.
    setStyleSheet(QStringLiteral("QTextEdit { border: 1px solid #FFF; background: #FFF; color: #000; margin: 2px; } "
                                 "QTextEdit:focus { border: 1px solid #258}"));
    setContentsMargins(0, 0, 0, 0);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableWidget(this);
    m_table->setColumnCount(3);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    m_table->setBaseSize(20, 20);
    m_table->setColumnWidth(2, 16);
    layout->addWidget(m_table, 0, 0);

    if (m_file) {
        // Runs later from the event loop, after the setter has returned; the other two signals
        // rebuild the whole table.
        connect(m_file, &KeyValueFile::valueChanged, this, &KeyValueWidget::refreshValue, Qt::QueuedConnection);
        connect(m_file, &KeyValueFile::itemsChanged, this, &KeyValueWidget::rebuild);
        connect(m_file, &KeyValueFile::loaded, this, &KeyValueWidget::rebuild);
    }
    rebuild();
}

QMap<QString, QString> KeyValueWidget::getMapFromTable() const
{
    QMap<QString, QString> map;
    // Uses the editors' current text, clashing keys included; when two rows hold the same key, the
    // later row's value wins.
    const int rows = int(std::min(m_keyEditors.size(), m_valueEditors.size()));
    for (int i = 0; i < rows; ++i)
        map.insert(m_keyEditors.at(i)->toPlainText(), m_valueEditors.at(i)->toPlainText());
    return map;
}

void KeyValueWidget::rebuild()
{
    qDebug() << "Rebuilding";
    // The row widgets go with their cells (the view deletes them later);
    // their connections go now.
    m_rowConnections.clear();
    // clear also drops the header items, which is why the labels are set again below.
    m_table->clear();
    m_table->clearContents();
    m_table->setRowCount(0);
    m_keyEditors.clear();
    m_valueEditors.clear();
    m_deleteButtons.clear();
    m_appliedKeys.clear();
    m_newKeyEditor = nullptr;
    m_addButton = nullptr;

    m_table->setHorizontalHeaderLabels({tr("Ключ"), tr("Значение"), QString()});
    m_table->setBaseSize(30, 30);
    m_table->setColumnWidth(2, 30);

    // Without a file, only the new-key row is built; rows follow the map's ascending key order.
    if (m_file) {
        const QMap<QString, QString> items = m_file->items();
        for (auto it = items.constBegin(); it != items.constEnd(); ++it)
            addRow(it.key(), it.value());
    }
    addNewKeyRow();
}

void KeyValueWidget::addRow(const QString &key, const QString &value)
{
    const int row = m_table->rowCount();
    m_table->setRowCount(row + 1);

    auto *keyEditor = new TextEditAdapter();
    setUpEditor(keyEditor, key);
    auto *valueEditor = new TextEditAdapter();
    setUpEditor(valueEditor, value);
    QPushButton *button = UIHelper::GenerateSvgButton(QStringLiteral(":/Images/delete.svg"), QSize(24, 24),
                                                      QSize(30, 30));
    auto *container = new QWidget();
    UIHelper::InsertToWidget(container, button, 0, Qt::AlignLeft | Qt::AlignTop);
    // Stays hidden until an editor of its row gains focus.
    button->hide();

    m_table->setCellWidget(row, 0, keyEditor);
    m_table->setCellWidget(row, 1, valueEditor);
    m_table->setCellWidget(row, 2, container);
    m_keyEditors.append(keyEditor);
    m_valueEditors.append(valueEditor);
    m_deleteButtons.append(button);
    // The applied key starts as the key the file holds.
    m_appliedKeys.append(key);
    adjustRowHeight(keyEditor);

    m_rowConnections << connect(button, &QPushButton::clicked, this,
                                [this, keyEditor] {
        // The row is found from the editor at click time, so the lambda stays valid when rows
        // shift. removeKey emits itemsChanged, and the rebuild deletes this row.
        m_file->removeKey(m_appliedKeys.value(int(m_keyEditors.indexOf(keyEditor))));
    });
    m_rowConnections << connect(keyEditor, &QTextEdit::textChanged, this, [this, keyEditor] { checkKey(keyEditor); });
    // Selects this row and shows its delete button, hiding all the others.
    m_rowConnections << connect(keyEditor, &TextEditAdapter::focusGained, this, [this, keyEditor] {
        const int r = int(m_keyEditors.indexOf(keyEditor));
        m_table->selectRow(r);
        showDeleteButtonOf(r);
    });
    m_rowConnections << connect(valueEditor, &TextEditAdapter::focusGained, this, [this, valueEditor] {
        showDeleteButtonOf(int(m_valueEditors.indexOf(valueEditor)));
        valueEditor->setFocus(Qt::OtherFocusReason);
    });
    m_rowConnections << connect(valueEditor, &TextEditAdapter::resized, this,
                                [this, keyEditor] { adjustRowHeight(keyEditor); });
    // Stores the value under the applied key, not the editor's text, so a clashing key edit never
    // receives it. With autosave on, each keystroke writes the file.
    m_rowConnections << connect(valueEditor, &QTextEdit::textChanged, this, [this, keyEditor, valueEditor] {
        adjustRowHeight(keyEditor);
        // Blocks every signal of the file, so neither valueChanged nor itemsChanged reaches this
        // widget from this write.
        const QSignalBlocker blocker(m_file);
        m_file->setValue(m_appliedKeys.value(int(m_keyEditors.indexOf(keyEditor))), valueEditor->toPlainText());
    });
}

void KeyValueWidget::addNewKeyRow()
{
    const int row = m_table->rowCount();
    m_table->setRowCount(row + 1);
    m_newKeyEditor = new TextEditAdapter();
    setUpEditor(m_newKeyEditor, QString());
    m_newKeyEditor->setPlaceholderText(tr("Новый"));
    m_table->setCellWidget(row, 0, m_newKeyEditor);

    auto *container = new QWidget();
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    m_addButton = new QPushButton(tr("+"));
    m_addButton->setFixedSize(30, 30);
    layout->addWidget(m_addButton, 0, Qt::AlignLeft | Qt::AlignTop);
    m_addButton->hide();
    m_table->setCellWidget(row, 1, container);
    m_table->setVerticalHeaderItem(row, new QTableWidgetItem());

    fitNewKeyRow();
    m_rowConnections << connect(m_newKeyEditor, &QTextEdit::textChanged, this, &KeyValueWidget::checkNewKey);
    m_rowConnections << connect(m_newKeyEditor, &TextEditAdapter::resized, this, &KeyValueWidget::fitNewKeyRow);
    // Captures this row's editor, so the lambda keeps using the editor it was made for.
    TextEditAdapter *editor = m_newKeyEditor;
    m_rowConnections << connect(m_addButton, &QPushButton::clicked, this,
                                [this, editor] { m_file->setValue(editor->toPlainText(), QString()); });
}

void KeyValueWidget::refreshValue(const QString &key)
{
    // Updates only the first row with that applied key. setPlainText fires textChanged, which
    // writes the same value back with the file's signals blocked.
    for (int i = 0; i < m_appliedKeys.size() && i < m_valueEditors.size(); ++i) {
        if (m_appliedKeys.at(i) == key) {
            m_valueEditors.at(i)->setPlainText(m_file->getValue(key));
            return;
        }
    }
}

void KeyValueWidget::adjustRowHeight(TextEditAdapter *keyEditor)
{
    const int row = int(m_keyEditors.indexOf(keyEditor));
    // Gives -1 for an editor outside the rows, such as the new-key editor, and then does nothing.
    if (row < 0 || row >= m_valueEditors.size())
        return;
    TextEditAdapter *valueEditor = m_valueEditors.at(row);
    // Both editors get the taller height: a key at the 30 minimum beside a three-line value of 60
    // makes both 60.
    const int height = std::max(fittingHeight(keyEditor), fittingHeight(valueEditor));
    keyEditor->setFixedHeight(height);
    valueEditor->setFixedHeight(height);
    m_table->resizeRowToContents(row);
}

void KeyValueWidget::checkKey(TextEditAdapter *keyEditor)
{
    adjustRowHeight(keyEditor);
    const int row = int(m_keyEditors.indexOf(keyEditor));
    const QString key = keyEditor->toPlainText();
    // Text equal to another key in the file leaves the file unchanged. The row keeps its old
    // applied key and turns red; text equal to the row's own applied key is no clash.
    if (key != m_appliedKeys.value(row) && m_file->containsKey(key)) {
        keyEditor->setStyleSheet(kClashStyle);
        return;
    }
    // The new key replaces the old in the whole map written by setMap, so the old key disappears
    // from the file; blocked signals avoid a rebuild.
    m_appliedKeys[row] = key;
    {
        // Renaming a key in place rewrites the whole table into the file;
        // rows whose key editors clash keep their applied keys.
        const QSignalBlocker blocker(m_file);
        m_file->setMap(appliedMap());
    }
    keyEditor->setStyleSheet(QString());
}

void KeyValueWidget::checkNewKey()
{
    // Trimmed only for these checks; empty text just hides the add button.
    const QString key = m_newKeyEditor->toPlainText().trimmed();
    if (!key.isEmpty() && !m_file->containsKey(key)) {
        m_addButton->show();
        m_newKeyEditor->setStyleSheet(QString());
    } else if (!key.isEmpty()) {
        m_newKeyEditor->setStyleSheet(kClashStyle);
        m_addButton->hide();
    } else {
        m_addButton->hide();
    }
    fitNewKeyRow();
}

void KeyValueWidget::fitNewKeyRow()
{
    m_newKeyEditor->setFixedHeight(fittingHeight(m_newKeyEditor));
    // The new-key row is always the table's last row.
    m_table->resizeRowToContents(m_table->rowCount() - 1);
}

QMap<QString, QString> KeyValueWidget::appliedMap() const
{
    QMap<QString, QString> map;
    for (int i = 0; i < m_appliedKeys.size() && i < m_valueEditors.size(); ++i)
        map.insert(m_appliedKeys.at(i), m_valueEditors.at(i)->toPlainText());
    return map;
}

void KeyValueWidget::showDeleteButtonOf(int row)
{
    // At most one delete button is visible; a row of -1 hides them all.
    for (int i = 0; i < m_deleteButtons.size(); ++i)
        m_deleteButtons.at(i)->setVisible(i == row);
}
