#include "extras/keyvalue/KeyValueTableWidget.h"

#include "foundation/FileUtilities.h"

#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextStream>

#include <unistd.h>

KeyValueTableWidget::KeyValueTableWidget(QString path, bool saveOnClose, QWidget *parent)
    : QWidget(parent), m_path(path), m_saveOnClose(saveOnClose)
{
    m_table = new QTableWidget(1, 2, this);
    m_table->setHorizontalHeaderLabels({tr("Key/Name"), tr("Value")});
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_table, 0, 0);
    load();
    connect(m_table, &QTableWidget::cellChanged, this, &KeyValueTableWidget::onCellChanged);
}

KeyValueTableWidget::~KeyValueTableWidget()
{
    if (m_saveOnClose)
        save();
}

void KeyValueTableWidget::load()
{
    // As a file that others may have put there: never waiting on a pipe,
    // never through another user's link.
    const int fd = FileUtilities::openForReading(m_path);
    QFile file;
    if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle))
        ::close(fd);
    if (!file.isOpen())
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString key = in.readLine();
        const QString value = in.atEnd() ? QString() : in.readLine();
        m_items.insert(key, value);
    }
    file.close();
    // Filling the table is no edit: nothing is stored or saved meanwhile.
    const QSignalBlocker blocker(m_table);
    int row = 0;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it, ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(it.key()));
        m_table->setItem(row, 1, new QTableWidgetItem(it.value()));
        m_table->setRowCount(row + 2);
    }
}

void KeyValueTableWidget::save()
{
    if (m_path.isEmpty())
        return;
    QByteArray bytes;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
        bytes += it.key().toUtf8() + '\n' + it.value().toUtf8() + '\n';
    // The new file takes the old one's place only when every byte was written.
    QString error;
    if (!FileUtilities::writeFileAtomically(m_path, bytes, &error))
        qWarning() << "KeyValueTableWidget: cannot write" << m_path << error;
}

void KeyValueTableWidget::onCellChanged(int row, int col)
{
    QTableWidgetItem *keyItem = m_table->item(row, 0);
    QTableWidgetItem *valueItem = m_table->item(row, 1);
    if (col == 1) {
        // A value typed before its key is not stored.
        if (!keyItem)
            return;
        m_currentKey = keyItem->text();
        m_currentValue = valueItem ? valueItem->text() : QString();
    } else if (col == 0) {
        if (!keyItem)
            return;
        m_currentKey = keyItem->text();
        m_currentValue = valueItem ? valueItem->text() : QString();
        if (row == m_table->rowCount() - 1)
            m_table->setRowCount(m_table->rowCount() + 1);
    } else {
        return;
    }
    // A renamed key is added as a new key; the old one stays.
    m_items.insert(m_currentKey, m_currentValue);
    save();
    emit dataChanged();
}

void KeyValueTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        QTableWidgetItem *item = m_table->currentItem();
        if (item && item->column() == 0) {
            // Saved with the next save.
            m_currentKey = item->text();
            m_items.remove(m_currentKey);
            m_table->removeRow(item->row());
        } else if (item && item->column() == 1) {
            m_currentValue = item->text();
            item->setText(QString());
        }
    }
    emit dataChanged();
}
