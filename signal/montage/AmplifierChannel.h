#pragma once
// One channel of a record montage: number, name, signal type, two group
// values, scale and filter values (with the values offered for each and the
// filter objects built from them). External forms: a JSON object, a one-line
// "key=value;" text and the EDF prefiltering text "HP:%f;LP:%f;BS:%f;".

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class AbstractFilter;

// Signal type of a channel, stored as an integer.
enum ChannelType : int { EEG = 0, ECG = 1, EMG = 2, EOG = 3, Resp = 4, GSR = 5, PPG = 6, Temp = 7 };

class AmplifierChannel
{
public:
    struct Filters {
        Filters() = default;
        // A copy takes the values, the sampling frequency and the offered values,
        // never the filter objects: each object belongs to exactly one list.
        Filters(const Filters &other);
        Filters &operator=(const Filters &other);
        Filters(Filters &&other) noexcept;
        Filters &operator=(Filters &&other) noexcept;
        ~Filters();

        // Builds a low-pass, high-pass and notch for the values above 0 (when the
        // list is still empty): fourth-order Butterworth filters and a 1 Hz wide notch.
        void fillFilterList();
        // Deletes the filter objects and empties the list.
        void clearFilterList();

        float LPF = 0;
        float HPF = 0;
        float BSF = 0;
        float samplingFrequency = 100;
        QList<float> LPFValues{0, 20, 30, 40, 50, 60, 70};
        QList<float> HPFValues{0, 0.5f, 1, 2, 5, 10, 20, 50};
        QList<float> BSFValues{0, 50, 60};
        QList<AbstractFilter *> filterList;
    };

    struct GroupUnion {
        unsigned int group1 = 0;
        unsigned int group2 = 0;
    };

    AmplifierChannel();
    explicit AmplifierChannel(const QString &text);
    explicit AmplifierChannel(const QJsonObject &json);
    AmplifierChannel(unsigned int index, float scale, ChannelType type);
    // A copy of the channel's values; the filter objects are not copied.
    explicit AmplifierChannel(const AmplifierChannel *other);
    AmplifierChannel(const AmplifierChannel &other) = default;
    AmplifierChannel &operator=(const AmplifierChannel &other) = default;
    ~AmplifierChannel() = default;

    static void fillGroupRange();

    QJsonObject toJson() const;
    void parseStringData(const QString &text);
    QByteArray makeTextView() const;
    QString getTextFilterView();
    QString getTextType() const;
    void setTextChannelType(const QString &text);

    // Field numbers, shared by both (the order of the text form):
    // 0 index, 1 name, 2 type, 3 group 1, 4 group 2, 5 scale, 6 LPF, 7 HPF, 8 BSF.
    void setCurrentValue(int field, const QString &text);
    QString getTextValue(int field) const;

    float getLPF() const { return m_filters.LPF; }
    float getHPF() const { return m_filters.HPF; }
    float getBSF() const { return m_filters.BSF; }
    void setLPF(float value);
    void setHPF(float value);
    void setBSF(float value);
    QStringList getLPFValues() const;
    QStringList getHPFValues() const;
    QStringList getBSFValues() const;
    int getCurrentIndexLPF() const;
    int getCurrentIndexHPF() const;
    int getCurrentIndexBSF() const;
    Filters &getFilterRef() { return m_filters; }
    const Filters &getFilterRef() const { return m_filters; }
    void setFilterData(const Filters &filters);

    void setIndex(int index) { m_index = index; }
    int getIndex() const { return m_index; }
    void setChannelName(const QString &name) { m_name = name; }
    QString getName() const { return m_name; }
    void setChannelType(ChannelType type) { m_type = type; }
    ChannelType getChannelType() const { return m_type; }
    void setScale(float scale) { m_scale = scale; }
    float getScale() const { return m_scale; }
    void setGroup1(unsigned int g) { m_groups.group1 = g; }
    void setGroup2(unsigned int g) { m_groups.group2 = g; }
    unsigned int getGroup1() const { return m_groups.group1; }
    unsigned int getGroup2() const { return m_groups.group2; }
    void getGroupValue(unsigned int &g1, unsigned int &g2) const
    {
        g1 = m_groups.group1;
        g2 = m_groups.group2;
    }
    const GroupUnion &getGroupRef() const { return m_groups; }
    void setGroupData(const GroupUnion &groups) { m_groups = groups; }

    static const QStringList st_TypeRange;
    static const QStringList st_LPFRange;
    static const QStringList st_HPFRange;
    static const QStringList st_BSFRange;
    static QStringList st_GroupRange;

private:
    int m_index = 0;
    QString m_textFilterView;
    QString m_name;
    ChannelType m_type = EEG;
    float m_scale = 1;
    Filters m_filters;
    GroupUnion m_groups;
};
