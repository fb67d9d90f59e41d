/*
 * Writes a journal entry describing a record's removal to the trash and returns its random token,
 * from which each member's tag is derived. An empty token means nothing was described, and prepare
 * then leaves the description untagged.
 */
#include "records/TrashJournal.h"

#include <QDebug>
#include <QRandomGenerator>

// Every member keeps its name in the trash; ahead chooses addAhead over add.
QByteArray TrashJournal::add(MoveJournal &journal, const Trash &trash, const HeldFolder &folder,
                             const QStringList &names, bool ahead, const QHash<QString, MoveJournal::Identity> *seen)
{
    QList<QPair<QString, QString>> members;
    for (const QString &name : names)
        members.append({name, name});
    MoveJournal::Entry entry;
    if (MoveJournal::folder().isEmpty() ||
        !journal.describe(QLatin1String(MoveJournal::kTrash), folder, trash.filesFolder(), members, {}, &entry, seen) ||
        !journal.describeFolder(trash.infoFolder(), &entry.info))
        return {};
    // Four random 32-bit values, eight hex digits each: a 32-character token.
    for (int i = 0; i < 4; ++i)
        entry.token += QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
    if (!(ahead ? journal.addAhead(entry) : journal.add(entry))) {
        qDebug() << "The removal of" << folder.path() << names
                 << "to the trash is not described: a kill on the way would not be put right";
        return {};
    }
    return entry.token;
}

QByteArray TrashJournal::tagOf(const QByteArray &token, int index)
{
    // tagOf("abc", 2) gives "abc-2".
    return token + '-' + QByteArray::number(index);
}

void TrashJournal::prepare(const QByteArray &token, int index, Trash::Described *described)
{
    if (!token.isEmpty())
        described->tag = tagOf(token, index);
}

bool TrashJournal::settle(MoveJournal &journal, Trash &trash, int *code)
{
    // A failed trash sync returns false with its code and leaves the journal unsynced; the
    // journal's own result is ignored.
    if (!trash.settle(code))
        return false;
    if (journal.isOpen())
        journal.settle();
    return true;
}
