#pragma once

#include <QList>

class QThread;

// A process-wide list of threads. It only borrows them: clearing the list
// reports how many it holds and neither stops nor deletes a thread. No lock:
// use it from one thread.
class ThreadList
{
public:
    ThreadList() = default;
    ~ThreadList();
    ThreadList(const ThreadList &) = delete;
    ThreadList &operator=(const ThreadList &) = delete;

    // The shared list, created empty on first use.
    static ThreadList *Instance();
    // clear() on the shared list.
    static void ClearInstance();

    void add(QThread *thread);
    ThreadList &operator<<(QThread *thread);

    // Writes "CLEARING THREADS <count>" to the debug output; the entries stay.
    void clear();

private:
    QList<QThread *> m_threads;
};
