#pragma once
// The annotations of an EDF+ or BDF+ file, read once and outside the EDF
// library's table lock.
//
// The library reads a file's annotations as it opens it, in every data
// record, while every other open and close of the program waits for it (its
// table of open files has no lock of its own, see EdfLib). So the reader
// opens such a file with the library without them (the header, the first
// data record and the last block: a few kilobytes), and reads them here: the
// annotation signals of every data record come through the file's
// descriptor, outside the lock, into a file in memory that holds them alone
// (the header with its annotation signals and its first other signal cut to
// one sample per data record, then the data records made of these). The
// library's pass over that file gives the annotations, with the library's
// own checks and refusals, and the lock spans a pass over memory.

#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"

#include <QList>
#include <QString>

namespace EdfAnnotations {

// Reads into the system's cache what the library reads of the file open at
// `fd` as it opens it without its annotations: the header, in an EDF+ or
// BDF+ file (by the header's reserved field, "EDF+C" or "EDF+D", "BDF+C" or
// "BDF+D") the first data record's time (the start's fraction of a second
// is there), and the file's last block (the library looks at the end). So
// the library waits for no disk under its lock.
void readHead(int fd, const EdfLayout &layout);

// The annotations of the first `records` data records of the file open at
// `fd`, laid out as `layout` says, as the library reads them. `header` is
// the library's header of the file opened without its annotations; it gets
// their count, as the library's open with them gives it. 0, or the
// library's negative code for the fault, with the reason.
int read(int fd, const EdfLayout &layout, qint64 records, EdfLib::Header *header,
         QList<edf_annotation_struct> *annotations, QString *reason);

} // namespace EdfAnnotations
