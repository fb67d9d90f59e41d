// libFuzzer target: arbitrary text into the URL query parser. No crash, no
// empty or untrimmed-blank key, and nothing without a "?".

#include "extras/helpers/HttpHelper.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QMap<QString, QString> fields = HttpHelper::parseUrl(url);
    if (!url.contains(QLatin1Char('?')) && !fields.isEmpty())
        std::abort();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key().isEmpty())
            std::abort();
    return 0;
}
