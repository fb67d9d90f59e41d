// Rebuilds the records tree over 200 one-hour records (10 folders of 20)
// whose sidecars hold their R peaks, with and without filters set in the
// sidecars, and compares with listing the same folders with QDir. Prints how
// many filtered copies (".temp.") the rebuild left beside the records.
//
// The record reader here reads the sidecar's patient texts only; the record
// page installs the analysis model's reader, which the figures then include.
//
// Then 20 000 small records in 200 folders: the rebuild reading every
// sidecar through the safe open against reading it by name, in the same run.
//
// Then a paste of 1 000 records from one folder into another in a shown
// table: the tree's update alone and the whole paste (the files moved, then
// the tree, then the tree's look at what the disk told of the moves),
// against building the tree of those records once; and the same
// with 100 records, to see that the cost grows with the count, not its
// square. Each in processor seconds of this process, best of a few runs.
// With --paste-only, the paste alone.
#include "app/PostProcessingSettings.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "foundation/FileUtilities.h"
#include "records/edf/EDFWriter.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
constexpr int kFolders = 10;
constexpr int kRecordsPerFolder = 20;
constexpr int kRate = 250;
constexpr int kSeconds = 3600;
constexpr int kRuns = 5;

// One hour of one ECG-like channel at 250 Hz, a beat every 800 ms.
bool writeRecord(const QString &path)
{
    EDFWriter writer(path, {QStringLiteral("ECG")}, kRate);
    if (!writer.isFileOpen())
        return false;
    QList<QList<float>> second(1);
    for (int s = 0; s < kSeconds; ++s) {
        second[0].clear();
        for (int k = 0; k < kRate; ++k) {
            const double t = s + double(k) / kRate;
            const double phase = std::fmod(t, 0.8) - 0.4;
            second[0].append(float(1000.0 * std::exp(-phase * phase / 0.0002)));
        }
        writer.writeData(second);
    }
    return writer.close();
}

void writeSidecar(const QString &recordPath, int index, bool filtered)
{
    const QString path = recordPath + QStringLiteral(".settings");
    {
        PostProcessingSettings sidecar(path);
        sidecar.setPatientName(QStringLiteral("Subject %1").arg(index));
        sidecar.setPatientComment(QStringLiteral("Holter, day %1").arg(index % 7 + 1));
        sidecar.setHPF(filtered ? 0.5f : 0.0f);
        sidecar.setLPF(filtered ? 40.0f : 0.0f);
        sidecar.save();
    }
    // The peaks the analysis found: 4500 times in milliseconds, one per line.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString xml = QString::fromUtf8(file.readAll());
    file.close();
    QString peaks;
    for (int beat = 0; beat < kSeconds * 1000 / 800; ++beat)
        peaks += QString::number(400.0 + beat * 800.0 + (beat % 5), 'f', 3) + QLatin1Char('\n');
    const qsizetype end = xml.lastIndexOf(QStringLiteral("</"));
    xml.insert(end, QStringLiteral("<RRData>") + peaks + QStringLiteral("</RRData>\n"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(xml.toUtf8());
}

int countFilteredCopies(const QString &root)
{
    int copies = 0;
    QDirIterator it(root, {QStringLiteral("*.temp.*")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++copies;
    }
    return copies;
}

int listWithQDir(const QString &folder)
{
    QDir dir(folder);
    int found = int(dir.entryList({QStringLiteral("*.edf")}, QDir::Files).size());
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        found += listWithQDir(folder + QLatin1Char('/') + sub);
    return found;
}

template <typename Body>
double bestMs(Body &&body)
{
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        body();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

void measure(const QString &root, bool filtered)
{
    int index = 0;
    for (int f = 0; f < kFolders; ++f) {
        for (int r = 0; r < kRecordsPerFolder; ++r, ++index) {
            const QString record = root + QStringLiteral("Study %1/2024.03.%2-10.15.30.123.edf")
                                              .arg(f + 1, 2, 10, QLatin1Char('0'))
                                              .arg(r + 1, 2, 10, QLatin1Char('0'));
            writeSidecar(record, index, filtered);
        }
    }

    RecordsTableWidget table(nullptr);
    table.setRecordReader([](const QString &recordPath) {
        PostProcessingSettings sidecar(recordPath + QStringLiteral(".settings"));
        sidecar.reload();
        RecordSummary summary;
        summary.patientName = sidecar.getPatientName();
        summary.patientComment = sidecar.getPatientComment();
        summary.segments.append({QStringLiteral("Отрезок 1"), 0});
        return summary;
    });
    table.resize(420, 700);
    table.setRootFolder(root);
    int listed = 0;
    const double listMs = bestMs([&] { listed = listWithQDir(root); });
    const double refreshMs = bestMs([&] { table.refresh(); });
    int items = 0;
    for (int f = 0; f < table.rootItem->childCount(); ++f)
        items += table.rootItem->child(f)->childCount();
    std::printf("filters %-3s  refresh %8.1f ms  QDir listing %6.2f ms  ratio %7.0fx  records %d/%d  "
                "filtered copies %d  (target: under 2000 ms, no copy)\n",
                filtered ? "on" : "off", refreshMs, listMs, refreshMs / listMs, items, listed,
                countFilteredCopies(root));
}
// The door at a large tree: 20 000 small records in 200 folders, each with
// a sidecar. The tree is rebuilt with a reader that reads every sidecar
// through the safe open (FileUtilities::readWholeFile: no other user's
// link, no pipe, bounded) and, as the baseline in the same run, with one
// that opens it by name with QFile; and listed without a reader at all.
void measureDoor(const QString &base)
{
    constexpr int kDoorFolders = 200;
    constexpr int kDoorRecords = 100;
    constexpr int kDoorRuns = 3;
    const QString root = base + QStringLiteral("/Door/");
    const QByteArray sidecar = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<PatientName>Subject"
                               "</PatientName>\n<PatientComment>Holter</PatientComment>\n</Experiment>\n";
    for (int f = 0; f < kDoorFolders; ++f) {
        const QString folder = root + QStringLiteral("Ward %1/").arg(f + 1, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int r = 0; r < kDoorRecords; ++r) {
            const QString record = folder + QStringLiteral("2024.03.01-10.%1.edf").arg(r, 3, 10, QLatin1Char('0'));
            QFile edf(record);
            QFile settings(record + QStringLiteral(".settings"));
            if (!edf.open(QIODevice::WriteOnly) || !settings.open(QIODevice::WriteOnly) ||
                settings.write(sidecar) != sidecar.size()) {
                std::printf("cannot write %s\n", qPrintable(record));
                return;
            }
        }
    }
    const auto summaryOf = [](const QByteArray &bytes) {
        RecordSummary summary;
        summary.patientName = QString::fromUtf8(bytes.mid(bytes.indexOf("<PatientName>") + 13, 7));
        return summary;
    };
    const auto time = [&](RecordReader reader, int *items) {
        RecordsTableWidget table(nullptr);
        table.setRecordReader(std::move(reader));
        table.resize(420, 700);
        double best = 1e300;
        for (int run = 0; run < kDoorRuns; ++run) {
            table.setRootFolder(QString());
            QElapsedTimer t;
            t.start();
            table.setRootFolder(root);
            best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        }
        *items = 0;
        for (int f = 0; f < table.rootItem->childCount(); ++f)
            *items += table.rootItem->child(f)->childCount();
        return best;
    };
    int byName = 0, throughDoor = 0, bare = 0;
    const double byNameMs = time(
        [&summaryOf](const QString &record) {
            QFile file(record + QStringLiteral(".settings"));
            return file.open(QIODevice::ReadOnly) ? summaryOf(file.readAll()) : RecordSummary();
        },
        &byName);
    const double doorMs = time(
        [&summaryOf](const QString &record) {
            QByteArray bytes;
            return FileUtilities::readWholeFile(record + QStringLiteral(".settings"), &bytes) ? summaryOf(bytes)
                                                                                             : RecordSummary();
        },
        &throughDoor);
    const double bareMs = time(RecordReader(), &bare);
    std::printf("%d records in %d folders, best of %d runs:\n", kDoorFolders * kDoorRecords, kDoorFolders,
                kDoorRuns);
    std::printf("  sidecars opened by name (baseline) %8.1f ms  records %d\n", byNameMs, byName);
    std::printf("  sidecars through the safe open     %8.1f ms  records %d  ratio %.2fx (target: about 1x)\n",
                doorMs, throughDoor, doorMs / byNameMs);
    std::printf("  listing without a reader           %8.1f ms  records %d\n", bareMs, bare);
}

// Processor seconds of this process for one run of the body, the events it
// left (the view's layout and painting) handled too.
template <typename Body> double processorSeconds(Body &&body)
{
    const std::clock_t start = std::clock();
    body();
    QApplication::processEvents();
    QApplication::processEvents();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

struct PasteFigures
{
    double build = 1e300; // the tree of the records built once
    double tree = 1e300;  // the tree's update of the paste alone
    double paste = 1e300; // the whole paste: files, then tree
    bool whole = true;
};

PasteFigures measurePasteOf(const QString &base, int count)
{
    constexpr int kPasteRuns = 3;
    PasteFigures figures;
    const QString root = base + QStringLiteral("/Paste %1/").arg(count);
    for (const char *folder : {"From", "To"})
        QDir().mkpath(root + QLatin1String(folder));
    for (int i = 0; i < count; ++i) {
        const QString record = root + QStringLiteral("From/2024.03.%1-10.%2.%3.000")
                                          .arg(10 + i / 3600, 2, 10, QLatin1Char('0'))
                                          .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                          .arg(i % 60, 2, 10, QLatin1Char('0'));
        for (const char *suffix : {".edf", ".log"}) {
            QFile file(record + QLatin1String(suffix));
            if (!file.open(QIODevice::WriteOnly) || file.write("data") != 4)
                figures.whole = false;
        }
    }
    RecordsTableWidget table(nullptr);
    table.setRecordReader([](const QString &) {
        RecordSummary summary;
        summary.patientName = QStringLiteral("Subject");
        summary.segments.append({QStringLiteral("Отрезок 1"), 0});
        return summary;
    });
    table.resize(420, 700);
    table.show();
    table.setRootFolder(root);
    const auto folderItem = [&table](const QString &name) { return table.findFolderItem(name); };
    const auto recordsIn = [](BaseItem *folder) {
        QList<BaseItem *> records;
        for (int i = 0; folder && i < folder->childCount(); ++i)
            records << static_cast<BaseItem *>(folder->child(i));
        return records;
    };
    for (int run = 0; run < kPasteRuns; ++run) {
        figures.build = std::min(figures.build, processorSeconds([&table] { table.refresh(); }));
        BaseItem *to = folderItem(QStringLiteral("To"));
        const QList<BaseItem *> records = recordsIn(folderItem(QStringLiteral("From")));
        figures.tree = std::min(figures.tree, processorSeconds([&] { table.moveItems(records, to); }));
        figures.whole = figures.whole && to->childCount() == count;
    }
    // Pasted there and back: each run starts from a folder of all the records.
    for (int run = 0; run < 2 * kPasteRuns; ++run) {
        table.refresh();
        const QString from = run % 2 ? QStringLiteral("To") : QStringLiteral("From");
        BaseItem *target = folderItem(run % 2 ? QStringLiteral("From") : QStringLiteral("To"));
        const QList<BaseItem *> records = recordsIn(folderItem(from));
        table.cutItems = QSet<BaseItem *>(records.cbegin(), records.cend());
        PasteAction paste(target, &table);
        figures.paste = std::min(figures.paste, processorSeconds([&paste, &table] {
            paste.run();
            // The tree's look at what the disk told of the paste.
            while (table.diskChangesPending())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }));
        figures.whole = figures.whole && target->childCount() == count && QDir(root + from).isEmpty();
    }
    return figures;
}

void measurePaste(const QString &base)
{
    const PasteFigures few = measurePasteOf(base, 100);
    const PasteFigures many = measurePasteOf(base, 1000);
    std::printf("a paste between two folders in a shown table, processor seconds, best of 3 runs:\n");
    for (const auto &[count, f] : {std::pair<int, PasteFigures>{100, few}, {1000, many}})
        std::printf("  %4d records: tree built once (baseline) %7.3f s  tree's update %7.3f s (%.2fx)  whole paste "
                    "%7.3f s (%.2fx)%s\n",
                    count, f.build, f.tree, f.tree / f.build, f.paste, f.paste / f.build,
                    f.whole ? "" : "  (NOT ALL MOVED)");
    std::printf("  1000 against 100 records: tree's update %.1fx, whole paste %.1fx (10x grows with the count, "
                "100x with its square); target: the whole paste of 1000 under 3 s\n",
                many.tree / few.tree, many.paste / few.paste);
}

// The 200 one-hour records, with and without filters, and the door.
bool measureTree(const QString &base)
{
    const QString root = base + QStringLiteral("/Records/");
    const QString first = root + QStringLiteral("first.edf");
    QDir().mkpath(root);
    if (!writeRecord(first)) {
        std::printf("cannot write %s\n", qPrintable(first));
        return false;
    }
    // Every record is a hard link to the same one-hour file: 200 records of
    // 1.8 MB each without 360 MB of disk.
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = root + QStringLiteral("Study %1/").arg(f + 1, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int r = 0; r < kRecordsPerFolder; ++r) {
            const QString record =
                folder + QStringLiteral("2024.03.%1-10.15.30.123.edf").arg(r + 1, 2, 10, QLatin1Char('0'));
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(record).constData()) != 0)
                QFile::copy(first, record);
        }
    }
    QFile::remove(first);
    std::printf("%d records of %d s at %d Hz in %d folders, sidecars with %d peaks each; best of %d runs\n",
                kFolders * kRecordsPerFolder, kSeconds, kRate, kFolders, kSeconds * 1000 / 800, kRuns);
    measure(root, false);
    measure(root, true);
    measureDoor(base);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!app.arguments().contains(QStringLiteral("--paste-only")) && !measureTree(dir.path()))
        return 1;
    measurePaste(dir.path());
    return 0;
}
