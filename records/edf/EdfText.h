#pragma once
// Text conversions for EDF header fields and annotations.

#include <QByteArray>
#include <QString>

namespace EdfText {

// Header fields (labels, patient and equipment texts, prefilter) are ASCII in
// EDF. Cyrillic is transliterated, accents are dropped, any other character
// becomes "_"; the result is then cut to maxBytes, so no character is ever split.
QByteArray headerAscii(const QString &text, int maxBytes);

// Annotation text in UTF-8, cut at a character boundary to at most maxBytes.
QByteArray utf8Cut(const QString &text, int maxBytes);

} // namespace EdfText
