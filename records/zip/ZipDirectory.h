#pragma once
// The central directory of a zip archive, checked against the file's size
// before the library reads it, and the end records that follow it.
//
// The zip library (Debian's minizip) trusts the lengths in a central-directory
// entry: an extra field said to run past the end of the file is read on, a few
// bytes at a time, until its length is spent. Nor does it stop where the
// directory ends: it reads as many entries as the end record counts, and with
// a count of 0 or 0xFFFF it reads on until an entry's signature is wrong. So
// before the library lists anything, the directory it will read is found the
// way it finds it, walked from its start to its end, and every entry found
// there is checked to lie inside the file: its header with its name, extra
// field and comment, its local header, and its compressed data. An archive
// whose count disagrees with the entries in its directory is refused.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ZipDirectory {

// Whether the file open as `fd` is found as an archive, its directory holds
// exactly the entries its end record counts, and every entry, its local
// header and its data lie inside the file. Reads the end records, the central
// directory and the local headers only, at their positions (the descriptor's
// offset is left as it was).
bool entriesInsideTheFile(int fd);

// Whether the file is an archive of no entries, which the library cannot
// open: it takes no end record at the file's first byte. Such an archive is
// its end record alone, at the first byte, on disk 0, counting no entry and
// describing an empty directory at offset 0, followed by its comment and
// nothing else: what Python's zipfile, Info-ZIP (once its last entry was
// deleted) and this program's writer write for an empty archive. Any other
// content is not taken for one. Read as entriesInsideTheFile() reads.
bool isEmptyArchive(int fd);

// The end records that follow a directory of `entries` entries, of
// `directorySize` bytes at `directoryOffset`, as Info-ZIP writes them, with
// no archive comment: a zip64 end record (made by `madeBy`, version 4.5
// needed) and its locator come first when the count, the directory's size
// or its offset does not fit into the classic end record or equals the
// marker there (0xFFFF, 0xFFFFFFFF), so that every reader can tell how many
// entries there are; that record then holds the marker in these fields and
// the other values as they are.
QByteArray endRecords(quint64 entries, quint64 directorySize, quint64 directoryOffset, quint16 madeBy);

} // namespace ZipDirectory
