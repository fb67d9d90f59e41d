#pragma once

#include "signal/montage/MontageChannel.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class MontageList;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The montage files of the montages folder, for one device: shows the
// device's sampling frequencies and one of its montages as a channel table
// (device channels counted from 1, 0 meaning none), creates montage files
// under a checked, unique title, saves the table into the shown montage's
// file and removes that file after a confirmation. A save that would replace
// a montage file the shown montage was not read from (nor saved to before)
// asks first; a file that cannot be written is reported with the reason.
//
// A montage title is a file name inside the montages folder: a title that
// cannot be one (a path separator, "..", a control character, ...) is never
// written, so nothing lands outside the folder.
class MontageListEditor : public QWidget
{
    Q_OBJECT
public:
    // Columns of the channel table.
    enum Column { TitleColumn, G1Column, G2Column, LpfColumn, HpfColumn, BsfColumn, ScaleColumn, ColumnCount };

    explicit MontageListEditor(QWidget *parent = nullptr);
    ~MontageListEditor() override;

    // The montages folder; a missing final "/" is added.
    void setFolder(QString folder);
    QString folder() const { return m_folder; }
    // Fills the frequency box and the montage choice, and shows the first
    // montage. The editor takes the montages over (and deletes them with
    // itself or at the next call). The device name is not used.
    void setDeviceOptions(QString deviceName, QList<float> frequencies, QList<MontageList *> montages);

    // Shows the device's montage of that title (exact); an unknown title
    // shows none.
    void showMontage(QString title);
    // The device's first montage of that title (exact), or null.
    MontageList *findMontage(QString title) const;
    QList<MontageList *> montages() const { return m_montages; }

    // The titles of the montage files in the folder: their names without ".xml".
    QStringList montageFileTitles() const;
    // The base, or the first of "base (2)", "base (3)", ... that no montage
    // file title equals, ignoring case.
    QString uniqueTitle(QString base) const;
    // Why a typed title cannot be created (empty when it can): the title is
    // the text trimmed; it must be a file name, and no montage file may have
    // it already, ignoring case.
    QString titleError(const QString &typed) const;

    // The title dialog over the proposed title; "Create" writes the montage
    // (or an empty one when null) as the file of the typed title. The dialog
    // belongs to the editor; askTitle runs it modally.
    QDialog *titleDialog(QString proposedTitle, const MontageList *montage);
    bool askTitle(QString proposedTitle, const MontageList *montage);

    // The montage the table shows, as the save button writes it: each row
    // over the shown montage's channel (so colour, offset, visual scale and
    // filter type stay), with the shown montage's title and frequency.
    // Owned by the caller; null while no montage is shown.
    MontageList *montageFromTable() const;

    // The file the shown montage was read from; empty for a montage of the
    // device that comes from no file.
    QString sourcePath() const { return m_sourcePath; }
    QString currentTitle() const { return m_currentTitle; }
    QString currentPath() const { return m_currentPath; }
    QTableWidget *table() const { return m_table; }
    QComboBox *montageBox() const { return m_montageBox; }
    QComboBox *frequencyBox() const { return m_frequencyBox; }
    QPushButton *newButton() const { return m_newButton; }
    QPushButton *cloneButton() const { return m_cloneButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *saveButton() const { return m_saveButton; }

public slots:
    void newMontage();
    void cloneMontage();
    void removeMontage();
    void saveMontage();

signals:
    // Declared for a caller that wants to hear of a chosen montage file.
    void montageSelected(QString deviceName, QString montageFile);

private:
    QPushButton *createIconButton(const QString &iconPath, const QString &toolTip);
    void fillRow(int row, const MontageChannel &channel);

    QString m_folder;
    QString m_currentPath;
    QString m_sourcePath;
    QString m_currentTitle;
    MontageList *m_workingMontage = nullptr;
    QTableWidget *m_table = nullptr;
    QComboBox *m_montageBox = nullptr;
    QComboBox *m_frequencyBox = nullptr;
    QList<MontageList *> m_montages;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_cloneButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    QPushButton *m_saveButton = nullptr;
};

// The "Create montage" dialog: a title, its error, "Create" and "Cancel".
// "Create" is enabled only once an edit leaves an acceptable title.
class MontageTitleDialog : public QDialog
{
    Q_OBJECT
public:
    // The montage to write is copied (null: an empty montage).
    MontageTitleDialog(MontageListEditor *editor, QString proposedTitle, const MontageList *montage);
    ~MontageTitleDialog() override;

    QLineEdit *titleEdit() const { return m_titleEdit; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QPushButton *createButton() const { return m_createButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The file "Create" wrote; empty before.
    QString writtenPath() const { return m_writtenPath; }

private:
    void check();
    void create();

    MontageListEditor *m_editor;
    MontageList *m_montage = nullptr;
    QLineEdit *m_titleEdit = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QString m_writtenPath;
};
