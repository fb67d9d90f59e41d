/*
 * Adds clipboard copy and paste to a table widget. Copy writes the selected cells in reading
 * order, both as tab- and line-separated plain text and as an HTML table. Paste reads plain text,
 * splits it on tabs and line feeds, and replaces the table's contents when the column count
 * matches.
 */
#include "extras/widgets/QTableWidgetWithCopyPaste.h"

#include "foundation/AppHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>

QTableWidgetWithCopyPaste::QTableWidgetWithCopyPaste(QWidget *parent) : QTableWidget(parent) {}

void QTableWidgetWithCopyPaste::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    // When pasting is switched off, paste keys fall through to the base handler.
    if (event->matches(QKeySequence::Paste) && m_pasteAllowed) {
        paste();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void QTableWidgetWithCopyPaste::copy()
{
    QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return;
    // Sorting puts the cells in reading order: by row, then by column.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });

    // Cell texts are escaped in the HTML form, so that a text such as "a<b"
    // arrives as written instead of being read as markup.
    QString html = QStringLiteral("<html><style>br{mso-data-placement:same-cell;}</style><table><tr><td>");
    QString text;
    for (int i = 0; i < indexes.size() - 1; ++i) {
        const QString cell = indexes[i].data(Qt::DisplayRole).toString();
        text += cell;
        html += cell.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
        // A cell is followed by a tab when the next selected cell is on the same row, and by a
        // line feed otherwise. Example: a 2x2 selection of a, b over c, d gives a, tab, b, line
        // feed, c, tab, d.
        if (indexes[i + 1].row() == indexes[i].row()) {
            html += QLatin1String("</td><td>");
            text += QLatin1Char('\t');
        } else {
            html += QLatin1String("</td></tr><tr><td>");
            text += QLatin1Char('\n');
        }
    }
    const QString last = indexes.last().data(Qt::DisplayRole).toString();
    text += last;
    html += last.toHtmlEscaped() + QLatin1String("</td></tr>");

    auto *mime = new QMimeData;
    mime->setHtml(html);
    mime->setText(text);
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(mime);
}

void QTableWidgetWithCopyPaste::paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (mime && mime->hasHtml())
        return;
    const QString text = QApplication::clipboard()->text();
    // Rows are counted by line feeds. Example: a, tab, b, line feed, c, tab, d, line feed gives 2
    // rows and 5 pieces; dropping the trailing empty piece leaves 4, so there are 2 columns.
    const int rows = int(text.count(QLatin1Char('\n')));
    static const QRegularExpression separators(QStringLiteral("\n|\t"));
    QStringList pieces = text.split(separators);
    while (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();

    // A text without a line feed holds no complete row.
    if (rows == 0 || pieces.size() % rows != 0) {
        AppHelper::warningMessage(tr("Invalid clipboard data, unable to perform paste operation."), tr("Error"),
                                  QMessageBox::Critical);
        return;
    }
    const int columns = int(pieces.size()) / rows;
    if (columns != columnCount()) {
        AppHelper::warningMessage(tr("Invalid clipboard data, incorrect number of columns."), tr("Error"),
                                  QMessageBox::Critical);
        return;
    }
    // Rows beyond the pasted count are removed, and every pasted cell gets a new item.
    setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            setItem(row, column, new QTableWidgetItem(pieces.at(row * columns + column)));
    }
}
