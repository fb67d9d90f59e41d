#include "browser/RecordInProgress.h"

#include "app/CorvaneModel.h"
#include "core/RizevuCore.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>

namespace RecordInProgress {

namespace {

RizevuCore *recordingCore()
{
    CorvaneModel *model = CorvaneModel::Instance();
    RizevuCore *core = model ? model->core() : nullptr;
    return core && core->isRecording() ? core : nullptr;
}

QString beingRecordedText()
{
    return QCoreApplication::translate("RecordInProgress",
                                       "\"%1\" is being recorded. Until the recording has stopped, "
                                       "its files and the folders that hold them cannot be changed.")
        .arg(recordName());
}

QList<const WriteScope *> &scopes()
{
    static QList<const WriteScope *> open;
    return open;
}

QString refusalOf(const QString &path)
{
    if (contains(path))
        return beingRecordedText();
    const QList<const WriteScope *> &open = scopes();
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        const QString text = (*it)->refusal(path);
        if (!text.isEmpty())
            return text;
    }
    return QString();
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
    AppHelper::warningMessage(beingRecordedText(), title, QMessageBox::Warning);
    return true;
}

QStringList touchedFiles(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return {path};
    QStringList files = RecordFileGroup(path).paths();
    if (!files.contains(path))
        files.prepend(path);
    return files;
}

QStringList touchedByMove(const QString &path, const QString &targetFolder)
{
    const QStringList files = touchedFiles(path);
    QStringList result = files;
    for (const QString &file : files)
        result << targetFolder + QLatin1Char('/') + QFileInfo(file).fileName();
    return result;
}

QString writeRefusal(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QString refusal = refusalOf(path);
    if (!refusal.isEmpty())
        return refusal;
    // Through a symbolic link the file it leads to is written.
    const QString destination = FileUtilities::writeDestination(path);
    if (!destination.isEmpty() && destination != QFileInfo(path).absoluteFilePath())
        return refusalOf(destination);
    return QString();
}

bool refuseWrite(const QString &path, const QString &title)
{
    const QString refusal = writeRefusal(path);
    if (refusal.isEmpty())
        return false;
    AppHelper::warningMessage(refusal, title, QMessageBox::Warning);
    return true;
}

void installWriteGuard()
{
    FileUtilities::setWriteGuard(&writeRefusal);
}

WriteScope::WriteScope(Check check) : m_check(std::move(check))
{
    scopes().append(this);
}

WriteScope::~WriteScope()
{
    scopes().removeOne(this);
}

} // namespace RecordInProgress
