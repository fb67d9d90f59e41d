#pragma once
// A small in-memory workbook with the calls the exports use: sheets of cells
// addressed from 1, column widths and charts, written to .xlsx through
// libxlsxwriter. Reading works on the document in memory only.

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace QXlsx {

// Cell formatting; the exports use the default format only.
class Format
{
public:
    Format() = default;
    bool isEmpty() const { return true; }
};

class CellRange
{
public:
    CellRange() = default;
    CellRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
        : m_firstRow(firstRow), m_firstColumn(firstColumn), m_lastRow(lastRow), m_lastColumn(lastColumn)
    {}
    int firstRow() const { return m_firstRow; }
    int firstColumn() const { return m_firstColumn; }
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    int rowCount() const { return m_lastRow - m_firstRow + 1; }
    int columnCount() const { return m_lastColumn - m_firstColumn + 1; }
    bool isValid() const
    {
        return m_firstRow >= 1 && m_firstColumn >= 1 && m_lastRow >= m_firstRow && m_lastColumn >= m_firstColumn;
    }

private:
    int m_firstRow = -1;
    int m_firstColumn = -1;
    int m_lastRow = -2;
    int m_lastColumn = -2;
};

class Cell
{
public:
    explicit Cell(const QVariant &value = QVariant()) : m_value(value) {}
    QVariant value() const { return m_value; }

private:
    QVariant m_value;
};

class AbstractSheet;

class Chart
{
public:
    enum ChartType
    {
        CT_NoStatementChart = 0,
        CT_AreaChart,
        CT_Area3DChart,
        CT_LineChart,
        CT_Line3DChart,
        CT_StockChart,
        CT_RadarChart,
        CT_ScatterChart,
        CT_PieChart,
        CT_Pie3DChart,
        CT_DoughnutChart,
        CT_BarChart,
        CT_Bar3DChart,
        CT_OfPieChart,
        CT_SurfaceChart,
        CT_Surface3DChart,
        CT_BubbleChart,
    };
    struct Series
    {
        CellRange range;
        QString sheet; // empty: the sheet that holds the chart
        bool headerAsTitle = false;
    };

    void setChartType(ChartType type) { m_type = type; }
    ChartType chartType() const { return m_type; }
    // The title shown above the chart; none when empty.
    void setChartTitle(const QString &title) { m_title = title; }
    QString chartTitle() const { return m_title; }
    // A range of one column is one series of values; with more columns the first
    // holds the categories and every further column is a series.
    void addSeries(const CellRange &range, AbstractSheet *sheet = nullptr, bool headerAsTitle = false);
    const QList<Series> &series() const { return m_series; }
    int row() const { return m_row; }
    int column() const { return m_column; }
    QSize size() const { return m_size; }

private:
    friend class Worksheet;
    ChartType m_type = CT_LineChart;
    QString m_title;
    QList<Series> m_series;
    int m_row = 0;
    int m_column = 0;
    QSize m_size;
};

class AbstractSheet
{
public:
    enum SheetType
    {
        ST_WorkSheet,
        ST_ChartSheet,
        ST_DialogSheet,
        ST_MacroSheet
    };
    explicit AbstractSheet(const QString &name) : m_name(name) {}
    virtual ~AbstractSheet() = default;
    QString sheetName() const { return m_name; }
    virtual SheetType sheetType() const = 0;

private:
    QString m_name;
};

class Worksheet : public AbstractSheet
{
public:
    explicit Worksheet(const QString &name) : AbstractSheet(name) {}
    SheetType sheetType() const override { return ST_WorkSheet; }

    bool write(int row, int column, const QVariant &value, const Format &format = Format());
    // The cell at (row, column), or null when nothing was written there.
    Cell *cellAt(int row, int column) const;
    CellRange dimension() const;
    bool setColumnWidth(int column, double width) { return setColumnWidth(column, column, width); }
    bool setColumnWidth(int firstColumn, int lastColumn, double width);
    double columnWidth(int column) const { return m_widths.value(column, -1.0); }
    // Widths from the longest text of each used column.
    bool autosizeColumnWidth();
    // The chart's top-left corner is at the 0-based (row, column); size in pixels.
    Chart *insertChart(int row, int column, const QSize &size);

    const QMap<int, QMap<int, Cell>> &rows() const { return m_rows; }
    const std::vector<std::unique_ptr<Chart>> &charts() const { return m_charts; }
    const QMap<int, double> &widths() const { return m_widths; }

private:
    QMap<int, QMap<int, Cell>> m_rows; // row -> column -> cell
    QMap<int, double> m_widths;
    std::vector<std::unique_ptr<Chart>> m_charts;
};

class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    // Adds a worksheet and makes it current. A name that the workbook already
    // holds (ignoring case) adds nothing and leaves the current sheet as it is.
    // Names are made valid for the file: at most 31 characters, none of []:*?/\,
    // distinct from the other sheets ignoring case.
    bool addSheet(const QString &name = QString(), AbstractSheet::SheetType type = AbstractSheet::ST_WorkSheet);
    bool selectSheet(const QString &name);
    QStringList sheetNames() const;
    AbstractSheet *currentSheet() const;
    Worksheet *currentWorksheet() const;
    AbstractSheet *sheet(const QString &name) const;

    bool write(int row, int column, const QVariant &value, const Format &format = Format());
    Cell *cellAt(int row, int column) const;
    CellRange dimension() const;
    bool setColumnWidth(int column, double width);
    bool setColumnWidth(int firstColumn, int lastColumn, double width);
    bool autosizeColumnWidth();
    Chart *insertChart(int row, int column, const QSize &size);

    // Writes the workbook beside the path and puts it in the path's place only
    // when the whole file was written and reads back complete; true then. On
    // failure a file already at the path is left as it was, nothing is left
    // beside it, and `error` (when given) says why.
    bool saveAs(const QString &path, QString *error = nullptr) const;

    static QString validSheetName(const QString &name);

private:
    Worksheet *ensureSheet();
    int indexOf(const QString &name) const;

    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    QHash<QString, int> m_aliases; // requested name (folded) -> sheet index
    int m_current = -1;
};

} // namespace QXlsx
