#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QTableWidget;

// A two-column table of keys (column 0) and values (column 1) kept in a text
// file of alternating key and value lines (UTF-8, each line ended by a line
// feed, ascending key order, no escaping: keys and values hold no line end).
// Every cell edit is saved at once; the last row is always empty, for a new
// key. The Delete key clears a value cell or removes a key's row.
class KeyValueTableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KeyValueTableWidget(QString path, bool saveOnClose = false, QWidget *parent = nullptr);
    ~KeyValueTableWidget() override;

    // Reads the file's pairs into the items (a missing last value line gives
    // an empty value) and fills the table in key order, followed by one empty row.
    void load();
    // Writes all items; a file that cannot be written is left as it was.
    void save();

    QMap<QString, QString> items() const { return m_items; }
    QTableWidget *table() const { return m_table; }

public slots:
    void onCellChanged(int row, int col);

signals:
    void dataChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QMap<QString, QString> m_items;
    QString m_path;
    bool m_saveOnClose = false;
    QTableWidget *m_table = nullptr;
    QString m_currentKey;
    QString m_currentValue;
};
