#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The modal file and folder dialogs of the program. Each one is a static
// function that calls QFileDialog's static function of the same purpose; a
// test (or a platform without a screen) replaces it with its own answer.
// Passing an empty function restores the standard dialog.
//
// On a platform without a screen (offscreen, minimal) and without a
// replacement, every dialog answers at once as if cancelled, so that nothing
// waits for a user who cannot see it.
//
// Every dialog only chooses a name: it never deletes, renames or moves a
// file and never makes a folder, or it could take away a file that the
// program writes on (the record being recorded) behind every check of the
// program. Each one gets fileOptions() added to the caller's options (a
// replacement gets them too): Qt's own dialog with the read-only option. The
// dialogs of the desktop (GTK's, the portal's, KDE's) do not honour that
// option - they offer deleting, renaming and new folders in their menus -
// so they are not used.
class UserDialogs
{
public:
    UserDialogs() = delete;

    using OpenFileNameFunction = std::function<QString(QWidget *parent, const QString &caption, const QString &dir,
                                                       const QString &filter, QString *selectedFilter,
                                                       QFileDialog::Options options)>;
    using SaveFileNameFunction = std::function<QString(QWidget *parent, const QString &caption, const QString &dir,
                                                       const QString &filter, QString *selectedFilter,
                                                       QFileDialog::Options options)>;
    using ExistingDirectoryFunction = std::function<QString(QWidget *parent, const QString &caption,
                                                            const QString &dir, QFileDialog::Options options)>;

    // The chosen file's full path; an empty text when cancelled.
    static QString openFileName(QWidget *parent = nullptr, const QString &caption = QString(),
                                const QString &dir = QString(), const QString &filter = QString(),
                                QString *selectedFilter = nullptr, QFileDialog::Options options = {});
    // The full path of the file to write (the dialog has asked before an
    // existing file is replaced); an empty text when cancelled. `dir` may name
    // the proposed file: the dialog proposes it with the suffix of the filter
    // it shows first (`selectedFilter` when it is one of the filters, else
    // the first) on it, unless it ends in one of that filter's suffixes
    // ("a.EDF" with "*.edf *.bdf"), so that choosing another filter replaces
    // that suffix and no part of the name ("2026.12.15-08.57.10.132-RR"
    // becomes "2026.12.15-08.57.10.132-RR.xlsx"). A replacement function is
    // given the proposal so made.
    //
    // A name typed without a suffix (a dot and letters and digits at its
    // end) gets the first suffix that the chosen filter names ("*.xlsx",
    // "*.edf *.bdf"; `selectedFilter` after the dialog, else the first
    // filter); a suffix typed is kept. When the name so made is that of an
    // existing file, a box asks before it is replaced (unless the caller's
    // options say DontConfirmOverwrite); "No" shows the dialog again on
    // that name.
    static QString saveFileName(QWidget *parent = nullptr, const QString &caption = QString(),
                                const QString &dir = QString(), const QString &filter = QString(),
                                QString *selectedFilter = nullptr, QFileDialog::Options options = {});
    // The chosen folder; an empty text when cancelled.
    static QString existingDirectory(QWidget *parent = nullptr, const QString &caption = QString(),
                                     const QString &dir = QString(),
                                     QFileDialog::Options options = QFileDialog::ShowDirsOnly);

    // The save dialog that saveFileName() runs, made as it makes it but not
    // shown: Qt's own in save mode, with `options` (fileOptions() added), the
    // caption, the filters, `selectedFilter` chosen when it is one of them
    // (else the first), and the file that `dir` names proposed. A caller
    // runs it with exec(); a test may show it without waiting and look at it.
    static std::unique_ptr<QFileDialog> makeSaveDialog(QWidget *parent, const QString &caption, const QString &dir,
                                                       const QString &filter, const QString &selectedFilter,
                                                       QFileDialog::Options options);

    static void setOpenFileName(OpenFileNameFunction function);
    static void setSaveFileName(SaveFileNameFunction function);
    static void setExistingDirectory(ExistingDirectoryFunction function);

    // Whether the platform can show a dialog to a user.
    static bool canShowDialogs();

    // The options every dialog gets besides the caller's: ReadOnly and
    // DontUseNativeDialog.
    static QFileDialog::Options fileOptions();
};
