#pragma once
// Value records that the acquisition core hands out: the result of one live
// pass, a meta-index result and one channel's band values.

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// One channel's band values of one metered pass.
struct StandartRhythmSample
{
    int channel = -1;
    QMap<QString, float> values;
};

// A meta-index normaliser's current result.
struct MetaIndexResult
{
    float value = -1;
    float low = -1;
    float top = -1;
    float level = -1;
    bool flag = false;
    qint64 time = 0;
};

// The record of one live pass of the core.
struct RizevuDataResult
{
    QList<QList<float>> data;
    QList<int> quality;
    bool hasSpectrum = false;
    QList<QList<float>> spectrum;
    bool hasRhythms = false;
    QList<QMap<QString, float>> rhythms;
    bool hasMeditation = false;
    MetaIndexResult meditation;
    bool hasConcentration = false;
    MetaIndexResult concentration;
};

Q_DECLARE_METATYPE(RizevuDataResult)
