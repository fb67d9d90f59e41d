#pragma once

#include "records/zip/HeldFolders.h"
#include "records/zip/ZipArchive.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class NameLock;

// Unpacks a zip archive of records into a folder, all or nothing.
//
// prepare() opens the archive once, as FileUtilities::openForReading opens a
// file (a pipe, a device, a file that another program holds a lease on or
// another user's link at its name is refused at once, with the reason), and
// from then on reads it through that descriptor alone; it stays open while
// the import lives. prepare() reads and checks it: any entry the archive facade
// refuses, a destination that leads outside the folder (through a symbolic
// link) and a file that would replace a folder or the other way round make
// the whole archive refused. The files the archive would replace are listed.
//
// run() unpacks everything into a hidden staging folder inside the target
// (the same file system), then moves the files into place. A replaced file is
// kept aside, in a second hidden folder, until every file is in place. On any
// failure what was moved is moved back, the replaced files are restored, the
// folders it created are removed, and the target is as it was. While it
// replaces the files of a record, it holds the record and its sidecar as
// "Save changes" does (see RecordSave); while another program saves the
// record or writes its sidecar, the import is refused with that reason and
// changes nothing.
//
// The target is opened once, by prepare(), and every folder below it that
// the import looks into, makes or writes in is opened once from its
// parent's descriptor, never through a symbolic link, and reached through
// that descriptor from then on (see HeldFolders); so are the two hidden
// folders. Files are created, moved and removed relative to those
// descriptors, never by a path walked again: another user who renames or
// exchanges names in a shared target meanwhile (puts her link to another
// user's private folder at a folder's name) cannot make the import write,
// replace or remove anything outside the target. A folder of the target that
// was moved or replaced during the import makes it stop, with the folder
// named, and puts everything back.
class ZipImport
{
public:
    enum class Existing
    {
        Overwrite,
        Skip
    };

    ZipImport(const QString &archive, const QString &targetFolder);
    ~ZipImport();
    ZipImport(const ZipImport &) = delete;
    ZipImport &operator=(const ZipImport &) = delete;

    bool prepare();
    // After prepare() failed: the refused entries with their reasons (empty
    // when the archive itself could not be read), and the reason in words.
    QList<ZipArchive::Refusal> refused() const { return m_refused; }
    QString error() const { return m_error; }
    // Files of the archive that exist already in the target, relative to it.
    QStringList existing() const { return m_existing; }
    // After prepare(): where the archive's files would go, absolute.
    QStringList destinations() const;

    bool run(Existing existing, const ZipArchive::Progress &progress = {});
    // After run(): the records (EDF files) of the archive, relative to the
    // target, in archive order; skipped ones included, since they are there.
    QStringList records() const { return m_records; }

private:
    // Takes the locks of every record whose files the import replaces, and
    // of their sidecars; false, with the reason, when one is held by another
    // program for the whole wait.
    bool holdReplacedRecords(std::vector<std::unique_ptr<NameLock>> *held);

    QString m_archive;
    int m_fd = -1;                          // the archive, once prepare() opened it
    QString m_target;                       // canonical
    int m_targetFd = -1;                    // the target, once prepare() opened it
    std::unique_ptr<HeldFolders> m_folders; // below it
    QList<ZipArchive::Entry> m_entries;
    QList<ZipArchive::Refusal> m_refused;
    QStringList m_existing;
    QStringList m_records;
    QString m_error;
    bool m_prepared = false;
};
