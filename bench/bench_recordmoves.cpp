// What a paste of many records costs against the renames it makes: 1 000
// records (2 000 files, each record its EDF file and its log) moved out of
// a folder of 2 000 entries into another folder, as the paste moves them
// (each record's group found in the folder's listing, its names checked at
// the other place, its files renamed, the two folders synced once at the
// end: RecordFileGroup::Batch), against the baseline of the same renames
// alone (renameat2 by the folders' descriptors) with one sync of each
// folder, measured in this run. The two alternate in direction, so that
// each starts from the same folders. For scale, the same records moved
// each on its own (a listing of both folders and two syncs per record).
//
// Options: --records N (default 1000), --rounds N (default 3), --alone 0
// (leaves out the moves each on its own).
#include "BenchFigures.h"
#include "foundation/HeldFolder.h"
#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

using namespace benchsupport;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QStringList args = app.arguments();
    const int records = optionValue(args, QStringLiteral("--records"), 1000);
    const int rounds = optionValue(args, QStringLiteral("--rounds"), 3);
    const bool withAlone = optionValue(args, QStringLiteral("--alone"), 1) != 0;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString a = dir.path() + QStringLiteral("/a");
    const QString b = dir.path() + QStringLiteral("/b");
    QDir().mkpath(a);
    QDir().mkpath(b);
    QStringList bases;
    QStringList files;
    if (!writeRecords(a, records, &bases, &files))
        return 1;
    ::sync();

    // The records from one folder to the other as a paste moves them.
    const auto paste = [&](const QString &from, const QString &to, bool batched) {
        RecordFileGroup::Batch batch;
        int moved = 0;
        for (const QString &base : std::as_const(bases)) {
            const QString record = from + QLatin1Char('/') + base + QStringLiteral(".edf");
            RecordFileGroup::Batch *shared = batched ? &batch : nullptr;
            // Once for the check against the recording, once for the move.
            const QStringList touched = RecordFileGroup(record, shared).paths();
            RecordFileGroup group(record, shared);
            moved += touched.size() == 2 && group.moveTo(to);
        }
        batch.sync();
        return moved == records;
    };
    // The same renames alone, one sync of each folder at the end.
    const auto renames = [&](const QString &from, const QString &to) {
        const HeldFolder source(from);
        const HeldFolder target(to);
        int moved = 0;
        for (const QString &name : std::as_const(files)) {
            const QByteArray n = QFile::encodeName(name);
            moved += ::syscall(SYS_renameat2, source.descriptor(), n.constData(), target.descriptor(), n.constData(),
                               RENAME_NOREPLACE) == 0;
        }
        target.sync();
        source.sync();
        return moved == files.size();
    };

    Rounds pastes;
    Rounds baseline;
    bool whole = true;
    for (int round = 0; round < rounds; ++round) {
        pastes.add(measure([&] { whole = paste(a, b, true) && whole; }));
        baseline.add(measure([&] { whole = renames(b, a) && whole; }));
    }
    Figures alone;
    Figures back;
    if (withAlone) {
        alone = measure([&] { whole = paste(a, b, false) && whole; });
        back = measure([&] { whole = renames(b, a) && whole; });
    }
    if (!whole) {
        std::printf("a move failed\n");
        return 1;
    }
    const double ratio = pastes.medianWall() / baseline.medianWall();
    std::printf("%d records (%d files) out of a folder of %d entries, median of %d rounds\n", records,
                int(files.size()), int(files.size()), rounds);
    std::printf("  the renames alone, one sync of each folder (baseline): %8.3f s  (processor %.3f s)\n",
                baseline.medianWall(), baseline.medianProcessor());
    std::printf("  the paste, one listing and one sync of each folder:    %8.3f s  (processor %.3f s)  %.2fx the "
                "baseline\n",
                pastes.medianWall(), pastes.medianProcessor(), ratio);
    if (withAlone)
        std::printf("  each record moved on its own (for scale):              %8.3f s  (processor %.3f s)  %.2fx; "
                    "its renames back %.3f s\n",
                    alone.wall, alone.processor, alone.wall / back.wall, back.wall);
    std::printf("within 3x the baseline: %s\n", ratio <= 3.0 ? "yes" : "no");
    return 0;
}
