#include "foundation/FileCopy.h"

#include "foundation/FileAccess.h"
#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <unistd.h>

namespace {

struct FileUtilitiesText
{
    Q_DECLARE_TR_FUNCTIONS(FileUtilities)
};

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool FileCopy::toNewFile(const QString &source, const QString &target, QString *error)
{
    QString why;
    const int fd = FileUtilities::openForReading(source, &why);
    if (fd < 0)
        return fail(error, why);
    const bool copied = toNewFile(fd, source, target, error);
    ::close(fd);
    return copied;
}

bool FileCopy::toNewFile(int fd, const QString &source, const QString &target, QString *error)
{
    const QString shownTarget = QDir::toNativeSeparators(target);
    const auto cannotWrite = [&](const QString &reason) {
        return fail(error, FileUtilitiesText::tr("The copy %1 cannot be written: %2").arg(shownTarget, reason));
    };
    StagedFile staged(target, FileAccess::of(fd).forCopy());
    if (!staged.isReady())
        return fail(error, staged.error());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer.data(), size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(error, FileUtilitiesText::tr("The file %1 cannot be read: %2")
                                   .arg(QDir::toNativeSeparators(source), FileUtilities::systemText(errno)));
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::write(staged.descriptor(), buffer.constData() + done, size_t(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return cannotWrite(FileUtilities::systemText(written < 0 ? errno : EIO));
            done += written;
        }
        at += n;
    }
    // Its access and its data on the disk first; then the name, which it
    // takes only while nothing is there.
    QString reason;
    if (!staged.prepare(&reason) || !staged.commitAsNew(target, &reason))
        return cannotWrite(reason);
    return true;
}
