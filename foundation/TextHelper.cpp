/*
 * Stateless text conversions: path parts, trimming, durations and file stamps, QRect and point
 * lists as ";"/","-separated text, Cyrillic transliteration, Russian year endings, edit distance,
 * splitting and key=value maps, and numbers with the system decimal separator. The functions do
 * not call one another except for a few wrappers. The only state is function-local statics built
 * on first call: the transliteration table, the cached separators and a per-thread distance
 * matrix.
 */
#include "foundation/TextHelper.h"

#include <QHash>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Lower-case Cyrillic letter, its capital, and the Latin text of the lower-case letter.
// The capital's text is the same with its first letter in upper case.
struct TranslitPair
{
    char16_t lower;
    char16_t upper;
    const char *latin;
};

constexpr TranslitPair kTranslit[] = {
    {u'а', u'А', "a"},  {u'б', u'Б', "b"},   {u'в', u'В', "v"},  {u'г', u'Г', "g"},  {u'д', u'Д', "d"},
    {u'е', u'Е', "e"},  {u'ё', u'Ё', "e"},   {u'ж', u'Ж', "zh"}, {u'з', u'З', "z"},  {u'и', u'И', "i"},
    {u'й', u'Й', "y"},  {u'к', u'К', "k"},   {u'л', u'Л', "l"},  {u'м', u'М', "m"},  {u'н', u'Н', "n"},
    {u'о', u'О', "o"},  {u'п', u'П', "p"},   {u'р', u'Р', "r"},  {u'с', u'С', "s"},  {u'т', u'Т', "t"},
    {u'у', u'У', "u"},  {u'ф', u'Ф', "f"},   {u'х', u'Х', "h"},  {u'ц', u'Ц', "ts"}, {u'ч', u'Ч', "ch"},
    {u'ш', u'Ш', "sh"}, {u'щ', u'Щ', "sch"}, {u'ъ', u'Ъ', ""},   {u'ы', u'Ы', "y"},  {u'ь', u'Ь', ""},
    {u'э', u'Э', "e"},  {u'ю', u'Ю', "yu"},  {u'я', u'Я', "ya"},
};
static_assert(sizeof(kTranslit) / sizeof(kTranslit[0]) == 33, "33 letters, 66 pairs with the capitals");

// Built once. Each capital maps to the lower-case text with its first letter raised, e.g. "zh" and
// "Zh". The empty texts of ъ and ь stay empty for both cases, so those letters vanish from the
// output.
const QHash<QChar, QString> &translitTable()
{
    static const QHash<QChar, QString> table = [] {
        QHash<QChar, QString> t;
        for (const TranslitPair &p : kTranslit) {
            const QString latin = QString::fromLatin1(p.latin);
            t.insert(QChar(p.lower), latin);
            QString capital = latin;
            if (!capital.isEmpty())
                capital[0] = capital[0].toUpper();
            t.insert(QChar(p.upper), capital);
        }
        return t;
    }();
    return table;
}

// Pads on the left only and never cuts: 123 at width 2 stays "123".
QString zeroFilled(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

Qt::SplitBehavior TextHelper::KeepEmptyParts()
{
    return Qt::KeepEmptyParts;
}

Qt::SplitBehavior TextHelper::SkipEmptyParts()
{
    return Qt::SkipEmptyParts;
}

QString TextHelper::FileName(const QString &path)
{
    // Without a "/", lastIndexOf gives -1 and the whole path comes back. A path ending in "/"
    // gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TextHelper::FileExtension(const QString &path)
{
    const QString name = FileName(path);
    // ".bashrc" gives "bashrc", and "a." gives an empty extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString TextHelper::trim(const QString &text, QChar c)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == c)
        ++begin;
    while (end > begin && text.at(end - 1) == c)
        --end;
    return text.mid(begin, end - begin);
}

QString TextHelper::trim(const QString &text, const QString &pattern)
{
    // An empty pattern would match forever at both ends, so the text is returned as it is.
    if (pattern.isEmpty())
        return text;
    QString result = text;
    while (result.startsWith(pattern))
        result.remove(0, pattern.size());
    while (result.endsWith(pattern))
        result.chop(pattern.size());
    return result;
}

QString TextHelper::TimeToText(double seconds, bool withMilliseconds)
{
    // Defined for durations of 0 or more; NaN, negative and endless values read as 0
    // rather than converting out of range.
    if (!(seconds >= 0.0) || !std::isfinite(seconds))
        seconds = 0.0;
    // Example: 3725.5 s gives 62 minutes, 1 hour and 3725 whole seconds. That yields "02:05", then
    // ".500" with milliseconds, and since minutes ≥ 60 the result is "01:02:05". Hours are not
    // wrapped at 24.
    const qint64 minutes = static_cast<qint64>(seconds / 60.0);
    const qint64 hours = minutes / 60;
    const qint64 wholeSeconds = static_cast<qint64>(seconds);

    QString text = zeroFilled(minutes % 60, 2) + QLatin1Char(':') + zeroFilled(wholeSeconds % 60, 2);
    if (withMilliseconds) {
        // Truncated, not rounded: 1.9996 s shows ".999".
        const qint64 ms = static_cast<qint64>((seconds - static_cast<double>(wholeSeconds)) * 1000.0);
        text += QLatin1Char('.') + zeroFilled(ms, 3);
    }
    if (minutes >= 60)
        text = zeroFilled(hours, 2) + QLatin1Char(':') + text;
    return text;
}

QString TextHelper::DateTimeFileString(const QDateTime &moment, bool withMilliseconds)
{
    const QDateTime dt = moment.isValid() ? moment : QDateTime::currentDateTime();
    const QString pattern =
        withMilliseconds ? QStringLiteral("yyyy.MM.dd-hh.mm.ss.zzz") : QStringLiteral("yyyy.MM.dd-hh.mm.ss");
    // The C locale keeps the stamp free of the system's digits and formats.
    return QLocale::c().toString(dt, pattern);
}

QList<QString> TextHelper::reverse(const QList<QString> &list)
{
    QList<QString> result(list.crbegin(), list.crend());
    return result;
}

QString TextHelper::printLikeTable(const QMap<QString, QString> &map, const QString &separator)
{
    if (map.isEmpty())
        return QString();
    qsizetype longest = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        longest = std::max(longest, it.key().size());

    QString text;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString line = it.key() + separator;
        // Pads so values line up at column longest+2 when the separator is short. For keys "a" and
        // "abc" with ":", the lines are "a:   x" and "abc: y". The final trimmed() drops the last
        // "\r\n" together with any spaces at either end of the whole text.
        if (line.size() < longest + 2)
            line += QString(longest + 2 - line.size(), QLatin1Char(' '));
        text += line + it.value() + QStringLiteral("\r\n");
    }
    return text.trimmed();
}

QString TextHelper::QRectToString(const QRect &rect)
{
    return QStringLiteral("%1;%2;%3;%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QRect TextHelper::QRectFromString(const QString &text)
{
    // "0;0;0;0" is the shortest text that holds four numbers. Anything that is not a number reads
    // as 0.
    if (text.size() < 7)
        return QRect();
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return QRect();
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

QString TextHelper::QListPointsToString(const QList<QPoint> &points)
{
    QString text;
    for (const QPoint &p : points)
        text += QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y()) + QLatin1Char(';');
    return text;
}

QList<QPoint> TextHelper::QListPointsFromString(const QString &text)
{
    QList<QPoint> points;
    if (text.size() < 3)
        return points;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // "x,y" needs at least three characters. Pieces without exactly two fields are skipped.
        if (part.size() < 3)
            continue;
        const QStringList xy = part.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (xy.size() == 2)
            points.append(QPoint(xy[0].toInt(), xy[1].toInt()));
    }
    return points;
}

QString TextHelper::toJsonString(const QJsonObject &object, QJsonDocument::JsonFormat format)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(format));
}

QString boolify(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString TextHelper::translit(const QString &text)
{
    const QHash<QChar, QString> &table = translitTable();
    QString result;
    // Twice the size covers one- and two-letter texts. A "sch" may grow the string past this.
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        const auto it = table.constFind(c);
        if (it == table.cend())
            result += c;
        else
            result += it.value();
    }
    return result;
}

QString TextHelper::join(const QList<QString> &list, const QString &separator, const QString &prefix,
                         const QString &suffix)
{
    QString text;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += separator;
        text += prefix + list.at(i) + suffix;
    }
    return text;
}

QString TextHelper::russianAgeSuffix(int years)
{
    // Absolute value in 64 bits so that INT_MIN stays positive.
    const qint64 n = std::llabs(static_cast<long long>(years));
    const qint64 d = n % 10;
    const qint64 t = n < 11 ? 0 : n % 100;
    if (d == 1 && t != 11)
        return QStringLiteral("год");
    if (d >= 2 && d <= 4 && !(t >= 11 && t <= 14))
        return QStringLiteral("года");
    return QStringLiteral("лет");
}

int TextHelper::LevenshteinDistance(const QString &a, const QString &b)
{
    // An empty side returns the other's full length, uncapped at 99.
    if (a.isEmpty() || b.isEmpty())
        return static_cast<int>(std::max(a.size(), b.size()));

    constexpr int kCells = 100;
    const int la = static_cast<int>(std::min<qsizetype>(a.size(), kCells - 1));
    const int lb = static_cast<int>(std::min<qsizetype>(b.size(), kCells - 1));
    // Thread-local, so calls on different threads never share cells. Only rows and columns up to
    // la and lb are reset and read, so stale cells from earlier calls are never used.
    static thread_local int d[kCells][kCells];
    for (int i = 0; i <= la; ++i)
        d[i][0] = i;
    for (int j = 0; j <= lb; ++j)
        d[0][j] = j;
    for (int i = 1; i <= la; ++i) {
        for (int j = 1; j <= lb; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            // Deletion, insertion or substitution, whichever is cheapest. "kitten" and "sitting"
            // give 3.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
        }
    }
    return d[la][lb];
}

int TextHelper::LevenshteinDistanceNoMarksAndCases(const QString &a, const QString &b)
{
    auto normalise = [](QString s) {
        for (const QChar mark : {QChar('.'), QChar('!'), QChar(','), QChar('?'), QChar('-')})
            s.remove(mark);
        // One pass only: three spaces become two, not one.
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
        return s.toLower().trimmed();
    };
    return LevenshteinDistance(normalise(a), normalise(b));
}

QString TextHelper::randomString(const QList<QString> &list)
{
    if (list.isEmpty())
        return QString();
    if (list.size() == 1)
        return list.first();
    // bounded() gives an index from 0 to size-1.
    const auto index = QRandomGenerator::global()->bounded(static_cast<int>(list.size()));
    return list.at(index);
}

QList<QString> TextHelper::multisplit(const QString &text, const QList<QString> &separators, Qt::SplitBehavior behavior)
{
    return multisplit(QList<QString>{text}, separators, behavior);
}

QList<QString> TextHelper::multisplit(const QList<QString> &parts, const QList<QString> &separators,
                                      Qt::SplitBehavior behavior)
{
    QList<QString> current = parts;
    // Each separator is applied in turn to every piece: "a,b;c" with "," then ";" gives "a",
    // "b;c", then "a", "b", "c". With SkipEmptyParts, empty pieces are dropped at each step.
    for (const QString &separator : separators) {
        QList<QString> next;
        for (const QString &item : std::as_const(current))
            next += item.split(separator, behavior, Qt::CaseSensitive);
        current = next;
    }
    return current;
}

QList<QString> TextHelper::splitAndTrim(const QString &text, const QString &separator)
{
    QList<QString> result;
    // Empty parts are kept here and dropped only after trimming, since a part of spaces is empty
    // only then.
    const QStringList parts = text.trimmed().split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &part : parts) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            result.append(t);
    }
    return result;
}

QMap<QString, QVariant> TextHelper::ParseTextValueMap(const QString &text, const QString &itemSeparator,
                                                      const QString &valueSeparator)
{
    QMap<QString, QVariant> map;
    const QStringList items = text.trimmed().split(itemSeparator, Qt::SkipEmptyParts);
    for (const QString &item : items) {
        // "a=b=c" and "a=" are dropped, since they don't split into exactly two fields. Only the
        // value is trimmed. A later duplicate key replaces the earlier one.
        const QStringList kv = item.split(valueSeparator, Qt::SkipEmptyParts);
        if (kv.size() == 2)
            map.insert(kv[0], kv[1].trimmed());
    }
    return map;
}

QString TextHelper::StringifyTextValueMap(const QMap<QString, QVariant> &map, const QString &itemSeparator,
                                          const QString &valueSeparator)
{
    QString text;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        text += it.key() + valueSeparator + it.value().toString() + itemSeparator;
    return text;
}

bool TextHelper::stringContainsListItem(const QString &text, const QList<QString> &items, Qt::CaseSensitivity cs)
{
    // Guards empty text: QString::contains would otherwise match an empty item.
    if (text.isEmpty())
        return false;
    for (const QString &item : items) {
        if (text.contains(item, cs))
            return true;
    }
    return false;
}

QString TextHelper::numDecimalSeparator()
{
    // Function-local statics are initialised exactly once, also under concurrent first calls.
    static const QString separator = QLocale::system().decimalPoint();
    return separator;
}

QString TextHelper::numToStr(double value, int precision)
{
    // QString::number always writes '.', so it is swapped for the system separator only when they
    // differ. Under a locale with ",", 3.5 at precision 1 gives "3,5". Both values are cached, so
    // later locale changes are not seen.
    static const QString cPoint = QLocale::c().decimalPoint();
    static const bool differs = numDecimalSeparator() != cPoint;

    QString text = precision < 0 ? QString::number(value, 'g', 6) : QString::number(value, 'f', precision);
    if (differs)
        text.replace(cPoint, numDecimalSeparator());
    return text;
}
