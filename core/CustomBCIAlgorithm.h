#pragma once
// Base of a per-block algorithm plugged into the acquisition core at run time.
// An algorithm declares the input it works on (filtered block, spectra, rhythm
// values or the other algorithms' results), gets it on every live pass when
// the quality of its channels is good enough, and returns one number that the
// core keeps under the algorithm's name.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "core/RizevuTypes.h"

class CustomBCIAlgorithm : public QObject
{
    Q_OBJECT
public:
    enum CustomBCIAlgorithm_DataType
    {
        DataType_Data = 0,
        DataType_Spectrum = 1,
        DataType_Rhythms = 2,
        DataType_Results = 3
    };
    Q_ENUM(CustomBCIAlgorithm_DataType)

    explicit CustomBCIAlgorithm(QObject *parent = nullptr);

    bool visibleToControl() const { return m_visibleToControl; }
    void setVisibleToControl(bool visible) { m_visibleToControl = visible; }
    void setMinMax(double minValue, double maxValue);
    double minimum() const { return minValue; }
    double maximum() const { return maxValue; }

    // True when `quality` or usedChannels is empty (goodChannels untouched), else
    // when at least one used channel inside the quality list is above 50; the
    // collected channels then replace *goodChannels.
    bool isQualityGood(QList<int> &quality, QList<int> *goodChannels);

    double processData(QList<QList<float>> &data, QList<int> quality);
    double processSpectrumData(QList<QList<float>> &spectra, float frequencyStep, QList<int> quality);
    double processRhythms(QList<StandartRhythmSample> &rhythms, QList<int> quality);
    double processResults(QMap<QString, double> &results);

public slots:
    virtual QString name() = 0;
    virtual CustomBCIAlgorithm_DataType dataType() = 0;
    virtual void updateChannelInfo(QList<QString> names);
    virtual double internalProcessData(QList<QList<float>> &data);
    virtual double internalProcessSpectrum(QList<QList<float>> &spectra, float frequencyStep, QList<int> goodChannels);
    virtual double internalProcessRhythms(QList<StandartRhythmSample> &rhythms);
    virtual double internalProcessResults(QMap<QString, double> &results);

protected:
    bool m_visibleToControl = true;
    double maxValue = -1.0;
    double minValue = 0.0;
    QList<QString> channelNames;
    QList<int> usedChannels;
};
