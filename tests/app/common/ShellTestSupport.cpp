/*
 * Builds the shell-test fixtures: a launcher that keeps the URLs and programs it is asked for and
 * reports success, a settings redirect that swaps the global settings file path for a temporary
 * folder's and puts the old one back, and a rig that writes the settings first and then builds
 * model and window. The rig's members are built in declared order, so the temporary settings
 * folder exists before m_data is taken from it.
 */
#include "ShellTestSupport.h"

#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "app/window/CorvaneMainWindow.h"

#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"

#include <QCoreApplication>

namespace krtest {

void startShellTest()
{
    StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
    LanguageContext::setLanguage(QStringLiteral("en_US"));
}

RecordingLauncher::RecordingLauncher()
{
    Platform::setLauncher(this);
}

RecordingLauncher::~RecordingLauncher()
{
    Platform::setLauncher(nullptr);
}

bool RecordingLauncher::openUrl(const QUrl &url)
{
    opened << url;
    return true;
}

bool RecordingLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    started << Start{program, arguments};
    return true;
}

// m_saved holds the path in force before this object, so nested redirects undo in reverse order.
TempSettings::TempSettings() : m_saved(BaseCorvaneSettings::settingsFilePath)
{
    BaseCorvaneSettings::settingsFilePath = folder() + QStringLiteral("Settings.xml");
}

TempSettings::~TempSettings()
{
    BaseCorvaneSettings::settingsFilePath = m_saved;
}

ShellRig::ShellRig(const Prepare &prepare) : m_data(m_settings.folder())
{
    {
        // This settings object ends with the block, before the model and window are made over the
        // same file.
        CorvaneSettings settings;
        settings.setStartDeviceSearchOnStartup(false);
        if (prepare)
            prepare(settings);
    }
    model = new CorvaneModel(m_data);
    window = new CorvaneMainWindow(model, nullptr);
    // Lets events queued while the window was built run before the test starts acting on it.
    QCoreApplication::processEvents();
}

ShellRig::~ShellRig()
{
    delete window;
}

CorvaneSettings *ShellRig::settings() const
{
    return model->settings();
}

} // namespace krtest
