/*
 * Keeps an ordered list of channel pointers that the montage owns. Channels come from JSON, from a
 * text form with one channel per line, or from callers by pointer. The destructor clears each
 * channel's filter list and then deletes the channels. Positions are 0-based everywhere except the
 * indices written by rebuildMontageChannelList and the set returned by getECGChannel, which count
 * from 1. The frequency and filter methods reach each channel's filters through getFilterRef.
 */
#include "signal/montage/Montage.h"

#include <QJsonArray>

Montage::Montage(Montage &&o) noexcept
    : m_montageFileName(std::move(o.m_montageFileName)), m_montageName(std::move(o.m_montageName)),
      m_channels(std::move(o.m_channels)), m_currentSampleFreq(o.m_currentSampleFreq)
{
    // The source is emptied so that its destructor, which deletes every channel it still holds,
    // deletes none of the channels now owned here.
    o.m_montageFileName.clear();
    o.m_montageName.clear();
    o.m_channels.clear();
    o.m_currentSampleFreq = 0;
}

Montage::Montage(const QJsonObject &json)
{
    fromJson(json);
}

Montage::Montage(const QString &text)
{
    makeNewListFromFile(text);
}

Montage::Montage(const QList<AmplifierChannel *> &channels)
{
    for (AmplifierChannel *c : channels)
        push_back(c);
}

Montage::~Montage()
{
    removeChannelFilterList();
    clearChannel();
}

QJsonObject Montage::toJson() const
{
    QJsonArray list;
    for (const AmplifierChannel *c : m_channels)
        list.append(c->toJson());
    QJsonObject o;
    o.insert(QStringLiteral("name"), m_montageName);
    o.insert(QStringLiteral("file_name"), m_montageFileName);
    o.insert(QStringLiteral("chan_list"), list);
    return o;
}

void Montage::fromJson(const QJsonObject &json)
{
    // The file name follows the name: "EEG" gives "EEG.xml", while a name that already contains
    // ".xml" anywhere is used as it stands.
    if (json.contains(QStringLiteral("name"))) {
        m_montageName = json.value(QStringLiteral("name")).toString();
        m_montageFileName = m_montageName.contains(QLatin1String(".xml")) ? m_montageName
                                                                            : m_montageName + QStringLiteral(".xml");
    }
    // Channels are appended to any already held; nothing is cleared first.
    if (json.contains(QStringLiteral("chan_list"))) {
        const QJsonArray list = json.value(QStringLiteral("chan_list")).toArray();
        for (const QJsonValue &v : list)
            m_channels.append(new AmplifierChannel(v.toObject()));
    }
}

void Montage::makeNewListFromFile(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('\n'));
    // Old channels are deleted before parsing; empty lines, including the one after a final
    // newline, make no channel.
    clearChannel();
    for (const QString &p : parts)
        if (!p.isEmpty())
            m_channels.append(new AmplifierChannel(p));
}

void Montage::clearChannel()
{
    qDeleteAll(m_channels);
    m_channels.clear();
}

AmplifierChannel *Montage::operator[](int index) const
{
    return index >= 0 && index < m_channels.size() ? m_channels[index] : nullptr;
}

void Montage::push_back(AmplifierChannel *channel)
{
    if (channel)
        m_channels.append(channel);
}

void Montage::insert(int index, AmplifierChannel *channel)
{
    if (!channel)
        return;
    // The index is clamped: with 4 channels, -3 inserts at the front and 10 appends.
    m_channels.insert(qBound(0, index, int(m_channels.size())), channel);
}

AmplifierChannel *Montage::erase(int index)
{
    if (index < 0 || index >= m_channels.size())
        return nullptr;
    // The pointer is removed without being deleted; with 3 channels, erase(2) returns null and
    // erase(0) returns the former second channel.
    m_channels.removeAt(index);
    return (*this)[index];
}

void Montage::removeChannel(int index)
{
    if (index < 0 || index >= m_channels.size())
        return;
    delete m_channels.takeAt(index);
}

void Montage::copyChannels(QList<AmplifierChannel *> &list) const
{
    // Copies first; channels of this montage that the list may hold stay its own.
    QList<AmplifierChannel *> copies;
    for (const AmplifierChannel *c : m_channels)
        copies.append(new AmplifierChannel(c));
    for (AmplifierChannel *c : std::as_const(list))
        if (!m_channels.contains(c))
            delete c;
    list = copies;
}

void Montage::rebuildMontageChannelList()
{
    // Renumbers indices 1-based by position, so after a removal the channels at positions 0, 1, 2
    // carry 1, 2, 3.
    for (int i = 0; i < m_channels.size(); ++i)
        if (m_channels[i]->getIndex() != i + 1)
            m_channels[i]->setIndex(i + 1);
}

QStringList Montage::getChannelNames() const
{
    QStringList names;
    for (const AmplifierChannel *c : m_channels)
        names.append(c->getName());
    return names;
}

int Montage::getIndexByName(const QString &name) const
{
    // Returns the 0-based position of the first match, unlike the 1-based positions from
    // getECGChannel.
    for (int i = 0; i < m_channels.size(); ++i)
        if (m_channels[i]->getName() == name)
            return i;
    return -1;
}

QSet<int> Montage::getECGChannel() const
{
    QSet<int> set;
    for (int i = 0; i < m_channels.size(); ++i)
        if (m_channels[i]->getChannelType() == ECG)
            set.insert(i + 1);
    return set;
}

void Montage::makeChannelDataList(QList<ChannelData> &list) const
{
    // The list is resized to the channel count, dropping or adding entries, and each name is set
    // by position.
    list.resize(m_channels.size());
    for (int i = 0; i < m_channels.size(); ++i)
        list[i].name = m_channels[i]->getName();
}

void Montage::setCurrentSampleFreq(float frequency)
{
    m_currentSampleFreq = frequency;
    for (AmplifierChannel *c : std::as_const(m_channels)) {
        AmplifierChannel::Filters &f = c->getFilterRef();
        // Compared before the assignment, which would make the two equal; empty filter lists stay
        // empty and are not built here.
        const bool rebuild = !f.filterList.isEmpty() && f.samplingFrequency != frequency;
        f.samplingFrequency = frequency;
        if (rebuild) {
            f.clearFilterList();
            f.fillFilterList();
        }
    }
}

void Montage::createChannelFilterList()
{
    for (AmplifierChannel *c : std::as_const(m_channels))
        c->getFilterRef().fillFilterList();
}

void Montage::removeChannelFilterList()
{
    for (AmplifierChannel *c : std::as_const(m_channels))
        c->getFilterRef().clearFilterList();
}
