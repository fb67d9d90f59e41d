/*
 * Keeps a shared list of borrowed thread pointers; add appends every pointer given, duplicates
 * included.
 */
#include "extras/threads/ThreadList.h"

#include <QDebug>

ThreadList::~ThreadList()
{
    clear();
}

ThreadList *ThreadList::Instance()
{
    // The list is created with new and never deleted, so the shared instance's destructor does not
    // run.
    static ThreadList *shared = new ThreadList();
    return shared;
}

void ThreadList::ClearInstance()
{
    Instance()->clear();
}

void ThreadList::add(QThread *thread)
{
    m_threads.append(thread);
}

ThreadList &ThreadList::operator<<(QThread *thread)
{
    add(thread);
    return *this;
}

void ThreadList::clear()
{
    qDebug() << "CLEARING THREADS" << m_threads.size();
}
