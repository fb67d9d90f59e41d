#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// Random-access view of a recorded file. Ranges run from a first position up
// to, not including, an end position; a negative end means the end of the file.
class GeneralDataProvider : public QObject
{
    Q_OBJECT
public:
    explicit GeneralDataProvider(QObject *parent = nullptr);
    ~GeneralDataProvider() override;

    virtual bool isValid() = 0;
    virtual float getSamplingRate() = 0;
    virtual float getDurationSeconds() = 0;
    virtual int getDurationSamples() = 0;
    virtual int getChannelCount() = 0;
    virtual QStringList getChannelNames() = 0;
    virtual QStringList getChannelTypes() = 0;
    virtual QList<float> getSingleChannelDataSeconds(unsigned channel, double from, double to);
    virtual QList<QList<float>> getDataSeconds(double from, double to);
    virtual QList<float> getSingleChannelDataSamples(unsigned channel, unsigned from, int to) = 0;
    virtual QList<QList<float>> getDataSamples(unsigned from, int to);
    virtual QMap<double, QString> getMarkers() = 0;
};
