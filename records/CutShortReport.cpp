/*
 * Collects what recovery of interrupted moves found and shows it as one start-up report. entry()
 * is called for each recovered item and counts it under its whole's id as arrived, apart (told) or
 * waiting (later). whole() registers a whole that has no entries, and notPlain() records a
 * description that was not followed. tell() then builds paragraphs for wholes cut short midway,
 * for told items and for descriptions not followed, and shows them together under title(), on the
 * application's thread.
 */
#include "records/CutShortReport.h"

#include "foundation/HeldFolder.h"
#include "foundation/StartReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {

struct MoveJournalText
{
    // Gives tr() the context MoveJournal, so these texts are translated under that context.
    Q_DECLARE_TR_FUNCTIONS(MoveJournal)
};

// Where the described folder is now (moved beside its old place, it is
// found there), as the user is shown it.
QString shownPath(const MoveJournal::Folder &folder)
{
    HeldFolder found;
    // The found path is shown only when findFolder answers Here; any other answer shows the
    // recorded path.
    const QString path =
        MoveRecovery::findFolder(folder, &found) == MoveRecovery::Found::Here ? found.path() : folder.path;
    return QDir::toNativeSeparators(path);
}

using Parts = QList<QPair<QString, QStringList>>;

void show(const Parts &parts)
{
    const StartReport::Together together(CutShortReport::title());
    for (const auto &[text, items] : parts)
        StartReport::add(text, items);
}

} // namespace

void CutShortReport::entry(const MoveJournal::Whole *whole, MoveRecovery::Result result,
                           const MoveRecovery::Outcome &outcome)
{
    // Told outcomes are kept even for an item with no whole.
    if (result == MoveRecovery::Result::Told)
        m_told << outcome.told;
    if (!whole)
        return;
    // m_order keeps the order in which wholes were first seen, which is the order tell() reports
    // them in.
    if (!m_wholes.contains(whole->id))
        m_order << whole->id;
    Counts &counts = m_wholes[whole->id];
    // Refreshed on every entry, so the latest copy of the whole is the one reported.
    counts.whole = *whole;
    if (result == MoveRecovery::Result::Told)
        ++counts.apart;
    else if (result == MoveRecovery::Result::Later)
        ++counts.waiting;
    else if (outcome.arrived)
        ++counts.arrived;
}

void CutShortReport::whole(const MoveJournal::Whole &whole)
{
    // Keeps an already known whole and its counts untouched.
    if (!m_wholes.contains(whole.id)) {
        m_order << whole.id;
        m_wholes[whole.id].whole = whole;
    }
}

void CutShortReport::notPlain(const QString &description, const QStringList &folders)
{
    m_notPlain.append({description, folders});
}

void CutShortReport::tell() const
{
    Parts parts;
    for (const QByteArray &id : m_order) {
        const Counts &counts = m_wholes.value(id);
        const MoveJournal::Whole &whole = counts.whole;
        // Cut short midway: some went, some did not.
        if (counts.arrived == 0 || counts.arrived >= whole.count)
            continue;
        // stayed is the count minus arrived, apart and waiting, never below 0. Count 10, arrived
        // 4, apart 1 and waiting 2 give 3. Arrived 0 or arrived 10 was skipped above.
        const int stayed = std::max(0, whole.count - counts.arrived - counts.apart - counts.waiting);
        QString text =
            whole.action == QLatin1String(MoveJournal::kRemoval)
                ? MoveJournalText::tr("The program ended during a removal of %1 records and folders to the trash, and "
                                      "the removal was cut short. %2 of them are in the trash, and %3 stayed where "
                                      "they were, in the folders below. Remove those again to move them to the trash.")
                      .arg(whole.count)
                      .arg(counts.arrived)
                      .arg(stayed)
                : MoveJournalText::tr("The program ended during a paste of %1 records into this folder, and the paste "
                                      "was cut short:\n%2\n\n%3 of them were moved there, and %4 stayed where they "
                                      "were, in the folders below. Paste those again to move them.")
                      .arg(whole.count)
                      .arg(shownPath(whole.to))
                      .arg(counts.arrived)
                      .arg(stayed);
        if (counts.apart > 0)
            text += QLatin1Char(' ') +
                    MoveJournalText::tr("The files of %1 of them could not be brought together; see below.")
                        .arg(counts.apart);
        if (counts.waiting > 0)
            text += QLatin1Char(' ') +
                    MoveJournalText::tr("%1 of them wait until their folders can be reached again.")
                        .arg(counts.waiting);
        QStringList sources;
        for (const MoveJournal::Folder &source : whole.sources)
            sources << shownPath(source);
        parts.append({text, sources});
    }
    if (!m_told.isEmpty()) {
        QStringList lines;
        // Each told item adds its file lines followed by its reason lines.
        for (const MoveRecovery::Told &told : m_told)
            lines << told.files << told.reasons;
        parts.append({MoveJournalText::tr("The program ended while it moved records, and the files of these records "
                                          "could not be brought together in one folder again. They are where the "
                                          "lines below say; what stopped it is in brackets. Move each record's files "
                                          "into one folder by hand: the record file and the files named like it."),
                      lines});
    }
    for (const auto &[description, folders] : m_notPlain)
        parts.append({MoveJournalText::tr("This description of a move cut short names a file outside the folders "
                                          "it moves between, and it was not followed: nothing was moved by it, and "
                                          "it is left as it is.\n%1\n\nLook in its folders, below, whether the files "
                                          "of a record are apart, bring them together by hand, and then remove the "
                                          "description.")
                          .arg(description),
                      folders});
    // Nothing to report shows no report at all.
    if (parts.isEmpty())
        return;
    // The report lives on the window's thread; a move on a worker finds it too.
    QCoreApplication *application = QCoreApplication::instance();
    // Off the application's thread, a copy of the parts is queued so the report appears later on
    // that thread. With no application object, it is shown at once on the calling thread.
    if (application && QThread::currentThread() != application->thread())
        QMetaObject::invokeMethod(
            application, [parts] { show(parts); }, Qt::QueuedConnection);
    else
        show(parts);
}

QString CutShortReport::title()
{
    return MoveJournalText::tr("Move cut short");
}
