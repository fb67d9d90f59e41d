#pragma once
// Text conversions for EDF header fields and annotations.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <type_traits>

namespace EdfText {

// Header fields (labels, patient and equipment texts, prefilter) are ASCII in
// EDF. Cyrillic is transliterated, accents are dropped, any other character
// becomes "_"; the result is then cut to maxBytes, so no character is ever split.
QByteArray headerAscii(const QString &text, int maxBytes);

// Annotation text in UTF-8, cut at a character boundary to at most maxBytes.
QByteArray utf8Cut(const QString &text, int maxBytes);

// One line on the debug console: the parts separated by blanks.
void debugLine(const QString &line);
inline QString part(const QString &text) { return text; }
inline QString part(const char *text) { return QString::fromUtf8(text); }
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>> QString part(T value)
{
    return QString::number(value);
}
template <typename... T> void debug(const T &...parts)
{
    QStringList list;
    (list << ... << part(parts));
    debugLine(list.join(QLatin1Char(' ')));
}

} // namespace EdfText
