#include "browser/RecordInProgress.h"

#include "app/CorvaneModel.h"
#include "core/RizevuCore.h"
#include "foundation/AppHelper.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace RecordInProgress {

namespace {

RizevuCore *recordingCore()
{
    CorvaneModel *model = CorvaneModel::Instance();
    RizevuCore *core = model ? model->core() : nullptr;
    return core && core->isRecording() ? core : nullptr;
}

} // namespace

bool contains(const QString &path)
{
    RizevuCore *core = recordingCore();
    return core && core->isPartOfRecording(path);
}

bool containsAny(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (contains(path))
            return true;
    }
    return false;
}

QString recordName()
{
    RizevuCore *core = recordingCore();
    return core ? QFileInfo(core->lastRecordFileName()).fileName() : QString();
}

bool refuse(const QStringList &paths, const QString &title)
{
    if (!containsAny(paths))
        return false;
    AppHelper::warningMessage(QCoreApplication::translate("RecordInProgress",
                                                          "\"%1\" is being recorded. Until the recording has stopped, "
                                                          "its files and the folders that hold them cannot be changed.")
                                  .arg(recordName()),
                              title, QMessageBox::Warning);
    return true;
}

} // namespace RecordInProgress
