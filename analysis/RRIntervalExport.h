#pragma once

#include "app/SpectrumBand.h"

#include <QList>
#include <QString>

class BaseItem;
class CorvaneModel;
class Experiment;
class QTableWidget;
class QWidget;

namespace QXlsx {
class Document;
}

// The record page's "RR intervals to Excel": the analysis of every checked
// record segment into one XLSX workbook or one CSV text, with the summary of
// several segments, the HRV band ranges and the statistic definitions.
class RRIntervalExport
{
public:
    // What the export needs of the record page.
    struct Context
    {
        QWidget *parent = nullptr;              // dialogs and messages
        CorvaneModel *model = nullptr;          // settings (unit, format, bands)
        QString recordPath;                     // the page's record path (proposed name)
        Experiment *openExperiment = nullptr;   // the record open on the page, or null
        const QTableWidget *summary = nullptr;  // the page's summary table (filled when several items are checked)
    };

    static void exportRRIntervals(const Context &context, QList<BaseItem *> items);
    static void appendBandDefinitionsCsv(const QList<SpectrumBand> &bands, QString &text,
                                         const Experiment *openExperiment);
    static void writeBandRangesXlsx(const QList<SpectrumBand> &bands, QXlsx::Document &document, int row,
                                    int column);
    static bool compareItems(const BaseItem *a, const BaseItem *b);
};
