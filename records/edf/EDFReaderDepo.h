#pragma once
// Hands out one shared EDFReader per file path. Every reader() call by an owner
// is counted; the reader is closed only when every call has been matched by a
// close() of the same owner, so no owner closes the file under another. The
// last close() also destroys the reader: an owner drops its pointer when it
// closes its claim.

#include "records/edf/EDFReader.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class EDFReaderDepo : public QObject
{
    Q_OBJECT
public:
    static EDFReaderDepo *Instance();
    explicit EDFReaderDepo(QObject *parent = nullptr);
    ~EDFReaderDepo() override;

    EDFReader *reader(const QString &path, const QString &owner);
    void close(const QString &path, const QString &owner);
    void closeAll();
    void close(EDFReader *reader);

    // Owner entries of a path, one per reader() call not yet closed.
    QStringList owners(const QString &path) const { return m_owners.value(path); }
    bool hasPath(const QString &path) const { return m_readers.contains(path); }
    // The shared reader of a path when one is handed out, else null.
    EDFReader *find(const QString &path) const { return m_readers.value(path, nullptr); }

    static EDFReaderDepo *_instance;

private:
    QMap<QString, EDFReader *> m_readers; // owned
    QMap<QString, QStringList> m_owners;
};
