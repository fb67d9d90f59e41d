#pragma once

#include "app/Segment.h"

#include <QList>
#include <QString>

#include <functional>

// A named segment of a record, as the record's sidecar keeps it.
using RecordSegment = Segment;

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
