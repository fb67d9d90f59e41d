#pragma once

#include <QString>

// The words for a file that stands at its name but was not read (another
// user's link, a pipe, a device, a folder, a file the user may not read):
// the file named once with why, and what the user can do about it. What is
// said is what the safe open (FileUtilities::openForReading) answers at the
// name now, by the kernel's rules of permission and its own of links.
// Looking changes nothing: what the open takes is closed again unread.
namespace UnreadFile {

enum class Kind
{
    Nothing,    // nothing stands at the name (any more)
    OthersLink, // another user's link, which is not followed (at the name or on the way)
    OwnLink,    // the user's own link to what is not read (a device, a pipe, a folder, a loop)
    NoFile,     // a pipe, a device or a socket
    Folder,
    OwnUnreadable,    // the user's own file, whose owner permissions do not let the user read it
    OthersUnreadable, // another user's file that the user may not read (its group or other permissions)
    Other             // anything else (a file that opens, a folder on the way the user may not enter)
};

struct Look
{
    Kind kind = Kind::Nothing;
    QString owner; // who owns what stands there: the link not followed, the file not read
};

// What stands at the name now.
Look at(const QString &path);

// Why the file was not read, naming it once: the safe open's words name it
// already (another user's link, a pipe, a folder); the system's reason does
// not, and a file the user may not read is told in words of its own.
QString reason(const QString &path, const QString &why);

// What the user can do about what stands there, as one sentence: make the
// file readable, ask the owner of the link to remove it, move the pipe or
// the folder away. Empty where nothing is known to help.
QString remedy(const Look &look);

// Whether the remedy keeps the file (it is to be read again, not replaced).
inline bool remedyKeepsFile(const Look &look)
{
    return look.kind == Kind::OwnUnreadable || look.kind == Kind::OthersUnreadable;
}

} // namespace UnreadFile
