#pragma once

#include <QMetaEnum>
#include <QMetaType>
#include <QString>

class Experiment;

// One row of the heart-rate-variability statistics of a record: what the
// statistics table, the summary table and the exports show.
struct StatValue
{
    QString name;
    QString description;
    QString unit;
    float value = 0.0f;
    bool isInteger = false; // shown as a whole number

    StatValue() = default;
    StatValue(QString name, QString description, QString unit, bool isInteger, float value);
    // Name and description of the statistic `type` (an Experiment::CalcType of
    // the enumeration `types`) as Experiment::calcTypeText gives them.
    StatValue(const QMetaEnum &types, const Experiment *experiment, int type, QString unit, bool isInteger,
              float value);

    // "-" for a value that is negative, not a number, infinite or at least
    // 2^31; otherwise the value rounded half away from zero when it is an
    // integer row, its floor above 1000, else fixed with `decimals` decimals.
    QString valueText(int decimals) const;
};

Q_DECLARE_METATYPE(StatValue)
