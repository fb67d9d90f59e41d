#include "ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>

ModalScript::ModalScript(QList<Step> steps) : m_steps(std::move(steps))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
    m_timer.start(10);
}

void ModalScript::poll()
{
    QWidget *window = QApplication::activePopupWidget();
    if (!window)
        window = QApplication::activeModalWidget();
    if (!window || !window->isVisible() || qobject_cast<QProgressDialog *>(window) ||
        qobject_cast<QMessageBox *>(window) || m_inStep.contains(window))
        return;
    if (m_steps.isEmpty()) {
        ++m_unexpected;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
        return;
    }
    // A step may open a nested modal window (handed on meanwhile) or process
    // events while its own window stays open (not handed on meanwhile).
    const Step step = m_steps.takeFirst();
    m_inStep.append(window);
    step(window);
    m_inStep.removeOne(window);
}
