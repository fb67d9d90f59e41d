#pragma once
// What the "Save changes" tests share: the sidecar a user left asking for
// the filters (or none), and the save as the record page makes it.

#include "analysis/Experiment.h"
#include "analysis/RecordPageActions.h"
#include "app/SidecarText.h"
#include "records/providers/EDFDataProvider.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace analysistest {

// A sidecar with ten peaks and, when `filtered`, the high-pass, low-pass and
// scale a user set; otherwise no filter.
inline QByteArray sidecarText(bool filtered)
{
    QList<double> peaks;
    for (int i = 0; i < 11; ++i)
        peaks << 500.0 + 800.0 * i;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<HPF>" + QByteArray(filtered ? "0.5" : "0") +
           "</HPF>\n<LPF>" + QByteArray(filtered ? "40" : "0") + "</LPF>\n<BSF>0</BSF>\n<Scale>" +
           QByteArray(filtered ? "2" : "1") + "</Scale>\n<RRData>" + SidecarText::rrDataText(peaks).toLatin1() +
           "</RRData>\n</Experiment>\n";
}

// "Save changes" of the open model as the page makes it, without the page;
// whether it was told done.
inline bool saveModelAsThePage(Experiment *experiment, const QString &record, QString *why = nullptr)
{
    return experiment->dataProvider()->saveChanges(
        QString(), why, RecordPageActions::saveCompanion(experiment, record, false, record));
}

} // namespace analysistest
