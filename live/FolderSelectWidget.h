#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

class CorvaneModel;
class QComboBox;
class QLabel;

// The choice of the folder that receives the next record: the records folder
// ("Записи") and every folder below it, each level indented by one more em
// dash. The choice is written to the model's current record folder. The list
// is made once, when the selector is built.
class FolderSelectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FolderSelectWidget(CorvaneModel *model, QWidget *parent = nullptr);

    QComboBox *comboBox() const { return m_combo; }

private:
    // Appends the subfolders of the folder (and theirs, depth first) in name
    // order ignoring case. A folder reached a second time through a link is
    // listed but not entered again, so a link loop ends. Another user's
    // links are left out (FileUtilities::linkTrusted).
    void fill(const QString &path, int depth, QSet<QString> &entered);

    QLabel *m_label = nullptr;
    QComboBox *m_combo = nullptr;
};
