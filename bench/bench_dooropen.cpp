// The safe open over many small records: the record page's reader
// (PageAmbrelViewRecord::recordSummary: the record's header through the
// EDF reader, its sidecar through the settings) run over 2000 records with
// sidecars, at 5 and at 17 names deep, with the safe open finding each file
// in one step where no link stands (the program's way) and, as the baseline
// in the same run, walking every path name by name
// (FileUtilities::setOpenNameByName). A second baseline: a plain open, read
// and close of the same two files per record. Best of several rounds, the
// ways taking turns.
//
// usage: bench_dooropen [--records 2000] [--depth 5|17] [--runs 5]
//                       [--way one-step|name-by-name|plain|none] [--tree FOLDER]
// With --way, only that way runs (for counting its system calls); "none"
// builds the records and reads nothing. The system calls per record:
//   strace -f -c -o calls.txt bench_dooropen --depth 5 --runs 1 --way one-step
// less the same with --way none, divided by the records.

#include "BenchRecords.h"

#include "analysis/PageAmbrelViewRecord.h"
#include "app/PostProcessingSettings.h"
#include "foundation/FileUtilities.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kRate = 250;
constexpr int kSeconds = 10;
constexpr int kRecordsPerFolder = 100;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int namesIn(const QString &path)
{
    return int(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

// One small record (ten seconds of one ECG channel) and its sidecar, made
// once and copied to every record's name.
bool writeModel(const QString &record)
{
    if (!benchsupport::writeEcgSeconds(record, kRate, kSeconds))
        return false;
    PostProcessingSettings sidecar(record + QStringLiteral(".settings"));
    sidecar.setPatientName(QStringLiteral("Subject"));
    sidecar.setPatientComment(QStringLiteral("Holter, day 1"));
    return sidecar.save();
}

// The records of one depth: `count` records in folders of 100, every path
// `depth` names deep (fewer folders on the way where the base is deeper).
QStringList buildRecords(const QString &base, const QString &model, int count, int depth)
{
    QString folder = base + QStringLiteral("/Depth %1").arg(depth);
    for (int level = namesIn(folder) + 2; level < depth; ++level)
        folder += QStringLiteral("/Level %1").arg(level, 2, 10, QLatin1Char('0'));
    QStringList records;
    for (int i = 0; i < count; ++i) {
        const QString ward = folder + QStringLiteral("/Ward %1").arg(i / kRecordsPerFolder + 1, 2, 10, QLatin1Char('0'));
        const QString record = ward + QStringLiteral("/2024.03.01-10.%1.edf").arg(i % kRecordsPerFolder, 3, 10,
                                                                                  QLatin1Char('0'));
        if (i % kRecordsPerFolder == 0)
            QDir().mkpath(ward);
        if (!QFileInfo::exists(record) &&
            (!QFile::copy(model, record) || !QFile::copy(model + QStringLiteral(".settings"),
                                                        record + QStringLiteral(".settings"))))
            return {};
        records << record;
    }
    return records;
}

// The whole file by its name, as a program that trusts every name reads it.
qint64 readPlainly(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buffer[65536];
    qint64 total = 0;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        total += n;
    ::close(fd);
    return total;
}

// The records read by the record page's reader, the safe open walking
// every path name by name or not; how many it read.
int readByThePage(const QStringList &records, bool nameByName)
{
    FileUtilities::setOpenNameByName(nameByName);
    int read = 0;
    for (const QString &record : records)
        read += PageAmbrelViewRecord::recordSummary(record).patientName.isEmpty() ? 0 : 1;
    FileUtilities::setOpenNameByName(false);
    return read;
}

struct Way
{
    const char *name;
    std::function<int(const QStringList &records)> read; // the records read whole
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    int count = 2000;
    int runs = 5;
    QList<int> depths = {5, 17};
    QString only, tree;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--records"))
            count = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--depth"))
            depths = {args[i + 1].toInt()};
        else if (args[i] == QLatin1String("--way"))
            only = args[i + 1];
        else if (args[i] == QLatin1String("--tree"))
            tree = args[i + 1];
    }

    QTemporaryDir dir;
    const QString base = tree.isEmpty() ? dir.path() : QDir(tree).absolutePath();
    if (!dir.isValid() || !QDir().mkpath(base))
        return 1;
    const QString model = base + QStringLiteral("/model.edf");
    if (!QFileInfo::exists(model) && !writeModel(model)) {
        std::printf("cannot write %s\n", qPrintable(model));
        return 1;
    }

    const QList<Way> ways = {
        {"one-step", [](const QStringList &records) { return readByThePage(records, false); }},
        {"name-by-name", [](const QStringList &records) { return readByThePage(records, true); }},
        {"plain",
         [](const QStringList &records) {
             int read = 0;
             for (const QString &record : records)
                 read += readPlainly(record) > 0 && readPlainly(record + QStringLiteral(".settings")) > 0 ? 1 : 0;
             return read;
         }},
    };

    std::printf("%d records of %d s at %d Hz with sidecars; best of %d rounds\n", count, kSeconds, kRate, runs);
    for (const int depth : std::as_const(depths)) {
        const QStringList records = buildRecords(base, model, count, depth);
        if (records.isEmpty()) {
            std::printf("cannot build the records %d names deep\n", depth);
            return 1;
        }
        if (only == QLatin1String("none"))
            continue;
        QList<double> best(ways.size(), 1e300);
        QList<int> read(ways.size(), 0);
        for (int run = 0; run < runs; ++run) {
            for (qsizetype w = 0; w < ways.size(); ++w) {
                if (!only.isEmpty() && only != QLatin1String(ways[w].name))
                    continue;
                QElapsedTimer clock;
                clock.start();
                read[w] = ways[w].read(records);
                best[w] = std::min(best[w], double(clock.nsecsElapsed()) / records.size());
            }
        }
        std::printf("%d names deep (%s):\n", namesIn(records.first()), qPrintable(records.first()));
        for (qsizetype w = 0; w < ways.size(); ++w) {
            if (only.isEmpty() || only == QLatin1String(ways[w].name))
                std::printf("  %-13s %8.1f us per record  records read %d/%d\n", ways[w].name, best[w] / 1000.0,
                            read[w], int(records.size()));
        }
        if (only.isEmpty())
            std::printf("  one step / name by name %.2fx   one step / plain %.2fx   name by name / plain %.2fx\n",
                        best[0] / best[1], best[0] / best[2], best[1] / best[2]);
    }
    return 0;
}
