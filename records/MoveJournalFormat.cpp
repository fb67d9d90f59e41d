/*
 * Writes and reads the line-based text of a move description. `entryText` and `wholeText` build
 * lines from folders, identities and names, with every name and path percent-encoded so it stays
 * one space-separated field. `parse` checks the header line against `digits`, then walks the lines
 * as a small state machine. Outside an entry it accepts one whole line followed by target and
 * source lines, or a begin line. Inside an entry it accepts info, member and stay lines until end.
 * Any line that fits no case rejects the whole text.
 */
#include "records/MoveJournalFormat.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

const char MoveJournalFormat::kHeader[] = "ambrel-moves 1";

namespace {

// Reverses `encoded`: percent-decoding first, then file-name decoding.
QString decoded(const QByteArray &text)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(text));
}

// Field order mode, device, inode, uid, size, modified is the order `parseIdentity` reads back.
QByteArray identityText(const MoveJournal::Identity &id)
{
    return QByteArray::number(id.mode) + ' ' + QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) +
           ' ' + QByteArray::number(id.uid) + ' ' + QByteArray::number(id.size) + ' ' + QByteArray::number(id.modified);
}

// Exactly four fields, the path encoded so it cannot contain a space; `parseFolder` expects this
// layout.
QByteArray folderText(const MoveJournal::Folder &folder)
{
    return MoveJournalFormat::encoded(folder.path) + ' ' + QByteArray::number(folder.device) + ' ' +
           QByteArray::number(folder.inode) + ' ' + (folder.numbersKept ? '1' : '0');
}

// Reads numbers from `parts` starting at `at`; false at the first that is none.
bool numbers(const QList<QByteArray> &parts, qsizetype at, std::initializer_list<qint64 *> out)
{
    // Consumes one part per output pointer, in order; e.g. `at` 3 with six outputs reads parts 3
    // to 8, so a member line needs 9 parts.
    for (qint64 *value : out) {
        if (at >= parts.size())
            return false;
        bool ok = false;
        *value = parts.at(at++).toLongLong(&ok);
        if (!ok)
            return false;
    }
    return true;
}

bool parseIdentity(const QList<QByteArray> &parts, qsizetype at, MoveJournal::Identity *id)
{
    qint64 mode = 0, device = 0, inode = 0, uid = 0;
    // Size and modified are read straight into `id`; the other four pass through qint64 and are
    // narrowed by the casts below.
    if (!numbers(parts, at, {&mode, &device, &inode, &uid, &id->size, &id->modified}))
        return false;
    id->mode = quint32(mode);
    id->device = quint64(device);
    id->inode = quint64(inode);
    id->uid = quint32(uid);
    return true;
}

bool parseFolder(const QList<QByteArray> &parts, qsizetype at, MoveJournal::Folder *folder)
{
    qint64 device = 0, inode = 0, kept = 0;
    // The `at + 4` check guarantees the path part exists before it is read; kept must be exactly 0
    // or 1.
    if (at + 4 > parts.size() || !numbers(parts, at + 1, {&device, &inode, &kept}) || (kept != 0 && kept != 1))
        return false;
    folder->path = decoded(parts.at(at));
    folder->device = quint64(device);
    folder->inode = quint64(inode);
    folder->numbersKept = kept == 1;
    // A path part that decodes to nothing rejects the folder even though its numbers were read.
    return !folder->path.isEmpty();
}

bool isToken(const QByteArray &text)
{
    // Never destroyed (see app/ProgramEnding.h).
    static const QRegularExpression &form = *new QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"));
    // A token must be exactly 32 lowercase hexadecimal digits.
    return form.match(QString::fromLatin1(text)).hasMatch();
}

} // namespace

QByteArray MoveJournalFormat::encoded(const QString &text)
{
    // Percent-encoding leaves no space or newline in the result, so the line splitting in `parse`
    // keeps each name whole.
    return QFile::encodeName(text).toPercentEncoding();
}

QByteArray MoveJournalFormat::entryText(const MoveJournal::Entry &entry)
{
    QByteArray text =
        "begin " + entry.kind.toLatin1() + ' ' + folderText(entry.from) + ' ' + folderText(entry.to) + '\n';
    // Only trash entries carry an info line, written straight after begin, since `parse` rejects
    // info once a member is read.
    if (entry.kind == QLatin1String(MoveJournal::kTrash))
        text += "info " + folderText(entry.info) + ' ' + entry.token + '\n';
    for (const MoveJournal::Member &member : entry.members)
        text += "member " + encoded(member.name) + ' ' + encoded(member.newName) + ' ' + identityText(member.identity) +
                '\n';
    for (const MoveJournal::Stay &stay : entry.stays)
        text += "stay " + encoded(stay.name) + ' ' + identityText(stay.identity) + '\n';
    return text + "end\n";
}

QByteArray MoveJournalFormat::wholeText(const MoveJournal::Whole &whole)
{
    QByteArray text = "whole " + whole.id + ' ' + whole.action.toLatin1() + ' ' + QByteArray::number(whole.count) + '\n';
    // An empty target path is left out, because `parseFolder` would reject it on reading.
    if (!whole.to.path.isEmpty())
        text += "target " + folderText(whole.to) + '\n';
    for (const MoveJournal::Folder &source : whole.sources)
        text += "source " + folderText(source) + '\n';
    return text;
}

MoveJournalFormat::Parsed MoveJournalFormat::parse(const QByteArray &text, const QByteArray &digits,
                                                   Description *description)
{
    QList<QByteArray> lines = text.split('\n');
    // Whole lines only: what follows the last newline was cut short.
    lines.removeLast();
    if (lines.isEmpty() || lines.first() != QByteArray(kHeader) + ' ' + digits)
        return Parsed::NotOfItsShape;
    // Cleared by the first member or stay name that is not plain; parsing goes on, so a shape
    // error still wins over this.
    bool plain = true;
    const auto name = [&plain](const QByteArray &part) {
        const QString decodedName = decoded(part);
        plain = plain && MoveJournal::isPlainName(decodedName);
        return decodedName;
    };
    MoveJournal::Entry entry;
    bool inEntry = false;
    // Index 0 is the header, already checked.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines.at(i).split(' ');
        const QByteArray &kind = parts.first();
        if (!inEntry) {
            // Ten parts: begin, kind, then a four-field folder at index 2 and another at index 6.
            if (kind == "begin" && parts.size() == 10) {
                entry = MoveJournal::Entry();
                if (!parseFolder(parts, 2, &entry.from) || !parseFolder(parts, 6, &entry.to))
                    return Parsed::NotOfItsShape;
                entry.kind = QString::fromLatin1(parts.at(1));
                inEntry = true;
            } else if (kind == "whole" && parts.size() == 4 && !description->hasWhole) {
                bool ok = false;
                description->whole.id = parts.at(1);
                description->whole.action = QString::fromLatin1(parts.at(2));
                description->whole.count = parts.at(3).toInt(&ok);
                if (!ok || description->whole.count < 0)
                    return Parsed::NotOfItsShape;
                description->hasWhole = true;
            } else if ((kind == "target" || kind == "source") && parts.size() == 5 && description->hasWhole) {
                MoveJournal::Folder folder;
                if (!parseFolder(parts, 1, &folder))
                    return Parsed::NotOfItsShape;
                if (kind == "target")
                    description->whole.to = folder;
                else
                    description->whole.sources << folder;
            } else {
                return Parsed::NotOfItsShape;
            }
        } else if (kind == "info" && parts.size() == 6 && entry.kind == QLatin1String(MoveJournal::kTrash) &&
                   entry.members.isEmpty()) {
            // Six parts: info, a four-field folder, then the token.
            if (!parseFolder(parts, 1, &entry.info) || !isToken(parts.at(5)))
                return Parsed::NotOfItsShape;
            entry.token = parts.at(5);
        } else if (kind == "member" && parts.size() == 9) {
            // Both names pass through `name`, so each one counts toward `plain`.
            MoveJournal::Member member{name(parts.at(1)), name(parts.at(2)), {}};
            if (!parseIdentity(parts, 3, &member.identity))
                return Parsed::NotOfItsShape;
            entry.members << member;
        } else if (kind == "stay" && parts.size() == 8) {
            MoveJournal::Stay stay{name(parts.at(1)), {}};
            if (!parseIdentity(parts, 2, &stay.identity))
                return Parsed::NotOfItsShape;
            entry.stays << stay;
        } else if (kind == "end" && parts.size() == 1) {
            // An entry is kept only with at least one member and, for trash, a token.
            if (entry.members.isEmpty() || (entry.kind == QLatin1String(MoveJournal::kTrash) && entry.token.isEmpty()))
                return Parsed::NotOfItsShape;
            description->entries << entry;
            inEntry = false;
        } else {
            return Parsed::NotOfItsShape;
        }
    }
    // An entry still open at the end is dropped without error, since only its end line appends it.
    return plain ? Parsed::Ours : Parsed::NotPlainNames;
}
