#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

// The small layer between the program and the services of the operating
// system: the documents folder, the trash, revealing a file in the file
// manager, facts about the system, the start-up permission reset and the
// programs the desktop session starts at login.
// Everything that starts another program or talks to the desktop goes
// through a replaceable launcher, so that tests can watch it instead.
class Platform
{
public:
    struct ProcessResult
    {
        bool started = false;  // the program could be started
        bool finished = false; // it ended within the time allowed
        int exitCode = -1;     // its exit code; -1 unless it ended normally
        QByteArray standardOutput;
        QByteArray standardError;

        bool succeeded() const { return started && finished && exitCode == 0; }
    };

    // Starts programs and asks the desktop for services. The default one does
    // it for real; a test installs its own with setLauncher().
    class Launcher
    {
    public:
        virtual ~Launcher();
        // Runs a program with an argument list (never through a shell string) and waits for it.
        virtual ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs);
        // Starts a program that outlives this one.
        virtual bool startDetached(const QString &program, const QStringList &arguments);
        // The freedesktop file-manager call org.freedesktop.FileManager1.ShowItems on the session bus.
        virtual bool showItemsInFileManager(const QStringList &uris);
        // Opens a URL with the desktop's default handler.
        virtual bool openUrl(const QUrl &url);
    };

    Platform() = delete;

    // The launcher in use; never null.
    static Launcher *launcher();
    // Replaces the launcher (not owned); nullptr restores the default one.
    static void setLauncher(Launcher *launcher);

    // The user's documents folder.
    static QString documentsFolder();

    // Moves a file or folder to the system trash. On success the path inside
    // the trash is stored in pathInTrash when it is given.
    static bool moveToTrash(const QString &path, QString *pathInTrash = nullptr);

    // Shows a file or folder in the system file manager, selected when the
    // file manager can do it; otherwise opens the folder holding it.
    // Returns whether something was shown.
    static bool revealInFileManager(const QString &path);

    // Opens a folder in the file manager: the path itself when it is a folder,
    // else the folder that holds it.
    static bool openFolder(const QString &path);

    // Arguments of "/usr/bin/osascript" for revealing a path in the Finder. The
    // path is passed to the script as its argument, never pasted into its text.
    static QStringList finderRevealArguments(const QString &path);

    // Starts a program detached from this one (through the launcher).
    static bool startDetached(const QString &program, const QStringList &arguments);

    // Facts about the operating system.
    static QString productType(); // "debian", "ubuntu", "macos", ...
    static QString kernelType();  // "linux", "darwin", ...
    static QString osName();      // "Debian GNU/Linux 12 (bookworm)", "macOS Sonoma", ...
    static QString osVersion();   // "12", "14.2.1", ...

    // At start-up on macOS, resets the privacy permissions of the program's
    // bundle identifier ("tccutil reset All"), waiting at most 30 s. Elsewhere
    // it runs nothing and returns a result with started false.
    static ProcessResult resetPrivacyPermissions(const QString &bundleIdentifier);
    // The "/usr/bin/tccutil" arguments of that reset: "reset", "All", the identifier.
    static QStringList privacyResetArguments(const QString &bundleIdentifier);

    // Start-up entries: programs the desktop session starts when the user
    // logs in, one command per entry name. On Linux an entry is the
    // freedesktop autostart file "<XDG_CONFIG_HOME>/autostart/<name>.desktop"
    // whose Exec line holds the command; on Windows a value under the
    // machine's Run key. Elsewhere there are none: reads give nothing and
    // writes fail.
    //
    // The command that starts a program file, quoted as the entry wants it:
    // a Desktop Entry argument on Linux, the path in double quotes on Windows.
    static QString autostartCommand(const QString &programPath);
    // The command stored under the name; invalid when there is no such entry.
    static QVariant autostartEntry(const QString &name);
    // Writes (or replaces) the entry. Returns whether it was written.
    static bool setAutostartEntry(const QString &name, const QString &command);
    // Removes the entry. Returns whether no entry of that name is left.
    static bool removeAutostartEntry(const QString &name);
    // The file of an entry on Linux (empty elsewhere).
    static QString autostartFile(const QString &name);
};
