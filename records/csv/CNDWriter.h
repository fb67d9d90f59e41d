#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class NumericTableCSV;

// Computed-values table (".cnd") of a recording: rhythm values per channel,
// meta indexes with thresholds, extra columns and channel quality, recorded
// row by row in the text form of NumericTableCSV.
class CNDWriter : public QObject
{
    Q_OBJECT
public:
    explicit CNDWriter(QObject *parent = nullptr);
    ~CNDWriter() override;

    void start(const QString &path, const QStringList &channels, const QStringList &extraColumns, bool quality);
    int count() const;
    void setValue(int row, const QString &column, const QVariant &value);
    bool writeLastLine();
    // False without an open file or when its last rows could not be written.
    bool stopWriting();
    // Whether the table's file is open (started and not yet stopped).
    bool isWriting() const;
    QString path() const { return tableFilePath; }
    NumericTableCSV *csvTable() const { return table.get(); }

private:
    std::unique_ptr<NumericTableCSV> table;
    QString tableFilePath;
};
