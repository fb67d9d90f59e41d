// What a staged write's look for the temporary files that killed writes
// left costs in a records folder of 20 000 files (5 000 records with their
// sidecar, log and raw file), as at every sidecar save there, and in the
// same folder holding a few such temporaries of other writes: the look at
// the temporaries of every name in the folder (StagedFile::removeAbandonedIn,
// which every staged write makes) against the look at those of the written
// name alone (StagedFile::removeAbandonedTemporaries, the baseline), each
// measured in this run, and a whole staged write of a 10 KB sidecar in that
// folder for scale.
//
// Options: --files N (default 20000), --runs N (default 200).
#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

bool touch(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// Microseconds of one call, the median of `runs` calls.
template <typename Body>
double medianUs(int runs, Body &&body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        body();
        times.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int optionValue(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QStringList args = app.arguments();
    const int files = optionValue(args, QStringLiteral("--files"), 20000);
    const int runs = optionValue(args, QStringLiteral("--runs"), 200);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString folder = dir.path();
    const char *suffixes[] = {".edf", ".edf.settings", ".log", ".raw.bdf"};
    for (int i = 0; i < files; ++i) {
        const QString base = folder + QStringLiteral("/2024-03-%1_10-%2-%3")
                                          .arg(i / 4 / 1000 + 10)
                                          .arg(i / 4 / 60 % 60, 2, 10, QLatin1Char('0'))
                                          .arg(i / 4 % 60, 2, 10, QLatin1Char('0'));
        if (!touch(base + QString::number(i / 4) + QLatin1String(suffixes[i % 4])))
            return 1;
    }
    const QString sidecar = folder + QStringLiteral("/2024-03-10_10-00-000.edf.settings");
    const QByteArray bytes(10 * 1024, 'x');

    std::printf("staged write's sweep in a folder of %d files, median of %d calls\n", files, runs);
    for (const bool withOthers : {false, true}) {
        // Temporaries of live writes of other names: seen, checked and left.
        std::vector<std::unique_ptr<StagedFile>> live;
        if (withOthers) {
            for (int i = 0; i < 4; ++i)
                live.push_back(std::make_unique<StagedFile>(folder + QStringLiteral("/export-%1.pdf").arg(i)));
        }
        const double sameName = medianUs(runs, [&] { StagedFile::removeAbandonedTemporaries(sidecar); });
        const double wholeFolder = medianUs(runs, [&] { StagedFile::removeAbandonedIn(folder); });
        const double write = medianUs(runs, [&] { FileUtilities::writeFileAtomically(sidecar, bytes); });
        std::printf("%s\n", withOthers ? "with 4 temporaries of other writes in the folder"
                                       : "no temporaries in the folder");
        std::printf("  the written name's temporaries (baseline): %9.1f us\n", sameName);
        std::printf("  every name's temporaries:                  %9.1f us  %.2fx the baseline\n", wholeFolder,
                    wholeFolder / sameName);
        std::printf("  a whole staged write of a 10 KB sidecar:   %9.1f us  (the sweep %.0f%% of it)\n", write,
                    100.0 * wholeFolder / write);
    }
    return 0;
}
