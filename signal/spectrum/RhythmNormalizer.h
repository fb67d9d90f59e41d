#pragma once
// Turns a stream of non-negative readings into a 0..100 level measured
// against a floor (low) and a ceiling (top) learnt from the recent readings.

#include <QList>
#include <QtGlobal>

// The normaliser's current reading, kept as one record that users copy.
struct RhythmNormalizerReading
{
    float value = -1;     // last reading, after clamping
    float low = -1;       // low after that reading
    float top = -1;       // top after that reading
    float level = -1;     // smoothed integer level after that reading
    bool extraFlag = false; // never changed by the normaliser
    qint64 timestampMs = 0; // time stamp given with that reading
};

class RhythmNormalizer
{
public:
    RhythmNormalizer(float low, float top, float lowMin, float lowMax, int historySizeLow, float topMin, float topMax,
                     int historySizeTop, int historySize, int window, bool limitTo100);

    void init(float low, float top, float lowMin, float lowMax, int historySizeLow, float topMin, float topMax,
              int historySizeTop, int historySize, int window, bool limitTo100);

    void addValue(float value, long long time);
    void addPartialValue(float value) { m_partialValues.append(value); }
    int partialValuesCount() const { return static_cast<int>(m_partialValues.size()); }
    void clearPartialValues() { m_partialValues.clear(); }
    // Adds the mean of the collected partial values as a reading; false when there are none.
    bool addValueFromPartial(long long time);

    float getLastValue() const { return m_lastValue; }
    float getLow() const { return m_low; }
    float getTop() const { return m_top; }
    QList<float> getHistoryOfLow() const { return m_historyLow; }
    QList<float> getHistoryOfTop() const { return m_historyTop; }
    QList<float> getHistoryOfValues() const { return m_historyValues; }

    int getHistorySize() const { return m_historySize; }
    int getHistorySizeLow() const { return m_historySizeLow; }
    int getHistorySizeTop() const { return m_historySizeTop; }
    // Clamped to 1..100000; the lists are trimmed with the next reading.
    void setHistorySize(int size) { m_historySize = clampHistorySize(size); }
    void setHistorySizeLow(int size) { m_historySizeLow = clampHistorySize(size); }
    void setHistorySizeTop(int size) { m_historySizeTop = clampHistorySize(size); }

    bool isLimitedTo100() const { return m_limitTo100; }
    void setLimitTo100(bool on) { m_limitTo100 = on; }

    // The current reading; its owner may copy it and write the time and level.
    RhythmNormalizerReading current;

private:
    static int clampHistorySize(int size);

    QList<float> m_values;
    QList<float> m_historyLow;
    QList<float> m_historyTop;
    QList<float> m_historyValues;
    int m_historySize = 0;
    int m_historySizeLow = 0;
    int m_historySizeTop = 0;
    bool m_limitTo100 = false;
    float m_lastValue = 0;
    quint8 m_window = 0;
    QList<int> m_levels;
    float m_low = 0;
    float m_top = 0;
    float m_lowMin = 0;
    float m_lowMax = 0;
    float m_topMin = 0;
    float m_topMax = 0;
    QList<float> m_partialValues;
};
