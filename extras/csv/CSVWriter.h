#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

// Appends rows of numbers to a UTF-8 text file. Every number is followed by
// ";" (the last one of a row too) and a row ends with "\n": the row 1, 2, 3
// reads "1;2;3;". Whole numbers are written in decimal, floating-point
// numbers in fixed notation with the given number of decimals (always with a
// point). There is no header and no quoting.
//
// The writer creates the file's folder when needed, starts a fresh file or
// continues an existing one, and hands each piece to the file at once.
// Failures are silent: a file that cannot be opened makes every write do nothing.
class CSVWriter : public QObject
{
    Q_OBJECT
public:
    CSVWriter(QString path, bool removeExisting = false, QObject *parent = nullptr);
    ~CSVWriter() override;

    void write(QString text);
    void writeLineEnd();
    void write(int value, bool lineEnd = false);
    void write(float value, int decimals, bool lineEnd = false);
    void write(QList<int> values);
    void write(std::vector<int> values);
    void write(const QList<float> &values, int decimals);
    void write(const std::vector<float> &values, int decimals);

    // One row of the first `count` numbers given after it: writeInts(3, 1, 2, 3)
    // writes "1;2;3;\n". A count above the numbers given writes those given.
    template <typename... Ints>
    void writeInts(int count, Ints... values)
    {
        std::vector<int> row;
        for (int value : std::initializer_list<int>{int(values)...}) {
            if (int(row.size()) >= count)
                break;
            row.push_back(value);
        }
        write(std::move(row));
    }

private:
    void writeBytes(const QByteArray &bytes);

    QString m_separator = QStringLiteral(";");
    QString m_fileName;
    std::unique_ptr<QFile> m_file;
};
