#include "browser/ZipImport.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "foundation/PairedCommit.h"
#include "foundation/StagedFile.h"

#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

struct ZipImportText
{
    Q_DECLARE_TR_FUNCTIONS(ZipImport)
};

QString withoutSlash(const QString &name)
{
    return name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
}

// A record the tree lists: an EDF file (suffix in any case) that lies in no
// hidden folder (nor is hidden itself, as the program's temporary files are).
bool isListedRecord(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1Char('.')))
            return false;
    }
    return QFileInfo(relative).suffix().compare(QLatin1String("edf"), Qt::CaseInsensitive) == 0;
}

// A hidden folder of the import's own in the target: made there (0700),
// opened from the target's descriptor and held; removed at the end, while
// its name still names it and it is empty, unless kept.
class HiddenFolder
{
public:
    HiddenFolder(int targetFd, const QString &target, const char *prefix) : m_targetFd(targetFd)
    {
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            QByteArray name = prefix;
            for (int i = 0; i < 6; ++i)
                name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
            if (::mkdirat(targetFd, name.constData(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                return;
            }
            m_name = name;
            const int fd = ::openat(targetFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Only the folder just made: this user's, 0700 (where the file
            // system keeps modes) and empty.
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                ((st.st_mode & 0777) == 0700 || !keepsModes(fd)) && isEmpty(fd)) {
                m_fd = fd;
                m_identity = {st.st_dev, st.st_ino};
                m_path = target + QLatin1Char('/') + QFile::decodeName(name);
            } else if (fd >= 0) {
                ::close(fd);
            }
            return;
        }
    }
    ~HiddenFolder()
    {
        if (m_fd < 0)
            return;
        ::close(m_fd);
        if (!m_keep && !HeldFolders::removeIf(m_targetFd, m_name, m_identity, true))
            qDebug() << "ZipImport: the hidden folder is left:" << m_path;
    }
    HiddenFolder(const HiddenFolder &) = delete;
    HiddenFolder &operator=(const HiddenFolder &) = delete;

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    void keep() { m_keep = true; }

private:
    // Whether the file system gives every file the mode it was made with:
    // not FAT, exFAT or NTFS, which show the mode of the whole mount (and
    // its one owner), nor a FUSE mount, whose driver may do so too.
    static bool keepsModes(int fd)
    {
        struct statfs fs {};
        if (::fstatfs(fd, &fs) != 0)
            return true;
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x4d44UL:     // FAT
        case 0x2011BAB0UL: // exFAT
        case 0x5346544EUL: // NTFS
        case 0x7366746EUL: // NTFS (ntfs3)
        case 0x65735546UL: // FUSE
            return false;
        default:
            return true;
        }
    }

    static bool isEmpty(int fd)
    {
        const int copy = ::dup(fd);
        DIR *folder = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (!folder) {
            if (copy >= 0)
                ::close(copy);
            return false;
        }
        bool empty = true;
        while (const dirent *entry = ::readdir(folder)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                empty = false;
        }
        ::closedir(folder);
        return empty;
    }

    int m_targetFd;
    int m_fd = -1;
    QByteArray m_name;
    QString m_path;
    HeldFolders::Identity m_identity;
    bool m_keep = false;
};

} // namespace

ZipImport::ZipImport(const QString &archive, const QString &targetFolder)
    : m_archive(archive), m_target(QFileInfo(targetFolder).canonicalFilePath())
{}

ZipImport::~ZipImport()
{
    m_folders.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_targetFd >= 0)
        ::close(m_targetFd);
}

bool ZipImport::prepare()
{
    m_prepared = false;
    m_refused.clear();
    m_existing.clear();
    m_error.clear();
    if (m_target.isEmpty() || !QFileInfo(m_target).isDir()) {
        m_error = ZipImportText::tr("The target folder does not exist.");
        return false;
    }
    if (m_targetFd < 0) {
        m_targetFd = FileUtilities::openFolder(m_target, &m_error);
        if (m_targetFd < 0)
            return false;
    }
    m_folders = std::make_unique<HeldFolders>(m_targetFd, m_target);
    if (m_fd < 0)
        m_fd = ZipArchive::open(m_archive, &m_error);
    if (m_fd < 0 || !ZipArchive::entries(m_fd, m_archive, &m_entries, &m_error))
        return false;
    m_refused = ZipArchive::refusals(m_entries);
    // The temporary files of writes that went on in the folder that was
    // packed (half-written files, a filtered copy in use) stay out.
    m_entries.removeIf([](const ZipArchive::Entry &entry) {
        const bool leftOver = !entry.folder && StagedFile::isTemporaryName(QFileInfo(entry.name).fileName());
        if (leftOver)
            qDebug() << "ZipImport: left out" << entry.name;
        return leftOver;
    });
    QSet<QString> refusedNames;
    for (const ZipArchive::Refusal &refusal : std::as_const(m_refused))
        refusedNames.insert(refusal.entry);

    // Every part of a destination that exists already must be a real folder
    // of the target, opened from its parent as the import opens it; the
    // destination of a file must not be a folder.
    for (const ZipArchive::Entry &entry : std::as_const(m_entries)) {
        if (refusedNames.contains(entry.name))
            continue;
        const QString relative = withoutSlash(entry.name);
        const QStringList parts = relative.split(QLatin1Char('/'));
        const qsizetype folders = entry.folder ? parts.size() : parts.size() - 1;
        QString reason;
        int folderFd = m_folders->open(QString(), false);
        for (qsizetype i = 0; i < folders && folderFd >= 0; ++i) {
            const QString part = parts.mid(0, i + 1).join(QLatin1Char('/'));
            int code = 0;
            QString why;
            folderFd = m_folders->open(part, false, &why, &code);
            if (folderFd >= 0 || code == ENOENT)
                continue;
            if (code == ELOOP) {
                reason =
                    m_folders->leadsOutside(part)
                        ? ZipImportText::tr("%1 leads outside the target folder").arg(part)
                        : ZipImportText::tr("%1 is a symbolic link in the target folder; it is not followed").arg(part);
            } else if (code == ENOTDIR) {
                reason = ZipImportText::tr("%1 exists in the target folder and is not a folder").arg(part);
            } else {
                reason = why;
            }
        }
        unsigned mode = 0;
        if (reason.isEmpty() && !entry.folder && folderFd >= 0 &&
            HeldFolders::identityAt(folderFd, HeldFolders::nameOf(relative), nullptr, &mode)) {
            if (S_ISDIR(mode))
                reason = ZipImportText::tr("a folder of this name exists in the target folder");
            else
                m_existing << relative;
        }
        if (!reason.isEmpty())
            m_refused.append({entry.name, reason});
    }
    if (!m_refused.isEmpty()) {
        m_error = ZipImportText::tr("The archive holds entries that cannot be imported.");
        return false;
    }
    m_prepared = true;
    return true;
}

QStringList ZipImport::destinations() const
{
    QStringList result;
    if (!m_prepared)
        return result;
    for (const ZipArchive::Entry &entry : m_entries) {
        if (!entry.folder)
            result << m_target + QLatin1Char('/') + withoutSlash(entry.name);
    }
    return result;
}

bool ZipImport::holdReplacedRecords(std::vector<std::unique_ptr<NameLock>> *held)
{
    const QString sidecarEnding = QStringLiteral(".settings");
    QStringList records;
    for (const ZipArchive::Entry &entry : std::as_const(m_entries)) {
        const QString relative = withoutSlash(entry.name);
        const int folderFd = entry.folder ? -1 : m_folders->open(HeldFolders::folderOf(relative), false);
        if (folderFd >= 0 && HeldFolders::identityAt(folderFd, HeldFolders::nameOf(relative), nullptr))
            records << (relative.endsWith(sidecarEnding) ? relative.chopped(sidecarEnding.size()) : relative);
    }
    records.sort();
    records.removeDuplicates();
    for (const QString &record : std::as_const(records)) {
        for (const QString &file : {record, record + sidecarEnding}) {
            const int folderFd = m_folders->open(HeldFolders::folderOf(file), false);
            if (folderFd < 0)
                continue;
            // The file in the folder held, whatever the folder's name is
            // now; through the user's own link at its name, the file a save
            // writes.
            const QString named = FileUtilities::descriptorPath(folderFd) + QLatin1Char('/') +
                                  QFile::decodeName(HeldFolders::nameOf(file));
            unsigned mode = 0;
            QString locked = named;
            if (HeldFolders::identityAt(folderFd, HeldFolders::nameOf(file), nullptr, &mode) && S_ISLNK(mode)) {
                const QString destination = FileUtilities::writeDestination(named);
                if (!destination.isEmpty())
                    locked = destination;
            }
            auto lock = std::make_unique<NameLock>(locked, PairedCommit::kLockWaitMs);
            if (lock->state() == NameLock::State::Busy) {
                m_error = ZipImportText::tr("Another program is saving or writing %1; try again when it has finished.")
                              .arg(QDir::toNativeSeparators(m_target + QLatin1Char('/') + file));
                return false;
            }
            held->push_back(std::move(lock));
        }
    }
    return true;
}

bool ZipImport::run(Existing existing, const ZipArchive::Progress &progress)
{
    if (!m_prepared)
        return false;
    m_records.clear();
    // Both hidden folders live in the target (the same file system, so the
    // moves are renames) and are removed with their contents at the end.
    HiddenFolder staging(m_targetFd, m_target, ".import-");
    HiddenFolder aside(m_targetFd, m_target, ".replaced-");
    if (!staging.isValid() || !aside.isValid()) {
        m_error = ZipImportText::tr("Cannot write in the folder %1.").arg(QDir::toNativeSeparators(m_target));
        return false;
    }
    HeldFolders stage(staging.fd(), staging.path());
    QList<ZipArchive::Written> written;
    if (!ZipArchive::extractAll(m_fd, m_archive, stage, &m_error, progress, &written))
        return false;
    // What was unpacked is removed with the staging folder: what was not
    // moved into place, and what was moved back.
    const auto removeStaged = qScopeGuard([&stage, &written] {
        for (const ZipArchive::Written &file : std::as_const(written)) {
            const int folderFd = stage.open(HeldFolders::folderOf(file.name), false);
            if (folderFd >= 0)
                HeldFolders::removeIf(folderFd, HeldFolders::nameOf(file.name), file.identity);
        }
        stage.removeMade();
    });

    struct Move
    {
        ZipArchive::Written file;
        QByteArray replaced; // its name in the aside folder, or empty
        HeldFolders::Identity replacedIdentity;
    };
    QList<Move> moves;
    QString problem;
    QStringList notRestored;
    const auto shown = [this](const QString &relative) {
        return QDir::toNativeSeparators(m_target + QLatin1Char('/') + relative);
    };
    // Every folder of the target, opened or made once.
    for (const ZipArchive::Entry &entry : std::as_const(m_entries)) {
        const QString relative = withoutSlash(entry.name);
        if (m_folders->open(entry.folder ? relative : HeldFolders::folderOf(relative), true, &problem) < 0)
            break;
    }
    // A record whose files it replaces is held as a save holds it (the
    // record, then its sidecar): no save or sidecar write of another program
    // comes between, and one going on makes the import refused, before
    // anything is moved.
    std::vector<std::unique_ptr<NameLock>> held;
    if (problem.isEmpty() && existing == Existing::Overwrite && !holdReplacedRecords(&held)) {
        m_folders->removeMade();
        return false;
    }
    // The files the import takes (the archive's temporary files stay out),
    // as they were unpacked.
    QHash<QString, HeldFolders::Identity> unpacked;
    for (const ZipArchive::Written &file : std::as_const(written))
        unpacked.insert(file.name, file.identity);
    int replacedCount = 0;
    for (const ZipArchive::Entry &entry : std::as_const(m_entries)) {
        if (!problem.isEmpty())
            break;
        if (entry.folder)
            continue;
        const ZipArchive::Written file{entry.name, unpacked.value(entry.name)};
        const QString folder = HeldFolders::folderOf(file.name);
        const QByteArray name = HeldFolders::nameOf(file.name);
        const int to = m_folders->open(folder, false, &problem);
        const int from = to < 0 ? -1 : stage.open(folder, false, &problem);
        if (from < 0)
            break;
        Move move{file, QByteArray(), {}};
        if (HeldFolders::identityAt(to, name, &move.replacedIdentity)) {
            if (existing == Existing::Skip)
                continue;
            move.replaced = QByteArray::number(replacedCount++);
            if (HeldFolders::moveWithoutReplacing(to, name, aside.fd(), move.replaced, move.replacedIdentity) != 0) {
                problem = ZipImportText::tr("Cannot replace %1.").arg(shown(file.name));
                break;
            }
        }
        if (HeldFolders::moveWithoutReplacing(from, name, to, name, file.identity) != 0) {
            problem = ZipImportText::tr("Cannot move %1 into place.").arg(shown(file.name));
            if (!move.replaced.isEmpty() &&
                HeldFolders::moveWithoutReplacing(aside.fd(), move.replaced, to, name, move.replacedIdentity) != 0)
                notRestored << shown(file.name);
            break;
        }
        moves << move;
    }
    // Every file went into the folder it held; that folder must still stand
    // at its name, or the files are not where the user will look for them.
    QString moved;
    if (problem.isEmpty() && !m_folders->inPlace(&moved))
        problem =
            ZipImportText::tr("Another program moved or replaced the folder %1 during the import.").arg(shown(moved));
    if (problem.isEmpty()) {
        for (const Move &move : std::as_const(moves)) {
            if (!move.replaced.isEmpty())
                HeldFolders::removeIf(aside.fd(), move.replaced, move.replacedIdentity);
        }
        for (const ZipArchive::Entry &entry : std::as_const(m_entries)) {
            if (!entry.folder && isListedRecord(entry.name))
                m_records << entry.name;
        }
        return true;
    }

    // Put everything back as it was, through the folders held.
    for (auto it = moves.crbegin(); it != moves.crend(); ++it) {
        const QString folder = HeldFolders::folderOf(it->file.name);
        const QByteArray name = HeldFolders::nameOf(it->file.name);
        const int to = m_folders->open(folder, false);
        const int from = stage.open(folder, false);
        if (to < 0 || from < 0 || HeldFolders::moveWithoutReplacing(to, name, from, name, it->file.identity) != 0) {
            notRestored << shown(it->file.name);
            continue;
        }
        if (!it->replaced.isEmpty() &&
            HeldFolders::moveWithoutReplacing(aside.fd(), it->replaced, to, name, it->replacedIdentity) != 0)
            notRestored << shown(it->file.name);
    }
    m_folders->removeMade();
    m_error = problem;
    if (!notRestored.isEmpty()) {
        // Never delete a replaced file that could not be put back.
        aside.keep();
        m_error += QLatin1Char('\n') +
                   ZipImportText::tr("These files could not be restored; the replaced ones are kept in %1:")
                       .arg(QDir::toNativeSeparators(aside.path())) +
                   QLatin1Char('\n') + notRestored.join(QLatin1Char('\n'));
    }
    return false;
}
