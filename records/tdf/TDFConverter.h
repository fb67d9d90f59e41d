#pragma once

#include <QObject>
#include <QString>

// Conversions between EDF/BDF records and text data files, one second per step.
class TDFConverter : public QObject
{
    Q_OBJECT
public:
    explicit TDFConverter(QObject *parent = nullptr);

    // Writes every sample of the record to a text data file; true when the file was written.
    static bool convertEDFToTDF(QString source, QString destination);
    // Writes the whole seconds of a text data file (values times scale) to an EDF/BDF record.
    static bool convertTDFToEDF(QString source, QString destination, double scale);
};
