#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class QFile;
class QIODevice;

// In-memory table of named columns with a number format per column, saved and
// loaded as ";"-separated text or as a "[Binary]" header with big-endian cells,
// and able to append its last row to a file while it grows.
class NumericTableCSV : public QObject
{
    Q_OBJECT
public:
    enum CellNumberFormat
    {
        CellNumberFormat_Double = 0,
        CellNumberFormat_Int8 = 1,
        CellNumberFormat_Int16 = 2,
        CellNumberFormat_Int = 3,
        CellNumberFormat_Int32 = 3,
        CellNumberFormat_Int64 = 4,
        CellNumberFormat_Double_1precision = 5,
        CellNumberFormat_Double_2precision = 6,
        CellNumberFormat_Double_3precision = 7,
    };
    Q_ENUM(CellNumberFormat)

    explicit NumericTableCSV(QObject *parent = nullptr);
    ~NumericTableCSV() override;

    void setHeaders(const QList<QString> &names);
    void resetValues();
    int headerCount() const { return int(headers.size()); }
    int count() const { return int(rows.size()); }
    QStringList headerNames() const { return headers; }

    void setCellFormat(int column, CellNumberFormat format);
    void setCellFormat(const QString &column, CellNumberFormat format);
    QMap<int, CellNumberFormat> cellFormats() const { return cellFormatMap; }
    int columnIndex(const QString &name) const;

    void setValue(int row, int column, const QVariant &value);
    void setValue(int row, const QString &column, const QVariant &value);
    QVariant valueAt(int column, int row) const;
    QVariant valueAt(const QString &column, int row) const;
    double doubleValueAt(int column, int row) const;
    double doubleValueAt(const QString &column, int row) const;
    QList<QVariant> valuesAt(int column, int first, int last) const;
    QList<QVariant> valuesAt(const QString &column, int first, int last) const;
    QList<double> doubleValuesAt(int column, int first, int last) const;
    QList<double> doubleValuesAt(const QString &column, int first, int last) const;

    bool load(const QString &path);
    bool save(const QString &path, bool asText);
    bool startContinuousRecord(const QString &path, bool asText);
    void writeHeaders(QFile *file, bool asText);
    bool writeDataLine(QFile *file, int row, bool asText);
    bool writeLastLine();
    // Ends the continuous record; false when there was none or when its last
    // rows could not be written.
    bool stopWriting();
    bool isWritingContinuously() const { return continuousFile != nullptr; }
    QString currentFilePath() const { return loadedPath; }

    // Binary type name and size of a format.
    static QString binaryTypeName(int format);
    static int binarySize(int format);

private:
    bool loadText(QFile &file);
    bool loadBinary(QFile &file);
    QString cellText(const QVariant &value, int format) const;
    static QByteArray cellBytes(const QVariant &value, int format);

    QStringList headers;
    QList<QList<QVariant>> rows;
    QString separator = QStringLiteral(";");
    QString loadedPath;
    QMap<int, CellNumberFormat> cellFormatMap;
    QFile *continuousFile = nullptr;
    bool continuousRecording = false;
    bool continuousTextLines = true;
    QList<int> columnFormats;
};
