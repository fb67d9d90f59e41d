/*
 * Shows a line edit with "Ок" and cancel buttons for a folder or record name. The validator limits
 * which characters can be typed. onOk() then checks emptiness, a leading dot, surrounding spaces
 * and collisions with existing entries. Only when all of these pass does it set m_chosenName and
 * accept; cancel rejects and leaves the name empty.
 */
#include "browser/FilenameDialog.h"

#include "foundation/AppHelper.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

FilenameDialog::FilenameDialog(const QDir &folder, const QString &initialText, const QString &suffix, QWidget *parent)
    : QDialog(parent), m_folder(folder), m_suffix(suffix)
{
    m_edit = new QLineEdit(initialText);
    // The validator is parented to the edit so it is deleted along with it. An empty text still
    // passes the validator as intermediate, which is why onOk() checks for it.
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-zА-Яа-яЁё0-9_\\-\\.\\s]+")), m_edit));
    // The initial text is selected so that typing replaces it.
    m_edit->selectAll();
    m_ok = new QPushButton(tr("Ок"));
    m_cancel = new QPushButton(tr("Отмена"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &FilenameDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320); // room for a date-and-time record name
    m_edit->setFocus();
}

void FilenameDialog::onOk()
{
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        AppHelper::warningMessage(tr("Задайте непустое имя папки"), tr("Название папки не может быть пустым"));
        return;
    }
    // A leading "." hides the entry; blanks at either end are invisible and
    // easily lost when the name is typed again.
    if (text.startsWith(QLatin1Char('.')) || text.front().isSpace() || text.back().isSpace()) {
        AppHelper::warningMessage(tr("The name must not begin with \".\" and must not begin or end with a space"),
                                  tr("Invalid name"));
        return;
    }
    // The check is on text plus suffix, so "Patient 3" with suffix ".edf" looks for "Patient
    // 3.edf" in m_folder.
    const QFileInfo existing(m_folder.filePath(text + m_suffix));
    // exists() follows links and is false for a dangling one, so isSymLink() catches that case as
    // well.
    if (existing.exists() || existing.isSymLink()) {
        AppHelper::warningMessage(tr("Задайте уникальное имя для папки"), tr("Папка с таким именем уже существует"));
        return;
    }
    m_chosenName = text + m_suffix;
    accept();
}
