/*
 * Builds statistic rows either from given texts or from the name and description of a calculation
 * type, and turns a row's float value into the text that tables show.
 */
#include "analysis/StatValue.h"

#include "analysis/Experiment.h"

#include <cmath>

StatValue::StatValue(QString name, QString description, QString unit, bool isInteger, float value)
    : name(std::move(name)), description(std::move(description)), unit(std::move(unit)), value(value),
      isInteger(isInteger)
{}

StatValue::StatValue(const QMetaEnum &types, const Experiment *experiment, int type, QString unit, bool isInteger,
                     float value)
    : StatValue(Experiment::calcTypeText(types, experiment, Experiment::CalcType(type), false),
                Experiment::calcTypeText(types, experiment, Experiment::CalcType(type), true), std::move(unit),
                isInteger, value)
{}

QString StatValue::valueText(int decimals) const
{
    const double v = double(value);
    // The bound 2147483648 is 2^31, so every value that passes fits the qint64 casts below; 2.5 in
    // an integer row gives "3", and 1234.9 in another row gives "1234".
    if (!std::isfinite(v) || v < 0.0 || v >= 2147483648.0)
        return QStringLiteral("-");
    if (isInteger)
        return QString::number(qint64(std::round(v))); // std::round rounds halves away from zero
    if (v > 1000.0)
        return QString::number(qint64(std::floor(v)));
    return QString::number(v, 'f', decimals);
}
