#pragma once
// The writing side of ZipArchive (see there for the archives it writes).
//
// The archive is written here, not by the zip library, so that every byte
// goes to the file once and in order, as a copy or a stream writes a file:
// the library goes back over each entry's local header to put in its CRC and
// sizes, and its end records had to be written again after a cut, while a
// FUSE FAT driver (fusefat) puts a write over bytes inside the last cluster
// of a file at another place in that cluster, and so the writes after a file
// was cut. Here an entry's local header carries no CRC and sizes (general
// purpose bit 3), a data descriptor after its data holds them, and the
// central directory and the end records come last; readers take the values
// from the directory. The bytes go through the staged file's own
// descriptor; once synced, the file is read back through a descriptor of its
// own and compared with what was written, piece by piece, before it takes
// the archive's place.

#include "records/zip/ZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>

class StagedFile;

namespace ZipWriter {

// A file or a folder to pack, under its entry name (folders end with "/").
struct Item
{
    QString file; // empty for a folder entry that stands for no folder
    QByteArray name;
    bool folder = false;
};

// Writes the items, in order, to the staged file, reads the file back and
// commits it. On failure the staged file is discarded and `error` (when
// given) says why: a file that cannot be read, a write the system refused,
// the part of the archive that reads back other than it was written, or
// "Cancelled." when the progress callback said so.
bool write(StagedFile &staged, const QString &archive, const QList<Item> &items, QString *error,
           const ZipArchive::Progress &progress);

// See ZipArchive::setZip64FromSize.
quint64 setZip64FromSize(quint64 bytes);

} // namespace ZipWriter
