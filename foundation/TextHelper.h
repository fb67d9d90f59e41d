#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

// Small, exactly defined text conversions used all over the program.
// Every function is static and reentrant; the only state is the cached
// decimal separator of the system locale (built once, on first use).
class TextHelper
{
public:
    TextHelper() = delete;

    static Qt::SplitBehavior KeepEmptyParts();
    static Qt::SplitBehavior SkipEmptyParts();

    // File name of a path with its extension: the part after the last "/".
    static QString FileName(const QString &path);
    // Text after the last "." of the file name; empty when the name has no ".".
    static QString FileExtension(const QString &path);

    // Removes every leading, then every trailing copy of the character.
    static QString trim(const QString &text, QChar c);
    // Removes the pattern from the start while the text starts with it, then from the end.
    static QString trim(const QString &text, const QString &pattern);

    // "mm:ss", "mm:ss.zzz", "hh:mm:ss" or "hh:mm:ss.zzz" for a duration of 0 seconds or more.
    static QString TimeToText(double seconds, bool withMilliseconds = false);
    // "yyyy.MM.dd-hh.mm.ss" (+ ".zzz"); an invalid moment stamps the current local time.
    static QString DateTimeFileString(const QDateTime &moment = QDateTime(), bool withMilliseconds = false);

    static QList<QString> reverse(const QList<QString> &list);
    static QString printLikeTable(const QMap<QString, QString> &map, const QString &separator);

    static QString QRectToString(const QRect &rect);
    static QRect QRectFromString(const QString &text);
    static QString QListPointsToString(const QList<QPoint> &points);
    static QList<QPoint> QListPointsFromString(const QString &text);

    static QString toJsonString(const QJsonObject &object, QJsonDocument::JsonFormat format = QJsonDocument::Indented);

    // Cyrillic letters replaced by their Latin transliteration; other characters stay.
    static QString translit(const QString &text);

    static QString join(const QList<QString> &list, const QString &separator, const QString &prefix = QString(),
                        const QString &suffix = QString());

    // "год", "года" or "лет", agreeing with the number.
    static QString russianAgeSuffix(int years);

    // Edit distance; each text counts with at most its first 99 characters.
    static int LevenshteinDistance(const QString &a, const QString &b);
    static int LevenshteinDistanceNoMarksAndCases(const QString &a, const QString &b);

    static QString randomString(const QList<QString> &list);

    static QList<QString> multisplit(const QString &text, const QList<QString> &separators,
                                     Qt::SplitBehavior behavior = Qt::KeepEmptyParts);
    static QList<QString> multisplit(const QList<QString> &parts, const QList<QString> &separators,
                                     Qt::SplitBehavior behavior = Qt::KeepEmptyParts);

    // Trims the text, splits it at the separator, trims every part and keeps the non-empty ones.
    static QList<QString> splitAndTrim(const QString &text, const QString &separator);

    static QMap<QString, QVariant> ParseTextValueMap(const QString &text, const QString &itemSeparator = ";",
                                                     const QString &valueSeparator = "=");
    static QString StringifyTextValueMap(const QMap<QString, QVariant> &map, const QString &itemSeparator = ";",
                                         const QString &valueSeparator = "=");

    static bool stringContainsListItem(const QString &text, const QList<QString> &items,
                                       Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // Number text with the system decimal separator: precision < 0 gives format 'g' with
    // 6 significant digits, otherwise format 'f' with that many decimals.
    static QString numToStr(double value, int precision = -1);
    // Decimal separator of the system locale, cached on first use.
    static QString numDecimalSeparator();
};

// "1" for true, "0" for false.
QString boolify(bool value);
