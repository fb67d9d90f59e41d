#pragma once
// What a user can do to the files a file dialog lists, tried on Qt's own
// dialog as a user would: the context menu of a file (Delete, answered with
// Yes; Rename, typed and confirmed, on a file left; New Folder) and the
// dialog's "Create New Folder" button.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>

namespace krtest {

// Answers the next message box (a question) with Yes, as a user sure of it would.
inline void answerNextBoxWithYes()
{
    auto *timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
            timer->deleteLater();
        } else if (++*tries > 200) {
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Shows the dialog (set up by the caller, its directory the file's folder),
// selects the file and tries every change of files the dialog offers on it.
// Returns what it offered: "delete", "rename", "new folder" (context menu),
// "new folder button"; an empty list when the dialog offers none. `ok` is
// false when the dialog could not be brought to list the file and show its
// context menu.
inline QStringList tryToChangeFiles(QFileDialog &dialog, const QString &filePath, bool *ok)
{
    *ok = false;
    QStringList offered;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return offered;
    // The view the dialog shows (its context menu asks that one).
    auto *view = dialog.findChild<QAbstractItemView *>(
        dialog.viewMode() == QFileDialog::Detail ? QStringLiteral("treeView") : QStringLiteral("listView"));
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!view || !model)
        return offered;
    // The folder is read on a thread of the model.
    QModelIndex index;
    for (int waited = 0; waited < 5000; waited += 20) {
        index = model->index(filePath);
        if (index.isValid() && view->visualRect(index).isValid())
            break;
        QTest::qWait(20);
    }
    if (!index.isValid() || !view->visualRect(index).isValid())
        return offered;
    view->setCurrentIndex(index);
    *ok = true;

    // The context menu runs modally: what it offers is read while it is
    // open, then it is closed; its entries are actions of the dialog.
    QStringList enabled;
    bool menuSeen = false;
    QTimer reader;
    int waits = 0;
    QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        if (auto *menu = qobject_cast<QMenu *>(popup)) {
            menuSeen = true;
            for (QAction *action : menu->actions()) {
                if (action->isEnabled() && action->isVisible())
                    enabled << action->objectName();
            }
        }
        if (popup)
            popup->close();
        if (popup || ++waits > 300)
            reader.stop();
    });
    reader.start(10);
    emit view->customContextMenuRequested(view->visualRect(index).center());
    reader.stop();
    if (!menuSeen) {
        *ok = false;
        return offered;
    }
    auto offeredAction = [&](const char *name) -> QAction * {
        return enabled.contains(QLatin1String(name)) ? dialog.findChild<QAction *>(QLatin1String(name)) : nullptr;
    };
    QAction *remove = offeredAction("qt_delete_action");
    QAction *rename = offeredAction("qt_rename_action");
    QAction *newFolder = offeredAction("qt_new_folder_action");
    if (remove) {
        offered << QStringLiteral("delete");
        view->setCurrentIndex(model->index(filePath));
        answerNextBoxWithYes();
        remove->trigger();
        QTest::qWait(50);
    }
    if (rename) {
        offered << QStringLiteral("rename");
        view->setCurrentIndex(model->index(filePath));
        rename->trigger();
        QCoreApplication::processEvents();
        if (auto *editor = view->viewport()->findChild<QLineEdit *>()) {
            editor->setText(QStringLiteral("renamed-") + QFileInfo(filePath).fileName());
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QTest::qWait(50);
    }
    if (newFolder) {
        offered << QStringLiteral("new folder");
        newFolder->trigger();
        QTest::qWait(50);
    }
    auto *button = dialog.findChild<QAbstractButton *>(QStringLiteral("newFolderButton"));
    if (button && button->isVisible() && button->isEnabled()) {
        offered << QStringLiteral("new folder button");
        button->click();
        QTest::qWait(50);
    }
    return offered;
}

} // namespace krtest
