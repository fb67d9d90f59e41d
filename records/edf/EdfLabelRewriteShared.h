#pragma once
// What the rewrite at the close (EdfLabelRewrite.cpp) and its finish at the
// next start (EdfLabelFinish.cpp) share. Not for other callers.

#include "records/edf/EdfLabelRewrite.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <sys/stat.h>

namespace EdfLabelRewrite {

// The descriptions' names in the journal folder.
constexpr char kPrefix[] = ".record-labels.";
constexpr char kSuffix[] = ".json";

// Calls the step hook, when set.
void reached(Step step, const QString &record);

bool sameFile(const struct stat &st, quint64 device, quint64 inode);

// Removes the file open as `fd` from its name `name` in the folder, and
// nothing that was put at the name meanwhile (MadeFileRemoval).
void removeNamed(int folderFd, const QByteArray &name, int fd);

// Writes the whole copy open at `copyFd` into the record file open at
// `recordFd` (see the head of EdfLabelRewrite.h): room past the record's
// end first (a disk without it fails there, the record unchanged), then
// the copy's bytes, then the sync. `touched` tells whether the record's
// own bytes were written.
bool copyInto(int copyFd, int recordFd, const QString &record, QString *reason, bool *touched);

// What a label says, as the file and the log can be compared: the text as
// the writer puts it in the file (Latin letters, at most 40 bytes), every
// control character a blank (the log makes them blanks, the file dots).
QByteArray labelKey(const QByteArray &text);
QByteArray logLabelKey(const QByteArray &value);

// A description file: the rewrites of one recording's files.
struct JournalFile
{
    QString path;
    QList<JournalEntry> entries;

    QByteArray content() const;
    // Writes the file anew in one step, or removes it once it describes nothing.
    bool save(QString *error);
    // The description at the path, when it is one of the program's; null otherwise.
    static std::shared_ptr<JournalFile> read(const QString &path);
    // The descriptions in the journal folder, in the order of their names.
    static QStringList paths();
};

// Whether a description names the file `name` (in any folder), or a file of
// that device and inode, as a record's whole copy: the clean-up of
// temporary files keeps it.
bool isDescribedCopy(const QByteArray &name, quint64 device, quint64 inode);

} // namespace EdfLabelRewrite
