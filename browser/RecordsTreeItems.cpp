/*
 * Builds the rows of the records tree: a root for the records folder, then folders, EDF records
 * and their segments. Each row is a BaseItem that keeps its key under Qt::UserRole in column 0 and
 * its box as the check state of column 3. Checking runs down the tree through the virtual
 * setCheckedState. A folder or record selects itself, adds itself to the table's matching checked
 * set and passes the state to each BaseItem child; a segment stops there and the root does
 * nothing. A record item reads its file through the table when it is built and makes one segment
 * child for each segment it finds.
 */
#include "browser/RecordsTreeItems.h"

#include "browser/RecordsTableWidget.h"
#include "kit/StyleHelper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QTreeWidget>

namespace {
const QString kIconColor = QStringLiteral("#FFF");
} // namespace

BaseItem::BaseItem(QTreeWidget *tree, RecordsTableWidget *table, const QStringList &texts)
    : QTreeWidgetItem(texts, QTreeWidgetItem::Type), m_tree(tree), m_table(table)
{
}

BaseItem::~BaseItem() = default;

bool BaseItem::operator<(const QTreeWidgetItem &other) const
{
    // Only a file/folder pair is ordered by kind; every other pair, including segments and the
    // root, falls to the text test. Whatever the sort column is, only column 0's text is compared.
    const bool thisFile = dynamic_cast<const FileItem *>(this) != nullptr;
    const bool thisFolder = dynamic_cast<const FolderItem *>(this) != nullptr;
    if (thisFile && dynamic_cast<const FolderItem *>(&other))
        return true;
    if (thisFolder && dynamic_cast<const FileItem *>(&other))
        return false;
    // The test is reversed ("greater" counts as less), so that the descending indicator the tree
    // starts with gives ascending names.
    return text(0).compare(other.text(0), Qt::CaseSensitive) > 0;
}

QVariant BaseItem::data(int column, int role) const
{
    // Only column 0 falls back to the name; other columns' tips are left as set.
    if (column == 0 && role == Qt::ToolTipRole) {
        const QVariant set = QTreeWidgetItem::data(0, Qt::ToolTipRole);
        return set.isValid() ? set : QTreeWidgetItem::data(0, Qt::DisplayRole);
    }
    return QTreeWidgetItem::data(column, role);
}

BaseItem *BaseItem::addCheckableChild(BaseItem *child)
{
    // The boxes first: the tree is told of the child once, with them.
    child->setBoxChecked(false);
    RecordsTableWidget::addCheckBoxes(child);
    addChild(child);
    return child;
}

void BaseItem::setThemedIcon(const QString &resourcePath)
{
    setIcon(0, StyleHelper::ColoredIcon(resourcePath, kIconColor));
    // The lambda captures this and the path by value; the connection is kept in m_connections with
    // the item.
    m_connections << QObject::connect(StyleHelper::Instance(), &StyleHelper::changed, [this, resourcePath]() {
        setIcon(0, StyleHelper::ColoredIcon(resourcePath, kIconColor));
    });
}

void BaseItem::setChecked(bool checked, QSet<BaseItem *> &set)
{
    // Removing an item that is not in the set leaves the set unchanged, so unchecking twice is
    // harmless.
    setSelected(checked);
    if (hasCheckBox())
        setBoxChecked(checked);
    if (checked)
        set.insert(this);
    else
        set.remove(this);
}

void BaseItem::setChildrenCheckedState(bool checked)
{
    for (int i = 0; i < childCount(); ++i) {
        // Children that are not BaseItems are skipped. A folder reaches its records' segments
        // through each record's own setCheckedState.
        if (auto *item = dynamic_cast<BaseItem *>(child(i)))
            item->setCheckedState(checked);
    }
}

QString BaseItem::key() const
{
    // For segments the key is the offset as QVariant::toString gives it, not a file name.
    return data(0, Qt::UserRole).toString();
}

bool BaseItem::hasCheckBox() const
{
    // An item that never had setCheckState called on column 3 has no valid value there.
    return data(3, Qt::CheckStateRole).isValid();
}

bool BaseItem::isBoxChecked() const
{
    return hasCheckBox() && checkState(3) == Qt::Checked;
}

void BaseItem::setBoxChecked(bool checked)
{
    // Only a change: each one tells the view.
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    // Without the hasCheckBox test, a box-less item asked for false would get no box:
    // checkState(3) already reads an invalid value as Qt::Unchecked.
    if (!hasCheckBox() || checkState(3) != state)
        setCheckState(3, state);
}

RootItem::RootItem(QTreeWidget *tree, RecordsTableWidget *table)
    : BaseItem(tree, table, {QCoreApplication::translate("QObject", "Записи")})
{
    // With no table the key is empty; otherwise it is the table's rootFolder minus its last
    // character.
    QString folder = table ? table->rootFolder : QString();
    folder.chop(1);
    setData(0, Qt::UserRole, folder);
    setThemedIcon(QStringLiteral(":/Images/folder.svg"));
    // Drop-enabled but not selectable or draggable: the root can only receive moved items.
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
}

void RootItem::setCheckedState(bool)
{
}

FolderItem::FolderItem(QTreeWidget *tree, RecordsTableWidget *table, const QStringList &texts)
    : BaseItem(tree, table, texts), m_name(texts.value(0))
{
    setData(0, Qt::UserRole, m_name);
    setThemedIcon(QStringLiteral(":/Images/folder.svg"));
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled);
}

void FolderItem::setCheckedState(bool checked)
{
    // The table must be set here; it is dereferenced without a check.
    setChecked(checked, m_table->checkedFolders);
    setChildrenCheckedState(checked);
}

void FolderItem::setName(const QString &name)
{
    m_name = name;
    setText(0, name);
    setData(0, Qt::UserRole, name);
}

void BaseItem::setContentsNotShown(const QString &note, const QString &reason)
{
    setText(1, note);
    QFont font = this->font(1);
    font.setItalic(true);
    // Only column 1 turns italic; the tips cover columns 0 to 2, and column 0's tip then hides the
    // name fallback in data().
    setFont(1, font);
    // As rich text, the tip is wrapped to a readable width.
    for (int column = 0; column < 3; ++column)
        setToolTip(column, QStringLiteral("<p>%1</p>").arg(reason.toHtmlEscaped()));
}

FileItem::FileItem(QTreeWidget *tree, RecordsTableWidget *table, const QString &folder, const QString &fileName)
    : BaseItem(tree, table, {QFileInfo(fileName).completeBaseName()})
{
    // The key keeps the full file name with its extension. Column 0 shows the complete base name,
    // so "a.b.edf" shows as "a.b".
    const RecordSummary summary = table->readRecord(folder + QLatin1Char('/') + fileName);
    setText(1, summary.patientName);
    setText(2, summary.patientComment);
    setData(0, Qt::UserRole, fileName);
    setThemedIcon(QStringLiteral(":/Images/ecg-file.svg"));
    // Not drop-enabled: records can be dragged but cannot be dropped onto.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    // The boxes come when the record item itself is placed in the tree.
    for (int i = 0; i < summary.segments.size(); ++i)
        addChild(new SegmentItem(tree, table, summary.segments.at(i), i));
}

void FileItem::setFileName(const QString &fileName)
{
    setText(0, QFileInfo(fileName).completeBaseName());
    setData(0, Qt::UserRole, fileName);
}

void FileItem::setCheckedState(bool checked)
{
    setChecked(checked, m_table->checkedFiles);
    setChildrenCheckedState(checked);
}

SegmentItem::SegmentItem(QTreeWidget *tree, RecordsTableWidget *table, const RecordSegment &segment, int index)
    : BaseItem(tree, table, {segment.name}), m_segment(segment), m_index(index)
{
    setData(0, Qt::UserRole, segment.offset);
    setThemedIcon(QStringLiteral(":/Images/segment.svg"));
    // Neither draggable nor a drop target: segments only move with their record.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void SegmentItem::setSegment(const RecordSegment &segment)
{
    // The index is kept; only the name and the offset key change.
    m_segment = segment;
    setText(0, segment.name);
    setData(0, Qt::UserRole, segment.offset);
}

void SegmentItem::setCheckedState(bool checked)
{
    setChecked(checked, m_table->checkedSegments);
}
