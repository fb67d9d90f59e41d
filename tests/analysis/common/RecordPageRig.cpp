/*
 * Builds the application model over a new data folder inside a temporary directory and, when
 * asked, the record page on that model; the destructor takes them down in the reverse order. The
 * settings path is pointed at the new folder before any settings object exists, so the prepared
 * settings and the model use the same file. record100 places a copy of the MIT-BIH record under
 * any name in any folder.
 */
#include "RecordPageRig.h"

#include "MitBihFixture.h"

#include "KrUiTest.h"

#include "analysis/PageAmbrelViewRecord.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordInProgress.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace analysistest {

RecordPageRig::RecordPageRig(bool withPage, const Prepare &prepare)
{
    data = dir.path() + QStringLiteral("/Data/");
    QDir().mkpath(data);
    // This must come before the CorvaneSettings below is constructed, or it would open the default
    // settings file.
    BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
    {
        // The block ends the settings object before the model is created, so the model starts from
        // what `prepare` set.
        CorvaneSettings settings;
        settings.setStartDeviceSearchOnStartup(false);
        if (prepare)
            prepare(settings);
    }
    model = std::make_unique<CorvaneModel>(data);
    // As the program does.
    RecordInProgress::installWriteGuard();
    if (withPage)
        page = new PageAmbrelViewRecord(model.get(), nullptr);
    QCoreApplication::processEvents();
}

RecordPageRig::~RecordPageRig()
{
    // The page is built on the model, so it is deleted first. Clearing the write guard afterwards
    // undoes installWriteGuard from the constructor.
    delete page;
    model.reset();
    FileUtilities::setWriteGuard({});
    QCoreApplication::processEvents();
}

CorvaneSettings *RecordPageRig::settings() const
{
    return model->settings();
}

QString RecordPageRig::recordsFolder() const
{
    return model->recordsFolder();
}

QString RecordPageRig::record100(const QString &name, const QString &folder)
{
    const QString target = folder.isEmpty() ? recordsFolder() : folder;
    QDir().mkpath(target);
    // The fixture writes 100.edf and its sidecar; they are renamed when another name is wanted.
    const QString scratch = dir.path() + QStringLiteral("/mitbih-") + QString::number(qHash(target + name));
    QDir().mkpath(scratch);
    const QString made = mitBih100Record(scratch);
    if (made.isEmpty())
        return QString();
    const QString path = QDir(target).filePath(name);
    // QFile::rename does not replace an existing file, so any old record and sidecar under the
    // name are removed first.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".settings"));
    // The record is moved before its sidecar. If the second rename fails, the record stays moved,
    // but the result is still empty.
    if (!QFile::rename(made, path) ||
        !QFile::rename(made + QStringLiteral(".settings"), path + QStringLiteral(".settings")))
        return QString();
    return path;
}

void installEnglishLook()
{
    krtest::installLook();
    StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
    LanguageContext::setLanguage(QStringLiteral("en_US"));
}

void forgetDialogAnswers()
{
    AppHelper::setDialogAnswerer({});
    UserDialogs::setSaveFileName({});
    UserDialogs::setOpenFileName({});
}

} // namespace analysistest
