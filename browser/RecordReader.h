#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>

// A named segment of a record: its name and the index, in the record's
// accepted RR series, of the first interval of its analysis window.
struct RecordSegment
{
    QString name;
    int offset = 0;

    bool operator==(const RecordSegment &other) const { return name == other.name && offset == other.offset; }
    bool operator!=(const RecordSegment &other) const { return !(*this == other); }
};

// What the records tree shows of one record: the subject's name, the comment
// and the record's segments in list order.
struct RecordSummary
{
    QString patientName;
    QString patientComment;
    QList<RecordSegment> segments;
};

// Reads the summary of the record at an EDF path. The records table calls it
// once per record item while it builds the tree; it must not change the
// record or its sidecar in a way the user would notice.
using RecordReader = std::function<RecordSummary(const QString &recordPath)>;

Q_DECLARE_METATYPE(RecordSegment)
