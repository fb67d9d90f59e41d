// What the opens of records cost: the records table's listing, which needs
// each record's header and sidecar, and the record page's first open of a
// day-long recording, which needs its annotations too.
//
// 1. 2 000 small records (one minute, one lead, two labels; 20 folders).
// 2. 20 000 records in 200 folders (hard links to one small record).
// 3. 8 plain EDF records of 124 MB each, listed from a cold cache (the
//    files dropped from it before every run).
// 4. The program's own recording of `--hours` (24) of `--leads` (12) leads
//    at 1000 Hz (2.1 GB), opened on the record page, warm and cold.
//
// Baselines of the same run stand for the old cost of the same work: the
// listing with a reader that opens each record through the EDF library's
// own open (its annotations read, nothing read before, no thread) and reads
// the same sidecar, and the library's own open of the day's recording on
// the calling thread. Threads started are counted. The targets: every
// ratio within 1.1x.
//
// usage: bench_openreads [--folder DIR] [--hours 24] [--leads 12] [--runs 3]
//                        [--only small|many|plain|day]
// The inputs are made in DIR once (a temporary folder by default) and kept
// there, so that two builds can be measured on the same files.

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "app/PostProcessingSettings.h"
#include "browser/RecordsTableWidget.h"
#include "foundation/FileUtilities.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLib.h"
#include "records/providers/EDFDataProvider.h"
#include "tests/support/KrEdfBytes.h"
#include "tests/support/KrThreadStarts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSmallRate = 250;
constexpr int kSmallSeconds = 60;
constexpr int kDayRate = 1000;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type >= QtCriticalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

QList<QList<float>> second(int leads, int rate, int s)
{
    QList<float> lead(rate);
    for (int k = 0; k < rate; ++k)
        lead[k] = float(((s * rate + k) % 700) - 350);
    return QList<QList<float>>(leads, lead);
}

// The program's own recording: `leads` leads, two labels.
bool writeRecording(const QString &path, int leads, int rate, int seconds)
{
    QStringList labels;
    for (int c = 0; c < leads; ++c)
        labels << QStringLiteral("ECG%1").arg(c + 1);
    EDFWriter writer(path, labels, rate);
    if (!writer.isFileOpen())
        return false;
    for (int s = 0; s < seconds; ++s)
        writer.writeData(second(leads, rate, s));
    writer.addAnnotation(QStringLiteral("rest"), 1000, 0);
    writer.addAnnotation(QStringLiteral("walk"), std::max(1, seconds - 2) * 1000, 0);
    return writer.close();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeSidecar(const QString &record, int index)
{
    return writeBytes(record + QStringLiteral(".settings"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<PatientName>Subject " +
                          QByteArray::number(index) +
                          "</PatientName>\n<PatientComment>Holter</PatientComment>\n</Experiment>\n");
}

QString folderName(int index)
{
    return QStringLiteral("Ward %1").arg(index + 1, 3, 10, QLatin1Char('0'));
}

QString recordName(int index)
{
    return QStringLiteral("2024.03.01-10.%1.%2.edf")
        .arg(index / 60, 2, 10, QLatin1Char('0'))
        .arg(index % 60, 2, 10, QLatin1Char('0'));
}

// Makes the inputs that are not there yet; false when one cannot be made.
bool makeInputs(const QString &root, int hours, int leads)
{
    const auto made = [](const QString &folder) { return QFile::exists(folder + QStringLiteral("/.made")); };
    const auto mark = [](const QString &folder) {
        QFile file(folder + QStringLiteral("/.made"));
        return file.open(QIODevice::WriteOnly);
    };
    const QString small = root + QStringLiteral("/Small");
    if (!made(small)) {
        for (int i = 0; i < 2000; ++i) {
            const QString folder = small + QLatin1Char('/') + folderName(i / 100);
            const QString record = folder + QLatin1Char('/') + recordName(i % 100);
            if (!QDir().mkpath(folder) || !writeRecording(record, 1, kSmallRate, kSmallSeconds) ||
                !writeSidecar(record, i))
                return false;
        }
        if (!mark(small))
            return false;
    }
    const QString many = root + QStringLiteral("/Many");
    if (!made(many)) {
        const QString first = root + QStringLiteral("/one.edf");
        if (!writeRecording(first, 1, kSmallRate, kSmallSeconds))
            return false;
        for (int i = 0; i < 20000; ++i) {
            const QString folder = many + QLatin1Char('/') + folderName(i / 100);
            const QString record = folder + QLatin1Char('/') + recordName(i % 100);
            if (!QDir().mkpath(folder) ||
                ::link(QFile::encodeName(first).constData(), QFile::encodeName(record).constData()) != 0 ||
                !writeSidecar(record, i))
                return false;
        }
        QFile::remove(first);
        if (!mark(many))
            return false;
    }
    const QString plain = root + QStringLiteral("/Plain");
    if (!made(plain)) {
        for (int i = 0; i < 8; ++i) {
            const QString record = plain + QLatin1Char('/') + recordName(i);
            if (!QDir().mkpath(plain) || !writeBytes(record, krtest::plainRecording(false, 32, 500, 3875)) ||
                !writeSidecar(record, i))
                return false;
        }
        if (!mark(plain))
            return false;
    }
    const QString day = root + QStringLiteral("/Day");
    if (hours > 0 && !made(day)) {
        if (!QDir().mkpath(day) || !writeRecording(day + QStringLiteral("/day.edf"), leads, kDayRate, hours * 3600) ||
            !mark(day))
            return false;
    }
    return true;
}

// Drops the files below the folder from the system's cache.
void dropFromCache(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const int fd = ::open(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// The old cost of a record's read for the table: the library's own open of
// the record (its annotations read, nothing read before it, no thread) and
// the sidecar's subject and comment.
RecordSummary libraryOpenAndSidecar(const QString &path)
{
    RecordSummary summary;
    const int fd = FileUtilities::openForReading(path);
    if (fd < 0)
        return summary;
    EdfLib::HeaderPtr header = EdfLib::newHeader();
    const bool opened = EdfLib::openRead(FileUtilities::descriptorPath(fd), header.get(), true) == 0;
    if (opened) {
        edf_annotation_struct a;
        for (int i = 0; EdfLib::annotation(header->handle, i, &a) == 0; ++i) {
        }
        EdfLib::closeFile(header->handle);
    }
    ::close(fd);
    if (!opened)
        return summary;
    PostProcessingSettings sidecar(path + QStringLiteral(".settings"));
    sidecar.reload();
    summary.patientName = sidecar.getPatientName();
    summary.patientComment = sidecar.getPatientComment();
    summary.segments.append({QStringLiteral("Segment 1"), 0});
    return summary;
}

struct Figure
{
    double ms = 1e300;
    int items = 0;
    int threads = 0;
};

// The best of `runs` listings of the folder through `reader`; `before`
// runs ahead of each, untimed.
Figure listing(const QString &root, const RecordReader &reader, int runs, const std::function<void()> &before = {})
{
    RecordsTableWidget table(nullptr);
    table.setRecordReader(reader);
    table.resize(420, 700);
    Figure figure;
    for (int run = 0; run < runs; ++run) {
        table.setRootFolder(QString());
        if (before)
            before();
        krtest::threadsStarted() = 0;
        QElapsedTimer t;
        t.start();
        table.setRootFolder(root);
        figure.ms = std::min(figure.ms, double(t.nsecsElapsed()) / 1e6);
        figure.threads = krtest::threadsStarted().load();
    }
    for (int f = 0; f < table.rootItem->childCount(); ++f) {
        QTreeWidgetItem *item = table.rootItem->child(f);
        figure.items += item->childCount() > 0 ? item->childCount() : 1;
    }
    return figure;
}

void printListing(const char *what, const Figure &now, const Figure &old)
{
    std::printf("  %-34s %9.1f ms  %5d records  %5d threads\n", what, now.ms, now.items, now.threads);
    std::printf("  %-34s %9.1f ms  %5d records  %5d threads  ratio %.2fx (target: within 1.1x)\n",
                "baseline: the library's open", old.ms, old.items, old.threads, now.ms / old.ms);
}

Figure timed(int runs, const std::function<void()> &before, const std::function<void()> &work)
{
    Figure figure;
    for (int run = 0; run < runs; ++run) {
        if (before)
            before();
        krtest::threadsStarted() = 0;
        QElapsedTimer t;
        t.start();
        work();
        figure.ms = std::min(figure.ms, double(t.nsecsElapsed()) / 1e6);
        figure.threads = krtest::threadsStarted().load();
    }
    return figure;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QStringList args = app.arguments();
    const auto option = [&args](const char *name, const QString &fallback) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    QTemporaryDir temporary;
    const QString root = option("--folder", temporary.path());
    const int hours = option("--hours", QStringLiteral("24")).toInt();
    const int leads = option("--leads", QStringLiteral("12")).toInt();
    const int runs = std::max(1, option("--runs", QStringLiteral("3")).toInt());
    const QString only = option("--only", QString());
    const auto measures = [&only](const char *part) { return only.isEmpty() || only == QLatin1String(part); };
    if (!makeInputs(root, hours, leads)) {
        std::printf("cannot make the inputs in %s\n", qPrintable(root));
        return 1;
    }

    if (measures("small")) {
        std::printf("2 000 small records (%d s, one lead, two labels), best of %d:\n", kSmallSeconds, runs);
        const QString small = root + QStringLiteral("/Small/");
        const Figure now = listing(small, &PageAmbrelViewRecord::recordSummary, runs);
        const Figure old = listing(small, &libraryOpenAndSidecar, runs);
        printListing("the table's listing", now, old);
    }
    if (measures("many")) {
        std::printf("20 000 records in 200 folders, best of %d:\n", std::max(1, runs - 1));
        const QString many = root + QStringLiteral("/Many/");
        const Figure now = listing(many, &PageAmbrelViewRecord::recordSummary, std::max(1, runs - 1));
        const Figure old = listing(many, &libraryOpenAndSidecar, std::max(1, runs - 1));
        printListing("the table's listing", now, old);
    }
    if (measures("plain")) {
        std::printf("8 plain records of 124 MB, from a cold cache, best of %d:\n", runs);
        const QString plain = root + QStringLiteral("/Plain");
        const auto drop = [&plain] { dropFromCache(plain); };
        const Figure now = listing(plain + QLatin1Char('/'), &PageAmbrelViewRecord::recordSummary, runs, drop);
        const Figure old = listing(plain + QLatin1Char('/'), &libraryOpenAndSidecar, runs, drop);
        printListing("the table's listing", now, old);
    }

    const QString day = root + QStringLiteral("/Day/day.edf");
    if (hours > 0 && measures("day")) {
        const QString dayFolder = root + QStringLiteral("/Day");
        std::printf("the program's recording of %d h, %d leads at %d Hz (%lld MB), its first open, best of %d:\n",
                    hours, leads, kDayRate, QFileInfo(day).size() / 1000000, runs);
        for (const bool cold : {false, true}) {
            const std::function<void()> before =
                cold ? std::function<void()>([&dayFolder] { dropFromCache(dayFolder); }) : std::function<void()>();
            int markers = 0;
            const Figure now = timed(runs, before, [&] {
                Experiment experiment(day);
                markers = int(experiment.dataProvider()->getMarkers().size());
            });
            int annotations = 0;
            const Figure old = timed(runs, before, [&] {
                EdfLib::HeaderPtr header = EdfLib::newHeader();
                const int fd = FileUtilities::openForReading(day);
                if (fd >= 0 && EdfLib::openRead(FileUtilities::descriptorPath(fd), header.get(), true) == 0) {
                    annotations = int(header->annotations_in_file);
                    EdfLib::closeFile(header->handle);
                }
                if (fd >= 0)
                    ::close(fd);
            });
            std::printf("  %-5s the record page's open            %9.1f ms  %d labels  %d threads\n",
                        cold ? "cold" : "warm", now.ms, markers, now.threads);
            std::printf("  %-5s baseline: the library's open       %9.1f ms  %d labels  ratio %.2fx (target: within "
                        "1.1x)\n",
                        cold ? "cold" : "warm", old.ms, annotations, now.ms / old.ms);
        }
    }
    return 0;
}
