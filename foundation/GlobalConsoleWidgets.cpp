/*
 * Three views over the shared console. The text view loads the stored text once. After that it
 * gathers each new entry in a pending list, flushes the list on a zero-delay single-shot timer
 * into the top of the document, and trims to MaxViewLines. The status grid builds one label row
 * per average or status name. It rebuilds the grid whenever a new name is announced and otherwise
 * only updates the matching value label. All console signals arrive queued, so updates run from
 * the widgets' event loop. The total widget lays out one text view and two grids in splitters.
 */
#include "foundation/GlobalConsoleWidgets.h"

#include "foundation/GlobalConsole.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

// ---------------------------------------------------------------------------
// GlobalConsoleWidget

GlobalConsoleWidget::GlobalConsoleWidget(QWidget *parent) : QTextEdit(parent)
{
    // No undo history: the view is a log, and the history would grow with every line.
    setUndoRedoEnabled(false);
    QString text = GlobalConsole::currentText();
    text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\n"));
    // Carriage returns are stripped, so the view holds newline-separated lines only.
    text.remove(QLatin1Char('\r'));
    setPlainText(text);
    // The console keeps up to MaxLinesPerType lines per type, more than the view keeps, so the
    // loaded text is trimmed at once.
    dropOldLines();
    setLineWrapMode(QTextEdit::NoWrap);
    setStyleSheet(QStringLiteral("font-family: Consolas, 'Courier New', monospace"));
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    // An interval of 0 fires once control returns to the event loop, so every entry queued in one
    // burst lands in one flush.
    m_flushTimer->setInterval(0);
    connect(m_flushTimer, &QTimer::timeout, this, &GlobalConsoleWidget::flushPending);
    // Queued, so writes made on any thread reach the widget through its event loop. The connection
    // is kept in m_connections.
    m_connections << connect(GlobalConsole::Instance(), &GlobalConsole::newEntry, this, &GlobalConsoleWidget::newEntry,
                             Qt::QueuedConnection);
}

void GlobalConsoleWidget::newEntry(const QString &text)
{
    if (text.isEmpty())
        return;
    m_pending.append(text);
    // The pending list is capped as well: its oldest entries beyond MaxViewLines would be trimmed
    // right after the flush anyway.
    if (m_pending.size() > MaxViewLines)
        m_pending.remove(0, m_pending.size() - MaxViewLines);
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void GlobalConsoleWidget::flushPending()
{
    if (m_pending.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::Start);
    // Newest on top: each line is written below the one inserted before it.
    for (auto it = m_pending.crbegin(); it != m_pending.crend(); ++it) {
        cursor.insertText(*it);
        // A new block after each entry keeps every entry on a line of its own, since entries
        // arrive without a line ending.
        cursor.insertBlock();
    }
    // The edit block makes the whole burst a single document change.
    cursor.endEditBlock();
    m_pending.clear();
    dropOldLines();
}

void GlobalConsoleWidget::dropOldLines()
{
    QTextDocument *doc = document();
    if (doc->blockCount() <= MaxViewLines)
        return;
    // Block number MaxViewLines is the first to go. Starting one character before it also removes
    // the separator, so no empty line stays at the end. With 5003 blocks, blocks 5000 to 5002 and
    // the newline before block 5000 are removed.
    const QTextBlock first = doc->findBlockByNumber(MaxViewLines);
    QTextCursor cursor(doc);
    cursor.setPosition(first.position() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void GlobalConsoleWidget::closeEvent(QCloseEvent *event)
{
    // Listeners hear of the close before the base class handles the event.
    emit closing();
    QTextEdit::closeEvent(event);
}

// ---------------------------------------------------------------------------
// GlobalConsoleStatusWidget

GlobalConsoleStatusWidget::GlobalConsoleStatusWidget(ViewType viewType, QWidget *parent)
    : QWidget(parent), m_viewType(viewType)
{
    m_layout = new QGridLayout(this);
    // Filled before the connections exist, so names already present show at once.
    refill();
    GlobalConsole *console = GlobalConsole::Instance();
    if (m_viewType == Status) {
        // A new name rebuilds the whole grid. An update for a name that has no row yet does
        // nothing, and the rebuild then reads the current value.
        connect(console, &GlobalConsole::newStatusName, this, &GlobalConsoleStatusWidget::refill, Qt::QueuedConnection);
        connect(console, &GlobalConsole::updatedStatus, this,
                qOverload<const QString &, const QString &>(&GlobalConsoleStatusWidget::update), Qt::QueuedConnection);
    } else {
        connect(console, &GlobalConsole::newAverageName, this, &GlobalConsoleStatusWidget::refill,
                Qt::QueuedConnection);
        connect(console, &GlobalConsole::updatedAverage, this,
                qOverload<const QString &, double>(&GlobalConsoleStatusWidget::update), Qt::QueuedConnection);
    }
}

QString GlobalConsoleStatusWidget::valueText(const QString &name) const
{
    const QLabel *label = m_valueLabels.value(name);
    return label ? label->text() : QString();
}

void GlobalConsoleStatusWidget::refill()
{
    // Only labels this widget made are deleted. The layout stays, and the new rows reuse row
    // numbers from 0.
    qDeleteAll(m_createdWidgets);
    m_createdWidgets.clear();
    m_valueLabels.clear();

    // Both name lists are QMap keys, so the rows come in sorted name order.
    const QStringList names = m_viewType == Status ? GlobalConsole::getStatusNames() : GlobalConsole::getAverageNames();
    for (int row = 0; row < names.size(); ++row) {
        const QString &name = names.at(row);
        // Names and values may come from outside: always shown as plain text.
        auto *nameLabel = new QLabel(this);
        nameLabel->setTextFormat(Qt::PlainText);
        nameLabel->setText(name);
        nameLabel->setStyleSheet(QStringLiteral("color: #036"));
        auto *valueLabel = new QLabel(this);
        valueLabel->setTextFormat(Qt::PlainText);
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_layout->addWidget(nameLabel, row, 0);
        m_layout->addWidget(valueLabel, row, 1);
        m_createdWidgets << nameLabel << valueLabel;
        m_valueLabels.insert(name, valueLabel);
    }
    // The new value labels start empty, so their values are read from the console here.
    updateAll();
}

void GlobalConsoleStatusWidget::update(const QString &name, const QString &value)
{
    if (QLabel *label = m_valueLabels.value(name))
        label->setText(value);
}

void GlobalConsoleStatusWidget::update(const QString &name, double value)
{
    // Fixed-point with m_precision decimals: with the default of 2, 8.0 shows as 8.00.
    update(name, QString::number(value, 'f', m_precision));
}

void GlobalConsoleStatusWidget::updateAll()
{
    const QStringList names = m_valueLabels.keys();
    for (const QString &name : names) {
        if (m_viewType == Status)
            update(name, GlobalConsole::getStatus(name));
        else
            update(name, QString::number(GlobalConsole::getAverage(name), 'f', m_precision));
    }
}

void GlobalConsoleStatusWidget::setPrecision(uchar precision)
{
    // Only later updates use the new precision. Labels already shown keep their text until the
    // next update or updateAll.
    m_precision = precision;
}

// ---------------------------------------------------------------------------
// GlobalConsoleTotalWidget

GlobalConsoleTotalWidget::GlobalConsoleTotalWidget(QWidget *parent) : QWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *horizontal = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(horizontal, 0, 0);
    // Each child gets its splitter as parent, so the window's widget tree owns and deletes them.
    horizontal->addWidget(new GlobalConsoleWidget(horizontal));
    auto *vertical = new QSplitter(Qt::Vertical, horizontal);
    horizontal->addWidget(vertical);
    vertical->addWidget(new GlobalConsoleStatusWidget(GlobalConsoleStatusWidget::Averages, vertical));
    vertical->addWidget(new GlobalConsoleStatusWidget(GlobalConsoleStatusWidget::Status, vertical));
}

void GlobalConsoleTotalWidget::closeEvent(QCloseEvent *event)
{
    emit closing();
    QWidget::closeEvent(event);
}
