/*
 * Carries out the shared test support. isolateHome() points HOME and the XDG folders at one
 * temporary folder kept until exit. partArguments() turns KR_TEST_PART into test function names,
 * using the test object's private slots for the "except" form. runPython() runs scripts of the
 * source tree with the configured interpreter. FileSizeLimit lowers the process's file-size limit
 * with SIGXFSZ ignored and puts both back when destroyed.
 */
#include "KrTest.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace krtest {

void isolateHome()
{
    // A function-local static: made on the first call and removed at exit, so later calls reuse
    // the same folder.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kr-test-home-XXXXXX"));
    const QByteArray path = QFile::encodeName(home.path());
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", path + "/Documents");
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
}

QStringList partArguments(const QObject &test, int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString part = qEnvironmentVariable("KR_TEST_PART");
    const qsizetype colon = part.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return arguments;
    // Functions named on the command line (not options or their values) win.
    for (int i = 1; i < arguments.size(); ++i) {
        // An argument names a function when it is not an option and does not follow one, so in "-o
        // out.txt" the "out.txt" is taken as the option's value.
        if (!arguments.at(i).startsWith(QLatin1Char('-')) &&
            !(i > 1 && arguments.at(i - 1).startsWith(QLatin1Char('-'))))
            return arguments;
    }
    const QString how = part.left(colon);
    const QStringList named = part.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Any prefix other than "only" is handled as "except".
    if (how == QLatin1String("only"))
        return arguments + named;
    const QStringList special{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                              QStringLiteral("init"), QStringLiteral("cleanup")};
    const QMetaObject *meta = test.metaObject();
    for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        const QString name = QString::fromLatin1(method.name());
        // For example, with "except:f" and private slots f, g, g_data and init, only g is added.
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || special.contains(name) || name.endsWith(QLatin1String("_data")) ||
            named.contains(name))
            continue;
        arguments << name;
    }
    return arguments;
}

QString sharedDataPath(const QString &relative)
{
    return QDir::cleanPath(QStringLiteral(KR_SHARED_DATA_DIR) + QLatin1Char('/') + relative);
}

bool havePython()
{
    const QString py = QStringLiteral(KR_PYTHON3);
    return !py.isEmpty() && QFileInfo::exists(py);
}

QByteArray runPython(const QString &script, const QStringList &args, int timeoutMs)
{
    QProcess p;
    // The script's errors go to the test's own error output, while its standard output is kept for
    // the return value.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KR_PYTHON3),
            QStringList{QStringLiteral(KR_SOURCE_DIR) + QLatin1Char('/') + script} + args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "python script failed:" << script << args << p.exitCode();
        return {};
    }
    return p.readAllStandardOutput();
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_previousLimit = limit.rlim_cur;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; a value above the hard limit makes setrlimit fail, leaving
    // m_active false.
    limit.rlim_cur = rlim_t(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit;
    if (m_active && getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = rlim_t(m_previousLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // When the constructor returned before saving a handler, SIG_DFL is set.
    std::signal(SIGXFSZ, m_previousHandler ? m_previousHandler : SIG_DFL);
}

} // namespace krtest
