#include "records/edf/EdfText.h"

#include "foundation/GlobalConsole.h"
#include "foundation/TextHelper.h"

namespace EdfText {

QByteArray headerAscii(const QString &text, int maxBytes)
{
    const QString decomposed = TextHelper::translit(text).normalized(QString::NormalizationForm_KD);
    QByteArray out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const ushort u = c.unicode();
        if (u >= 32 && u < 127)
            out.append(char(u));
        else if (c.category() == QChar::Mark_NonSpacing)
            continue; // accents of a decomposed letter
        else if (c.isLowSurrogate())
            continue; // the high surrogate already gave one "_"
        else
            out.append('_');
    }
    if (maxBytes >= 0 && out.size() > maxBytes)
        out.truncate(maxBytes);
    return out;
}

void debugLine(const QString &line) { krDebug() << line; }

QByteArray utf8Cut(const QString &text, int maxBytes)
{
    QByteArray out = text.toUtf8();
    if (maxBytes < 0 || out.size() <= maxBytes)
        return out;
    int cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
        --cut;
    out.truncate(cut);
    return out;
}

} // namespace EdfText
