#include "app/AmbrelStartup.h"

#include "app/CorvaneModel.h"
#include "app/FontableWidget.h"
#include "app/ProgramEnding.h"
#include "app/settings/BaseCorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>

namespace {

// Whether the process still exists (a process of another user counts).
bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

const QString AmbrelStartup::bundleIdentifier = QStringLiteral("com.tarvix.ambrel");

void AmbrelStartup::resetPrivacyPermissions()
{
    const Platform::ProcessResult result = Platform::resetPrivacyPermissions(bundleIdentifier);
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
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return candidate;
    const QString text = QString::fromUtf8(file.readAll());
    const QString tag = QStringLiteral("<Language>");
    const qsizetype start = text.indexOf(tag);
    if (start <= 0)
        return candidate;
    const qsizetype from = start + tag.size();
    const qsizetype end = text.indexOf(QLatin1String("</"), from);
    const QString value = end < 0 ? text.mid(from) : text.mid(from, end - from);
    if (value.size() == 5 && value.contains(QLatin1Char('_')) && LanguageContext::hasLanguage(value))
        return value;
    return candidate;
}

QPixmap AmbrelStartup::splashPixmap()
{
    QPixmap pixmap(QStringLiteral(":/Images/ambrel-splash.png"));
    QPainter painter(&pixmap);
    painter.setPen(QColor(QStringLiteral("#CCCCCC")));
    const QRect band(QPoint(0, pixmap.height() - 84), QPoint(pixmap.width() - 53, pixmap.height() - 65));
    painter.drawText(band, Qt::AlignRight, AppHelper::appVersion(true));
    painter.end();
    return pixmap;
}

AmbrelStartup::AmbrelStartup() = default;

AmbrelStartup::~AmbrelStartup() = default;

void AmbrelStartup::installQtTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (m_qtTranslator.load(QLocale::system(), QStringLiteral("qt"), QStringLiteral("_"), folder, QString()))
        QCoreApplication::installTranslator(&m_qtTranslator);
    if (m_qtBaseTranslator.load(QStringLiteral("qtbase_") + QLocale::system().name(), folder))
        QCoreApplication::installTranslator(&m_qtBaseTranslator);
}

CorvaneModel *AmbrelStartup::start()
{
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
    DataFolderGuard::Result locked = m_guard.take(folder, &error);
    // Started by restart(): the copy that started it is on its way out.
    const qint64 previous = qEnvironmentVariableIntValue(restartVariable);
    qunsetenv(restartVariable);
    QElapsedTimer waited;
    waited.start();
    while (locked == DataFolderGuard::Result::HeldElsewhere && waited.elapsed() < waitForOtherCopyMs) {
        const bool restarting = previous > 0 && processRuns(previous);
        if (!restarting && m_guard.windowOpenElsewhere())
            break;
        QThread::msleep(50);
        locked = m_guard.take(folder, &error);
    }
    switch (locked) {
    case DataFolderGuard::Result::Taken:
        break;
    case DataFolderGuard::Result::HeldElsewhere:
        qWarning() << "Another copy of the program works on" << folder;
        m_splash->close();
        AppHelper::warningMessage(
            QCoreApplication::translate("AmbrelStartup",
                                        "Another copy of the program is already working with the data folder\r\n%1\r\n\r\n"
                                        "Only one copy can work with it at a time: use the window that is open, "
                                        "or close it and start the program again.")
                .arg(QDir::toNativeSeparators(folder)),
            QCoreApplication::translate("AmbrelStartup", "The program is already running"), QMessageBox::Warning);
        return nullptr;
    case DataFolderGuard::Result::NoLock:
        qWarning() << "The data folder cannot be locked:" << m_guard.lockedFolder() << error;
        m_tellNoLock = true;
        m_noLockReason = error;
        break;
    }

    return new CorvaneModel(folder, nullptr);
}

const char *const AmbrelStartup::restartVariable = "AMBREL_RESTART_OF";

void AmbrelStartup::restart()
{
    qputenv(restartVariable, QByteArray::number(QCoreApplication::applicationPid()));
    AppHelper::restart(QList<QString>());
    qunsetenv(restartVariable);
}

int AmbrelStartup::waitForOtherCopyMs = 60000;

void AmbrelStartup::finishSplash(QWidget *window)
{
    if (!m_splash)
        return;
    // QSplashScreen::finish() would wait for the window in the event loop,
    // where a message box of the start (a settings file that cannot be
    // written) comes up under the splash.
    m_splash->close();
    if (!window || !m_tellNoLock)
        return;
    m_tellNoLock = false;
    const QString folder = QDir::toNativeSeparators(dataFolder());
    const QString reason = m_noLockReason;
    QTimer::singleShot(0, window, [folder, reason] { tellNoLock(folder, reason); });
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

bool AmbrelStartup::closeOnTerminationSignals(QWidget *window)
{
    return ProgramEnding::closeOnTerminationSignals(window);
}
