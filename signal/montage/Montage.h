#pragma once
// The montage of a record: an owning, ordered list of amplifier channels with
// a montage name, a montage file name and the current sampling frequency.

#include "signal/montage/AmplifierChannel.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Facts about one channel; makeChannelDataList fills the name.
struct ChannelData {
    QString name;
};

class Montage
{
public:
    Montage() = default;
    Montage(Montage &&other) noexcept;
    explicit Montage(const QJsonObject &json);
    explicit Montage(const QString &text);
    // Takes ownership of the channels (null entries are dropped).
    explicit Montage(const QList<AmplifierChannel *> &channels);
    Montage(const Montage &) = delete;
    Montage &operator=(const Montage &) = delete;
    virtual ~Montage();

    virtual QJsonObject toJson() const;
    virtual void fromJson(const QJsonObject &json);
    virtual int getType() const { return 0; }

    // Replaces the channels by those of a text form, one channel per line.
    void makeNewListFromFile(const QString &text);

    void clearChannel();
    int size() const { return int(m_channels.size()); }
    bool empty() const { return m_channels.isEmpty(); }
    // Null for an index outside 0 .. size() - 1.
    AmplifierChannel *operator[](int index) const;
    AmplifierChannel *const *getData() const { return m_channels.constData(); }
    // Ownership of the channel passes to the montage; null is ignored.
    void push_back(AmplifierChannel *channel);
    // Inserts before the index, limited to 0 .. size().
    void insert(int index, AmplifierChannel *channel);
    // Hands the channel at the index back to the caller and returns the one now
    // standing there (null when none does, or for an index out of range).
    AmplifierChannel *erase(int index);
    void removeChannel(int index);
    void resize(unsigned int count) { m_channels.reserve(count); }
    // Deletes what `list` holds, then fills it with copies (owned by the caller).
    void copyChannels(QList<AmplifierChannel *> &list) const;
    void rebuildMontageChannelList();

    QStringList getChannelNames() const;
    int getIndexByName(const QString &name) const;
    // Position + 1 of every channel of type ECG.
    QSet<int> getECGChannel() const;
    void makeChannelDataList(QList<ChannelData> &list) const;

    QString getMontageName() const { return m_montageName; }
    void setMontageName(const QString &name) { m_montageName = name; }
    QString getMontageFileName() const { return m_montageFileName; }
    float getCurrentSampleFreq() const { return m_currentSampleFreq; }
    // Also the sampling frequency of every channel's filter values; filter
    // objects already built for another frequency are built again.
    void setCurrentSampleFreq(float frequency);
    void createChannelFilterList();
    void removeChannelFilterList();

private:
    QString m_montageFileName;
    QString m_montageName;
    QList<AmplifierChannel *> m_channels;
    float m_currentSampleFreq = 0;
};
