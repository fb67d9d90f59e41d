// What the boxes say of a file that was not read is what the safe open
// answers at its name: the kernel's rules of permission (the owner's bits
// for the owner, else the group's for a member of the file's group, else
// the others'), and the link it did not follow anywhere in a chain of
// links. The user is uid 1000 (in his own group and the clinic's), the
// colleague uid 1002; what stands at the names is planted by the superuser,
// so the tests need root.

#include "KrAccounts.h"
#include "KrTest.h"
#include "foundation/FileUtilities.h"
#include "foundation/UnreadFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(UnreadFile::Kind)

namespace {

constexpr uid_t kHim = krtest::kOwner;
constexpr uid_t kHer = krtest::kColleague;
// The groups he is in (runAs gives him his own and the clinic's) and one
// that he is not in.
constexpr gid_t kHisGroup = krtest::kOwner;
constexpr gid_t kClinic = krtest::kClinicGroup;
constexpr gid_t kHerGroup = krtest::kColleague;

enum class Target
{
    Missing,
    File,
    Folder,
    Pipe
};

// A name as planted: a chain of links (their owners, the first at the
// name), maybe reached through a linked folder on the way, to a target in
// a folder of its own.
struct Case
{
    int via = -1;       // the owner of a link to a folder on the way; -1 for none
    QList<uid_t> chain; // the owners of the links, in the order the walk meets them
    Target target = Target::File;
    uid_t owner = kHim; // the target's
    gid_t group = kHisGroup;
    mode_t mode = 0644;
    uid_t folderOwner = 0; // the target's folder's, its group the owner's own
    mode_t folderMode = 0755;
};

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

bool trusted(uid_t owner)
{
    return owner == kHim || owner == 0;
}

// The kernel's rule: the owner's bits for the owner, the group's for a
// member of the file's group, the others' for anyone else.
bool allows(uid_t owner, gid_t group, mode_t mode, mode_t bit)
{
    if (owner == kHim)
        return mode & (bit << 6);
    if (group == kHisGroup || group == kClinic)
        return mode & (bit << 3);
    return mode & bit;
}

// What the safe open should answer as him, by those rules (0: it opens).
struct Expected
{
    int code = 0;
    UnreadFile::Kind kind = UnreadFile::Kind::Other;
    uid_t owner = 0;
};

Expected expectedOf(const Case &c)
{
    using Kind = UnreadFile::Kind;
    if (c.via >= 0 && !trusted(uid_t(c.via)))
        return {FileUtilities::kUntrustedLink, Kind::OthersLink, uid_t(c.via)};
    for (const uid_t link : c.chain) {
        if (!trusted(link))
            return {FileUtilities::kUntrustedLink, Kind::OthersLink, link};
    }
    const uid_t atName = c.chain.isEmpty() ? c.owner : c.chain.first();
    const bool linked = !c.chain.isEmpty();
    // The folder is entered by its search bit.
    if (!allows(c.folderOwner, gid_t(c.folderOwner), c.folderMode, 01))
        return {EACCES, Kind::Other, atName};
    switch (c.target) {
    case Target::Missing:
        return {ENOENT, Kind::Nothing, 0};
    case Target::Folder:
        return {EISDIR, linked ? Kind::OwnLink : Kind::Folder, atName};
    case Target::Pipe:
        return {EINVAL, linked ? Kind::OwnLink : Kind::NoFile, atName};
    case Target::File:
        break;
    }
    if (allows(c.owner, c.group, c.mode, 04))
        return {0, Kind::Other, atName};
    return {EACCES, c.owner == kHim ? Kind::OwnUnreadable : Kind::OthersUnreadable, c.owner};
}

bool ownLink(const QString &path, const QString &text, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::symlink(QFile::encodeName(text).constData(), name.constData()) == 0 &&
           ::lchown(name.constData(), owner, owner) == 0;
}

// Plants the case in the fresh folder `at` (0755, the superuser's); the
// name to look at.
QString plant(const Case &c, const QString &at)
{
    const QString folder = at + QStringLiteral("/t");
    const QString target = folder + QStringLiteral("/target");
    const QByteArray targetName = QFile::encodeName(target);
    if (!QDir().mkpath(folder))
        return QString();
    bool made = true;
    switch (c.target) {
    case Target::Missing:
        break;
    case Target::File:
        made = krtest::putBytes(target, "settings\n");
        break;
    case Target::Folder:
        made = ::mkdir(targetName.constData(), 0755) == 0;
        break;
    case Target::Pipe:
        made = ::mkfifo(targetName.constData(), 0644) == 0;
        break;
    }
    if (!made || (c.target != Target::Missing && (::chown(targetName.constData(), c.owner, c.group) != 0 ||
                                                  ::chmod(targetName.constData(), c.mode) != 0)))
        return QString();
    const QByteArray folderName = QFile::encodeName(folder);
    if (::chown(folderName.constData(), c.folderOwner, c.folderOwner) != 0 ||
        ::chmod(folderName.constData(), c.folderMode) != 0)
        return QString();
    // The links, the last one first: each leads to the next.
    QString next = QStringLiteral("t/target");
    for (qsizetype i = c.chain.size() - 1; i >= 0; --i) {
        const QString name = QStringLiteral("l%1").arg(i);
        if (!ownLink(at + QLatin1Char('/') + name, next, c.chain.at(i)))
            return QString();
        next = name;
    }
    QString path = at + QLatin1Char('/');
    if (c.via >= 0) {
        if (!ownLink(at + QStringLiteral("/v"), QStringLiteral("."), uid_t(c.via)))
            return QString();
        path += QStringLiteral("v/");
    }
    return path + next;
}

// What he is told of each name: the safe open's answer, and the look.
struct Answer
{
    int code = 0;
    int kind = 0;
    QString owner;
    QString reason;
    QString remedy;
};

QDataStream &operator<<(QDataStream &out, const Answer &a)
{
    return out << a.code << a.kind << a.owner << a.reason << a.remedy;
}
QDataStream &operator>>(QDataStream &in, Answer &a)
{
    return in >> a.code >> a.kind >> a.owner >> a.reason >> a.remedy;
}

// Asks as him, for each name with the reason a read gave (`whys`, empty
// for the open's own).
QList<Answer> answersAsHim(const QStringList &paths, const QStringList &whys = {})
{
    QByteArray said;
    const int status = krtest::runAs(
        kHim,
        [&](int out) {
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            for (qsizetype i = 0; i < paths.size(); ++i) {
                Answer answer;
                QString error;
                const int fd = FileUtilities::openForReading(paths.at(i), &error, &answer.code);
                if (fd >= 0) {
                    ::close(fd);
                    answer.code = 0;
                }
                const UnreadFile::Look look = UnreadFile::at(paths.at(i));
                answer.kind = int(look.kind);
                answer.owner = look.owner;
                answer.reason = UnreadFile::reason(paths.at(i), whys.value(i).isEmpty() ? error : whys.at(i));
                answer.remedy = UnreadFile::remedy(look);
                stream << answer;
            }
            return ::write(out, bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 1;
        },
        &said, 240000);
    QList<Answer> result;
    if (status != 0)
        return result;
    QDataStream stream(said);
    while (!stream.atEnd()) {
        Answer answer;
        stream >> answer;
        result << answer;
    }
    return result;
}

QString kindName(int kind)
{
    static const char *const names[] = {"Nothing", "OthersLink",    "OwnLink",          "NoFile",
                                        "Folder",  "OwnUnreadable", "OthersUnreadable", "Other"};
    return kind >= 0 && kind < 8 ? QString::fromLatin1(names[kind]) : QString::number(kind);
}

QString describe(const Case &c)
{
    QStringList links;
    for (const uid_t owner : c.chain)
        links << QString::number(owner);
    static const char *const targets[] = {"missing", "file", "folder", "pipe"};
    return QStringLiteral("via %1, links [%2], %3 %4:%5 %6 in %7 %8")
        .arg(c.via)
        .arg(links.join(QLatin1Char(',')), QString::fromLatin1(targets[int(c.target)]))
        .arg(c.owner)
        .arg(c.group)
        .arg(c.mode, 4, 8, QLatin1Char('0'))
        .arg(c.folderOwner)
        .arg(c.folderMode, 4, 8, QLatin1Char('0'));
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestUnreadFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("planting another user's files and links needs the superuser");
    }

    // The names of a probe, each as the kernel and the safe open take it,
    // and what he is told: who owns what he may not read or the link that
    // was not followed, and what he can do about it.
    void looksFollowTheSafeOpen_data()
    {
        using Kind = UnreadFile::Kind;
        QTest::addColumn<Case>("planted");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<QString>("remedy"); // "%1" stands for the owner's name
        const QString askHer = QStringLiteral("Ask %1, who owns it, to let you read it.");
        const QString herLink = QStringLiteral("Ask %1, who made the link, to remove it.");
        const auto file = [](uid_t owner, gid_t group, mode_t mode) {
            Case c;
            c.owner = owner;
            c.group = group;
            c.mode = mode;
            return c;
        };
        const auto linked = [](Case c, const QList<uid_t> &chain) {
            c.chain = chain;
            return c;
        };
        QTest::newRow("her 0404 file in his group: refused by its group bits")
            << file(kHer, kClinic, 0404) << Kind::OthersUnreadable << uint(kHer) << askHer;
        QTest::newRow("her 0040 file in his group: he reads it by its group bits")
            << file(kHer, kClinic, 0040) << Kind::Other << uint(kHer) << QString();
        QTest::newRow("his 0044 file: refused by its owner bits")
            << file(kHim, kHisGroup, 0044) << Kind::OwnUnreadable << uint(kHim)
            << QStringLiteral("Make it readable for yourself (for example with chmod u+r): what it holds is kept.");
        QTest::newRow("her 0604 file in her group: he reads it by its other bits")
            << file(kHer, kHerGroup, 0604) << Kind::Other << uint(kHer) << QString();
        QTest::newRow("her 0640 file in her group")
            << file(kHer, kHerGroup, 0640) << Kind::OthersUnreadable << uint(kHer) << askHer;
        QTest::newRow("his link to her link to his file")
            << linked(file(kHim, kHisGroup, 0600), {kHim, kHer}) << Kind::OthersLink << uint(kHer) << herLink;
        QTest::newRow("his link to her 0600 file")
            << linked(file(kHer, kHerGroup, 0600), {kHim}) << Kind::OthersUnreadable << uint(kHer) << askHer;
        QTest::newRow("the superuser's link to her 0640 file in his group")
            << linked(file(kHer, kClinic, 0640), {0}) << Kind::Other << uint(0) << QString();
        Case folder = linked(file(kHim, kHisGroup, 0755), {kHim});
        folder.target = Target::Folder;
        QTest::newRow("his link to a folder")
            << folder << Kind::OwnLink << uint(kHim) << QStringLiteral("Remove the link, or let it lead to a file.");
        Case shut = file(kHim, kHisGroup, 0644);
        shut.folderOwner = kHer;
        shut.folderMode = 0700;
        QTest::newRow("his file in her 0700 folder: something stands there")
            << shut << Kind::Other << uint(kHim) << QString();
    }
    void looksFollowTheSafeOpen()
    {
        QFETCH(Case, planted);
        QFETCH(UnreadFile::Kind, kind);
        QFETCH(uint, owner);
        QFETCH(QString, remedy);
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = plant(planted, dir.path());
        QVERIFY(!path.isEmpty());
        const QList<Answer> answers = answersAsHim({path});
        QCOMPARE(answers.size(), 1);
        const Answer &answer = answers.first();
        // The rules the row stands for are the safe open's.
        QCOMPARE(answer.code, expectedOf(planted).code);
        QCOMPARE(kindName(answer.kind), kindName(int(kind)));
        if (kind != UnreadFile::Kind::Other)
            QCOMPARE(answer.owner, userName(uid_t(owner)));
        QCOMPARE(answer.remedy, remedy.contains(QLatin1String("%1")) ? remedy.arg(userName(uid_t(owner))) : remedy);
    }

    // Why a file was not read names it once, in sentences that end once:
    // the safe open's reason as it stands where it names the file, the
    // file's name before one that names a link on the way to it, and
    // words of their own for a file he may not read.
    void reasonsEndOnce_data()
    {
        QTest::addColumn<Case>("planted");
        QTest::addColumn<QString>("why");    // "<link>" stands for the link on the way, "" for the open's own
        QTest::addColumn<QString>("reason"); // "<file>" for the name looked at, "<link>" for the link
        Case herFile;
        herFile.owner = kHer;
        herFile.group = kHerGroup;
        herFile.mode = 0600;
        QTest::newRow("her file") << herFile << QString()
                                  << "<file> belongs to " + userName(kHer) +
                                         ", and its permissions do not let you read it.";
        Case onTheWay;
        onTheWay.via = int(kHer);
        QTest::newRow("her link on the way")
            << onTheWay << QString() << "<file>: <link> is another user's link; it is not followed.";
        Case atTheName;
        atTheName.chain = {kHer};
        QTest::newRow("her link at the name")
            << atTheName << QString() << "<file> is another user's link; it is not followed.";
        Case plain;
        QTest::newRow("a reason without an end") << plain << "Input/output error"
                                                 << "<file>: Input/output error.";
        QTest::newRow("a reason that ends") << plain << "The disk was taken away."
                                            << "<file>: The disk was taken away.";
    }
    void reasonsEndOnce()
    {
        QFETCH(Case, planted);
        QFETCH(QString, why);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = plant(planted, dir.path());
        QVERIFY(!path.isEmpty());
        const QList<Answer> answers = answersAsHim({path}, {why});
        QCOMPARE(answers.size(), 1);
        const QString told = answers.first().reason;
        QCOMPARE(told, QString(reason)
                           .replace(QStringLiteral("<file>"), QDir::toNativeSeparators(path))
                           .replace(QStringLiteral("<link>"), QDir::toNativeSeparators(dir.path() + "/v")));
        QCOMPARE(told.count(QDir::toNativeSeparators(path)), 1);
        QVERIFY2(!told.contains(QStringLiteral("..")), qPrintable(told));
    }

    // Generated names (links of him, of her and of the superuser, a linked
    // folder on the way, files, folders and pipes of any mode, owner and
    // group, in folders he may or may not enter): for every one the safe
    // open answers by the kernel's rules, and the look tells what it did.
    void looksAgreeWithTheSafeOpenForGeneratedNames()
    {
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        // One seed, so that every run plants the same names.
        const quint32 seed = 20240611;
        QRandomGenerator random(seed);
        const uid_t owners[] = {kHim, kHer, 0};
        const gid_t groups[] = {kHisGroup, kClinic, kHerGroup};
        const mode_t folderModes[] = {0755, 0700, 0750, 0705, 0711, 0770};
        const auto pick = [&random](const auto &list) {
            return list[random.bounded(int(sizeof list / sizeof list[0]))];
        };
        QList<Case> cases;
        QStringList paths;
        for (int i = 0; i < 3000; ++i) {
            Case c;
            c.via = random.bounded(4) == 0 ? int(pick(owners)) : -1;
            for (int links = random.bounded(4); links > 0; --links)
                c.chain << pick(owners);
            const int kind = random.bounded(10);
            c.target = kind == 0   ? Target::Missing
                       : kind == 1 ? Target::Folder
                       : kind == 2 ? Target::Pipe
                                   : Target::File;
            c.owner = pick(owners);
            c.group = pick(groups);
            c.mode = mode_t(random.bounded(01000));
            if (random.bounded(5) == 0) {
                c.folderOwner = pick(owners);
                c.folderMode = pick(folderModes);
            }
            const QString at = dir.filePath(QString::number(i));
            QVERIFY(QDir().mkpath(at));
            const QString path = plant(c, at);
            QVERIFY2(!path.isEmpty(), qPrintable(describe(c)));
            cases << c;
            paths << path;
        }
        const QList<Answer> answers = answersAsHim(paths);
        QCOMPARE(answers.size(), cases.size());
        QStringList wrong;
        int doorWrong = 0;
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const Expected expected = expectedOf(cases.at(i));
            const Answer &answer = answers.at(i);
            if (answer.code != expected.code)
                ++doorWrong;
            if (answer.code != expected.code || answer.kind != int(expected.kind) ||
                (expected.kind != UnreadFile::Kind::Other && expected.kind != UnreadFile::Kind::Nothing &&
                 answer.owner != userName(expected.owner)))
                wrong << QStringLiteral("%1: open %2 (expected %3), look %4 of %5 (expected %6 of %7)")
                             .arg(describe(cases.at(i)))
                             .arg(answer.code)
                             .arg(expected.code)
                             .arg(kindName(answer.kind), answer.owner, kindName(int(expected.kind)),
                                  userName(expected.owner));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("seed %1: %2 of %3 cases told otherwise (%4 by the "
                                                            "open itself), the first:\n")
                                                 .arg(seed)
                                                 .arg(wrong.size())
                                                 .arg(cases.size())
                                                 .arg(doorWrong) +
                                             wrong.mid(0, 10).join(QLatin1Char('\n'))));
    }
};

KR_TEST_MAIN(TestUnreadFile)
#include "tst_unreadfile.moc"
