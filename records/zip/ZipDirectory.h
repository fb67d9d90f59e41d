#pragma once
// The central directory of a zip archive, checked against the file's size.
//
// The zip library trusts the lengths in a central-directory entry: an extra
// field said to run past the end of the file is read on, a few bytes at a
// time, until its length is spent. So before the library lists anything,
// every entry is found the way the library finds it (the last end record in
// the last 64 KiB, the zip64 one when its locator is there, the entries
// counted from the start of the central directory, after any bytes before
// the archive) and checked to lie inside the file: its header with its name,
// extra field and comment, its local header, and its compressed data.

#include <QString>

namespace ZipDirectory {

// Whether the file is found as an archive and every entry, its local header
// and its data lie inside the file. Reads the end records, the central
// directory and the local headers only.
bool entriesInsideTheFile(const QString &archive);

} // namespace ZipDirectory
