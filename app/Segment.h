#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// A named part of a record's RR series: its name and the index, in the
// record's accepted RR series, of the first interval of its analysis window.
struct Segment
{
    QString name;
    int offset = 0;

    bool operator==(const Segment &other) const { return name == other.name && offset == other.offset; }
    bool operator!=(const Segment &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(Segment)
