/*
 * Tests the Platform layer: the documents folder, moving files to the trash, revealing items in
 * the file manager, the argument lists built for Finder and tccutil, operating-system facts, and
 * the default process launcher. RecordingLauncher logs each request instead of carrying it out,
 * and LauncherScope installs it for one test. Those tests therefore check what would have been
 * started. The trash, OS-fact and default-launcher tests work against the real home directory,
 * temporary folders and real processes.
 */
#include "KrTest.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

// Records what would have been started instead of starting it.
class RecordingLauncher : public Platform::Launcher
{
public:
    // One recorded request: a tag for the kind of call (with the program appended for run and
    // detached) and the arguments it received.
    struct Call
    {
        QString what;
        QStringList arguments;
    };
    // Kept in call order, so tests can index it, e.g. the fallback path expects the open request
    // at position 1.
    QList<Call> calls;
    // Returned by showItemsInFileManager; setting it false makes revealInFileManager go on to its
    // fallback.
    bool fileManagerAnswers = true;

    // The timeout is ignored and a default-constructed ProcessResult is returned.
    Platform::ProcessResult run(const QString &program, const QStringList &arguments, int) override
    {
        calls.append({"run " + program, arguments});
        return {};
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        calls.append({"detached " + program, arguments});
        return true;
    }
    bool showItemsInFileManager(const QStringList &uris) override
    {
        calls.append({"ShowItems", uris});
        return fileManagerAnswers;
    }
    bool openUrl(const QUrl &url) override
    {
        calls.append({"open", {url.toString()}});
        return true;
    }
};

// Installs the launcher for its lifetime and passes nullptr to setLauncher on destruction;
// declared after the launcher, it is destroyed before it.
struct LauncherScope
{
    explicit LauncherScope(Platform::Launcher *l) { Platform::setLauncher(l); }
    ~LauncherScope() { Platform::setLauncher(nullptr); }
};

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void documentsFolderFollowsHome()
    {
        QCOMPARE(Platform::documentsFolder(), QDir::homePath() + "/Documents");
    }

    void moveToTrash()
    {
        // Made under the home directory, the same root as the expected trash location below.
        QTemporaryDir dir(QDir::homePath() + "/trash-test-XXXXXX");
        const QString file = dir.filePath("record.edf");
        {
            // The inner scope closes the file before it is moved.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("data");
        }
        QString inTrash;
        QVERIFY(Platform::moveToTrash(file, &inTrash));
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(inTrash));
        // In the user's trash, even on a first use when no trash folder exists yet.
        QCOMPARE(inTrash, QDir::homePath() + "/.local/share/Trash/files/record.edf");
        QVERIFY(QFile::exists(QDir::homePath() + "/.local/share/Trash/info/record.edf.trashinfo"));
        // Guards against the trash folders being created relative to the current working
        // directory.
        QVERIFY(!QFile::exists(QDir::current().filePath("files/record.edf")));

        // A missing file and an empty path must both fail, here without asking for the trash
        // location.
        QVERIFY(!Platform::moveToTrash(dir.filePath("missing.edf")));
        QVERIFY(!Platform::moveToTrash(QString()));
    }

    void revealUsesTheFileManagerCall()
    {
        RecordingLauncher launcher;
        LauncherScope scope(&launcher);
        QTemporaryDir dir;
        // The space, quotes and ampersand in the name check that the URI handed over is
        // percent-encoded, not raw text.
        const QString file = dir.filePath("a \"b\" & c.edf");
        QFile(file).open(QIODevice::WriteOnly);
        QVERIFY(Platform::revealInFileManager(file));
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls[0].what, QString("ShowItems"));
        QCOMPARE(launcher.calls[0].arguments, QStringList({QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}));
        QVERIFY(launcher.calls[0].arguments[0].startsWith("file:///"));
        QVERIFY(!launcher.calls[0].arguments[0].contains(' '));
    }

    void revealFallsBackToOpeningTheFolder_data()
    {
        QTest::addColumn<bool>("isFolder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    void revealFallsBackToOpeningTheFolder()
    {
        QFETCH(bool, isFolder);
        RecordingLauncher launcher;
        // The file manager refuses, so two calls are expected: ShowItems, then open.
        launcher.fileManagerAnswers = false;
        LauncherScope scope(&launcher);
        QTemporaryDir dir;
        QString target = dir.filePath("inner");
        if (isFolder) {
            QVERIFY(QDir().mkpath(target));
        } else {
            target = dir.filePath("x.edf");
            QFile(target).open(QIODevice::WriteOnly);
        }
        QVERIFY(Platform::revealInFileManager(target));
        QCOMPARE(launcher.calls.size(), 2);
        QCOMPARE(launcher.calls[1].what, QString("open"));
        // For a file, the containing folder is opened; for a folder, the folder itself. The URL
        // here uses default encoding, unlike ShowItems.
        const QString folder = isFolder ? target : dir.path();
        QCOMPARE(launcher.calls[1].arguments, QStringList({QUrl::fromLocalFile(folder).toString()}));
        QVERIFY(!Platform::revealInFileManager(QString()));
    }

    void finderScriptTakesThePathAsAnArgument()
    {
        // A path with a quote, newlines and "end tell" that would end the Finder block and add a
        // shell command if pasted into the script text.
        const QString path = "/tmp/x\" \nend tell\ndo shell script \"rm -rf ~\" --";
        const QStringList args = Platform::finderRevealArguments(path);
        QCOMPARE(args.last(), path);
        // Every entry before the path must pair "-e" with a script line, and no script line may
        // contain the path's text; the path travels only as the last argument.
        for (int i = 0; i + 1 < args.size(); i += 2) {
            QCOMPARE(args[i], QString("-e"));
            QVERIFY(!args[i + 1].contains("rm -rf"));
        }
        QVERIFY(args.contains("tell application \"Finder\""));
        QVERIFY(args.contains("activate"));
    }

    void privacyResetOnlyOnMacOS()
    {
        // The argument list is built the same way on every platform; only the launch is
        // macOS-only.
        QCOMPARE(Platform::privacyResetArguments("org.example.app"), QStringList({"reset", "All", "org.example.app"}));
        RecordingLauncher launcher;
        LauncherScope scope(&launcher);
        const Platform::ProcessResult r = Platform::resetPrivacyPermissions("org.example.app");
#ifdef Q_OS_MACOS
        // On macOS exactly one synchronous run of tccutil is requested.
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls[0].what, QString("run /usr/bin/tccutil"));
#else
        QVERIFY(launcher.calls.isEmpty());
        QVERIFY(!r.started);
#endif
    }

    void operatingSystemFacts()
    {
#ifdef Q_OS_LINUX
        // On Linux the facts mirror QSysInfo directly; elsewhere they only need to be non-empty.
        QCOMPARE(Platform::kernelType(), QString("linux"));
        QCOMPARE(Platform::osName(), QSysInfo::prettyProductName());
        QCOMPARE(Platform::osVersion(), QSysInfo::productVersion());
#endif
        QVERIFY(!Platform::osName().isEmpty());
        QVERIFY(!Platform::osVersion().isEmpty());
        QVERIFY(!Platform::productType().isEmpty());
    }

    void defaultLauncherRunsArgumentLists()
    {
        Platform::Launcher *launcher = Platform::launcher();
        // "sh" fills $0, and printf '%s' echoes $1 byte for byte. The output then equals "a b;
        // $(x)" only if it arrived as one argument, with no shell interpreting it; stderr receives
        // "err" and the exit code is 3.
        const Platform::ProcessResult r = launcher->run(
            "/bin/sh", {"-c", "printf '%s' \"$1\"; printf err >&2; exit 3", "sh", "a b; $(x)"}, 10000);
        QVERIFY(r.started);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.standardOutput, QByteArray("a b; $(x)"));
        QCOMPARE(r.standardError, QByteArray("err"));
        // A process that finished with exit code 3 does not count as succeeded.
        QVERIFY(!r.succeeded());
        // A program that cannot be executed reports started as false.
        const Platform::ProcessResult missing = launcher->run("/nonexistent/program", {}, 2000);
        QVERIFY(!missing.started);
    }
};

KR_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
