#include "RecordsSteps.h"

#include "GeneratorRecording.h"
#include "ScriptedDialogs.h"

#include "analysis/PageAmbrelViewRecord.h"
#include "browser/FilenameDialog.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/ZipActions.h"
#include "foundation/StagedFile.h"
#include "kit/UserDialogs.h"
#include "records/RecordFileGroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <memory>

namespace analysistest {

// The ModalScript in the rename cases lives until the end of its block, which covers the modal
// name dialog opened by trigger().
void runTreeAction(StudyRecording &recording, BaseItem *record, TreeAction action, const QString &archive)
{
    RecordsTableWidget *table = recording.table();
    // The "Other" item is looked up each time the lambda is called, not when it is made, so it is
    // found after earlier steps have changed the tree.
    const auto other = [&recording] { return recording.item(recording.records() + QStringLiteral("Other")); };
    switch (action) {
    case RenameRecord: {
        ModalScript script({typeName(QStringLiteral("Renamed"))});
        RenameAction(record, table).trigger();
        break;
    }
    case RenameFolder: {
        ModalScript script({typeName(QStringLiteral("Studies"))});
        RenameAction(recording.studyItem(), table).trigger();
        break;
    }
    case CutPasteRecord:
        CutAction({record}, table).trigger();
        PasteAction(table->rootItem, table).trigger();
        break;
    case CutPasteFolder:
        CutAction({recording.studyItem()}, table).trigger();
        PasteAction(other(), table).trigger();
        break;
    case DropRecord:
        dropOnto(table, record, other());
        break;
    case TrashRecord:
        table->removeItems({record});
        break;
    case TrashFolder:
        table->removeItems({recording.studyItem()});
        break;
    case AddSegment:
        table->addSegment(record);
        break;
    case ZipImportOver:
        // The open-file dialog is replaced by one that returns `archive`. It stays replaced until
        // forgetDialogAnswers clears it.
        UserDialogs::setOpenFileName([archive](QWidget *, const QString &, const QString &, const QString &,
                                               QString *, QFileDialog::Options) { return archive; });
        ImportFromZipAction(table->rootItem, table).trigger();
        break;
    // TreeActions only counts the actions, so it does nothing here.
    case TreeActions:
        break;
    }
}

// Lists everything below the folder, hidden entries included, and sorts the result so two listings
// can be compared directly. The prefix is cut by its length: for folder "/tmp/a", the file
// "/tmp/a/x.edf" gives "/x.edf", and a subfolder "/tmp/a/s" gives "/s/".
QStringList entries(const QString &folder, FilteredCopies copies)
{
    QStringList result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only the entry's own name is tested, so a temporary name found anywhere in the tree is
        // left out.
        if (copies == FilteredCopies::LeftOut && StagedFile::isTemporaryName(it.fileName()))
            continue;
        result << path.mid(folder.size()) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    result.sort();
    return result;
}

QAction *pageAction(PageAmbrelViewRecord *page, const char *source)
{
    // The source text is translated in the page's context, so the match also works under the
    // current language. The first action with that text is returned, or null if none has it.
    const QString text = QCoreApplication::translate("PageAmbrelViewRecord", source);
    for (QAction *action : page->findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QString headerText(PageAmbrelViewRecord *page)
{
    QString text;
    // Every label below the page is included, nested ones too, in the order findChildren returns
    // them. Each label ends with a newline, so the result is empty only when the page has no
    // labels.
    for (QLabel *label : page->findChildren<QLabel *>())
        text += label->text() + QLatin1Char('\n');
    return text;
}

ModalScript::Step typeName(const QString &text)
{
    return [text](QWidget *window) {
        // Windows other than the name dialog are left untouched, so the step does nothing on them.
        if (auto *dialog = qobject_cast<FilenameDialog *>(window)) {
            dialog->lineEdit()->setText(text);
            dialog->okButton()->click();
        }
    };
}

QString boxTexts(const ScriptedDialogs &dialogs)
{
    QStringList texts;
    for (const ScriptedDialogs::Box &box : dialogs.boxes)
        texts << box.text;
    return texts.join(QStringLiteral("\n----\n"));
}

void clickSaveAs(QMessageBox *box)
{
    for (QAbstractButton *button : box->buttons()) {
        // Each button whose text equals the translated "Save as" is clicked. If no button matches,
        // nothing is clicked.
        if (button->text() == QCoreApplication::translate("PageAmbrelViewRecord", "Save as"))
            button->click();
    }
}

bool dropOnto(RecordsTableWidget *table, BaseItem *selected, BaseItem *target)
{
    return dropOnto(table, QList<BaseItem *>{selected}, target);
}

// Only the given items end up selected, because the mime data is built from the selection.
// mimeData returns a new object, which the unique_ptr owns until all three events are done.
bool dropOnto(RecordsTableWidget *table, const QList<BaseItem *> &selected, BaseItem *target)
{
    table->tree->clearSelection();
    for (BaseItem *item : selected)
        item->setSelected(true);
    std::unique_ptr<QMimeData> data(table->tree->model()->mimeData(table->tree->selectionModel()->selectedIndexes()));
    // Scrolling first makes sure the target has a visible rectangle for the drop point.
    table->tree->scrollToItem(target);
    const QRect rect = table->tree->visualItemRect(target);
    // The drop point lies inside the target's row, 60 px from its left edge and at the row's
    // vertical centre.
    const QPoint pos(rect.left() + 60, rect.center().y());
    // Enter, move and drop are sent in the order a real drag delivers them to the view's viewport.
    QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->tree->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->tree->viewport(), &move);
    QDropEvent drop(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->tree->viewport(), &drop);
    // The result is whether the view accepted the drop event.
    return drop.isAccepted();
}

} // namespace analysistest
