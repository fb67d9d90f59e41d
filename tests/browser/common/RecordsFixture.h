#pragma once
// A records folder for the browser tests, built below the test's own HOME
// (on the file system of its trash), and a fake record reader.
//
//   Records/
//     2024.03.01-10.15.30.123.edf (+ .settings)
//     a.edf  a.edf.settings  a.log  a.tdf  a.cnd  a.pdf  a.raw.bdf  a.raw.bdf.settings
//     a-bp.csv  a-signal.pdf                      (not in the group of a)
//     a.b.edf  a.b.edf.settings  a.b.log  a.b-bp.csv
//     .a.edf.0a1b2c3d.part  .a.b.edf.5e6f7a8b.part   (filtered copies: staged writes)
//     a/                                          (a folder named like record a)
//     Study/
//       a.edf  a.edf.settings  a.log  a-bp.csv
//       x.EDF  x.EDF.settings  x.LOG  x.tdf  x-bp.csv
//       Deep/Deeper/deep.edf  deep.edf.settings
//     Архив/
//       запись [1].edf  запись [1].edf.settings  запись [1].log
//       b*.edf  b*.edf.settings  b*.log  bx.edf  bx.edf.settings
//       C.edf  C.edf.settings  C.log  c.edf  c.edf.settings  c.log
//
// Every file holds a distinct text, so that a sha256 tells the files apart.

#include "browser/RecordReader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <memory>

class BaseItem;
class RecordsTableWidget;

class RecordsFixture
{
public:
    // Builds the folder afresh (an earlier one is removed first).
    RecordsFixture();

    // The records folder, ending with "/".
    QString root() const { return m_root; }
    QString path(const QString &relative) const { return m_root + relative; }

    // Every file below the folder, relative to it, with its sha256.
    QMap<QString, QByteArray> snapshot() const;
    static QByteArray sha256(const QString &path);
    void write(const QString &relative, const QByteArray &content) const;

    // Summaries the fake reader returns, by path relative to the folder; a
    // record without an entry gets empty texts and "Отрезок 1" at offset 0.
    QHash<QString, RecordSummary> summaries;
    RecordReader reader() const;

    // A table with the fake reader, 420 x 700, built on the folder.
    RecordsTableWidget *makeTable() const;

private:
    QString m_root;
};

// The fixture and a table over it, for the browser tests to derive from
// (after QObject). payloads collects every filesSelected, as sorted relative
// item paths.
class RecordsTableHarness
{
protected:
    // Builds the table over the fixture (which the caller made and filled).
    void makeTable();
    // Destroys the table, then the fixture.
    void release();
    // Expands every item and shows the table; false when it never appeared.
    bool showTable();

    // The item at a path relative to the records folder ("" for the root item).
    BaseItem *item(const QString &relative) const;
    QList<QTreeWidgetItem *> items(const QStringList &relatives) const;

    // Drags in the shown table: the selection made of these items alone;
    // the drag data the tree makes of its selection, as a drag starts it; a
    // viewport position on an item's row ("centre", "upper edge" or "lower
    // edge"); and the events of a drag at a position, each whether the tree
    // accepted it (a drag reaches the tree only when it accepts the
    // entering drag).
    void select(const QStringList &relatives);
    std::unique_ptr<QMimeData> ownData() const;
    QPoint positionOn(const QString &relative, const QString &where = QStringLiteral("centre")) const;
    bool dragEnterAccepted(const QPoint &pos, const QMimeData *data) const;
    bool dragMoveAccepted(const QPoint &pos, const QMimeData *data) const;
    bool drop(const QPoint &pos, const QMimeData *data) const;

    std::unique_ptr<RecordsFixture> fixture;
    std::unique_ptr<RecordsTableWidget> table;
    QList<QStringList> payloads;
};

// Item paths relative to a table's root folder ("" for the root item itself),
// sorted; and the children of an item by their column-0 texts, in tree order.
QString relativePath(const RecordsTableWidget *table, const QTreeWidgetItem *item);
template <typename Item>
QStringList relativePaths(const RecordsTableWidget *table, const QList<Item *> &items)
{
    QStringList result;
    for (const Item *item : items)
        result << relativePath(table, item);
    result.sort();
    return result;
}
QStringList childTexts(const QTreeWidgetItem *item);
// The names of an archive's entries, sorted.
QStringList entryNames(const QString &archive);
QList<RecordSegment> segmentsNamed(const QStringList &names, const QList<int> &offsets = {});
