#pragma once
// Zip archives of record files, written and read through Debian's minizip.
//
// Writing: deflate, streamed file by file, names in UTF-8 with the language
// encoding flag (bit 11) set, "made by" Unix, zip64 records where a file
// needs them, and a zip64 end record from 65 535 entries on. Every byte is
// written once, in order (the CRC and sizes of a file follow its data in a
// data descriptor, general purpose bit 3), through the descriptor of the
// file made for the archive. The archive is a staged write (StagedFile):
// written under a hidden temporary name beside the target, synced, read back
// from the file system and compared with what was written, and put in its
// place only when it reads back whole, so a failed call leaves no archive
// behind and an earlier archive of that name untouched; through a symbolic
// link the link's target is replaced, the replaced file's mode is kept, and
// a read-only file is left alone.
//
// Reading: the archive is opened once as FileUtilities::openForReading opens
// a file (a regular file only, never waited on, never through another
// user's link; refused at once with the reason otherwise) and every check and
// the library read it through that descriptor alone. Names are UTF-8 when bit
// 11 is set or when they are valid UTF-8,
// code page 437 otherwise. An archive is outside input: one whose entries
// (their central headers, local headers or data) run past the end of the file,
// or whose directory holds other entries than its end record counts, is
// refused as damaged before the library reads it (see ZipDirectory.h); an
// archive of no entries (its end record alone, as zipfile, Info-ZIP and the
// writer here write it) lists no entries and extracts nothing;
// extraction refuses, before anything is written, every entry whose name
// could lead outside the target or is otherwise unsafe or that is larger
// than the library can unpack whole (see refusals()), and an archive whose
// declared size exceeds the free space. No entry is written past its declared size; a CRC
// error, damaged data, a truncated entry or a full disk fail the call and
// remove what it wrote. Nothing existing is ever overwritten. The target is
// opened once and every folder below it is made, opened and written in
// through a descriptor held from then on (see HeldFolders.h), never through
// a symbolic link and never by its path again.
//
// Every call returns whether it succeeded; on failure `error` (when given)
// receives a readable reason naming the file or entry.

#include "records/zip/HeldFolders.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class ZipArchive
{
public:
    ZipArchive() = delete;

    struct Entry
    {
        QString name; // as stored (folders end with "/"), decoded
        quint64 compressedSize = 0;
        quint64 uncompressedSize = 0;
        quint32 crc = 0;
        int method = 0; // 0 stored, 8 deflate; others are refused
        bool folder = false;
        bool symlink = false;   // S_IFLNK in the external attributes
        bool encrypted = false; // general purpose bit 0
        bool utf8 = false;      // general purpose bit 11
    };

    // A file to pack and the entry name it gets ("a/b/x.edf").
    struct Source
    {
        QString file;
        QString entryName;
    };

    // An entry that extraction refuses, and why.
    struct Refusal
    {
        QString entry;
        QString reason;
    };

    // Called as the data goes through: bytes done of the total (when
    // packing, the file bytes packed and then as many again while the
    // archive is read back, of twice the file bytes; declared entry bytes
    // when unpacking). Returning false cancels the call, which then fails
    // and cleans up like any failure.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Packs every file below the folder under its path relative to it, with
    // an entry "rel/" for every sub-folder (empty ones included). Symbolic
    // links are not followed and not packed; the archive itself is skipped
    // when it lies inside the folder.
    static bool compressFolder(const QString &archive, const QString &folder, QString *error = nullptr,
                               const Progress &progress = {});
    // Packs the files under the given entry names, in order, each preceded by
    // an entry "rel/" for every folder on its way not yet written. Names must
    // pass the same rules as on extraction: none is given twice, and none is
    // used for a file and for a folder ("a" and "a/b.edf").
    static bool compressFiles(const QString &archive, const QList<Source> &files, QString *error = nullptr,
                              const Progress &progress = {});

    // Files from this size on are written with zip64 fields too; by default
    // only those whose data may pass 4 GiB are. For tests, which make zip64
    // entries of small files. Returns the size in force before.
    static quint64 setZip64FromSize(quint64 bytes);

    // Opens the archive to be read, as the calls below open it: the
    // descriptor, or -1 with the reason (naming the file) in `error`.
    static int open(const QString &archive, QString *error = nullptr);

    // The entries in the order of the archive's central directory.
    static bool entries(const QString &archive, QList<Entry> *entries, QString *error = nullptr);
    // The same of the archive open as `fd` (see open()), named `archive` in
    // messages; it stays open.
    static bool entries(int fd, const QString &archive, QList<Entry> *entries, QString *error = nullptr);
    // The entries that extraction refuses: absolute names, drive letters,
    // backslashes, ".." or "." or empty parts, empty names or names with
    // control characters, duplicates (also a name used for a file and a
    // folder), symbolic links, encryption, methods other than stored and
    // deflate, and files larger than kLargestFile.
    static QList<Refusal> refusals(const QList<Entry> &entries);
    // The largest file extraction writes: 4 GiB less two bytes, above any
    // ECG record (a week of two leads at 360 Hz is 1.3 GB in BDF) and a day
    // of the raw BDF file of the 16-channel belt, the fastest growing file
    // a recording makes (4.1 GB). The zip library takes the sizes of an
    // entry as the 32-bit values of its directory, so no larger file can be
    // extracted whole: one that declares more (the zip64 marker 0xFFFFFFFF,
    // whatever its zip64 field says) is refused before anything is written.
    static constexpr quint64 kLargestFile = 0xFFFFFFFEull;

    // Writes one file entry to targetFile, which must not exist yet.
    static bool extractEntry(const QString &archive, const QString &entry, const QString &targetFile,
                             QString *error = nullptr, const Progress &progress = {});
    // Writes every entry below the target folder, which must exist. Folders
    // on the way are created as needed; an existing one must be a real
    // folder (not a symbolic link, whoever's). Refused when any entry is
    // refused, when any file to write exists already, or when the declared
    // total exceeds the free space. On failure everything written or
    // created is removed.
    static bool extractAll(const QString &archive, const QString &targetFolder, QString *error = nullptr,
                           const Progress &progress = {});
    // The same of the archive open as `fd` (see open()), named `archive` in
    // messages; it stays open.
    static bool extractAll(int fd, const QString &archive, const QString &targetFolder, QString *error = nullptr,
                           const Progress &progress = {});
    // A file that extraction wrote: its path relative to the target, and
    // the file made there.
    struct Written
    {
        QString name;
        HeldFolders::Identity identity;
    };
    // The same into the folders held below a folder (see HeldFolders): the
    // target is opened once and every folder made (mkdirat), opened and
    // written in through the descriptors it holds, every file created new
    // (never through what stands at its name) and written through its own
    // descriptor, and removed on failure only while its name still names
    // the file made. `written` (when given) gets the files written.
    static bool extractAll(int fd, const QString &archive, HeldFolders &target, QString *error = nullptr,
                           const Progress &progress = {}, QList<Written> *written = nullptr);

    // Why a name alone is refused (see refusals()); empty when it is not.
    static QString nameRefusal(const QString &name);
};
