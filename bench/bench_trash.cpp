// What a removal of many records to the trash costs against the moves it
// makes: 1 000 records (2 000 files, each record its EDF file and its log)
// moved from one folder to the home trash as the removal moves them (each
// record's group found in the folder's listing, every record described in
// the move journal of the data folder and then in the trash first, then
// each record's files moved, the folders synced once at the end:
// RecordFileGroup::Batch), against the baseline of the same
// moves into the trash made plainly: for each file its description written
// as a new file of "info" and the file renamed into "files" (by the
// folders' descriptors), with one sync of each of the three folders (the
// records' folder, the trash's "files" and "info") at the end, measured in
// this run. Between two measures the files go back to their folder and the
// descriptions go, unmeasured. For scale, the renames alone (no
// descriptions), the same records each on its own (no batch) and batched
// without describing them first (one sync of the descriptions per record).
//
// Options: --records N (default 1000), --rounds N (default 3), --alone 0
// (leaves out the figures for scale).
#include "BenchFigures.h"
#include "foundation/HeldFolder.h"
#include "records/MoveJournal.h"
#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

long renameNew(int fromFd, const QByteArray &from, int toFd, const QByteArray &to)
{
    return ::syscall(SYS_renameat2, fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE);
}

} // namespace

using namespace benchsupport;

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The home trash, on the records' file system.
    const QString data = dir.path() + QStringLiteral("/share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QStringList args = app.arguments();
    const int records = optionValue(args, QStringLiteral("--records"), 1000);
    const int rounds = optionValue(args, QStringLiteral("--rounds"), 3);
    const bool withAlone = optionValue(args, QStringLiteral("--alone"), 1) != 0;

    // The removal is described in the data folder's move journal, as the
    // program's is.
    MoveJournal::setDataFolder(dir.path() + QStringLiteral("/data"));
    QDir().mkpath(dir.path() + QStringLiteral("/data"));
    const QString folder = dir.path() + QStringLiteral("/records");
    const QString trash = data + QStringLiteral("/Trash");
    for (const QString &path : {folder, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")})
        QDir().mkpath(path);
    QStringList bases;
    QStringList files;
    if (!writeRecords(folder, records, &bases, &files))
        return 1;
    ::sync();

    // The records to the trash as a removal moves them.
    const auto removal = [&](bool batched, bool describedFirst) {
        RecordFileGroup::Batch batch;
        std::vector<std::unique_ptr<RecordFileGroup>> groups;
        for (const QString &base : std::as_const(bases))
            groups.push_back(std::make_unique<RecordFileGroup>(
                folder + QLatin1Char('/') + base + QStringLiteral(".edf"), batched ? &batch : nullptr));
        if (describedFirst && batched) {
            QList<RecordFileGroup *> all;
            for (const auto &group : groups)
                all << group.get();
            batch.describeWhole(QLatin1String(MoveJournal::kRemoval), records, QString(), {folder});
            RecordFileGroup::describeRemovals(all);
            for (RecordFileGroup *group : std::as_const(all))
                group->describeInTrash();
        }
        int moved = 0;
        for (const auto &group : groups)
            moved += group->names().size() == 2 && group->moveToTrash();
        batch.sync();
        return moved == records;
    };
    // The same moves into the trash made plainly (with their descriptions,
    // or the renames alone), one sync of each folder at the end.
    const QByteArray description = "[Trash Info]\nPath=" + QFile::encodeName(folder) +
                                   "/2024.03.10-10.00.00.000.edf\nDeletionDate=2024-03-10T10:00:00\n";
    const auto moves = [&](bool described) {
        const HeldFolder source(folder);
        const HeldFolder into(trash + QStringLiteral("/files"));
        const HeldFolder info(trash + QStringLiteral("/info"));
        int moved = 0;
        for (const QString &name : std::as_const(files)) {
            const QByteArray n = QFile::encodeName(name);
            if (described) {
                const int fd = ::openat(info.descriptor(), (n + ".trashinfo").constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd < 0 || ::write(fd, description.constData(), size_t(description.size())) != description.size())
                    return false;
                ::close(fd);
            }
            moved += renameNew(source.descriptor(), n, into.descriptor(), n) == 0;
        }
        into.sync();
        info.sync();
        source.sync();
        return moved == files.size();
    };
    // Unmeasured: every file back in its folder, no description left.
    const auto back = [&] {
        const HeldFolder source(QString(trash + QStringLiteral("/files")));
        const HeldFolder into(folder);
        int moved = 0;
        for (const QString &name : source.entryNames())
            moved += renameNew(source.descriptor(), QFile::encodeName(name), into.descriptor(),
                               QFile::encodeName(name)) == 0;
        QDir info(trash + QStringLiteral("/info"));
        for (const QString &name : info.entryList(QDir::Files | QDir::Hidden))
            info.remove(name);
        ::sync();
        return moved == files.size();
    };

    Rounds removals;
    Rounds baseline;
    bool whole = true;
    for (int round = 0; round < rounds; ++round) {
        removals.add(measure([&] { whole = removal(true, true) && whole; }));
        whole = back() && whole;
        baseline.add(measure([&] { whole = moves(true) && whole; }));
        whole = back() && whole;
    }
    Figures renames;
    Figures alone;
    Figures undescribed;
    if (withAlone) {
        renames = measure([&] { whole = moves(false) && whole; });
        whole = back() && whole;
        alone = measure([&] { whole = removal(false, false) && whole; });
        whole = back() && whole;
        undescribed = measure([&] { whole = removal(true, false) && whole; });
        whole = back() && whole;
    }
    if (!whole) {
        std::printf("a move failed\n");
        return 1;
    }
    const double ratio = removals.medianWall() / baseline.medianWall();
    std::printf("%d records (%d files) to the home trash, median of %d rounds\n", records, int(files.size()), rounds);
    std::printf("  the moves made plainly, one sync of each folder (baseline): %8.3f s  (processor %.3f s)\n",
                baseline.medianWall(), baseline.medianProcessor());
    std::printf("  the removal, described first, one sync of each folder:      %8.3f s  (processor %.3f s)  %.2fx the "
                "baseline\n",
                removals.medianWall(), removals.medianProcessor(), ratio);
    if (withAlone) {
        std::printf(
            "  the renames alone, no descriptions (for scale):             %8.3f s  (processor %.3f s)  %.2fx\n",
            renames.wall, renames.processor, renames.wall / baseline.medianWall());
        std::printf(
            "  each record on its own (for scale):                         %8.3f s  (processor %.3f s)  %.2fx\n",
            alone.wall, alone.processor, alone.wall / baseline.medianWall());
        std::printf(
            "  batched, each record described as it moves (for scale):     %8.3f s  (processor %.3f s)  %.2fx\n",
            undescribed.wall, undescribed.processor, undescribed.wall / baseline.medianWall());
    }
    std::printf("within 3x the baseline: %s\n", ratio <= 3.0 ? "yes" : "no");
    return 0;
}
