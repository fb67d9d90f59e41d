#pragma once

#include "foundation/HeldFolder.h"

#include <QString>

#include <sys/types.h>

// The user's trash as the desktop keeps it: a trashed file or folder lies in
// its "files" folder under a name of its own, and its "info" folder holds
// "<that name>.trashinfo" with the former path and the time it was trashed.
// What lies on the file system of the user's data folder goes to the home
// trash ("<data folder>/Trash", made when missing); what lies on another one
// goes to ".Trash-<uid>" at the top of that file system (made when missing),
// never to a folder of that name that is a link or another user's.
//
// Every step goes by folders held open (HeldFolder), whatever their paths
// lead to meanwhile: the entry is moved from the descriptor of the folder
// that holds it into the descriptor of "files" (renameat2, never replacing
// what is there), and brought back only while its name in the trash still
// names what was moved (device and inode).
class Trash
{
public:
    // What a move into the trash put there.
    struct Trashed
    {
        QString name; // in "files"
        dev_t device = 0;
        ino_t inode = 0;
    };

    // Opens the trash that takes the entries of the held folder.
    explicit Trash(const HeldFolder &folder);

    bool isOpen() const { return m_files.isOpen() && m_info.isOpen(); }
    // Why it could not be opened (naming the folder); empty when open.
    QString error() const { return m_error; }
    // The trash's "files" folder.
    QString filesPath() const { return m_files.path(); }

    // Moves the entry `name` of the held folder (the one the trash was
    // opened for) into the trash with its description; false with the
    // system's error number in `code` (nothing moved, no description left).
    bool moveIn(const HeldFolder &folder, const QString &name, Trashed *trashed, int *code = nullptr) const;
    // Puts what was trashed back at `name` in the held folder, only while
    // nothing stands there and only while its name in the trash still names
    // what was moved; its description goes. False with the system's error
    // number in `code` (ESTALE when something else lies at its trash name).
    bool bringBack(const Trashed &trashed, const HeldFolder &folder, const QString &name, int *code = nullptr) const;

private:
    // Opens "files" and "info" in the trash folder, making what is missing.
    void openIn(const HeldFolder &trash);
    // The description of the entry `name` of the folder at `path`.
    QByteArray infoOf(const QString &path, const QString &name) const;

    HeldFolder m_files;
    HeldFolder m_info;
    // The top of the file system whose ".Trash-<uid>" is used; empty for the
    // home trash, whose descriptions hold absolute paths.
    QString m_top;
    QString m_error;
};
