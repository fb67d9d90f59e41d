/*
 * Lists, checks, packs and unpacks zip archives with minizip and zlib. Reading goes through a
 * descriptor the caller opened. Reader hands the library that descriptor's path, readEntries turns
 * each directory record into an Entry, and refusals() rejects unsafe names and unsupported entries
 * before anything is written. extractAll then walks the entries in archive order: it makes folders
 * through HeldFolders and writes each file into a newly created file with extractCurrent. On the
 * first failure, undo removes the files written, each only while it is still the file written, and
 * then the folders made. Packing collects items, checks every name with nameRefusal and hands them
 * to ZipWriter together with a StagedFile.
 */
#include "records/zip/ZipArchive.h"

#include "records/zip/ZipDirectory.h"
#include "records/zip/ZipWriter.h"

#include "foundation/FileUtilities.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>

#include <minizip/unzip.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using Entry = ZipArchive::Entry;
using Progress = ZipArchive::Progress;
using Item = ZipWriter::Item;

// Gives tr() the ZipArchive context, the same one HeldFolders.cpp uses for its messages.
struct ZipArchiveText
{
    Q_DECLARE_TR_FUNCTIONS(ZipArchive)
};

// Sets the message when one is asked for and returns false, so callers can write `return
// fail(...)`.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Size of each of the two buffers in Chunks: one holds raw entry bytes read, the other holds
// inflated output, so at most this much of an entry is in memory at a time.
constexpr qint64 kChunk = 1 << 20;
// Bit 11 of the general-purpose flag: the entry's name is UTF-8.
constexpr uLong kUtf8Flag = 0x800;
// The upper 16 bits of an entry's external attributes hold a Unix mode; this mask keeps its file
// type, which is compared with the symbolic-link type.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kSymlinkType = 0120000;

// The upper half of code page 437, the encoding of names without bit 11.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Flagged names are UTF-8 outright. An unflagged name is kept as UTF-8 when it decodes without
// error; otherwise each byte maps on its own, bytes below 0x80 as themselves and the others
// through the table at byte − 0x80 (0x81 gives kCp437High[1]). Each byte then gives one character,
// so the result is exactly as long as the raw name.
QString decodeName(const QByteArray &raw, bool utf8Flag)
{
    if (utf8Flag)
        return QString::fromUtf8(raw);
    // A stateless decoder, so hasError() speaks of this one name only.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(raw);
    if (!utf8.hasError())
        return decoded;
    QString result;
    result.reserve(raw.size());
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        result += byte < 0x80 ? QChar(byte) : QChar(kCp437High[byte - 0x80]);
    }
    return result;
}

// Drops one trailing slash, so a folder entry "a/b/" and a path "a/b" compare equal; "a//" only
// becomes "a/".
QString withoutSlash(const QString &name)
{
    return name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
}

// The folders and files below a folder, depth first in name order, folders
// before the files inside them; symbolic links and the skipped paths left out.
void collectFolder(const QString &folder, const QString &relative, const QSet<QString> &skipped, QList<Item> *items)
{
    // Hidden includes dot files, NoDotAndDotDot keeps the recursion out of the folder itself and
    // its parent, and the name order fixes the order of the items.
    const QFileInfoList children =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &child : children) {
        // Links are skipped before isDir() is asked, so a link to a folder is never descended
        // into. The skipped paths are compared as absolute paths.
        if (child.isSymLink() || skipped.contains(child.absoluteFilePath()))
            continue;
        const QString name = relative + child.fileName();
        if (child.isDir()) {
            // A folder's name ends in '/', the mark readEntries uses to set entry.folder; empty
            // folders are packed this way too.
            items->append({child.absoluteFilePath(), (name + QLatin1Char('/')).toUtf8(), true});
            collectFolder(child.absoluteFilePath(), name + QLatin1Char('/'), skipped, items);
        } else if (child.isFile()) {
            items->append({child.absoluteFilePath(), name.toUtf8(), false});
        }
    }
}

// ---- reading --------------------------------------------------------------

class Reader
{
public:
    // The archive open as `fd`, read through it alone: the library gets the
    // descriptor's own name, never the archive's. The library reads the
    // first entry as it opens the archive: the entries are checked to lie
    // inside the file before. An archive of no entries, which the library
    // does not open, is found apart.
    explicit Reader(int fd)
        : m_file(ZipDirectory::entriesInsideTheFile(fd)
                     ? unzOpen64(QFile::encodeName(FileUtilities::descriptorPath(fd)).constData())
                     : nullptr),
          m_empty(!m_file && ZipDirectory::isEmptyArchive(fd))
    {}
    // Closes the library's handle only when it was opened; the descriptor stays the caller's.
    ~Reader()
    {
        if (m_file)
            unzClose(m_file);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    // Null when the entries do not lie inside the file, when the library refused the archive, or
    // when it is empty.
    unzFile file() const { return m_file; }
    // An archive that holds no entries; file() is then null.
    bool empty() const { return m_empty; }

private:
    // Owned: closed by the destructor.
    unzFile m_file;
    bool m_empty;
};

// The one message used for every structural failure of the archive.
QString damaged(const QString &archive)
{
    return ZipArchiveText::tr("%1 is not a zip archive or is damaged.").arg(QDir::toNativeSeparators(archive));
}

bool readEntries(unzFile zip, const QString &archive, QList<Entry> *entries, QString *error)
{
    // The global info gives the entry count that bounds the loop below.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return fail(error, damaged(archive));
    // As many entries as the end record counts, which the directory holds
    // (see Reader). The library's own end of the list cannot be used: with a
    // count of 0xFFFF (65 535 entries) it reads on past the last entry.
    QList<Entry> result;
    for (quint64 i = 0; i < global.number_entry; ++i) {
        // The first pass moves to the first entry explicitly; each later pass steps one on, so
        // entry i of the list is record i of the directory.
        if ((i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) != UNZ_OK)
            return fail(error, damaged(archive));
        // First call only learns the length of the name.
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, damaged(archive));
        // One byte more than the name, for a terminating zero the library may write; the
        // truncation below cuts the buffer back to the name's exact length.
        QByteArray raw(qsizetype(info.size_filename) + 1, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, raw.data(), uLong(raw.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, damaged(archive));
        raw.truncate(qsizetype(info.size_filename));
        Entry entry;
        entry.utf8 = (info.flag & kUtf8Flag) != 0;
        entry.name = decodeName(raw, entry.utf8);
        if (raw.contains('\0')) // a name cut short by a zero byte is a control character
            entry.name += QChar(0);
        entry.compressedSize = info.compressed_size;
        entry.uncompressedSize = info.uncompressed_size;
        entry.crc = quint32(info.crc);
        entry.method = int(info.compression_method);
        // Bit 0 of the flag marks an encrypted entry.
        entry.encrypted = (info.flag & 1u) != 0;
        // Whether an entry is a folder comes from the trailing slash alone, not from its
        // attributes.
        entry.folder = entry.name.endsWith(QLatin1Char('/'));
        entry.symlink = ((quint32(info.external_fa) >> 16) & kTypeMask) == kSymlinkType;
        result.append(entry);
    }
    *entries = result;
    return true;
}

// Opens the archive and lists its entries.
bool openAndList(Reader &reader, const QString &archive, QList<Entry> *entries, QString *error)
{
    // An archive with no entries lists as empty and succeeds instead of being called damaged.
    if (reader.empty()) {
        entries->clear();
        return true;
    }
    // Any other null handle means the library could not open the archive.
    if (!reader.file())
        return fail(error, damaged(archive));
    return readEntries(reader.file(), archive, entries, error);
}

QString refusalList(const QString &archive, const QList<ZipArchive::Refusal> &refusals)
{
    // One header line naming the archive, then one "entry: reason" line for each refusal.
    QStringList lines;
    for (const ZipArchive::Refusal &refusal : refusals)
        lines << refusal.entry + QStringLiteral(": ") + refusal.reason;
    return ZipArchiveText::tr("The archive %1 holds entries that cannot be extracted safely:")
               .arg(QDir::toNativeSeparators(archive)) +
           QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

// Whether the file system of the folder open as `folderFd` (shown as
// `folder`) has room for that many bytes; true when it cannot be told.
bool enoughSpace(int folderFd, const QString &folder, quint64 needed, QString *error)
{
    struct statvfs vfs {};
    // When the file system cannot be asked, the extraction goes ahead and a failing write reports
    // the problem instead.
    if (::fstatvfs(folderFd, &vfs) != 0)
        return true;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4 096 000 bytes. The message shows millions of bytes, so 2 500 000 needed
    // reads "2.5".
    const quint64 available = quint64(vfs.f_bavail) * quint64(vfs.f_frsize);
    if (needed <= available)
        return true;
    return fail(error, ZipArchiveText::tr("The archive needs %1 MB, but only %2 MB are free in %3.")
                           .arg(QString::number(double(needed) / 1e6, 'f', 1),
                                QString::number(double(available) / 1e6, 'f', 1), QDir::toNativeSeparators(folder)));
}

// The buffers of an extraction, made once for all its entries.
struct Chunks
{
    // Left uninitialized: only the bytes a read or inflate call has just filled are ever used.
    QByteArray input = QByteArray(kChunk, Qt::Uninitialized);
    QByteArray output = QByteArray(kChunk, Qt::Uninitialized);
};

// Writes the current entry into the new file open as `fd` (named `target`
// in messages), which stays open; the caller removes it when this fails.
// Reads the raw data and inflates it here, so that no byte past the
// declared size is written and the CRC is checked by this code.
QString extractCurrent(unzFile zip, const Entry &entry, int fd, const QString &target, Chunks &chunks, qint64 *done,
                       qint64 total, const Progress &progress)
{
    int method = 0;
    int level = 0;
    // The last argument asks for raw mode: the library returns the stored bytes as they are and
    // reports the method, so inflating, the length limit and the CRC all stay in this function.
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK)
        return ZipArchiveText::tr("%1: the entry is damaged.").arg(entry.name);
    QFile out;
    // The QFile wraps the caller's descriptor without taking it over (DontCloseHandle). Unbuffered
    // makes each write() reach the descriptor at once, so a failure shows at that call.
    if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        unzCloseCurrentFile(zip);
        return ZipArchiveText::tr("Cannot write %1: %2")
            .arg(QDir::toNativeSeparators(target), FileUtilities::systemText(out));
    }
    // Only deflate is inflated; anything else is copied as stored. Other methods have already been
    // refused by refusals().
    const bool inflating = method == Z_DEFLATED;
    z_stream stream{};
    // Negative window bits select raw deflate data with no zlib header, the form zip stores.
    if (inflating && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        unzCloseCurrentFile(zip);
        return ZipArchiveText::tr("%1: the entry is damaged.").arg(entry.name);
    }
    QByteArray &input = chunks.input;
    QByteArray &output = chunks.output;
    quint64 written = 0;
    uLong crc = crc32(0, nullptr, 0);
    // Stored data counts as ended from the start. Deflate data counts as ended only on
    // Z_STREAM_END, so a stream that is cut off is caught after the loop.
    bool ended = !inflating;
    QString problem;
    // Checks the length before writing, so no more than the declared size ever reaches the file:
    // with 100 declared and 60 written, a chunk of 50 gives 110 and is refused, and none of those
    // 50 bytes is written. It also advances the progress count shared across all entries; a
    // progress callback that returns false cancels.
    auto put = [&](const char *data, qint64 n) {
        if (written + quint64(n) > entry.uncompressedSize) {
            problem = ZipArchiveText::tr("%1: the entry is longer than its declared size.").arg(entry.name);
            return false;
        }
        if (out.write(data, n) != n) {
            problem = ZipArchiveText::tr("Cannot write %1: %2")
                          .arg(QDir::toNativeSeparators(target), FileUtilities::systemText(out));
            return false;
        }
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data), z_size_t(n));
        written += quint64(n);
        *done += n;
        if (progress && !progress(*done, total)) {
            problem = ZipArchiveText::tr("Cancelled.");
            return false;
        }
        return true;
    };
    // Runs until a problem is set or the library reports the end of the entry's data (0).
    while (problem.isEmpty()) {
        const int n = unzReadCurrentFile(zip, input.data(), unsigned(input.size()));
        if (n < 0) {
            problem = ZipArchiveText::tr("%1: the entry is damaged or cut short.").arg(entry.name);
            break;
        }
        if (n == 0)
            break;
        if (!inflating) {
            // The result is not needed here: a failing put() sets problem, which ends the loop at
            // its condition.
            put(input.constData(), n);
            continue;
        }
        if (ended)
            continue; // bytes after the end of the deflate stream are no data
        stream.next_in = reinterpret_cast<Bytef *>(input.data());
        stream.avail_in = uInt(n);
        // Feeds this chunk through inflate, emptying the output buffer each round. It goes on
        // while input is left, or while the output filled up completely and more may be waiting.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(output.data());
            stream.avail_out = uInt(output.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR is not a failure: inflate could make no progress with the buffers it was
            // given.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                problem = ZipArchiveText::tr("%1: the entry is damaged.").arg(entry.name);
                break;
            }
            const qint64 produced = output.size() - qint64(stream.avail_out);
            if (produced > 0 && !put(output.constData(), produced))
                break;
            if (status == Z_STREAM_END)
                ended = true;
            if (status == Z_BUF_ERROR)
                break; // needs more input
        } while (!ended && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    if (inflating)
        inflateEnd(&stream);
    // Closed after the reading, but its result is only the last of the checks below; the first
    // failing check gives the reason.
    const int closed = unzCloseCurrentFile(zip);
    if (problem.isEmpty()) {
        if (!ended)
            problem = ZipArchiveText::tr("%1: the entry is damaged or cut short.").arg(entry.name);
        else if (written != entry.uncompressedSize)
            problem = ZipArchiveText::tr("%1: the entry is shorter than its declared size.").arg(entry.name);
        else if (quint32(crc) != entry.crc)
            problem = ZipArchiveText::tr("%1: CRC error, the data is damaged.").arg(entry.name);
        else if (closed != UNZ_OK)
            problem = ZipArchiveText::tr("%1: the entry is damaged.").arg(entry.name);
    }
    // Closing the QFile leaves the descriptor open. A device error left from writing is reported
    // even when every check above passed.
    out.close();
    if (problem.isEmpty() && out.error() != QFileDevice::NoError)
        problem = ZipArchiveText::tr("Cannot write %1: %2")
                      .arg(QDir::toNativeSeparators(target), FileUtilities::systemText(out));
    return problem;
}

// A new file of its own at the name in the folder: never anything that
// stands there already, not even a link. -1 with the reason otherwise.
int createFile(int folderFd, const QByteArray &name, const QString &shown, QString *error)
{
    // O_CREAT with O_EXCL fails on any existing name, a dangling link included, so nothing already
    // there is opened or written through. The mode 0666 is further limited by the umask.
    const int fd = ::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int code = errno;
        fail(error, code == EEXIST ? ZipArchiveText::tr("%1 exists already.").arg(QDir::toNativeSeparators(shown))
                                   : ZipArchiveText::tr("Cannot create %1: %2")
                                         .arg(QDir::toNativeSeparators(shown), FileUtilities::systemText(code)));
    }
    return fd;
}

// Removes the files written, while they are the ones written, then the
// folders made.
void undo(HeldFolders &target, const QList<ZipArchive::Written> &written)
{
    // Newest file first. Each file's folder is reopened without making it; when that folder is
    // gone or has been replaced, the file is left where it is.
    for (auto it = written.crbegin(); it != written.crend(); ++it) {
        const int folderFd = target.open(HeldFolders::folderOf(it->name), false);
        if (folderFd >= 0)
            HeldFolders::removeIf(folderFd, HeldFolders::nameOf(it->name), it->identity);
    }
    // Runs after the files, because removeMade only removes empty folders: a folder that still
    // holds a file that stayed is left too.
    target.removeMade();
}

// Counts files only. The sum saturates instead of wrapping: with total at max − 10 and an entry of
// 20, 20 > 10 gives max.
quint64 declaredTotal(const QList<Entry> &entries)
{
    quint64 total = 0;
    for (const Entry &entry : entries) {
        if (!entry.folder)
            total = entry.uncompressedSize > ~quint64(0) - total ? ~quint64(0) : total + entry.uncompressedSize;
    }
    return total;
}

} // namespace

// The checks run in a fixed order and the first that fails names the reason.
QString ZipArchive::nameRefusal(const QString &name)
{
    if (name.isEmpty())
        return ZipArchiveText::tr("empty name");
    for (const QChar c : name) {
        // Catches the zero that readEntries appends to a cut-short name, as well as tabs, newlines
        // and other control characters.
        if (c.category() == QChar::Other_Control)
            return ZipArchiveText::tr("control characters in the name");
    }
    if (name.startsWith(QLatin1Char('/')))
        return ZipArchiveText::tr("absolute path");
    // An ASCII letter followed by a colon, as in "C:x"; a non-ASCII letter before a colon is not a
    // drive.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 0x80)
        return ZipArchiveText::tr("drive letter");
    if (name.contains(QLatin1Char('\\')))
        return ZipArchiveText::tr("backslash in the name");
    // The trailing slash is removed first, so a folder name like "a/" has no empty last part. ".."
    // is looked for in all parts before empty parts are, so "a//../b" reports the parent folder.
    const QStringList parts = withoutSlash(name).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return ZipArchiveText::tr("parent folder (..) in the path");
    }
    for (const QString &part : parts) {
        // An empty part comes from a doubled slash ("a//b"); "." from a name like "./a". A leading
        // slash has already been refused above.
        if (part.isEmpty() || part == QLatin1String("."))
            return ZipArchiveText::tr("empty or \".\" part in the path");
    }
    return QString();
}

QList<ZipArchive::Refusal> ZipArchive::refusals(const QList<Entry> &entries)
{
    // Every folder a name implies: its parents, and the folder entries.
    QSet<QString> folders;
    for (const Entry &entry : entries) {
        const QString path = withoutSlash(entry.name);
        if (entry.folder)
            folders.insert(path);
        // Adds every prefix that ends before a slash: "a/b/c" adds "a" and "a/b". Stopping at
        // slash > 0 leaves out the empty prefix before a leading slash.
        for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash > 0;
             slash = path.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(path.left(slash));
    }
    QList<Refusal> result;
    QSet<QString> seen;
    // The second pass goes in archive order and keeps only the first reason for each entry.
    for (const Entry &entry : entries) {
        QString reason = nameRefusal(entry.name);
        const QString path = withoutSlash(entry.name);
        if (reason.isEmpty() && entry.symlink)
            reason = ZipArchiveText::tr("symbolic link");
        if (reason.isEmpty() && entry.encrypted)
            reason = ZipArchiveText::tr("encrypted");
        if (reason.isEmpty() && !entry.folder && entry.method != 0 && entry.method != Z_DEFLATED)
            reason = ZipArchiveText::tr("unsupported compression method %1").arg(entry.method);
        if (reason.isEmpty() && !entry.folder && entry.uncompressedSize > kLargestFile)
            reason = ZipArchiveText::tr("larger than %1 GB, the largest file that is unpacked")
                         .arg(QString::number(double(kLargestFile) / 1e9, 'f', 2));
        // Compared without the trailing slash, so a file "a" and a folder "a/" also count as a
        // duplicate; the later of the two is refused.
        if (reason.isEmpty() && seen.contains(path))
            reason = ZipArchiveText::tr("duplicate name");
        // Uses the folders gathered in the first pass, so a file "a" is refused whether "a/b"
        // comes before it or after it.
        if (reason.isEmpty() && !entry.folder && folders.contains(path))
            reason = ZipArchiveText::tr("the name is used for a file and for a folder");
        // Refused names are marked as seen too, so a later entry of the same name is refused as
        // well.
        seen.insert(path);
        if (!reason.isEmpty())
            result.append({entry.name, reason});
    }
    return result;
}

quint64 ZipArchive::setZip64FromSize(quint64 bytes)
{
    return ZipWriter::setZip64FromSize(bytes);
}

bool ZipArchive::compressFolder(const QString &archive, const QString &folder, QString *error, const Progress &progress)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return fail(error, ZipArchiveText::tr("%1 is not a folder.").arg(QDir::toNativeSeparators(folder)));
    // Staged before the folder is listed: the archive, the file it replaces
    // and its temporary file are left out when they lie inside the folder.
    StagedFile staged(archive);
    // The skipped set holds the archive's absolute path, the file it replaces and the staging
    // file.
    QList<Item> items;
    collectFolder(info.absoluteFilePath(), QString(),
                  {QFileInfo(archive).absoluteFilePath(), staged.destination(), staged.path()}, &items);
    // A name the extraction would refuse cannot be packed either.
    for (const Item &item : std::as_const(items)) {
        // A name taken from disk may still hold a backslash or a control character. Packing then
        // fails as a whole rather than writing an archive that cannot be unpacked.
        const QString refusal = nameRefusal(QString::fromUtf8(item.name));
        if (!refusal.isEmpty())
            return fail(error, QString::fromUtf8(item.name) + QStringLiteral(": ") + refusal);
    }
    return ZipWriter::write(staged, archive, items, error, progress);
}

bool ZipArchive::compressFiles(const QString &archive, const QList<Source> &files, QString *error,
                               const Progress &progress)
{
    QList<Item> items;
    QSet<QString> names;
    for (const Source &source : files) {
        const QString refusal = nameRefusal(source.entryName);
        // Only files are given here, so a name ending in '/' is refused.
        if (!refusal.isEmpty() || source.entryName.endsWith(QLatin1Char('/')))
            return fail(error, source.entryName + QStringLiteral(": ") +
                                   (refusal.isEmpty() ? ZipArchiveText::tr("not a file name") : refusal));
        if (names.contains(source.entryName))
            return fail(error, source.entryName + QStringLiteral(": ") + ZipArchiveText::tr("duplicate name"));
        // A file and a folder of one name cannot both be extracted: the
        // archive is not written.
        const auto usedTwice = [error](const QString &name) {
            return fail(error, name + QStringLiteral(": ") +
                                   ZipArchiveText::tr("the name is used for a file and for a folder"));
        };
        // A folder entry "a/" added earlier for a deeper file means a file "a" would clash with
        // it: "a/b" and then "a" is refused here.
        if (names.contains(source.entryName + QLatin1Char('/')))
            return usedTwice(source.entryName);
        // Folder entries for every folder on the way, once.
        for (qsizetype slash = source.entryName.indexOf(QLatin1Char('/')); slash > 0;
             slash = source.entryName.indexOf(QLatin1Char('/'), slash + 1)) {
            const QString folder = source.entryName.left(slash + 1);
            // The reverse order: a file "a" given before "a/b".
            if (names.contains(folder.chopped(1)))
                return usedTwice(folder.chopped(1));
            if (!names.contains(folder)) {
                names.insert(folder);
                // Folder items carry no source file.
                items.append({QString(), folder.toUtf8(), true});
            }
        }
        names.insert(source.entryName);
        items.append({source.file, source.entryName.toUtf8(), false});
    }
    // Staged only after every name has passed; nothing is created for a list that is refused.
    StagedFile staged(archive);
    return ZipWriter::write(staged, archive, items, error, progress);
}

int ZipArchive::open(const QString &archive, QString *error)
{
    return FileUtilities::openForReading(archive, error);
}

bool ZipArchive::entries(const QString &archive, QList<Entry> *entries, QString *error)
{
    // This overload opens its own descriptor and closes it again once the list is read.
    const int fd = open(archive, error);
    if (fd < 0)
        return false;
    const bool listed = ZipArchive::entries(fd, archive, entries, error);
    ::close(fd);
    return listed;
}

// The descriptor stays the caller's. With a null list the call only tells whether the archive can
// be listed.
bool ZipArchive::entries(int fd, const QString &archive, QList<Entry> *entries, QString *error)
{
    Reader reader(fd);
    QList<Entry> result;
    if (!openAndList(reader, archive, &result, error))
        return false;
    if (entries)
        *entries = result;
    return true;
}

bool ZipArchive::extractEntry(const QString &archive, const QString &entryName, const QString &targetFile,
                              QString *error, const Progress &progress)
{
    const int fd = open(archive, error);
    if (fd < 0)
        return false;
    // The guards close the archive and, below, the folder on every return path.
    const auto closeArchive = qScopeGuard([fd] { ::close(fd); });
    Reader reader(fd);
    QList<Entry> list;
    if (!openAndList(reader, archive, &list, error))
        return false;
    qsizetype index = -1;
    // The whole list is scanned, so a second entry of the same name is refused instead of taking
    // the first match.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).name == entryName) {
            if (index >= 0)
                return fail(error, refusalList(archive, {{entryName, ZipArchiveText::tr("duplicate name")}}));
            index = i;
        }
    }
    if (index < 0)
        return fail(
            error,
            ZipArchiveText::tr("The archive %1 holds no entry %2.").arg(QDir::toNativeSeparators(archive), entryName));
    const Entry &entry = list.at(index);
    // Checks a list of this one entry. The duplicate and file-and-folder checks cannot fire here;
    // the name, link, encryption, method and size checks still apply.
    for (const Refusal &refusal : refusals({entry})) {
        if (refusal.entry == entryName)
            return fail(error, refusalList(archive, {refusal}));
    }
    if (entry.folder)
        return fail(error, ZipArchiveText::tr("%1 is a folder.").arg(entryName));
    const QFileInfo target(targetFile);
    // The target's folder is opened once; every later step goes through this descriptor.
    const int folderFd = FileUtilities::openFolder(target.absolutePath(), error);
    if (folderFd < 0)
        return false;
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
    const QByteArray name = QFile::encodeName(target.fileName());
    // Gives a clear message up front; createFile's O_EXCL still refuses a name that appears later.
    if (HeldFolders::identityAt(folderFd, name, nullptr))
        return fail(error, ZipArchiveText::tr("%1 exists already.").arg(QDir::toNativeSeparators(targetFile)));
    if (!enoughSpace(folderFd, target.absolutePath(), entry.uncompressedSize, error))
        return false;
    // Positions the library by stepping from the first record, since list index i is record i of
    // the directory.
    int status = unzGoToFirstFile(reader.file());
    for (qsizetype i = 0; i < index && status == UNZ_OK; ++i)
        status = unzGoToNextFile(reader.file());
    if (status != UNZ_OK)
        return fail(error, damaged(archive));
    const int out = createFile(folderFd, name, targetFile, error);
    if (out < 0)
        return false;
    // The identity is taken from the open descriptor, so the removal after a failure only removes
    // the very file made here.
    const HeldFolders::Identity made = HeldFolders::identityOf(out);
    qint64 done = 0;
    Chunks chunks;
    const QString problem = extractCurrent(reader.file(), entry, out, targetFile, chunks, &done,
                                           qint64(qMin(entry.uncompressedSize, quint64(LLONG_MAX))), progress);
    ::close(out);
    if (!problem.isEmpty())
        HeldFolders::removeIf(folderFd, name, made);
    return problem.isEmpty() || fail(error, problem);
}

bool ZipArchive::extractAll(const QString &archive, const QString &targetFolder, QString *error,
                            const Progress &progress)
{
    const int fd = open(archive, error);
    if (fd < 0)
        return false;
    const bool extracted = extractAll(fd, archive, targetFolder, error, progress);
    ::close(fd);
    return extracted;
}

bool ZipArchive::extractAll(int fd, const QString &archive, const QString &targetFolder, QString *error,
                            const Progress &progress)
{
    // Links in the target's own path are resolved here; the result is empty when the folder does
    // not exist.
    const QString base = QFileInfo(targetFolder).canonicalFilePath();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return fail(error, ZipArchiveText::tr("%1 is not a folder.").arg(QDir::toNativeSeparators(targetFolder)));
    const int folderFd = FileUtilities::openFolder(base, error);
    if (folderFd < 0)
        return false;
    // The block ends HeldFolders' life, which closes its descriptors, before the root descriptor
    // it depends on is closed.
    bool extracted = false;
    {
        HeldFolders target(folderFd, base);
        extracted = extractAll(fd, archive, target, error, progress);
    }
    ::close(folderFd);
    return extracted;
}

bool ZipArchive::extractAll(int fd, const QString &archive, HeldFolders &target, QString *error,
                            const Progress &progress, QList<Written> *written)
{
    Reader reader(fd);
    QList<Entry> list;
    if (!openAndList(reader, archive, &list, error))
        return false;
    // Every entry is checked before anything is written: a single refusal writes nothing.
    const QList<Refusal> refused = refusals(list);
    if (!refused.isEmpty())
        return fail(error, refusalList(archive, refused));
    // Nothing is written over: no file of an entry's name may exist, and
    // every folder on the way that exists must be a real folder.
    for (const Entry &entry : std::as_const(list)) {
        const QString relative = withoutSlash(entry.name);
        int code = 0;
        QString why;
        // Opened without making anything. A missing folder (ENOENT) is fine because it will be
        // made later; a link, something that is not a folder, or a folder moved meanwhile stops
        // the extraction with HeldFolders' message.
        const int folderFd = target.open(entry.folder ? relative : HeldFolders::folderOf(relative), false, &why, &code);
        if (folderFd < 0 && code != ENOENT)
            return fail(error, why);
        // For a file, anything already at its name stops the extraction, whatever kind it is;
        // folders that already exist are reused.
        if (folderFd >= 0 && !entry.folder && HeldFolders::identityAt(folderFd, HeldFolders::nameOf(relative), nullptr))
            return fail(error, ZipArchiveText::tr("%1 exists already.").arg(target.shown(relative)));
    }
    const quint64 total = declaredTotal(list);
    // Only the root's file system is asked, with the total of all files.
    if (!enoughSpace(target.open(QString(), false), target.shown(QString()), total, error))
        return false;

    QList<Written> files;
    qint64 done = 0;
    Chunks chunks; // one pair of buffers for all entries: an archive may hold tens of thousands
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Entry &entry = list.at(i);
        // Steps the library in time with the list index; the first entry goes to the first record.
        const int status = i == 0 ? unzGoToFirstFile(reader.file()) : unzGoToNextFile(reader.file());
        QString problem = status == UNZ_OK ? QString() : damaged(archive);
        const QString relative = withoutSlash(entry.name);
        // Made when missing and recorded by HeldFolders, so undo can remove them; a folder entry
        // needs nothing more than its folder.
        const int folderFd =
            problem.isEmpty() ? target.open(entry.folder ? relative : HeldFolders::folderOf(relative), true, &problem)
                              : -1;
        if (folderFd >= 0 && !entry.folder) {
            const QByteArray name = HeldFolders::nameOf(relative);
            const int out = createFile(folderFd, name, target.shown(relative), &problem);
            if (out >= 0) {
                // Recorded before the data is written, so undo also removes a file that was only
                // partly written.
                const Written file{relative, HeldFolders::identityOf(out)};
                files << file;
                // The total is that of the whole archive, so the progress count climbs across
                // entries.
                problem = extractCurrent(reader.file(), entry, out, target.shown(relative), chunks, &done,
                                         qint64(qMin(total, quint64(LLONG_MAX))), progress);
                ::close(out);
            }
        }
        // The first problem undoes the whole extraction, files completed earlier and the folders
        // made included.
        if (!problem.isEmpty()) {
            undo(target, files);
            return fail(error, problem);
        }
    }
    // Filled only on success, with the files in archive order and their identities.
    if (written)
        *written = files;
    return true;
}
