/*
 * Answers every AppHelper message box for a test: each box's title, text and icon are recorded,
 * onBox sees it, then the first button with the wanted role is clicked; the destructor removes the
 * answerer.
 */
#include "ScriptedDialogs.h"

#include "foundation/AppHelper.h"

#include <QAbstractButton>

ScriptedDialogs::ScriptedDialogs(bool confirm) : m_confirm(confirm)
{
    AppHelper::setDialogAnswerer([this](QMessageBox *box) {
        boxes.append({box->windowTitle(), box->text(), box->icon()});
        if (onBox)
            onBox(box);
        // A role set through setAnswerRole wins; otherwise confirm picks YesRole or NoRole. If no
        // button has that role, nothing is clicked.
        const QMessageBox::ButtonRole wanted =
            m_role != QMessageBox::InvalidRole ? m_role : (m_confirm ? QMessageBox::YesRole : QMessageBox::NoRole);
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == wanted) {
                button->click();
                return;
            }
        }
    });
}

ScriptedDialogs::~ScriptedDialogs()
{
    AppHelper::setDialogAnswerer(nullptr);
}
