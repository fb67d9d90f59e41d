#pragma once
// Value records that the acquisition core hands out: the result of one live
// pass, a meta-index result and one channel's band values.

#include "core/MeteringTypes.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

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
