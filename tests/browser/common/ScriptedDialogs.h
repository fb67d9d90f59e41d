#pragma once
// Answers the message boxes of AppHelper in a test and keeps what they said.

#include <QList>
#include <QMessageBox>
#include <QString>

class ScriptedDialogs
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    // Installs the answerer: a question is answered with its first (yes)
    // button when confirm is true and with its second otherwise; a message
    // with a single button is closed.
    explicit ScriptedDialogs(bool confirm = true);
    ~ScriptedDialogs();

    void setConfirm(bool confirm) { m_confirm = confirm; }
    QList<Box> boxes;

private:
    bool m_confirm;
};
