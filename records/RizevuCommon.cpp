/*
 * Builds the program-wide rhythm constants and offers small static helpers: a timestamp base name
 * for record files, folder creation, a text for a time span, and the standard rhythm bands. Each
 * constant keeps its color both as the given text and as a parsed QColor. StandardRhythms copies
 * name, letter and color text from those constants and adds each band's edges.
 */
#include "records/RizevuCommon.h"

#include <QDir>
#include <QLocale>
#include <cmath>

namespace {
// The color text is short "#RGB" form; it is parsed once here so callers never parse it again.
RhythmConstant makeConstant(const char *name, const QString &letter, const char *colorText)
{
    const QString text = QString::fromLatin1(colorText);
    return RhythmConstant{QString::fromLatin1(name), letter, text, QColor::fromString(text)};
}

// Zero-filled on the left to at least the given width, never cut: padded(5, 2) gives "05",
// padded(123, 2) gives "123".
QString padded(long long value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}
} // namespace

namespace Rhythms {
const RhythmConstant Alpha = makeConstant("alpha", QStringLiteral("α"), "#7C2");
const RhythmConstant Beta = makeConstant("beta", QStringLiteral("β"), "#C21");
const RhythmConstant Delta = makeConstant("delta", QStringLiteral("δ"), "#657");
const RhythmConstant Gamma = makeConstant("gamma", QStringLiteral("γ"), "#EB0");
const RhythmConstant Theta = makeConstant("theta", QStringLiteral("θ"), "#28D");
const RhythmConstant Mu = makeConstant("mu", QStringLiteral("μ"), "#7BF");
} // namespace Rhythms

// The color is parsed from the member colorText, since the parameter has already been moved from;
// this works only while colorText is declared before color in the struct.
RhythmRef::RhythmRef(QString name_, QString letter_, float from_, float to_, QString colorText_)
    : name(std::move(name_)), letter(std::move(letter_)), colorText(std::move(colorText_)),
      color(QColor::fromString(colorText)), from(from_), to(to_)
{
}

RizevuCommon::RizevuCommon(QObject *parent) : QObject(parent) {}

QString RizevuCommon::dateTimeFileString(QDateTime moment, bool withMilliseconds)
{
    if (!moment.isValid())
        moment = QDateTime::currentDateTime();
    // The C locale keeps the digits ASCII whatever the system language.
    const QString format = withMilliseconds ? QStringLiteral("yyyy.MM.dd-hh.mm.ss.zzz")
                                            : QStringLiteral("yyyy.MM.dd-hh.mm.ss");
    return QLocale::c().toString(moment, format);
}

bool RizevuCommon::CreateDirIfNotExists(QString folder)
{
    QDir dir(folder);
    if (dir.exists())
        return true;
    // Creating "." under the folder's path makes it together with any missing parents.
    return dir.mkpath(QStringLiteral("."));
}

QString RizevuCommon::timeToText(double seconds, bool withMilliseconds)
{
    // A span no file can hold (a record's header may claim one of billions
    // of hours, but not past 2^63 units of 100 ns), or no number at all.
    if (!(std::fabs(seconds) < 9.0e18))
        return withMilliseconds ? QStringLiteral("--:--.---") : QStringLiteral("--:--");
    // Whole seconds and minutes in 64 bits: a header's span of billions of
    // minutes is shown as it is.
    const long long whole = static_cast<long long>(seconds);
    // Example with milliseconds: 3725.5 gives whole 3725 and minutes 62, so "02:05" and ".500",
    // then "01:" in front: "01:02:05.500"; hours are never wrapped.
    const long long minutes = whole / 60;
    QString text = padded(minutes % 60, 2) + QLatin1Char(':') + padded(whole % 60, 2);
    if (withMilliseconds) {
        // Milliseconds are truncated, not rounded: 1.9996 shows ".999".
        const long long ms = static_cast<long long>((seconds - std::trunc(seconds)) * 1000.0);
        text += QLatin1Char('.') + padded(ms, 3);
    }
    if (minutes >= 60)
        text = padded(minutes / 60, 2) + QLatin1Char(':') + text;
    return text;
}

QList<RhythmRef> RizevuCommon::StandardRhythms()
{
    // Filled on the first call only and returned by value, so callers get their own copy; Mu is
    // not among the bands.
    static QList<RhythmRef> list;
    if (list.isEmpty()) {
        list.append(RhythmRef(Rhythms::Alpha.name, Rhythms::Alpha.letter, 8, 14, Rhythms::Alpha.colorText));
        list.append(RhythmRef(Rhythms::Beta.name, Rhythms::Beta.letter, 14, 35, Rhythms::Beta.colorText));
        list.append(RhythmRef(Rhythms::Gamma.name, Rhythms::Gamma.letter, 35, 50, Rhythms::Gamma.colorText));
        list.append(RhythmRef(Rhythms::Delta.name, Rhythms::Delta.letter, 0.5f, 4, Rhythms::Delta.colorText));
        list.append(RhythmRef(Rhythms::Theta.name, Rhythms::Theta.letter, 4, 8, Rhythms::Theta.colorText));
    }
    return list;
}
