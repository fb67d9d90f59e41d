#pragma once

#include "foundation/ConnectionHelper.h"

#include <QList>
#include <QMap>
#include <QTextEdit>
#include <QWidget>

class QCloseEvent;
class QGridLayout;
class QLabel;
class QTimer;

// Text view of the debug console, newest line on top. Lines are inserted as plain
// text (device names and paths come from outside and are never read as markup).
// New lines are gathered and added at the top together once control returns to the
// event loop, so a burst of lines costs one edit of the document, not one each.
class GlobalConsoleWidget : public QTextEdit
{
    Q_OBJECT
public:
    // Lines kept in the view; older lines at the bottom are dropped beyond this count.
    // (An insertion at the top re-lays out the whole document, so the view stays small.)
    static constexpr int MaxViewLines = 5000;

    explicit GlobalConsoleWidget(QWidget *parent = nullptr);

signals:
    void closing();

public slots:
    void newEntry(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void flushPending();
    void dropOldLines();

    ConnectionHelper m_connections;
    QStringList m_pending; // oldest first
    QTimer *m_flushTimer = nullptr;
};

// Two-column grid of the console's named running averages or named statuses.
class GlobalConsoleStatusWidget : public QWidget
{
    Q_OBJECT
public:
    enum ViewType
    {
        Averages = 0,
        Status = 1
    };
    Q_ENUM(ViewType)

    explicit GlobalConsoleStatusWidget(ViewType viewType, QWidget *parent = nullptr);

    ViewType viewType() const { return m_viewType; }
    unsigned char precision() const { return m_precision; }
    // The shown value of a name; empty when the grid has no row for it.
    QString valueText(const QString &name) const;
    QGridLayout *grid() const { return m_layout; }

    using QWidget::update;

public slots:
    void refill();
    void update(const QString &name, const QString &value);
    void update(const QString &name, double value);
    void updateAll();
    void setPrecision(uchar precision);

private:
    QMap<QString, QLabel *> m_valueLabels;
    QList<QLabel *> m_createdWidgets;
    QGridLayout *m_layout = nullptr;
    ViewType m_viewType;
    unsigned char m_precision = 2;
};

// The console window: the text view beside the averages grid above the status grid.
class GlobalConsoleTotalWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GlobalConsoleTotalWidget(QWidget *parent = nullptr);

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
};
