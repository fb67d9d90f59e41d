#pragma once
// Another program that records into the records folder: it writes an EDF+C
// file of 1 s data records, one every half second, each in two halves a
// quarter of a second apart, its header saying -1 data records or brought
// up to date every third record, with or without O_APPEND. Run in a child process; expected() is
// the file as it leaves it. PacedRecorder runs it in a child process at the
// pace of the test's own rounds instead.

#include "KrFileSetups.h"

#include <QByteArray>
#include <QList>

#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krtest {

// It writes one 250 Hz signal and an annotation signal.
struct OtherRecorder
{
    static constexpr int kSamples = 250;
    static constexpr int kAnnotationBytes = 60;
    bool append = false;
    bool updates = false;
    int records = 8; // data records written, one every half second

    QByteArray header(qint64 count) const
    {
        QByteArray h = QByteArray("0").leftJustified(8, ' ') + QByteArray("X X X X").leftJustified(80, ' ') +
                       QByteArray("Startdate 01-JAN-2024 X X X").leftJustified(80, ' ') + "01.01.24" +
                       "10.00.00" + QByteArray::number(256 * 3).leftJustified(8, ' ') +
                       QByteArray("EDF+C").leftJustified(44, ' ') + QByteArray::number(count).leftJustified(8, ' ') +
                       QByteArray("1").leftJustified(8, ' ') + QByteArray("2").leftJustified(4, ' ');
        const QList<QByteArray> fields[] = {{"ECG", "EDF Annotations"}, {"", ""}, {"uV", ""}, {"-3200", "-1"},
                                            {"3200", "1"}, {"-32768", "-32768"}, {"32767", "32767"}, {"", ""}};
        const int widths[] = {16, 80, 8, 8, 8, 8, 8, 80};
        for (int f = 0; f < 8; ++f)
            for (const QByteArray &v : fields[f])
                h += v.leftJustified(widths[f], ' ');
        h += QByteArray::number(kSamples).leftJustified(8, ' ') +
             QByteArray::number(kAnnotationBytes / 2).leftJustified(8, ' ') + QByteArray(64, ' ');
        return h;
    }
    static QByteArray record(int r)
    {
        QByteArray bytes;
        for (int k = 0; k < kSamples; ++k) {
            const qint16 v = qint16((r * kSamples + k) % 2000 - 1000);
            bytes += char(v & 0xff);
            bytes += char((v >> 8) & 0xff);
        }
        QByteArray tal = "+" + QByteArray::number(r) + "\x14\x14";
        return bytes + tal + QByteArray(kAnnotationBytes - tal.size(), '\0');
    }
    // The file as the recorder leaves it.
    QByteArray expected() const
    {
        QByteArray bytes = header(updates ? records / 3 * 3 : -1);
        for (int r = 0; r < records; ++r)
            bytes += record(r);
        return bytes;
    }
    // Runs in a child process. With a pace (the reading end of a pipe), it
    // writes each half data record after a byte came through it instead of
    // a quarter of a second after the last.
    [[noreturn]] void run(const QByteArray &path, int pace = -1) const
    {
        auto next = [pace] {
            char go = 0;
            if (pace < 0)
                ::usleep(250000);
            else if (::read(pace, &go, 1) != 1)
                ::_exit(5);
        };
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (append ? O_APPEND : 0),
                              0644);
        const int headerFd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || headerFd < 0)
            ::_exit(2);
        auto put = [fd](const QByteArray &bytes) {
            if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                ::_exit(3);
        };
        put(header(-1));
        for (int r = 0; r < records; ++r) {
            const QByteArray bytes = record(r);
            put(bytes.left(bytes.size() / 2));
            next();
            put(bytes.mid(bytes.size() / 2));
            if (updates && (r + 1) % 3 == 0) {
                const QByteArray count = QByteArray::number(r + 1).leftJustified(8, ' ');
                if (::pwrite(headerFd, count.constData(), 8, 236) != 8)
                    ::_exit(4);
            }
            next();
        }
        ::_exit(0);
    }
};

// The other recorder in a child process of its own (made by forkAlone),
// writing as fast as the test goes round: each step() lets it write its
// next half data record (and the header's count after it), however long
// the test's work between two steps takes on a loaded machine, so that
// every round of the test meets a file that has just grown. It is killed
// if the test ends before it does.
class PacedRecorder
{
public:
    PacedRecorder(const OtherRecorder &recorder, const QString &path) : m_recorder(recorder)
    {
        int pace[2] = {-1, -1};
        if (::pipe2(pace, O_CLOEXEC) != 0)
            return;
        m_child = forkAlone();
        if (m_child == 0) {
            ::close(pace[1]);
            recorder.run(QFile::encodeName(path), pace[0]);
        }
        ::close(pace[0]);
        m_pace = pace[1];
    }
    ~PacedRecorder()
    {
        if (m_pace >= 0)
            ::close(m_pace);
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    PacedRecorder(const PacedRecorder &) = delete;
    PacedRecorder &operator=(const PacedRecorder &) = delete;

    bool started() const { return m_child > 0 && m_pace >= 0; }
    // How many steps it takes until the recorder has written all.
    int steps() const { return 2 * m_recorder.records; }
    // Lets the recorder write its next half data record.
    bool step()
    {
        const char go = 1;
        return m_pace >= 0 && ::write(m_pace, &go, 1) == 1;
    }
    // Waits until the recorder has ended (one still waiting for a step ends
    // at once, unfinished); true when it wrote all it had to.
    bool finished()
    {
        if (m_pace >= 0)
            ::close(m_pace);
        m_pace = -1;
        int status = 0;
        const bool ended = m_child > 0 && ::waitpid(m_child, &status, 0) == m_child;
        m_child = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    OtherRecorder m_recorder;
    pid_t m_child = -1;
    int m_pace = -1;
};

} // namespace krtest
