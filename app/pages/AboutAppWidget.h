#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class NewVersionButton;
class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;

// The program's "about" form: buttons for the user manual, the API
// reference, the change log and a new version; the version; optionally the
// machine's IPv4 addresses; the maker's contacts and links; and the
// developers, a balloon marking whoever has a birthday today. The change-log
// dialog shows the change log filtered to the interface language.
class AboutAppWidget : public QWidget
{
    Q_OBJECT
public:
    // The folder searched for the manual and a change-log file; empty means
    // the program's own folder.
    static QString applicationFolder;
    // Today's date, for the birthday balloons (tests set another day).
    static std::function<QDate()> today;

    AboutAppWidget(QString organisation, QList<QString> links, QString manualLink, QString apiLink,
                   QMap<QString, QDateTime> developers, bool showIpAddresses, QWidget *parent = nullptr);

    // The manual among the pdf files: the first whose file name holds the
    // language prefix ("en", "ru"), else the first one; empty when none.
    static QString chooseManual(const QList<QString> &pdfFiles, const QString &languagePrefix);
    // The change log with only the blocks of the language's tags kept (their
    // text trimmed, the tags removed) and the blocks of every other tag
    // removed with their content. `language` is an interface language code.
    static QString filterChangeLog(QString text, const QString &language);

    // The manual's path or address; empty when there is no manual button.
    QString manual() const { return m_manual; }
    QPushButton *manualButton() const { return m_manualButton; }
    QPushButton *changeLogButton() const { return m_changeLogButton; }
    NewVersionButton *newVersionButton() const { return m_newVersionButton; }
    QLabel *developersLabel() const { return m_developersLabel; }

    // Builds the change-log dialog (the filtered text is made at the first
    // call of the run and kept). showChangeLog() shows it modally.
    QDialog *createChangeLogDialog();

public slots:
    void showChangeLog();

private:
    void findManual(const QString &manualLink);
    bool findChangeLog();
    void addButtons(const QString &apiLink);
    void addRow(const QString &name, QWidget *value, Qt::Alignment alignment);
    void addRow(const QString &name, QLayout *value, Qt::Alignment alignment);
    void addContacts(const QString &organisation, const QList<QString> &links);
    void addDevelopers(const QMap<QString, QDateTime> &developers);
    QString folder() const;

    QGridLayout *m_form = nullptr;
    QString m_languagePrefix;
    QString m_manual;
    bool m_manualIsFile = false;
    QPushButton *m_manualButton = nullptr;
    QPushButton *m_changeLogButton = nullptr;
    NewVersionButton *m_newVersionButton = nullptr;
    QLabel *m_developersLabel = nullptr;
};
