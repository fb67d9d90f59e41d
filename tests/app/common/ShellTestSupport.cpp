#include "ShellTestSupport.h"

#include "app/settings/BaseCorvaneSettings.h"

namespace krtest {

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

TempSettings::TempSettings()
    : m_saved(BaseCorvaneSettings::settingsFilePath)
{
    BaseCorvaneSettings::settingsFilePath = folder() + QStringLiteral("Settings.xml");
}

TempSettings::~TempSettings()
{
    BaseCorvaneSettings::settingsFilePath = m_saved;
}

} // namespace krtest
