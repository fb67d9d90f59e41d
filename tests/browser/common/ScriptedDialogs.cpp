#include "ScriptedDialogs.h"

#include "foundation/AppHelper.h"

#include <QAbstractButton>

ScriptedDialogs::ScriptedDialogs(bool confirm) : m_confirm(confirm)
{
    AppHelper::setDialogAnswerer([this](QMessageBox *box) {
        boxes.append({box->windowTitle(), box->text(), box->icon()});
        for (QAbstractButton *button : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if ((m_confirm && role == QMessageBox::YesRole) || (!m_confirm && role == QMessageBox::NoRole)) {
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
