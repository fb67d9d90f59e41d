#include "app/AmbrelStartup.h"

#include "app/CorvaneModel.h"
#include "app/FontableWidget.h"
#include "app/settings/BaseCorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "platform/Platform.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QSplashScreen>
#include <QWidget>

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

    return new CorvaneModel(folder, nullptr);
}

void AmbrelStartup::finishSplash(QWidget *window)
{
    if (!m_splash)
        return;
    if (window)
        m_splash->finish(window);
    else
        m_splash->close();
}

bool AmbrelStartup::closeOnTerminationSignals(QWidget *window)
{
    TerminationSignals *termination = TerminationSignals::instance();
    if (!window || !termination)
        return false;
    QObject::connect(termination, &TerminationSignals::received, window, [window](int number) {
        qWarning() << "Signal" << number << "received: the program closes";
        // The loop ends also when a dialog of the window runs its own loop.
        if (window->close())
            QCoreApplication::quit();
    });
    return TerminationSignals::install();
}
