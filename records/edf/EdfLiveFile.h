#pragma once
// The writer's own descriptor of the EDF or BDF file it writes, beside the
// library's. The library writes the header's record count and the
// annotations only when the file is closed; a program that ends without the
// close (killed, its display gone, a power cut) would leave a header saying
// -1 data records and no annotation. Through this descriptor the writer
// keeps the file true while it grows:
//   - the header's record count is brought up to date every few seconds,
//     after the data it counts were synced to the disk, on a thread of its
//     own (a slow disk never holds up the caller);
//   - each annotation goes into the annotation signal of a data record that
//     is already in the file, in the place the library gives it at the
//     close (the library then writes the same annotation over it), and is
//     synced to the disk at the next update.
// The descriptor is the one that made the file, new, in the folder held
// open beside it: whatever stood at the name (a link of anyone's, a file, a
// pipe, a folder) made the make fail and was left as it is. Every later use
// of the file (the library's writes, the size checks, the cut of a failed
// file, the copy of the close's rewrite) goes through this descriptor until
// close(), never through the name.

#include "records/edf/EdfLayout.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <sys/types.h>
#include <future>

class EdfLiveFile
{
public:
    EdfLiveFile() = default;
    ~EdfLiveFile(); // waits for an update at work, closes the descriptor
    EdfLiveFile(const EdfLiveFile &) = delete;
    EdfLiveFile &operator=(const EdfLiveFile &) = delete;

    // Makes the file new at the path, for reading and writing, in its
    // folder opened by the rule for links (FileUtilities::openFolder) and
    // held. False, with the reason in words for the user and the system's
    // error number (EEXIST when anything stands at the name), when it
    // cannot.
    bool create(const QString &path, QString *reason, int *code = nullptr);
    // Whether the name, looked up in the held folder and never followed,
    // still names the file made.
    bool isAtItsName() const;
    // Removes the file made from its name (a start that failed after the
    // make), only as that file (see MadeFileRemoval): whatever else stands
    // there, also what was renamed onto the name meanwhile, stays.
    void removeMade();
    // Whether a file is open.
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // The held folder and the file's name in it.
    int folderDescriptor() const { return m_folder; }
    QByteArray name() const { return m_name; }
    // The path the file was made at.
    QString path() const { return m_path; }
    // A name of the descriptor's file for the library (see
    // FileUtilities::descriptorPath); empty when none is open.
    QString descriptorPath() const;
    // Whether the writer's updates of the growing file go on (see above);
    // stopUpdates() waits for one at work and ends them, the file stays open.
    bool isLive() const { return m_fd >= 0 && m_live; }
    void stopUpdates();
    // Waits for an update at work and closes the descriptor and the folder.
    void close();

    // Annotation signals of each data record, as the file's header gives
    // them once the library wrote it (with the first data record); 0 before.
    int annotationSignals();
    // Writes the annotation (onset and duration in units of 100 us, duration
    // < 0 for none) into annotation signal `slot` of data record `record`,
    // which must lie whole in the file: after the record's time in its first
    // annotation signal, alone in any other. False when the signal holds
    // something else already or the write fails; nothing is changed then.
    bool writeAnnotation(qint64 record, int slot, long long onset, long long duration, const QByteArray &text);

    // Whether this descriptor may write the file while the library writes
    // it: the header's first bytes written again as they are. Some file
    // systems (a FUSE FAT driver) refuse, and a sync through this
    // descriptor there leaves them telling a stale size of the file.
    bool mayWrite();

    // Brings the header's record count to `records` on the thread of the
    // updates: the file's data are synced first, then the count is written.
    // False, and nothing done, while the last update is still at work.
    bool updateRecordCount(qint64 records);
    // Waits for an update at work.
    void waitForUpdate();
    // Whether an update found the record count refused (the file system
    // does not let this descriptor write the file).
    bool wasRefused() const { return m_refused; }

    // All `size` bytes at `offset` of the file open at `fd`, read or written
    // through as many calls as it takes; false when the file ends first or a
    // call fails (errno tells).
    static bool readWhole(int fd, char *to, qint64 size, qint64 offset);
    static bool writeWhole(int fd, const char *from, qint64 size, qint64 offset);

    // The annotation as the library writes it: the onset in seconds (with
    // four decimals when it has a fraction), the duration the same way
    // (none when negative), the text with every control character a ".".
    static QByteArray annotationText(long long onset, long long duration, const QByteArray &text);

private:
    bool learnLayout();

    int m_fd = -1;
    int m_folder = -1;
    QByteArray m_name; // the file's name in m_folder
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_live = false;
    bool m_layoutKnown = false;
    EdfLayout m_layout;
    qint64 m_annotationOffset = 0; // of the first annotation signal in a data record
    int m_annotationBytes = 0;     // of one annotation signal
    int m_annotationSignals = 0;
    long long m_startOffset = 0;   // the start's fraction of a second, in units of 100 us
    std::future<void> m_update;
    std::atomic<bool> m_refused{false};
};
