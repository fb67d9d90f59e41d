/*
 * Builds a fixed records folder below HOME and offers test helpers over it: a fake record reader,
 * a table built on the folder, and drag events sent into that table. Every path the helpers take
 * is relative to the root, which ends with "/", so it joins straight onto it. snapshot hashes
 * every file, hidden ones included, so a test can compare the folder before and after an action.
 * RecordsTableHarness builds its table from the fixture, so the fixture must exist before
 * makeTable. release destroys the table before the fixture.
 */
#include "RecordsFixture.h"

#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "records/zip/ZipArchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDropEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

RecordsFixture::RecordsFixture() : m_root(QDir::homePath() + QStringLiteral("/Records/"))
{
    // Removing the old folder first keeps files from an earlier run out of later snapshots.
    QDir(m_root).removeRecursively();
    const QStringList files = {
        "2024.03.01-10.15.30.123.edf", "2024.03.01-10.15.30.123.edf.settings",
        "a.edf", "a.edf.settings", "a.log", "a.tdf", "a.cnd", "a.pdf", "a.raw.bdf", "a.raw.bdf.settings",
        "a-bp.csv", "a-signal.pdf",
        "a.b.edf", "a.b.edf.settings", "a.b.log", "a.b-bp.csv",
        ".a.edf.0a1b2c3d.part", ".a.b.edf.5e6f7a8b.part",
        "Study/a.edf", "Study/a.edf.settings", "Study/a.log", "Study/a-bp.csv",
        "Study/x.EDF", "Study/x.EDF.settings", "Study/x.LOG", "Study/x.tdf", "Study/x-bp.csv",
        "Study/Deep/Deeper/deep.edf", "Study/Deep/Deeper/deep.edf.settings",
        "Архив/запись [1].edf", "Архив/запись [1].edf.settings", "Архив/запись [1].log",
        "Архив/b*.edf", "Архив/b*.edf.settings", "Архив/b*.log", "Архив/bx.edf", "Архив/bx.edf.settings",
        "Архив/C.edf", "Архив/C.edf.settings", "Архив/C.log",
        "Архив/c.edf", "Архив/c.edf.settings", "Архив/c.log",
    };
    // Each file's content includes its own relative path, so no two files share a sha256: "a.log"
    // holds "content of a.log\n".
    for (const QString &file : files)
        write(file, "content of " + file.toUtf8() + '\n');
    // snapshot lists only files, so this empty folder never appears in it.
    QDir().mkpath(m_root + "a");
}

void RecordsFixture::write(const QString &relative, const QByteArray &content) const
{
    const QString full = m_root + relative;
    // Parent folders come first, so "Study/Deep/Deeper" exists before deep.edf is written; if the
    // open fails, no file is written.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

QByteArray RecordsFixture::sha256(const QString &path)
{
    QFile file(path);
    // A file that cannot be read hashes to an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

QMap<QString, QByteArray> RecordsFixture::snapshot() const
{
    QMap<QString, QByteArray> result;
    // QDir::Hidden brings in the ".part" files; each key drops the root, so "<root>Study/a.edf"
    // becomes "Study/a.edf".
    QDirIterator it(m_root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        result.insert(file.mid(m_root.size()), sha256(file));
    }
    return result;
}

RecordReader RecordsFixture::reader() const
{
    // The root and summaries are copied into the reader when it is made, so it does not need the
    // fixture to stay alive, and summaries added later never reach it.
    const QString root = m_root;
    const QHash<QString, RecordSummary> known = summaries;
    return [root, known](const QString &path) {
        // A path outside the root is looked up exactly as given.
        const QString relative = path.startsWith(root) ? path.mid(root.size()) : path;
        if (known.contains(relative))
            return known.value(relative);
        RecordSummary summary;
        summary.segments = segmentsNamed({QStringLiteral("Отрезок 1")});
        return summary;
    };
}

RecordsTableWidget *RecordsFixture::makeTable() const
{
    auto *table = new RecordsTableWidget(nullptr);
    table->setRecordReader(reader());
    table->resize(420, 700);
    table->setRootFolder(m_root);
    return table;
}

void RecordsTableHarness::makeTable()
{
    // Resetting deletes any earlier table, and clearing payloads keeps only this table's signals.
    table.reset(fixture->makeTable());
    payloads.clear();
    // With the table as the context object, the connection ends when the table is destroyed.
    QObject::connect(table.get(), &RecordsTableWidget::filesSelected, table.get(),
                     [this](QList<BaseItem *> segments) { payloads << relativePaths(table.get(), segments); });
}

void RecordsTableHarness::release()
{
    table.reset();
    fixture.reset();
}

bool RecordsTableHarness::showTable()
{
    // Expanding everything gives nested items such as "Study/Deep/Deeper/deep.edf" a visible row
    // to drag onto.
    table->tree->expandAll();
    table->show();
    return QTest::qWaitForWindowExposed(table.get());
}

BaseItem *RecordsTableHarness::item(const QString &relative) const
{
    // The root item is found by the root path without its trailing "/".
    return table->findItem(relative.isEmpty() ? fixture->root().chopped(1) : fixture->path(relative));
}

QList<QTreeWidgetItem *> RecordsTableHarness::items(const QStringList &relatives) const
{
    QList<QTreeWidgetItem *> result;
    for (const QString &relative : relatives)
        result << item(relative);
    return result;
}

void RecordsTableHarness::select(const QStringList &relatives)
{
    table->tree->clearSelection();
    for (const QString &relative : relatives)
        item(relative)->setSelected(true);
}

std::unique_ptr<QMimeData> RecordsTableHarness::ownData() const
{
    // mimeData returns a new object, which the unique_ptr then owns.
    return std::unique_ptr<QMimeData>(table->tree->model()->mimeData(table->tree->selectionModel()->selectedIndexes()));
}

QPoint RecordsTableHarness::positionOn(const QString &relative, const QString &where) const
{
    BaseItem *target = item(relative);
    table->tree->scrollToItem(target);
    const QRect rect = table->tree->visualItemRect(target);
    // With a row from top 100 to bottom 119, the edges give y 101 and 118; bottom() is top +
    // height - 1.
    const int x = rect.left() + 60;
    if (where == QLatin1String("upper edge"))
        return QPoint(x, rect.top() + 1);
    if (where == QLatin1String("lower edge"))
        return QPoint(x, rect.bottom() - 1);
    return QPoint(x, rect.center().y());
}

bool RecordsTableHarness::dragEnterAccepted(const QPoint &pos, const QMimeData *data) const
{
    QDragEnterEvent event(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->tree->viewport(), &event);
    return event.isAccepted();
}

bool RecordsTableHarness::dragMoveAccepted(const QPoint &pos, const QMimeData *data) const
{
    QDragMoveEvent event(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->tree->viewport(), &event);
    // If the tree accepts the move but changes it to another action, this still counts as refused.
    return event.isAccepted() && event.dropAction() == Qt::MoveAction;
}

bool RecordsTableHarness::drop(const QPoint &pos, const QMimeData *data) const
{
    QDropEvent event(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->tree->viewport(), &event);
    return event.isAccepted();
}

QString relativePath(const RecordsTableWidget *table, const QTreeWidgetItem *item)
{
    const QString path = RecordsTableWidget::itemPath(item);
    const QString root = table->rootFolder;
    // The root item's path plus "/" equals the root, so it maps to "".
    if (path + QLatin1Char('/') == root)
        return QString();
    return path.startsWith(root) ? path.mid(root.size()) : path;
}

QStringList entryNames(const QString &archive)
{
    QList<ZipArchive::Entry> entries;
    // The result of entries is ignored; if it fails, entries stays empty and so does the returned
    // list.
    ZipArchive::entries(archive, &entries);
    QStringList names;
    for (const ZipArchive::Entry &entry : std::as_const(entries))
        names << entry.name;
    names.sort();
    return names;
}

QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList result;
    // A null item yields an empty list.
    for (int i = 0; item && i < item->childCount(); ++i)
        result << item->child(i)->text(0);
    return result;
}

QList<RecordSegment> segmentsNamed(const QStringList &names, const QList<int> &offsets)
{
    QList<RecordSegment> result;
    for (int i = 0; i < names.size(); ++i)
        result.append({names.at(i), offsets.value(i, 0)});
    return result;
}
