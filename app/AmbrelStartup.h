#pragma once

#include "app/DataFolderGuard.h"

#include <QPixmap>
#include <QString>

#include <memory>

class CorvaneModel;
class QSplashScreen;
class QWidget;

// The program's start, in the order main() runs it:
//   resetPrivacyPermissions()  before the QApplication exists;
//   start()                    fonts and style, the analysis views' font, the
//                              splash, the data folder, Qt's translations, the
//                              settings path, the interface language, the
//                              data folder's guard, and the model (which may
//                              start a device search);
//   the main window on the model, then finishSplash(window) once it shows.
// Tests run start() without the event loop.
class AmbrelStartup
{
public:
    // The identifier under which macOS registers the application bundle.
    static const QString bundleIdentifier;

    // On macOS, resets the program's privacy permissions ("tccutil reset
    // All"), waiting up to 30 s, and writes the command's output and error
    // output to the debug output ("o" and "e" lines). Elsewhere nothing runs.
    // Never stops the start.
    static void resetPrivacyPermissions();

    // The user's documents folder + "/Tarvix/Ambrel/" (ends with "/").
    static QString dataFolder();

    // The interface language the settings file asks for: the value of its
    // first "<Language>" element (up to the next "</", or to the end of the
    // text) when it is five characters long, holds "_" and names a language
    // with translations; otherwise `candidate`. An element at the very start
    // of the file does not count, nor does a file that cannot be read. The
    // file is read as the settings are (FileUtilities::readWholeFile): what
    // that refuses (a pipe, a device, another user's link, a file larger than
    // any settings file) is not read, and the debug output says why.
    static QString scanLanguage(const QString &settingsPath, const QString &candidate);

    // ":/Images/ambrel-splash.png" with the full version text drawn right-aligned
    // in the band from 84 to 65 px above the bottom, ending 52 px inside the
    // right edge, in #CCCCCC and the application font.
    static QPixmap splashPixmap();

    AmbrelStartup();
    ~AmbrelStartup();

    // Starts the program anew and ends this copy (AppHelper::restart). The
    // new copy waits for this one to let go of the data folder (it ends
    // after its event loop: it stops a recording and writes its sidecar
    // first) instead of taking it for another copy at work.
    static void restart();
    // The environment variable that tells the new copy which process it
    // waits for.
    static const char *const restartVariable;

    // Everything between the application object and the main window (see the
    // class comment). Returns the model, created without parent: the main
    // window takes it over.
    //
    // One copy of the program at a time works on a data folder: its
    // settings, its records being recorded and analysed, their sidecars
    // (see DataFolderGuard). While another copy holds the folder with its
    // window open, a message says so and null is returned: nothing is
    // created, the program ends. A copy that holds it without a window (it
    // is still starting, or ending) is waited for, up to a minute; so is
    // the copy that started this one by restart(), window or not; a box
    // says so after a moment and offers to stop waiting. Where no
    // lock can be had, the start goes on and finishSplash() says once that
    // a second copy will not be noticed. The guard is held until this
    // object goes (the kernel lets go of it when the program dies).
    CorvaneModel *start();

    // Closes the splash now that `window` is shown (also when it is null),
    // before any event is processed, so that no message box that the event
    // loop brings up stands under the splash. Over the window, the boxes
    // that the start has to show follow from the event loop: the data
    // folder that cannot be locked, the settings file that could not be
    // read.
    void finishSplash(QWidget *window);

    // The message box that says that the data folder (in native spelling)
    // cannot be locked, and why.
    static void tellNoLock(const QString &folder, const QString &reason);

    // A settings file that is there but could not be read at the start (a
    // pipe, a device, a folder, another user's link, a file this user may
    // not read) is left as it is (see KRSettings::setLeavesUnreadFile):
    // the program works with the defaults and saves no setting while it is
    // there. The message box that says so, naming the file and why, once;
    // and its text.
    static void tellUnreadSettings(const QString &path, const QString &reason);
    static QString unreadSettingsText(const QString &path, const QString &reason);

    // SIGTERM, SIGINT and SIGHUP close `window` (see ProgramEnding).
    // Returns whether the signals are caught.
    static bool closeOnTerminationSignals(QWidget *window);

    // How long a start waits for a copy that holds the data folder without
    // a window, in ms.
    static int waitForOtherCopyMs;
    // After how long of that wait a box (over nothing: no window of this
    // copy exists yet) says that the start waits, what it saw of the other
    // copy (its window open, or none), with a button that stops waiting
    // and ends the start; in ms.
    static const int waitBoxAfterMs;

    QSplashScreen *splash() const { return m_splash.get(); }
    const DataFolderGuard &guard() const { return m_guard; }

private:
    // How a wait for another copy on the data folder ended, besides taking it.
    enum class OtherCopy
    {
        None,
        WindowOpen, // its window is open (and it does not end)
        Silent,     // it held the folder without a window all the time
        Stopped     // the user stopped waiting
    };

    static void installQtTranslations();
    // Waits for the copy that holds the data folder (see start()).
    DataFolderGuard::Result waitForOtherCopy(const QString &folder, qint64 previous, QString *error, OtherCopy *other);

    std::unique_ptr<QSplashScreen> m_splash;
    DataFolderGuard m_guard;
    // The data folder could not be locked, and why: told once the window shows.
    bool m_tellNoLock = false;
    QString m_noLockReason;
    // The settings file that could not be read, and why: told once the window shows.
    QString m_unreadSettings;
    QString m_unreadSettingsReason;
};
