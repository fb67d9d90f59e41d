#pragma once
// What the "Save changes" tests share: the sidecar a user left asking for
// the filters (or none), and the save as the record page makes it.

#include "KrFileSetups.h"

#include "analysis/Experiment.h"
#include "analysis/RecordPageActions.h"
#include "app/SidecarText.h"
#include "records/providers/EDFDataProvider.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace analysistest {

// A sidecar with ten peaks and, when `filtered`, the high-pass, low-pass and
// scale a user set; otherwise no filter.
inline QByteArray sidecarText(bool filtered)
{
    QList<double> peaks;
    for (int i = 0; i < 11; ++i)
        peaks << 500.0 + 800.0 * i;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<HPF>" + QByteArray(filtered ? "0.5" : "0") +
           "</HPF>\n<LPF>" + QByteArray(filtered ? "40" : "0") + "</LPF>\n<BSF>0</BSF>\n<Scale>" +
           QByteArray(filtered ? "2" : "1") + "</Scale>\n<RRData>" + SidecarText::rrDataText(peaks).toLatin1() +
           "</RRData>\n</Experiment>\n";
}

// "Save changes" of the open model as the page makes it, without the page;
// whether it was told done.
inline bool saveModelAsThePage(Experiment *experiment, const QString &record, QString *why = nullptr)
{
    return experiment->dataProvider()->saveChanges(
        QString(), why, RecordPageActions::saveCompanion(experiment, record, false, record));
}

// A process forked from the test that runs `body` as another user (with
// its group and one supplementary group; where they are the test's own,
// as the test) and talks with the test over two pipes: the test sends it
// commands, it answers each with a byte, and 'r' once it is ready. Closing
// the commands' pipe tells it to end.
class TalkingProcess
{
public:
    TalkingProcess(uid_t uid, gid_t gid, gid_t group, const std::function<int(TalkingProcess &)> &body)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_fromChild) != 0)
            return;
        m_pid = krtest::forkAlone();
        if (m_pid == 0) {
            ::close(m_toChild[1]);
            ::close(m_fromChild[0]);
            if ((gid != ::getegid() && (::setgroups(1, &group) != 0 || ::setresgid(gid, gid, gid) != 0)) ||
                (uid != ::geteuid() && ::setresuid(uid, uid, uid) != 0))
                ::_exit(90);
            ::_exit(body(*this));
        }
        ::close(m_toChild[0]);
        ::close(m_fromChild[1]);
        m_ready = m_pid > 0 && reply() == 'r';
    }
    ~TalkingProcess() { finish(); }
    TalkingProcess(const TalkingProcess &) = delete;
    TalkingProcess &operator=(const TalkingProcess &) = delete;

    // The test's side.
    bool isReady() const { return m_ready; }
    bool send(const QByteArray &bytes)
    {
        return ::write(m_toChild[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    char reply()
    {
        char r = '?';
        return ::read(m_fromChild[0], &r, 1) == 1 ? r : '?';
    }
    char ask(char command) { return send(QByteArray(1, command)) ? reply() : '?'; }
    // Tells it to end and waits for it; the byte it answered last, -1 for none.
    int finish()
    {
        if (m_pid <= 0)
            return -1;
        ::close(m_toChild[1]);
        unsigned char last = 0;
        const int answered = ::read(m_fromChild[0], &last, 1) == 1 ? last : -1;
        ::close(m_fromChild[0]);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return answered;
    }

    // The process's side: where its commands come from, and its answer.
    int commands() const { return m_toChild[0]; }
    void answer(char c)
    {
        if (::write(m_fromChild[1], &c, 1) != 1)
            ::_exit(92);
    }

private:
    pid_t m_pid = -1;
    int m_toChild[2] = {-1, -1};
    int m_fromChild[2] = {-1, -1};
    bool m_ready = false;
};

} // namespace analysistest
