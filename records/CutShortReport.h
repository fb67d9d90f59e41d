#pragma once

#include "records/MoveJournal.h"
#include "records/MoveRecovery.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What one look at the descriptions of moves cut short (MoveJournal's
// finders) put right or could not, told in one box for the whole
// (StartReport: at the start with the rest of the start's report, later in
// a box of its own), and only what the user must know or do:
//   - a paste or a removal cut short midway: how many of its records went
//     where it took them (the folder, or the trash) and how many stayed,
//     in which folders; one that moved nothing, or everything, is no news;
//   - the records whose files could not be brought together in one folder:
//     where each file is, and what stood in the way;
//   - a description that names a file outside its folders, which was not
//     followed.
class CutShortReport
{
public:
    // An entry of a description was put right (or not): `whole`, what the
    // action of that description was as a whole, if it says.
    void entry(const MoveJournal::Whole *whole, MoveRecovery::Result result, const MoveRecovery::Outcome &outcome);
    // Every entry of the description of `whole` was looked at.
    void whole(const MoveJournal::Whole &whole);
    // A description whose names are not plain entries of its folders, left
    // as it is: its path and the folders it names.
    void notPlain(const QString &description, const QStringList &folders);

    // Tells it all in one box, from the window's thread; nothing when there
    // is nothing to tell.
    void tell() const;
    // The title of that box (outside the start's).
    static QString title();

private:
    struct Counts
    {
        MoveJournal::Whole whole;
        int arrived = 0; // where the action took them
        int apart = 0;   // could not be brought together
        int waiting = 0; // their folders cannot be reached now
    };
    QList<QByteArray> m_order;
    QHash<QByteArray, Counts> m_wholes;
    QList<MoveRecovery::Told> m_told;
    QList<QPair<QString, QStringList>> m_notPlain;
};
