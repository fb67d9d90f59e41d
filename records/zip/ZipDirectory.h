#pragma once
// The central directory of a zip archive, checked against the file's size
// before the library reads it, and its end records made whole after the
// library wrote it.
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

#include <QString>
#include <QtGlobal>

namespace ZipDirectory {

// Whether the file is found as an archive, its directory holds exactly the
// entries its end record counts, and every entry, its local header and its
// data lie inside the file. Reads the end records, the central directory and
// the local headers only.
bool entriesInsideTheFile(const QString &archive);

// Writes the end records of an archive that the library has just closed
// (without a comment) again, as Info-ZIP writes them. The library writes a
// zip64 end record only when the directory starts 4 GiB or more into the
// file; for 65 535 entries or more it puts 0xFFFF into the counts of the
// classic end record without one, and no reader can tell how many entries
// there are. Here a zip64 end record (made by `madeBy`, version 4.5 needed)
// and its locator follow the directory when the count, the directory's size
// or its offset does not fit into the classic end record or equals the
// marker there (0xFFFF, 0xFFFFFFFF); that record then holds the marker in
// these fields and the other values as they are. `entries` is the number of
// entries written. On failure `reason` receives why.
bool rewriteEndRecords(const QString &archive, quint64 entries, quint16 madeBy, QString *reason);

} // namespace ZipDirectory
