// How long a record reads as no record while the rewrite that makes room for
// its labels writes the copy back into it (EdfLabelRewrite::rewrite, from
// the moment the copy is named to the copy written in and synced), for the
// EDF and the raw BDF file of a 24 h recording of two leads at the
// program's rates, against a plain copy of the same bytes to a new file
// with one sync (the baseline, measured in this run): the least that any
// write of those bytes takes on this disk. The copy's own making (before
// the record is touched) is shown for scale.
//
// Options: --hours N (default 24), --rates 250,1000 (default), --folder DIR
// (default a temporary folder; the files take some 1.3 GB at 1000 Hz).
#include "foundation/FileUtilities.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLabelRewrite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QString optionText(const QStringList &args, const QString &name, const QString &fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// Records `hours` of two leads at `rate` into `path`, as a recording writes them.
bool record(const QString &path, int hours, int rate)
{
    EDFWriter writer(path, QStringList{QStringLiteral("ECG1"), QStringLiteral("ECG2")}, rate);
    if (!writer.isFileOpen())
        return false;
    QList<QList<float>> second{QList<float>(rate), QList<float>(rate)};
    for (int k = 0; k < rate; ++k) {
        second[0][k] = float(k % 200) - 100.0f;
        second[1][k] = float(k % 50) * 2.0f;
    }
    for (qint64 s = 0; s < qint64(hours) * 3600; ++s)
        writer.writeData(second);
    return writer.close();
}

// Milliseconds of copying the file at `from` to a new file at `to` with one sync.
double plainCopyMs(const QString &from, const QString &to)
{
    QElapsedTimer t;
    t.start();
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (in < 0 || out < 0)
        return -1;
    std::vector<char> piece(1 << 20);
    for (ssize_t n = 0; (n = ::read(in, piece.data(), piece.size())) > 0;) {
        if (::write(out, piece.data(), size_t(n)) != n)
            return -1;
    }
    ::fdatasync(out);
    ::close(in);
    ::close(out);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QStringList args = app.arguments();
    const int hours = optionText(args, QStringLiteral("--hours"), QStringLiteral("24")).toInt();
    const QStringList rates = optionText(args, QStringLiteral("--rates"), QStringLiteral("250,1000")).split(',');
    QTemporaryDir temporary(optionText(args, QStringLiteral("--folder"), QDir::tempPath()) +
                            QStringLiteral("/bench_labelrewrite-XXXXXX"));
    QTemporaryDir journal;
    if (!temporary.isValid() || !journal.isValid())
        return 1;
    EdfLabelRewrite::setJournalFolder(journal.path());

    // The steps' times of the rewrite under way.
    QElapsedTimer clock;
    clock.start();
    qint64 stepNs[8] = {};
    EdfLabelRewrite::setStepHook(
        [&](EdfLabelRewrite::Step step, const QString &) { stepNs[int(step)] = clock.nsecsElapsed(); });
    const auto ms = [&](EdfLabelRewrite::Step from, EdfLabelRewrite::Step to) {
        return double(stepNs[int(to)] - stepNs[int(from)]) / 1e6;
    };

    std::printf("copy-back of the label rewrite, %d h of two leads\n", hours);
    for (const QString &rateText : rates) {
        const int rate = rateText.toInt();
        for (const QString &ending : {QStringLiteral(".edf"), QStringLiteral(".raw.bdf")}) {
            const QString path = temporary.filePath(QStringLiteral("r%1%2").arg(rate).arg(ending));
            if (!record(path, hours, rate))
                return 1;
            const int folderFd = FileUtilities::openFolder(temporary.path());
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            if (folderFd < 0 || fd < 0)
                return 1;
            const EdfLabelRewrite::Record rec{fd, folderFd, QFile::encodeName(QFileInfo(path).fileName()), path};
            const QList<EdfLabelRewrite::Label> labels{{0, -1, "Start"}, {36000000, -1, "Event"}};
            std::vector<EdfLabelRewrite::Journal> described = EdfLabelRewrite::Journal::describe({{rec, labels}});
            QString reason;
            // One annotation signal more than the recording's: every data record moves.
            if (described.size() != 1 || !EdfLabelRewrite::rewrite(rec, labels, EDFWriter::kAnnotationSignals + 1,
                                                                   &described.front(), &reason)) {
                std::printf("rewrite failed: %s\n", qPrintable(reason));
                return 1;
            }
            described.front().remove();
            ::close(fd);
            ::close(folderFd);
            const double baseline = plainCopyMs(path, path + QStringLiteral(".plain"));
            QFile::remove(path + QStringLiteral(".plain"));
            const double window = ms(EdfLabelRewrite::Step::CopyNamed, EdfLabelRewrite::Step::CopiedIn);
            std::printf("%4d Hz %-8s %7.1f MB: no record for %8.1f ms (room and tail %7.1f ms, front %7.1f ms, "
                        "sync included)  %.2fx a plain copy (%8.1f ms); the copy made in %8.1f ms before\n",
                        rate, qPrintable(ending), double(QFileInfo(path).size()) / 1e6, window,
                        ms(EdfLabelRewrite::Step::CopyNamed, EdfLabelRewrite::Step::TailGrown),
                        ms(EdfLabelRewrite::Step::TailGrown, EdfLabelRewrite::Step::CopiedIn), window / baseline,
                        baseline, ms(EdfLabelRewrite::Step::CopyMade, EdfLabelRewrite::Step::CopyWritten));
            QFile::remove(path);
        }
    }
    return 0;
}
