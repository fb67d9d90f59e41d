#pragma once
// A titled list of montage channels with the sampling frequency it is meant
// for, kept in memory or stored as a montage file: UTF-8 XML with the root
// "Montage" and one empty "Channel" element per channel.

#include "signal/montage/MontageChannel.h"

#include <QList>
#include <QObject>
#include <QString>

class MontageList : public QObject
{
    Q_OBJECT
public:
    // Stores the path; when it is not empty and `load` is true, reads the file.
    explicit MontageList(QString path = QString(), bool load = true, QObject *parent = nullptr);

    // Reads a montage file into `list` (or into a new list, owned by the caller,
    // when `list` is null). Channels are appended to those already held; title
    // and frequency change only where the file gives them. Returns the list, or
    // null when the file cannot be opened (a given list is then untouched).
    static MontageList *read(QString path, MontageList *list = nullptr);
    // Reads the list's own file again, in place of the channels it holds. Returns
    // false (keeping the list) when the file cannot be opened.
    bool reload();

    QString saveAsString() const;
    // Writes saveAsString() in UTF-8 to `path`, replacing the file atomically;
    // the list's own path does not change. False when the file cannot be
    // written, with `error` (when given) saying why.
    bool saveAs(QString path, QString *error = nullptr) const;
    // A non-empty `path` becomes the list's path; then saveAs with the list's path.
    bool save(QString path = QString(), QString *error = nullptr);

    QString title() const { return m_title; }
    void setTitle(QString title) { m_title = std::move(title); }
    QString path() const { return m_path; }
    float frequency() const { return m_frequency; }
    void setFrequency(float frequency) { m_frequency = frequency; }

    QList<MontageChannel> channels() const { return m_channels; }
    void setChannels(QList<MontageChannel> channels) { m_channels = std::move(channels); }
    void addChannel(MontageChannel channel) { m_channels.append(std::move(channel)); }
    void removeChannel(int index);
    // Swaps the channel with its neighbour below (direction > 0) or above.
    void moveChannel(int index, int direction);

    // Highest device channel index a montage file may name.
    static constexpr int kMaxChannelIndex = 1023;

private:
    QString m_path;
    QString m_title;
    float m_frequency = -1.0f;
    QList<MontageChannel> m_channels;
};
