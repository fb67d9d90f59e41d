#include "records/RecordFileGroup.h"

#include "foundation/FileUtilities.h"
#include "foundation/Trash.h"
#include "records/TrashJournal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRandomGenerator>

#include <cerrno>

// A record's removal to the trash (see RecordFileGroup.h and MoveJournal.h).

namespace {

struct RecordFileGroupText
{
    Q_DECLARE_TR_FUNCTIONS(RecordFileGroup)
};

} // namespace

std::shared_ptr<Trash> RecordFileGroup::Batch::trashFor(const HeldFolder &folder)
{
    const auto key = Batch::keyOf(folder);
    if (const auto it = m_trashes.constFind(key); it != m_trashes.cend())
        return *it;
    auto trash = std::make_shared<Trash>(folder);
    // One trash for every folder it takes: its descriptions settle at once.
    for (const std::shared_ptr<Trash> &known : std::as_const(m_trashes)) {
        if (trash->isOpen() && known->isOpen() && known->isSameTrashAs(*trash)) {
            trash = known;
            break;
        }
    }
    m_trashes.insert(key, trash);
    return trash;
}


void RecordFileGroup::Batch::describeWhole(const QString &action, int count, const QString &target,
                                          const QStringList &sources)
{
    MoveJournal::Whole whole;
    for (int i = 0; i < 2; ++i)
        whole.id += QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
    whole.action = action;
    whole.count = count;
    if (!target.isEmpty() && !m_journal.describeFolder(folder(target), &whole.to))
        return;
    for (const QString &source : sources) {
        MoveJournal::Folder described;
        if (m_journal.describeFolder(folder(source), &described))
            whole.sources << described;
    }
    m_journal.setWhole(whole);
}

QByteArray RecordFileGroup::trashToken(Trash &trash, bool ahead)
{
    const Batch::EntryKey key{Batch::keyOf(m_held), m_fileName};
    if (const auto known = m_batch->m_trashAhead.constFind(key); known != m_batch->m_trashAhead.cend())
        return *known;
    const QByteArray token = TrashJournal::add(m_batch->journal(), trash, m_held, m_names, ahead, &m_seen);
    if (!token.isEmpty())
        m_batch->m_trashAhead.insert(key, token);
    return token;
}

void RecordFileGroup::describeRemovals(const QList<RecordFileGroup *> &groups)
{
    Batch *batch = nullptr;
    for (RecordFileGroup *group : groups) {
        if (!group->m_batch || !group->hasRecordFile())
            continue;
        batch = group->m_batch;
        const std::shared_ptr<Trash> trash = batch->trashFor(group->m_held);
        if (trash->isOpen())
            group->trashToken(*trash, true);
    }
    // One sync for every record's entry, before the first description;
    // where that fails, each record is described (or not) on its own.
    if (batch && !batch->journal().settle())
        batch->m_trashAhead.clear();
}

bool RecordFileGroup::describeInTrash()
{
    if (!m_batch || !hasRecordFile())
        return false;
    const std::shared_ptr<Trash> trash = m_batch->trashFor(m_held);
    if (!trash->isOpen())
        return false;
    const QByteArray token = trashToken(*trash, false);
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const Batch::EntryKey key{Batch::keyOf(m_held), m_names.at(i)};
        if (m_batch->m_ahead.contains(key))
            continue;
        Batch::Ahead ahead{trash, {}};
        TrashJournal::prepare(token, int(i), &ahead.described);
        if (!trash->describe(m_held, m_names.at(i), &ahead.described))
            return false;
        m_batch->m_ahead.insert(key, ahead);
    }
    return true;
}

bool RecordFileGroup::moveToTrash(QStringList *failed)
{
    if (!hasRecordFile()) {
        if (failed)
            *failed << recordLine();
        return false;
    }
    const std::shared_ptr<Trash> trash = m_batch ? m_batch->trashFor(m_held) : std::make_shared<Trash>(m_held);
    if (!trash->isOpen()) {
        qWarning() << "No trash for" << m_folder << trash->error();
        if (failed)
            *failed << recordPath() + QStringLiteral(" (") + trash->error() + QLatin1Char(')');
        return false;
    }
    // Described in the journal before the first description in the trash;
    // without a batch, the description goes once the folders changed are
    // synced, when this record is done.
    MoveJournal single;
    MoveJournal &journal = m_batch ? m_batch->journal() : single;
    const QByteArray token =
        m_batch ? trashToken(*trash, false) : TrashJournal::add(journal, *trash, m_held, m_names, false, &m_seen);
    FolderSyncs own;
    FolderSyncs &syncs = m_batch ? m_batch->syncs() : own;
    // Every member's description first (written ahead, or now): they reach
    // the disk together, at the first move.
    QStringList problems;
    QList<Trash::Described> described;
    bool replaced = false;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const QString &name = m_names.at(i);
        if (m_batch) {
            const auto ahead = m_batch->m_ahead.find({Batch::keyOf(m_held), name});
            if (ahead != m_batch->m_ahead.end()) {
                Batch::Ahead taken = *ahead;
                m_batch->m_ahead.erase(ahead);
                if (taken.trash == trash) {
                    described << taken.described;
                    continue;
                }
                taken.trash->forget(&taken.described, &syncs);
            }
        }
        Trash::Described one;
        TrashJournal::prepare(token, int(i), &one);
        int code = 0;
        if (!trash->describe(m_held, name, &one, &code)) {
            qWarning() << "Cannot describe in the trash:" << m_folder + QLatin1Char('/') + name
                       << FileUtilities::systemText(code);
            // No path leads to the folder held any more: it moved meanwhile.
            if (code == ESTALE)
                replaced = true;
            else
                problems << withReason(m_folder + QLatin1Char('/') + name, code);
            break;
        }
        described << one;
    }
    // From the folder held into the trash, each member by its name there:
    // only while the folder's path still leads to it, before the first move
    // and after the last, so that a folder put in its place meanwhile stops
    // the whole and nothing of the record stays in the trash.
    QList<QPair<QString, Trash::Trashed>> trashed; // name in the folder, in the trash
    if (problems.isEmpty() && !replaced)
        replaced = !m_held.isStillAtItsPath();
    // The descriptions and what the journal says of them on the disk before
    // the first file moves.
    int settled = 0;
    if (problems.isEmpty() && !replaced && !TrashJournal::settle(journal, *trash, &settled)) {
        qWarning() << "Cannot write the descriptions in the trash:" << FileUtilities::systemText(settled);
        problems << withReason(recordPath(), settled);
    }
    for (Trash::Described &one : described) {
        if (!problems.isEmpty() || replaced)
            break; // not every member could be described, or not from this folder
        Trash::Trashed moved;
        int code = 0;
        if (!trash->move(m_held, &one, &moved, &code, &syncs)) {
            qWarning() << "Cannot move to the trash:" << m_folder + QLatin1Char('/') + one.name
                       << FileUtilities::systemText(code);
            problems << withReason(m_folder + QLatin1Char('/') + one.name, code);
            break;
        }
        trashed.append({one.name, moved});
        if (m_batch)
            m_batch->listing(m_held).remove(one.name);
    }
    // The descriptions of what did not move go.
    for (Trash::Described &one : described)
        trash->forget(&one, &syncs);
    // Still where the user chose it, and where its descriptions say it lay.
    if (problems.isEmpty() && !replaced) {
        replaced = !m_held.isStillAtItsPath();
        for (const Trash::Described &one : std::as_const(described))
            replaced = replaced || !trash->describesStill(m_held, one);
    }
    if (replaced) {
        qWarning() << "The record's folder is no longer reached by its path:" << m_folder;
        problems << m_folder + QStringLiteral(" (") +
                        RecordFileGroupText::tr("this folder was moved or replaced while its record was being moved to the "
                                  "trash; the record was not moved") +
                        QLatin1Char(')');
    }
    if (problems.isEmpty())
        return true;
    // Bring back what was trashed, into the folder held, so that the record
    // stays whole.
    for (auto it = trashed.crbegin(); it != trashed.crend(); ++it) {
        int code = 0;
        if (trash->bringBack(it->second, m_held, it->first, &code, &syncs)) {
            if (m_batch)
                m_batch->listing(m_held).add(it->first);
            continue;
        }
        qWarning() << "Cannot bring back from the trash:" << m_folder + QLatin1Char('/') + it->first
                   << FileUtilities::systemText(code);
        problems << withReason(m_folder + QLatin1Char('/') + it->first, code);
        // Apart: the next finder puts the record right.
        journal.keep();
    }
    if (failed)
        *failed << problems;
    return false;
}

