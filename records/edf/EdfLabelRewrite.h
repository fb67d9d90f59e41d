#pragma once
// The rewrite of a record file whose labels do not fit the annotation
// signals its data records have: the library fixes their number with the
// first data record, and a recording may end with more labels than they
// hold. The file is copied, its digital samples unchanged, into a new
// temporary file beside it with enough annotation signals and every label,
// and the copy is then written back into the record file itself, through
// the descriptor that made it. Nothing is renamed: whatever another program
// does with the names in the folder meanwhile (a colleague who exchanges the
// record's name with her link), the record file stays where it is and gets
// its labels, and nothing of anyone else's is read, written or moved.
//
// What a kill (or a power cut) cuts short is finished at the next start of
// the program: before anything is written, a small description of the
// rewrite goes into the journal folder (the program's data folder), naming
// the record by path, device and inode, its folder by device and inode,
// with every label it is to hold (one description for the files of a
// recording, written before the first close); once the copy is whole and
// synced, the description names the copy too, with the size and a digest
// of the header of both files (then the record file may be written). Until
// the description is gone, the copy is a whole version of the record that
// no clean-up of temporary files removes (StagedFile::setKeptHook).
//
// The next start (finishPending()):
//   - waits while the record's folder is not the one described (a disk not
//     attached, its empty mount point at the path), unless it holds the
//     copy described (the same disk under another number);
//   - writes a whole copy back into the record, only once the record is
//     proved the recording's: its device and inode (or, on a disk back
//     under another number, its size and header), its header the one it
//     had or the copy's, and the recording's log for the copy's header;
//   - puts the copy at the record's name where the record is not at its
//     name any more (moved or removed) and the name is free, never over
//     anything; keeps it (and tells where) where another file stands there;
//   - adds to a whole record the labels of the description that it lacks
//     and that its log proves, and then removes the copy and the
//     description.
// A file it cannot prove the recording's own is left as it is; a
// description whose copy is named by anything but a plain name of the
// record's folder is not acted on.
//
// While the copy goes back into the record, the record reads as no record:
// room past its end is reserved first where the file system can, so that
// the bytes are written in one pass (in the kernel where it can) and synced
// once; elsewhere the part past its end is written and synced first.
//
// Steps, in order (a test may stop the program at each, see setStepHook):
//   Described     the description written (before the library's close)
//   CopyMade      the temporary copy made, empty (marked as the program's)
//   CopyWritten   the copy whole and synced
//   CopyNamed     the description names the copy
//   TailGrown     the record file grown to the copy's size (nothing of it
//                 overwritten yet: a disk that is full fails here and
//                 leaves the file as it was)
//   FrontHalfway  half of the copy's first part (its header first) written
//                 over the record's own bytes
//   CopiedIn      the copy written into the record file and synced
//   CopyRemoved   the copy removed
// and the description goes last.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace EdfLabelRewrite {

struct Label
{
    long long onset = 0;     // units of 100 us
    long long duration = -1; // units of 100 us, < 0 for none
    QByteArray text;         // UTF-8, as the file holds it
};

// The record file: open for reading and writing at `fd` (the descriptor that
// made it), named `name` in the folder open as `folderFd` when it was made,
// and its path then (for the description and the messages).
struct Record
{
    int fd = -1;
    int folderFd = -1;
    QByteArray name;
    QString path;
};

enum class Step
{
    Described,
    CopyMade,
    CopyWritten,
    CopyNamed,
    TailGrown,
    FrontHalfway,
    CopiedIn,
    CopyRemoved
};

// For tests: called at each step with the record's path.
using StepHook = std::function<void(Step step, const QString &record)>;
void setStepHook(StepHook hook);

// The folder of the descriptions: the program's data folder, where only its
// own user writes; empty (the default) keeps none. Setting one also keeps
// the copies its descriptions name from every clean-up of temporary files.
void setJournalFolder(const QString &folder);
QString journalFolder();

// The description of the rewrites of a recording's files, in the journal
// folder: one file for all of them, so that a kill during one file's close
// loses none of the others' labels. A Journal stands for one record in it.
struct JournalEntry
{
    QString record; // its path
    quint64 device = 0;
    quint64 inode = 0;
    // The record's folder; 0 in a description of an earlier version.
    quint64 folderDevice = 0;
    quint64 folderInode = 0;
    int mode = -1; // the record's permission bits
    QList<Label> labels;
    QByteArray copy; // the copy's name in the record's folder, once whole
    quint64 copyDevice = 0;
    quint64 copyInode = 0;
    // With the copy's name: the record's size and header (see
    // headerOf()) before it is written, and the copy's size and header
    // digest (see headerDigest()); empty in a description of an earlier
    // version.
    qint64 recordBytes = -1;
    QByteArray recordHeader;
    qint64 copyBytes = -1;
    QByteArray copyHeader;
};
struct JournalFile;

class Journal
{
public:
    Journal() = default;
    ~Journal() = default;
    Journal(Journal &&other) noexcept = default;
    Journal &operator=(Journal &&other) noexcept = default;
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Writes a new description of the rewrites of these records with their
    // labels (synced, with its folder), when a journal folder is set: one
    // journal for each record, in their order; empty journals otherwise, or
    // when it cannot be written (the debug output says why).
    static std::vector<Journal> describe(const QList<std::pair<Record, QList<Label>>> &records);
    // Whether the record is described: its labels reach the file at the
    // next start at the latest.
    bool isKept() const { return m_file != nullptr; }
    // Names the record's copy, open at `copyFd`, in the description with
    // what proves both files (rewritten in one step), before the record
    // open at `recordFd` is written; false when it cannot be.
    bool nameCopy(const QByteArray &name, int copyFd, int recordFd);
    // Drops the record from the description, which goes with its last.
    void remove();

private:
    friend struct Pending;
    JournalEntry &entry() const;

    std::shared_ptr<JournalFile> m_file;
    QString m_record; // its entry's
};

// The header of the EDF or BDF file open at `fd` (its fixed part and its
// signals' fields), the count of data records blanked out: the one field
// that finishing a cut recording writes. Empty when it reads as no such
// header.
QByteArray headerOf(int fd);
// Its digest (SHA-256, in hexadecimal); empty for no such header.
QByteArray headerDigest(int fd);

// How many annotation signals `labels` labels take in `records` data
// records: at least `least`, at most the library's limit.
int annotationSignalsFor(qsizetype labels, qint64 records, int least);

// Rewrites the record file with `annotationSignals` annotation signals and
// `labels` (see above). The description (when kept) is brought up to date
// on the way and removed by the caller once this returns true. False, with
// the reason in words for the user, when the file keeps what it held: its
// data whole, its labels as they were (a full disk, a file system that
// refused a step). False also after the record file was written in part (a
// disk that failed under the copy): the whole copy is then kept with its
// description, for the next start.
bool rewrite(const Record &record, const QList<Label> &labels, int annotationSignals, Journal *journal,
             QString *reason);

// At the start: finishes every rewrite that the journal folder describes
// (see above) and returns what to tell the user: one text for each
// recording and outcome, naming its EDF and raw BDF files together, the
// files it names one a line after it; empty when there was nothing to tell.
struct Told
{
    QString text;
    QStringList items;
};
QList<Told> finish();
// The same, each text with its items.
QStringList finishPending();

// The program's start: `dataFolder` becomes the journal folder, the
// rewrites it describes are finished (see finishPending), and what there is
// to tell goes into the start's one box (StartReport).
void finishAtStart(const QString &dataFolder);

} // namespace EdfLabelRewrite
