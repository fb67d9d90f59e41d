// Helpers of the benchmarks that time file work: options, files written
// whole, wall and processor time of a piece of work, the median of runs.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <ctime>
#include <vector>

namespace benchsupport {

// A message handler that drops the program's messages while it is timed.
inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The value after the option `name` on the command line, else `fallback`.
inline int optionValue(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// `count` records in the folder, each its EDF file and its log, named as
// recordings are; their base names and their files' names.
inline bool writeRecords(const QString &folder, int count, QStringList *bases, QStringList *files)
{
    for (int i = 0; i < count; ++i) {
        const QString base = QStringLiteral("2024.03.%1-10.%2.%3.000")
                                 .arg(10 + i / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        *bases << base;
        *files << base + QStringLiteral(".edf") << base + QStringLiteral(".log");
        if (!writeFile(folder + QLatin1Char('/') + base + QStringLiteral(".edf"), QByteArray(256, 'e')) ||
            !writeFile(folder + QLatin1Char('/') + base + QStringLiteral(".log"), "log"))
            return false;
    }
    return true;
}

struct Figures
{
    double wall = 0;      // seconds
    double processor = 0; // seconds of this process
};

template <typename Body> Figures measure(Body &&body)
{
    QElapsedTimer t;
    const std::clock_t start = std::clock();
    t.start();
    body();
    return {double(t.nsecsElapsed()) / 1e9, double(std::clock() - start) / CLOCKS_PER_SEC};
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The figures of several rounds of one piece of work.
struct Rounds
{
    std::vector<double> wall;
    std::vector<double> processor;

    void add(const Figures &figures)
    {
        wall.push_back(figures.wall);
        processor.push_back(figures.processor);
    }
    double medianWall() const { return median(wall); }
    double medianProcessor() const { return median(processor); }
};

} // namespace benchsupport
