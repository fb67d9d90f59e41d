#pragma once

#include <QTableWidget>

// A table that copies its selected cells to the clipboard as HTML and as
// tab-separated text, and, while pasting is allowed, fills itself from a
// tab-separated text (one row per line feed).
class QTableWidgetWithCopyPaste : public QTableWidget
{
    Q_OBJECT
public:
    explicit QTableWidgetWithCopyPaste(QWidget *parent = nullptr);

    void setPasteAllowed(bool allowed) { m_pasteAllowed = allowed; }
    bool isPasteAllowed() const { return m_pasteAllowed; }

    void copy();
    void paste();

public slots:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pasteAllowed = false;
};
