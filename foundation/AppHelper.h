#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QWidget;

// Application-wide chores: quitting and restarting, naming the platform,
// the program's version text, modal message and confirmation boxes,
// revealing a file in the file manager, file-dialog filters and finding a
// file among the compiled-in resources.
class AppHelper
{
public:
    AppHelper() = delete;

    static void quit();
    // Quits and starts the program again, detached, with the given arguments.
    static void restart(QList<QString> arguments);
    // Restarts with the arguments the running program was given (its own path excluded).
    static void restart();

    static QString OS();
    static QString OSName();
    static QString OSVersion();
    // The platform word for a product and kernel type ("windows", "macos", "linux", "unix", ...).
    static QString platformWord(const QString &productType, const QString &kernelType);

    static QString appVersion(bool full = true);

    static void warningMessage(QString text, QString title = QString(),
                               QMessageBox::Icon icon = QMessageBox::Warning);
    static bool confirmDialog(QString title, QString text, QMessageBox::Icon icon = QMessageBox::Question,
                              QList<QString> buttons = {});
    static int confirmDialogWithCancel(QString title, QString text, QMessageBox::Icon icon = QMessageBox::Question,
                                       QList<QString> buttons = {});
    static bool confirmDialogWithCheckBox(QString title, QString text, QString checkBoxText = QString(),
                                          bool *checked = nullptr, QString checkBoxStyle = QString(),
                                          QMessageBox::Icon icon = QMessageBox::Question, QWidget *parent = nullptr);
    static bool infoDialogWithCheckBox(QString title, QString text, QString checkBoxText = QString(),
                                       bool *checked = nullptr, QString checkBoxStyle = QString(),
                                       QMessageBox::Icon icon = QMessageBox::Information, QWidget *parent = nullptr);
    // A box with the buttons in the order given, each with its role. Returns
    // the index of the clicked button, or -1 when the box was closed without one.
    static int choiceDialog(QWidget *parent, QString title, QString text, QMessageBox::Icon icon,
                            const QList<QPair<QString, QMessageBox::ButtonRole>> &buttons);

    static void clearList(QList<QObject *> &list);
    static QString getFileFilterString(QString name, QList<QString> extensions);
    static void showInFolder(const QString &path);
    // Opens a file the program has just written (an export) with the
    // desktop's program for it. Where none can be started, a box says so,
    // naming the file: an information, the file itself was written. It says
    // what is missing, the desktop's opener (xdg-utils) or a program for
    // that kind of file, with the command that installs it, and that the
    // file can be opened by hand from its folder.
    static void openWrittenFile(const QString &path);
    static QString findInResources(QString name);

    // Answers message boxes instead of a user. When set, a box is shown
    // without a modal loop and handed to the answerer, which closes it (for
    // example by clicking one of its buttons or pressing Escape on it); a box
    // it leaves open is closed as if by the window's close button. Without an
    // answerer on a platform without a screen (offscreen, minimal) a box is
    // closed at once the same way, so that nothing waits for a user.
    using DialogAnswerer = std::function<void(QMessageBox *box)>;
    static void setDialogAnswerer(DialogAnswerer answerer);

private:
    static void runBox(QMessageBox &box);
};
