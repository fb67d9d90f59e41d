#pragma once
// Small static helpers shared by the recording path and the record views: the
// base name every recording's files carry, folder creation, time-span texts and
// the EEG rhythm table.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// One constant of the rhythm table.
struct RhythmConstant
{
    QString name;
    QString letter;
    QString colorText;
    QColor color;
};

// The rhythm table: fixed for the whole program, built before main().
namespace Rhythms {
extern const RhythmConstant Alpha;
extern const RhythmConstant Beta;
extern const RhythmConstant Delta;
extern const RhythmConstant Gamma;
extern const RhythmConstant Theta;
extern const RhythmConstant Mu;
} // namespace Rhythms

// One rhythm band.
struct RhythmRef
{
    RhythmRef() = default;
    RhythmRef(QString name, QString letter, float from, float to, QString colorText);

    QString name;
    QString letter;
    QString colorText;
    QColor color;
    float from = 0.0f;
    float to = 0.0f;
};

class RizevuCommon : public QObject
{
    Q_OBJECT
public:
    explicit RizevuCommon(QObject *parent = nullptr);

    // Record base name "yyyy.MM.dd-hh.mm.ss" (".zzz" with milliseconds); an
    // invalid moment means now.
    static QString dateTimeFileString(QDateTime moment, bool withMilliseconds);
    // True when the folder exists afterwards (missing parents are created).
    static bool CreateDirIfNotExists(QString folder);
    // "mm:ss", "hh:mm:ss" from an hour on, ".zzz" behind with milliseconds;
    // "--:--" for a span past 9e18 seconds or not a number.
    static QString timeToText(double seconds, bool withMilliseconds);
    // alpha, beta, gamma, delta, theta with their band edges.
    static QList<RhythmRef> StandardRhythms();
};
