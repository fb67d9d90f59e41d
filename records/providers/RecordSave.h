#pragma once

#include "foundation/FileAccess.h"
#include "foundation/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <functional>

class StagedFile;

// How a record's filtered copy takes the place of the record ("Save") or
// becomes a new record ("Save as") together with the sidecar that describes
// it, so that the two agree wherever the program is killed and whatever
// other programs do meanwhile.
//
// No file beside them decides anything: the sidecar itself says which record
// data it describes. "Save" first writes a sidecar that holds both states of
// the record, each named by the SHA-256 digest of the record file: the data
// before the save with the filters still to apply, and the filtered data with
// none. Then the copy is renamed over the record, and last the sidecar is
// written again with the saved state alone. A killed save leaves the record
// whole under its name, original or saved, and a sidecar that describes it:
// the program that opens a record whose sidecar holds two states reads the
// record's digest to tell which one it is. The digest travels with the
// bytes: a folder copied, zipped or moved to another disk halfway through a
// save opens the same. The copy lies beside the record as a staged write of
// it (StagedFile): a killed program's copy is removed by the next staged
// write of that record, and nothing else is ever taken for one.
//
// Other programs, of this user or another, may save or edit the same record
// meanwhile: the record is locked (NameLock) for the whole save, the sidecar
// for each check and rename, and the record must still be the file the
// provider opened, the sidecar still the one the caller read, then the one
// the save wrote. A sidecar write of any model checks in the same step that
// the record is still the one it read (see KRSettings), so a program that
// read the record before the save replaced it writes nothing after. The
// program that comes second is told why it was refused; where the system
// gives no locks the checks are made alone.
namespace RecordSave {

// The sidecars a save writes, beside the record or beside the new file.
struct Sidecar
{
    QString path;
    // The sidecar once the record is saved: the filters are in its data.
    QByteArray saved;
    // "Save": the sidecar that describes both states, given the digests
    // (SHA-256, hexadecimal) of the record before and after.
    std::function<QByteArray(const QByteArray &before, const QByteArray &after)> bothStates;
    // The access of a new sidecar.
    FileAccess newFileAccess;
    // The sidecar as the caller read it; not taken: not checked. After a
    // save, the sidecar as the save wrote it (stamped through the file it
    // wrote); not taken when the sidecar there is another program's.
    FileStamp expected;
    // After a save: the saved record as the save put it in place.
    FileStamp savedRecord;
    // After a save: another program wrote the sidecar after the record was
    // saved, so the save's last write of it was refused; the sidecar is
    // that program's.
    bool changedElsewhere = false;
};

// The SHA-256 digest of the file's bytes, hexadecimal; empty when it cannot
// be read whole.
QByteArray digestOf(const QString &path);

// "Save": the complete filtered copy `copy` (a draft staged write of the
// record) replaces the record, whose file is `opened` as the provider opened
// it, and the sidecar follows as described above. The copy takes the
// record's place only while, under the sidecar's lock (see PairedCommit),
// the record is still the file digested and the sidecar still the one the
// save wrote; the last sidecar only while both are still the save's. On
// failure the record is as before, the copy is kept, and `failedFile` and
// `reason` say which file and why. See Sidecar for what it tells after.
bool saveInPlace(const QString &record, const FileStamp &opened, StagedFile &copy, Sidecar &sidecar,
                 QString *failedFile, QString *reason);

// "Save as": the sidecar is put in place, then the copy becomes the new
// file `target`, which it never replaces. On failure nothing new stays (a
// sidecar that was at the new name is put back), the copy is kept, and
// `failedFile` and `reason` say which file and why.
bool saveAsNewFile(const QString &target, StagedFile &copy, Sidecar &sidecar, QString *failedFile, QString *reason);

} // namespace RecordSave
