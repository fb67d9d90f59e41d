/*
 * Hands out one EDFReader per path from a lazily created process-wide instance and records the
 * owner of each reader() call, duplicates included. close(path, owner) drops one entry and closes
 * and deletes the reader only when none remain; closeAll() and close(EDFReader*) close files but
 * keep readers and claims.
 */
#include "records/edf/EDFReaderDepo.h"

EDFReaderDepo *EDFReaderDepo::_instance = nullptr;

EDFReaderDepo *EDFReaderDepo::Instance()
{
    if (!_instance)
        _instance = new EDFReaderDepo(nullptr);
    return _instance;
}

EDFReaderDepo::EDFReaderDepo(QObject *parent) : QObject(parent) {}

EDFReaderDepo::~EDFReaderDepo()
{
    closeAll();
    qDeleteAll(m_readers);
    if (_instance == this)
        _instance = nullptr;
}

EDFReader *EDFReaderDepo::reader(const QString &path, const QString &owner)
{
    EDFReader *r = m_readers.value(path, nullptr);
    if (!r) {
        r = new EDFReader(path, nullptr);
        m_readers.insert(path, r);
    }
    m_owners[path].append(owner);
    return r;
}

void EDFReaderDepo::close(const QString &path, const QString &owner)
{
    EDFReader *r = m_readers.value(path, nullptr);
    if (!r)
        return;
    // With no owner list for the path the reader is destroyed at once; an owner not in the list
    // leaves it unchanged, so the reader stays.
    auto it = m_owners.find(path);
    if (it != m_owners.end()) {
        it->removeOne(owner);
        if (!it->isEmpty())
            return;
    }
    m_readers.remove(path);
    m_owners.remove(path);
    r->close();
    delete r;
}

void EDFReaderDepo::closeAll()
{
    for (EDFReader *r : std::as_const(m_readers))
        r->close();
}

void EDFReaderDepo::close(EDFReader *reader)
{
    if (reader)
        reader->close();
}
