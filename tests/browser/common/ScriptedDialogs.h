#pragma once
// Answers the message boxes of AppHelper in a test and keeps what they said.

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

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
    // Answers with the button of this role instead (for example the reject
    // role of a question with a cancel button).
    void setAnswerRole(QMessageBox::ButtonRole role) { m_role = role; }
    // Called with each box, shown, before it is answered.
    std::function<void(QMessageBox *box)> onBox;
    QList<Box> boxes;

private:
    bool m_confirm;
    QMessageBox::ButtonRole m_role = QMessageBox::InvalidRole;
};
