#pragma once

#include <QMetaType>
#include <QString>

// What the version service says about this installation: whether a version
// is offered, and its number, date, link and notes. Defaults stand for "no
// offer" (also the result of a failed request).
struct VersionInfo
{
    bool valid = false;
    QString version;
    QString date;
    bool critical = false;
    QString link;
    QString changelog;
    QString info;
};

Q_DECLARE_METATYPE(VersionInfo)
