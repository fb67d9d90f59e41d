#pragma once

#include <QDialog>
#include <QDir>
#include <QString>

class QLineEdit;
class QPushButton;

// Asks for the name of a new or renamed folder or record. The typed text
// followed by the suffix must be free in the folder. The validator admits
// Latin and Russian letters, digits, "_", "-", "." and white space; "Ок"
// also refuses an empty name, a name that begins with "." or begins or ends
// with white space (the tree would hide it), and a name already present,
// each with a warning while the dialog stays open.
class FilenameDialog : public QDialog
{
    Q_OBJECT
public:
    FilenameDialog(const QDir &folder, const QString &initialText, const QString &suffix, QWidget *parent = nullptr);

    // The accepted text followed by the suffix; empty until accepted.
    QString chosenName() const { return m_chosenName; }

    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void onOk();

    QDir m_folder;
    QString m_suffix;
    QString m_chosenName;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
