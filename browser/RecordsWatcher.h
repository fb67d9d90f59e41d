#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

class QSocketNotifier;

// What the system tells of changes to the entries of folders (inotify): one
// instance for every folder, one watch a folder, made on the folder's open
// descriptor, so that it is the folder that was listed, whatever its path
// leads to later. Gathered until taken: the watched folders whose entries
// were made, removed, renamed, or written and closed; the names written;
// and the renames from one watched folder (or name) to another, paired.
// Hidden names are passed over: the records tree lists none, and the
// program's own temporary files are hidden.
//
// The system's limits (fs.inotify.max_user_instances and
// max_user_watches) may refuse the instance or a watch: refusal() says so,
// and those folders are not followed. Main thread only.
class RecordsWatcher : public QObject
{
    Q_OBJECT
public:
    explicit RecordsWatcher(QObject *parent = nullptr);
    ~RecordsWatcher() override;

    // The watch of the open folder (the same folder gives the same watch);
    // -1 when the system refused one.
    int watch(int folderFd);
    void unwatch(int watch);
    void unwatchAll();
    // Drops every watch not among these.
    void keepOnly(const QSet<int> &watches);
    int watchCount() const { return int(m_watches.size()); }

    // Why the system refused a watch or the instance, the first time it
    // did: the instances or the watches a user may have were all taken,
    // or another reason (its error number in refusalCode()).
    enum class Refusal
    {
        None,
        Instances,
        Watches,
        Other,
    };
    Refusal refusal() const { return m_refusal; }
    int refusalCode() const { return m_refusalCode; }

    struct Move
    {
        int fromWatch;
        QString fromName;
        int toWatch;
        QString toName;
    };
    struct Changes
    {
        // The system's queue overflowed: any watched folder may have changed.
        bool everything = false;
        QSet<int> folders;
        // Names of files written and closed, by watch.
        QHash<int, QSet<QString>> written;
        QList<Move> moves;
        bool isEmpty() const { return !everything && folders.isEmpty(); }
    };
    // Reads what the system has told so far and hands it over.
    Changes take();
    // Whether changes are told and not taken yet (read here, or waiting in
    // the system).
    bool hasPending() const;

    // For tests: as on a system whose limits are lower. A new instance is
    // refused, or a watch beyond `mostWatches` of an instance (-1: the
    // system's own limits alone).
    static void setTestLimits(bool refuseInstance, int mostWatches);

signals:
    // Changes were told (after each read that found some).
    void changed();

private:
    // How many buffers of the system's queue one turn reads, and how many
    // renames are followed one by one before every folder is looked at
    // again instead.
    static constexpr int kReadsATurn = 4;
    static constexpr qsizetype kMostMoves = 10000;

    bool open();
    void read();
    void refused(Refusal refusal, int code);

    int m_fd = -1;
    bool m_opened = false;
    QSocketNotifier *m_notifier = nullptr;
    QSet<int> m_watches;
    Changes m_changes;
    // A rename's first half, until its second one: the folder and name it left.
    QHash<quint32, QPair<int, QString>> m_movedFrom;
    Refusal m_refusal = Refusal::None;
    int m_refusalCode = 0;
};
