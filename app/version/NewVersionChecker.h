#pragma once

#include "foundation/ConnectionHelper.h"

#include <QAction>
#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>

class QPushButton;

// Turns the version service's last reply into what a "new version" control
// shows: a text (the preliminary text followed by the offered version), a
// tooltip, a visibility, and the download link that action() opens.
// Building the first one starts the periodic check.
class NewVersionChecker : public QObject
{
    Q_OBJECT
public:
    explicit NewVersionChecker(QString preliminaryText);

    void setPreliminaryText(QString text) { m_preliminaryText = text; }
    QString link() const { return m_link; }

    // The tooltip for an offered version. The service's text is shown as it
    // was sent: it is escaped, because Qt renders tooltips as rich text.
    static QString tooltipFor(const QString &version);

public slots:
    // Opens the download link of the last offer in the browser. Only an
    // "https" address with a host is opened; any other link is refused.
    void action();
    void applyLastVersion();

signals:
    void onSetVisible(bool vis);
    void onSetText(QString text);
    void onSetTooltip(QString tooltip);

private:
    ConnectionHelper m_connections;
    QString m_preliminaryText;
    QString m_link;
};

// A push button, hidden until the version service offers a version; a click
// opens the download link.
class NewVersionButton : public QWidget
{
    Q_OBJECT
public:
    static const QString DefaultStyle;

    // An empty style keeps the default style sheet.
    NewVersionButton(QString preliminaryText, QString style, QWidget *parent = nullptr);
    ~NewVersionButton() override;

    void setPreliminaryText(QString text);
    void setButtonStyle(QString style);
    QPushButton *button() const { return m_button; }
    NewVersionChecker *checker() const { return m_checker.get(); }
    // Whether the last reply offered a version.
    bool isOffered() const { return m_visible; }

private:
    bool m_visible = false;
    ConnectionHelper m_connections;
    std::unique_ptr<NewVersionChecker> m_checker;
    QPushButton *m_button = nullptr;
    QString m_style;
};

// The same as a menu entry.
class NewVersionMenuAction : public QAction
{
    Q_OBJECT
public:
    NewVersionMenuAction(QString preliminaryText, QWidget *parent = nullptr);
    ~NewVersionMenuAction() override;

    NewVersionChecker *checker() const { return m_checker.get(); }
    bool isOffered() const { return m_visible; }

private:
    bool m_visible = false;
    std::unique_ptr<NewVersionChecker> m_checker;
    ConnectionHelper m_connections;
};
