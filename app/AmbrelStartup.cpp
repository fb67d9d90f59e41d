/*
 * Runs the program's start around a lock on the data folder: a splash, the interface language read
 * from the settings file before any settings object exists, then the folder's guard. While another
 * copy holds the folder, a 50 ms timer inside a local event loop retries the lock and looks at
 * that copy, until the lock is taken or fails, that copy shows a window, the wait runs out or the
 * user stops it. Problems are kept in members and told by finishSplash() as queued boxes over the
 * main window. restart() hands this process's id to the new copy through an environment variable
 * that start() reads and clears.
 */
#include "app/AmbrelStartup.h"

#include "app/CorvaneModel.h"
#include "app/FontableWidget.h"
#include "app/ProgramEnding.h"
#include "app/settings/BaseCorvaneSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/FileReport.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "foundation/UnreadFile.h"
#include "kit/StyleHelper.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPainter>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <utility>

namespace {

// Whether the process still exists (a process of another user counts).
bool processRuns(qint64 pid)
{
    // Signal 0 sends nothing and only checks the process; EPERM means it exists but belongs to
    // another user. A pid of 0 or less is refused because kill() would then address a process
    // group.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString nativeFolder(const QString &folder)
{
    return QDir::toNativeSeparators(folder);
}

struct AmbrelStartupText
{
    // Gives tr() the context "AmbrelStartup" outside any class, the same context that the
    // translate calls here use.
    Q_DECLARE_TR_FUNCTIONS(AmbrelStartup)
};

QString windowOpenText(const QString &folder)
{
    return QCoreApplication::translate(
               "AmbrelStartup", "Another copy of the program is already working with the data folder\r\n%1\r\n\r\n"
                                "Only one copy can work with it at a time: use the window that is open, "
                                "or close it and start the program again.")
        .arg(nativeFolder(folder));
}

QString silentCopyText(const QString &folder, int waitedMs)
{
    return QCoreApplication::translate("AmbrelStartup",
                                       "Another copy of the program has held the data folder\r\n%1\r\nfor %2 seconds "
                                       "without a window open: it does not answer.\r\n\r\n"
                                       "End that copy, or wait until it has ended, and start the program again.")
        .arg(nativeFolder(folder))
        .arg(qMax(1, (waitedMs + 500) / 1000));
}

// What the box of a start that waits says: whom it waits for, and what it
// saw of that copy.
QString waitingText(const QString &folder, bool restarting, bool windowOpen)
{
    // Three cases: the restarting copy with its window still up, the restarting copy without one,
    // and any other copy without a window. A copy that is not restarting and has its window open
    // ends the wait before a box shows.
    if (restarting && windowOpen)
        return QCoreApplication::translate("AmbrelStartup",
                                           "Waiting for the copy of the program that is being restarted to end.\r\n\r\n"
                                           "It holds the data folder\r\n%1\r\nand its window is still open.")
            .arg(nativeFolder(folder));
    if (restarting)
        return QCoreApplication::translate("AmbrelStartup",
                                           "Waiting for the copy of the program that is being restarted to end.\r\n\r\n"
                                           "It holds the data folder\r\n%1\r\nbut has no window open: it is "
                                           "ending, or it does not answer.")
            .arg(nativeFolder(folder));
    return QCoreApplication::translate("AmbrelStartup",
                                       "Waiting for another copy of the program to start or to end.\r\n\r\n"
                                       "It holds the data folder\r\n%1\r\nbut has no window open: it is still "
                                       "starting or already ending, or it does not answer.")
        .arg(nativeFolder(folder));
}

} // namespace

const QString AmbrelStartup::bundleIdentifier = QStringLiteral("com.tarvix.ambrel");

void AmbrelStartup::resetPrivacyPermissions()
{
    const Platform::ProcessResult result = Platform::resetPrivacyPermissions(bundleIdentifier);
    // A command that never started leaves no output to log; otherwise both streams are logged
    // whatever the command's outcome.
    if (!result.started)
        return;
    qDebug() << "o" << result.standardOutput;
    qDebug() << "e" << result.standardError;
}

QString AmbrelStartup::dataFolder()
{
    return Platform::documentsFolder() + QStringLiteral("/Tarvix/Ambrel/");
}

QString AmbrelStartup::scanLanguage(const QString &settingsPath, const QString &candidate)
{
    // Read as the settings read themselves: a pipe, a device or another
    // user's link at the name is refused at once, and no more than a
    // settings file ever holds is read.
    QByteArray bytes;
    QString why;
    if (!FileUtilities::readWholeFile(settingsPath, &bytes, &why)) {
        // Only a name that exists, or is a link even if dangling, earns a debug line; a missing
        // settings file is the usual first start.
        if (QFileInfo::exists(settingsPath) || QFileInfo(settingsPath).isSymLink())
            qDebug().noquote() << "The settings file is not read for the language:" << why;
        return candidate;
    }
    const QString text = QString::fromUtf8(bytes);
    const QString tag = QStringLiteral("<Language>");
    const qsizetype start = text.indexOf(tag);
    if (start <= 0)
        return candidate;
    const qsizetype from = start + tag.size();
    // The value ends at the next closing tag of any element, so "<Language>de_DE</Language>"
    // yields "de_DE".
    const qsizetype end = text.indexOf(QLatin1String("</"), from);
    const QString value = end < 0 ? text.mid(from) : text.mid(from, end - from);
    // The size of 5 and the "_" admit only codes shaped like "xx_YY" before LanguageContext is
    // asked.
    if (value.size() == 5 && value.contains(QLatin1Char('_')) && LanguageContext::hasLanguage(value))
        return value;
    return candidate;
}

QPixmap AmbrelStartup::splashPixmap()
{
    QPixmap pixmap(QStringLiteral(":/Images/ambrel-splash.png"));
    QPainter painter(&pixmap);
    painter.setPen(QColor(QStringLiteral("#CCCCCC")));
    // The corners are inclusive: on a 600x400 pixmap the band is (0,316) to (547,335).
    const QRect band(QPoint(0, pixmap.height() - 84), QPoint(pixmap.width() - 53, pixmap.height() - 65));
    painter.drawText(band, Qt::AlignRight, AppHelper::appVersion(true));
    painter.end();
    return pixmap;
}

AmbrelStartup::AmbrelStartup() = default;

AmbrelStartup::~AmbrelStartup() = default;

void AmbrelStartup::installQtTranslations()
{
    // Qt's widgets in the program (its file dialogs, the message boxes'
    // standard buttons) speak the language chosen in the program, not the
    // system's: Qt's base catalogue comes with each language the program
    // installs, at the start and at a change of language.
    LanguageContext::setQtCatalogues(QLibraryInfo::path(QLibraryInfo::TranslationsPath), {QStringLiteral("qtbase")});
}

CorvaneModel *AmbrelStartup::start()
{
    // Style and default font come before any widget, the splash included, is made.
    StyleHelper::InstallLook(); // fonts, style and theme files, accent colour
    FontableWidget::defaultFamily = QStringLiteral("Roboto Condensed");
    FontableWidget::defaultSize = 12;

    m_splash = std::make_unique<QSplashScreen>(splashPixmap());
    m_splash->show();

    const QString folder = dataFolder();
    FileUtilities::createIfNotExists(folder);
    installQtTranslations();
    BaseCorvaneSettings::settingsFilePath = folder + QStringLiteral("Settings.xml");
    LanguageContext::setLanguage(scanLanguage(BaseCorvaneSettings::settingsFilePath, LanguageContext::systemLanguage()));

    QString error;
    // The lock is tried once before the restart variable is read; only a folder held elsewhere
    // leads to the wait.
    DataFolderGuard::Result locked = m_guard.take(folder, &error);
    // Started by restart(): the copy that started it is on its way out.
    const qint64 previous = qEnvironmentVariableIntValue(restartVariable);
    // Cleared at once, so that no process started later from this one inherits the id and waits
    // for a copy that is gone.
    qunsetenv(restartVariable);
    OtherCopy other = OtherCopy::None;
    if (locked == DataFolderGuard::Result::HeldElsewhere)
        locked = waitForOtherCopy(folder, previous, &error, &other);
    switch (locked) {
    case DataFolderGuard::Result::Taken:
        break;
    case DataFolderGuard::Result::HeldElsewhere:
        qWarning() << "Another copy of the program works on" << folder;
        m_splash->close();
        // When the user stopped the wait, the start ends without a box.
        if (other == OtherCopy::Stopped) {
            qWarning() << "Stopped waiting for the other copy of the program";
            return nullptr;
        }
        // Silent means the other copy held the folder without a window for the whole wait;
        // otherwise its window is open.
        AppHelper::warningMessage(
            other == OtherCopy::Silent ? silentCopyText(folder, waitForOtherCopyMs) : windowOpenText(folder),
            QCoreApplication::translate("AmbrelStartup", "The program is already running"), QMessageBox::Warning);
        return nullptr;
    // Without a lock the start goes on; the reason is kept so that finishSplash() can tell it over
    // the window.
    case DataFolderGuard::Result::NoLock:
        qWarning() << "The data folder cannot be locked:" << m_guard.lockedFolder() << error;
        m_tellNoLock = true;
        m_noLockReason = error;
        break;
    }

    auto *model = new CorvaneModel(folder, nullptr);
    // A settings file that is there but could not be read is told once the
    // window shows; the saves it refuses meanwhile tell nothing more.
    const QString unread = model->settings() ? model->settings()->readError() : QString();
    if (!unread.isEmpty()) {
        m_unreadSettings = model->settings()->getFilepath();
        m_unreadSettingsReason = unread;
        FileReport::failureTold(m_unreadSettings);
    }
    return model;
}

DataFolderGuard::Result AmbrelStartup::waitForOtherCopy(const QString &folder, qint64 previous, QString *error,
                                                        OtherCopy *other)
{
    // Starts as held: if the first look already ends the wait, the lock was not retried and is
    // reported held.
    DataFolderGuard::Result locked = DataFolderGuard::Result::HeldElsewhere;
    QElapsedTimer waited;
    waited.start();
    // A local event loop lets the box and its button work while the start waits.
    QEventLoop loop;
    std::unique_ptr<QMessageBox> box;
    // One look at the other copy: true once the wait is over.
    const auto look = [&] {
        // A previous pid of 0 (no restart) never counts as restarting. The restarting copy is
        // waited for even while its window is still open.
        const bool restarting = previous > 0 && processRuns(previous);
        const bool windowOpen = m_guard.windowOpenElsewhere();
        if (!restarting && windowOpen) {
            *other = OtherCopy::WindowOpen;
            return true;
        }
        // At the limit, a copy whose window is open ends as WindowOpen and one without a window
        // ends as Silent, whether it restarts or not.
        if (waited.elapsed() >= waitForOtherCopyMs) {
            *other = windowOpen ? OtherCopy::WindowOpen : OtherCopy::Silent;
            return true;
        }
        // For the first 2000 ms nothing shows, so a short wait passes behind the splash.
        if (waited.elapsed() < waitBoxAfterMs)
            return false;
        const QString text = waitingText(folder, restarting, windowOpen);
        if (!box) {
            // Over nothing: no window of this copy exists yet, and the splash
            // steps aside while it waits.
            box = std::make_unique<QMessageBox>();
            box->setObjectName(QStringLiteral("waitingForOtherCopy"));
            box->setIcon(QMessageBox::Information);
            box->setWindowTitle(
                QCoreApplication::translate("AmbrelStartup", "Waiting for the other copy of the program"));
            box->addButton(QCoreApplication::translate("AmbrelStartup", "Stop waiting"), QMessageBox::RejectRole);
            box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
            box->setWindowModality(Qt::NonModal);
            // Any end of the box, through its button or by closing it, marks the wait as stopped
            // and leaves the loop.
            QObject::connect(box.get(), &QDialog::finished, &loop, [other, &loop] {
                *other = OtherCopy::Stopped;
                loop.quit();
            });
        }
        // The text is set and logged only when it changes, so the 50 ms ticks do not flood the
        // log.
        if (box->text() != text) {
            box->setText(text);
            qWarning().noquote() << "Waiting for the other copy of the program:" << text;
        }
        if (!box->isVisible()) {
            m_splash->hide();
            box->show();
        }
        return false;
    };
    QTimer tick;
    tick.setInterval(50);
    // Each tick retries the lock first, so the wait ends as soon as the lock is taken or fails as
    // NoLock; only a folder still held leads to a look.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        locked = m_guard.take(folder, error);
        if (locked != DataFolderGuard::Result::HeldElsewhere || look())
            loop.quit();
    });
    // One look before the timer runs: a copy with its window open ends the wait without a retry.
    if (look())
        return locked;
    tick.start();
    loop.exec();
    tick.stop();
    if (box) {
        // After this, nothing the box emits reaches the loop or changes *other.
        QObject::disconnect(box.get(), &QDialog::finished, &loop, nullptr);
        box->hide();
    }
    if (*other == OtherCopy::Stopped)
        return DataFolderGuard::Result::HeldElsewhere;
    // The splash returns only when the start goes on, with the lock taken or with no lock at all.
    if (locked != DataFolderGuard::Result::HeldElsewhere)
        m_splash->show();
    return locked;
}

const char *const AmbrelStartup::restartVariable = "AMBREL_RESTART_OF";

void AmbrelStartup::restart()
{
    // The new copy inherits this process's environment, so the variable is set only for the
    // restart and removed from this process again.
    qputenv(restartVariable, QByteArray::number(QCoreApplication::applicationPid()));
    AppHelper::restart(QList<QString>());
    qunsetenv(restartVariable);
}

int AmbrelStartup::waitForOtherCopyMs = 60000;

const int AmbrelStartup::waitBoxAfterMs = 2000;

void AmbrelStartup::finishSplash(QWidget *window)
{
    // Without a splash, start() has not run, and there is nothing to close or tell.
    if (!m_splash)
        return;
    // QSplashScreen::finish() would wait for the window in the event loop,
    // where a message box of the start (a settings file that cannot be
    // written) comes up under the splash.
    m_splash->close();
    // A null window gets no boxes, and the kept problems stay untold.
    if (!window)
        return;
    if (m_tellNoLock) {
        // The flag is cleared and the values are copied before queueing, so a second call tells
        // nothing again and the lambda holds no pointer to this object.
        m_tellNoLock = false;
        const QString folder = QDir::toNativeSeparators(dataFolder());
        const QString reason = m_noLockReason;
        // With the window as context, the box runs once the event loop turns and is dropped if the
        // window goes first.
        QTimer::singleShot(0, window, [folder, reason] { tellNoLock(folder, reason); });
    }
    if (!m_unreadSettings.isEmpty()) {
        // Emptying the member makes sure that this box is queued only once.
        const QString path = std::exchange(m_unreadSettings, QString());
        const QString reason = m_unreadSettingsReason;
        QTimer::singleShot(0, window, [path, reason] { tellUnreadSettings(path, reason); });
    }
}

void AmbrelStartup::tellNoLock(const QString &folder, const QString &reason)
{
    AppHelper::warningMessage(
        QCoreApplication::translate("AmbrelStartup",
                                    "The data folder\r\n%1\r\ncannot be locked (%2).\r\n\r\n"
                                    "A second copy of the program started on it will not be noticed: "
                                    "keep only one copy of the program open.")
            .arg(folder, reason),
        QCoreApplication::translate("AmbrelStartup", "The data folder cannot be locked"), QMessageBox::Warning);
}

QString AmbrelStartup::unreadSettingsText(const QString &path, const QString &reason)
{
    // What stands there now, and what the user can do about it: a file of
    // theirs that they may not read is made readable (its settings are
    // kept), anything else is taken away.
    const UnreadFile::Look look = UnreadFile::at(path);
    const QString remedy = UnreadFile::remedy(look);
    QString then;
    // Three endings: with no remedy, only removing or renaming the thing helps; a remedy that
    // keeps the file means it is read at the next start; any other remedy means a new file at the
    // next change.
    if (remedy.isEmpty())
        then = AmbrelStartupText::tr("Once it is removed or renamed, the next change of a setting writes a new settings file.");
    else if (UnreadFile::remedyKeepsFile(look))
        then = remedy + QLatin1Char(' ') + AmbrelStartupText::tr("The program reads the settings from it at its next start.");
    else
        then = remedy + QLatin1Char(' ') + AmbrelStartupText::tr("The next change of a setting then writes a new settings file.");
    return AmbrelStartupText::tr("The settings could not be read: %1").arg(UnreadFile::reason(path, reason)) +
           QStringLiteral("\r\n\r\n") +
           AmbrelStartupText::tr("The program works with the default settings. What stands at that name is left as it is, so "
                "settings changed now hold only until the program ends.") +
           QStringLiteral("\r\n\r\n") + then;
}

void AmbrelStartup::tellUnreadSettings(const QString &path, const QString &reason)
{
    AppHelper::warningMessage(unreadSettingsText(path, reason),
                              QCoreApplication::translate("AmbrelStartup", "Settings not read"),
                              QMessageBox::Warning);
}

bool AmbrelStartup::closeOnTerminationSignals(QWidget *window)
{
    return ProgramEnding::closeOnTerminationSignals(window);
}
