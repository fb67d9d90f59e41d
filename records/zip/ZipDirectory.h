#pragma once
// The central directory of a zip archive, checked against the file's size.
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

namespace ZipDirectory {

// Whether the file is found as an archive, its directory holds exactly the
// entries its end record counts, and every entry, its local header and its
// data lie inside the file. Reads the end records, the central directory and
// the local headers only.
bool entriesInsideTheFile(const QString &archive);

} // namespace ZipDirectory
