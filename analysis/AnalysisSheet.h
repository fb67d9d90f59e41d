#pragma once

#include "analysis/StatValue.h"

#include <QList>
#include <QMap>
#include <QString>

namespace QXlsx {
class Document;
}

// The analysis of one record (or segment) laid out as the exports write it,
// by spreadsheet row and column (both from 1):
//   A1 "T, ms", B1 "RR, ms", from row 2 one row per accepted interval: the
//      time of its start from the series' start and the interval, in ms;
//   D1 "Param", from row 2 one row per statistic with a finite value: name,
//      value, unit;
//   H1 "Deviation", H2 the RR unit, I2 "Values", from row 3 one row per
//      histogram bin: value, count;
//   K1 "Spectrum", K2 "Frequency", L2 "Values", from row 3 one row per
//      spectrum bin whose frequency and amplitude are finite.
// Skipped entries leave no gap. The workbook also gets bar charts of the
// intervals, the histogram and the spectrum beside the grid.
struct AnalysisSheet
{
    QString name;
    // Every interval of the series in order, ms; those not above 0 were
    // rejected: they get no row, but their duration counts in the time stamps.
    QList<double> intervals;
    QList<StatValue> statistics;
    QString unitText; // the RR unit of the histogram, as shown
    QMap<int, int> histogram;
    QList<float> frequencies;
    QList<float> spectrum;

    // Adds a sheet named after the analysis to the workbook, or "name (2)",
    // "name (3)", ... when the workbook holds that name already, and writes
    // the grid and the charts into it; the new sheet stays the current one.
    // Intervals are written as whole numbers, truncated. False (with a debug
    // line) when no sheet could be added.
    bool writeTo(QXlsx::Document *document) const;

    // The name and lineEnd, then the grid as text lines: one line per
    // spreadsheet row from row 1, the fields of columns 1 to 13 joined by the
    // separator and followed by lineEnd; at least as many lines as the longest
    // of the intervals, the spectrum and the statistics, plus 4. Intervals are
    // rounded to whole numbers, statistics and amplitudes written with 2
    // decimals, frequencies with 4.
    QString toCsv(const QString &separator, const QString &lineEnd) const;
};
