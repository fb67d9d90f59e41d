#include "analysis/RRIntervalExport.h"

void RRIntervalExport::exportRRIntervals(const Context &context, QList<BaseItem *> items)
{
    Q_UNUSED(context);
    Q_UNUSED(items);
}

void RRIntervalExport::appendBandDefinitionsCsv(const QList<SpectrumBand> &bands, QString &text,
                                                const Experiment *openExperiment)
{
    Q_UNUSED(bands);
    Q_UNUSED(text);
    Q_UNUSED(openExperiment);
}

void RRIntervalExport::writeBandRangesXlsx(const QList<SpectrumBand> &bands, QXlsx::Document &document, int row,
                                           int column)
{
    Q_UNUSED(bands);
    Q_UNUSED(document);
    Q_UNUSED(row);
    Q_UNUSED(column);
}

bool RRIntervalExport::compareItems(const BaseItem *a, const BaseItem *b)
{
    return a < b;
}
