/*
 * Implements the application helpers. Every message box built here goes through runBox, which
 * hands it to a test answerer, closes it at once on a platform without a screen, or runs its modal
 * loop. Before an export is opened, openerLack checks on freedesktop systems whether xdg-open
 * exists and whether a shown desktop entry takes the file's MIME type, either directly or through
 * a mimeapps.list. openWrittenFile turns that result into a box that names what to install.
 * Platform naming, version text, file filters and resource lookup stand apart from that path.
 */
#include "foundation/AppHelper.h"

#include "foundation/FileUtilities.h"
#include "foundation/TextHelper.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <typeinfo>

namespace {

// The answerer is a function-local static, created on first use and shared by every runBox call.
// It stays empty until setDialogAnswerer stores one.
AppHelper::DialogAnswerer &answerer()
{
    static AppHelper::DialogAnswerer instance;
    return instance;
}

// Gives tr() the context Generic, the same context as the QT_TRANSLATE_NOOP marks below, so the
// marked texts are translated as one set.
struct GenericText
{
    Q_DECLARE_TR_FUNCTIONS(Generic)
};

// Uses the caller's label when the list has one at that index, else the translated fallback. For
// example, buttons {"Save"} with index 1 gives tr("No").
QString buttonText(const QList<QString> &buttons, int index, const char *fallback)
{
    return index < buttons.size() ? buttons.at(index) : GenericText::tr(fallback);
}

// Empty text adds nothing. The box is the check box's parent. When checked is given, its value
// sets the initial tick and each toggle writes back through the pointer, so the caller's bool must
// live as long as the box runs.
void addCheckBox(QMessageBox &box, const QString &text, bool *checked, const QString &style)
{
    if (text.isEmpty())
        return;
    auto *checkBox = new QCheckBox(text, &box);
    if (!style.isEmpty())
        checkBox->setStyleSheet(style);
    if (checked) {
        checkBox->setChecked(*checked);
        QObject::connect(checkBox, &QCheckBox::stateChanged, checkBox,
                         [checked](int state) { *checked = state == Qt::Checked; });
    }
    box.setCheckBox(checkBox);
}

// The kinds of file the program exports, in the words of the box that says
// no program opens one, and a Debian package with a program for them.
struct FileKind
{
    const char *mimeType;
    const char *words;
    const char *package;
};

// The kinds are matched in order with QMimeType::inherits, and the first kind the file's type
// inherits supplies the words and the package. A type that matches none keeps its own MIME comment
// and gets no package.
const FileKind kFileKinds[] = {
    {"application/pdf", QT_TRANSLATE_NOOP("Generic", "PDF documents"), "evince"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
     QT_TRANSLATE_NOOP("Generic", "Excel workbooks"), "libreoffice-calc"},
    {"text/csv", QT_TRANSLATE_NOOP("Generic", "CSV tables"), "libreoffice-calc"},
};

// The lines of one group ("[Desktop Entry]") of a desktop entry or MIME
// association file, as key and value.
QList<QPair<QString, QString>> groupLines(const QByteArray &bytes, const QString &group)
{
    QList<QPair<QString, QString>> lines;
    bool inGroup = false;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A header line switches the group: on when it equals "[group]", off for any other
            // header.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        // Lines are trimmed first, so indentation does not matter. equals > 0 drops lines with no
        // key, and '#' lines are comments. For example, "MimeType = text/csv;" gives ("MimeType",
        // "text/csv;").
        const int equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
            lines.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return lines;
}

QStringList listValue(const QString &value)
{
    // Drops empty items, so the trailing ';' these files usually carry adds nothing: "a;b;" gives
    // [a, b].
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Whether a desktop program is installed that opens files of one of the
// types: a desktop entry of the freedesktop application folders (the user's
// first, then the system's) that lists one of them, or that the user's or
// the system's MIME association lists name for one of them. An entry that
// is hidden or runs in a terminal does not count: nothing would show.
bool desktopProgramOpens(const QStringList &types)
{
    const QSet<QString> wanted(types.cbegin(), types.cend());
    QSet<QString> entries; // the ids of the entries that count, the first of each id only
    // Holds every id met so far, shown or not. A later folder's file with the same id is skipped
    // even when the first one was hidden or could not be read.
    QSet<QString> seen;
    bool found = false;
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below the applications folder with '/' turned to '-'. For
            // example, kde/okular.desktop gives kde-okular.desktop, the form in which
            // mimeapps.list names entries.
            const QString id = QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            seen.insert(id);
            QByteArray bytes;
            if (!FileUtilities::readWholeFile(path, &bytes))
                continue;
            // A Hidden=true or Terminal=true anywhere in the group hides the entry; when MimeType
            // appears more than once, the last one wins.
            bool shown = true;
            QStringList opens;
            for (const auto &[key, value] : groupLines(bytes, QStringLiteral("Desktop Entry"))) {
                if ((key == QLatin1String("Hidden") || key == QLatin1String("Terminal")) &&
                    value == QLatin1String("true"))
                    shown = false;
                else if (key == QLatin1String("MimeType"))
                    opens = listValue(value);
            }
            if (!shown)
                continue;
            entries.insert(id);
            for (const QString &type : opens)
                found = found || wanted.contains(type);
        }
    }
    if (found)
        return true;
    // A mimeapps.list is looked for in each config folder first, then in each applications folder,
    // each set in the order QStandardPaths gives it.
    QStringList lists;
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation) + folders)
        lists << folder + QStringLiteral("/mimeapps.list");
    for (const QString &list : lists) {
        QByteArray bytes;
        if (!QFileInfo(list).isFile() || !FileUtilities::readWholeFile(list, &bytes))
            continue;
        // Only ids of entries that were shown above count.
        for (const char *group : {"Default Applications", "Added Associations"}) {
            for (const auto &[type, value] : groupLines(bytes, QLatin1String(group))) {
                if (!wanted.contains(type))
                    continue;
                for (const QString &id : listValue(value)) {
                    if (entries.contains(id))
                        return true;
                }
            }
        }
    }
    return false;
}

// What keeps an export from opening on this desktop, told before it is
// opened: the desktop's opener (xdg-open of xdg-utils) missing, and no
// program installed for its kind of file. Only the system's own launcher
// hands the file to the desktop; a launcher put in its place (a test's)
// answers for itself, and the desktop is not looked at. Elsewhere than on
// a freedesktop system, nothing is told here either.
struct OpenerLack
{
    bool launcher = false;
    bool program = false;
    QString words;   // the kind of file, for the box
    QString package; // a package with a program for it; empty where none is known
};

OpenerLack openerLack(const QString &path)
{
    OpenerLack lack;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The check compares dynamic types: a subclass of Platform::Launcher leaves both flags false,
    // so openWrittenFile hands the file to that subclass without checking anything.
    const Platform::Launcher &launcher = *Platform::launcher();
    if (typeid(launcher) != typeid(Platform::Launcher))
        return lack;
    // launcher is set only from a search of PATH for xdg-open.
    lack.launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    // The type is matched by extension only, so the file's content is not read. An unknown
    // extension gives the default type, which skips the program check and leaves program false.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isDefault())
        return lack;
    // The type, its aliases and its ancestors all count, since a program for a parent type also
    // opens the file. application/octet-stream is left out because it is an ancestor of most
    // types.
    QStringList types{type.name()};
    types += type.aliases();
    for (const QString &ancestor : type.allAncestors()) {
        if (ancestor != QLatin1String("application/octet-stream"))
            types << ancestor;
    }
    lack.program = !desktopProgramOpens(types);
    // This is the default wording, replaced below when one of the known kinds matches.
    lack.words = GenericText::tr("files of the type \"%1\"").arg(type.comment());
    for (const FileKind &kind : kFileKinds) {
        if (type.inherits(QLatin1String(kind.mimeType))) {
            lack.words = GenericText::tr(kind.words);
            lack.package = QLatin1String(kind.package);
            break;
        }
    }
#else
    Q_UNUSED(path)
#endif
    return lack;
}

} // namespace

void AppHelper::setDialogAnswerer(DialogAnswerer a)
{
    // Storing an empty function brings back the default behaviour of runBox.
    answerer() = std::move(a);
}

void AppHelper::runBox(QMessageBox &box)
{
    if (!answerer()) {
        // Without a screen (offscreen or minimal platform, as in tests and
        // headless runs) nobody can answer: close the box as Escape would
        // instead of waiting forever.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
            // The warning names the box, so a headless run's log shows which question went
            // unanswered.
            qWarning() << "Message box closed unanswered:" << box.windowTitle() << box.text();
            box.show();
            box.close();
            return;
        }
        box.exec();
        return;
    }
    // The box is shown without exec(), so no modal loop blocks. The answerer acts on the visible
    // box, and whatever it leaves open is closed next.
    box.show();
    answerer()(&box);
    if (box.isVisible())
        box.close();
}

void AppHelper::quit()
{
    QCoreApplication::quit();
}

void AppHelper::restart(QList<QString> arguments)
{
    // quit() returns at once and the event loop ends later, so the new process is started before
    // this one exits.
    QCoreApplication::quit();
    QString program = QCoreApplication::applicationFilePath();
    // Falls back to the first command-line argument when Qt gives no executable path.
    if (program.isEmpty() && !QCoreApplication::arguments().isEmpty())
        program = QCoreApplication::arguments().first();
    qDebug() << "Restart" << program;
    Platform::startDetached(program, arguments);
}

void AppHelper::restart()
{
    // mid(1) drops the program path, which arguments() puts first.
    restart(QCoreApplication::arguments().mid(1));
}

QString AppHelper::platformWord(const QString &productType, const QString &kernelType)
{
    // The product type is lowercased and searched for substrings, and the first list with a hit
    // decides. For example, "Ubuntu" gives linux, and an unmatched type on a "FreeBSD" kernel
    // gives unix.
    const QString p = productType.toLower();
    auto has = [&p](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (p.contains(QLatin1String(w)))
                return true;
        return false;
    };
    if (has({"windows", "winrt"}))
        return QStringLiteral("windows");
    if (has({"android"}))
        return QStringLiteral("android");
    if (has({"osx", "mac"}))
        return QStringLiteral("macos");
    if (has({"ios"}))
        return QStringLiteral("ios");
    if (has({"tvos"}))
        return QStringLiteral("tvos");
    if (has({"watchos"}))
        return QStringLiteral("watchos");
    if (has({"ubuntu", "linux", "manjaro", "centos", "fedora", "raspberry"}))
        return QStringLiteral("linux");
    // Every other distribution (Debian, Arch, openSUSE, ...) runs the Linux kernel.
    if (kernelType.compare(QLatin1String("linux"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("linux");
    return QStringLiteral("unix");
}

QString AppHelper::OS()
{
    // The word is computed once and cached in a function-local static; platformWord never returns
    // an empty string, so the cache is filled on the first call.
    static QString word;
    if (word.isEmpty())
        word = platformWord(Platform::productType(), Platform::kernelType());
    return word;
}

QString AppHelper::OSName()
{
    const QString name = Platform::osName();
    // Logs the version next to the name and returns only the name.
    qDebug() << "OS" << name << Platform::osVersion();
    return name;
}

QString AppHelper::OSVersion()
{
    return Platform::osVersion();
}

QString AppHelper::appVersion(bool full)
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("2.8.0");
    if (version.count(QLatin1Char('.')) == 3)
        version = version.left(version.lastIndexOf(QLatin1Char('.')));
    if (!full && version.count(QLatin1Char('.')) == 2)
        version = version.left(version.lastIndexOf(QLatin1Char('.')));
    return version;
}

void AppHelper::warningMessage(QString text, QString title, QMessageBox::Icon icon)
{
    QMessageBox box;
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    // The stays-on-top flag keeps the box above the program's other windows.
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    runBox(box);
}

bool AppHelper::confirmDialog(QString title, QString text, QMessageBox::Icon icon, QList<QString> buttons)
{
    QMessageBox box;
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    // The labels come from buttons by position, falling back to the translated Yes and No. Yes is
    // the default button. Only a click on Yes returns true.
    QPushButton *yes = box.addButton(buttonText(buttons, 0, QT_TRANSLATE_NOOP("Generic", "Yes")), QMessageBox::YesRole);
    box.addButton(buttonText(buttons, 1, QT_TRANSLATE_NOOP("Generic", "No")), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    runBox(box);
    return box.clickedButton() == yes;
}

int AppHelper::confirmDialogWithCancel(QString title, QString text, QMessageBox::Icon icon, QList<QString> buttons)
{
    QMessageBox box;
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    // Returns 1 for the first button, 0 for the second, and -1 for the Cancel button or a box
    // closed with neither. Cancel carries the reject role.
    QPushButton *yes = box.addButton(buttonText(buttons, 0, QT_TRANSLATE_NOOP("Generic", "Ok")), QMessageBox::YesRole);
    QPushButton *no = box.addButton(buttonText(buttons, 1, QT_TRANSLATE_NOOP("Generic", "No")), QMessageBox::NoRole);
    QPushButton *cancel =
        box.addButton(buttonText(buttons, 2, QT_TRANSLATE_NOOP("Generic", "Cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    runBox(box);
    qDebug() << "RES" << box.result() << 5 << 6 << buttons;
    if (box.clickedButton() == yes)
        return 1;
    if (box.clickedButton() == no)
        return 0;
    Q_UNUSED(cancel)
    return -1;
}

int AppHelper::choiceDialog(QWidget *parent, QString title, QString text, QMessageBox::Icon icon,
                            const QList<QPair<QString, QMessageBox::ButtonRole>> &buttons)
{
    QMessageBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    // The buttons are kept in the order they were added, so the returned index matches the
    // caller's list; a clicked button not in the list gives -1.
    QList<QAbstractButton *> added;
    for (const auto &button : buttons)
        added << box.addButton(button.first, button.second);
    runBox(box);
    return int(added.indexOf(box.clickedButton()));
}

bool AppHelper::confirmDialogWithCheckBox(QString title, QString text, QString checkBoxText, bool *checked,
                                          QString checkBoxStyle, QMessageBox::Icon icon, QWidget *parent)
{
    QMessageBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    // The check box writes its state back while the box runs; the return value only tells whether
    // Ok was clicked.
    QPushButton *yes = box.addButton(GenericText::tr("Ok"), QMessageBox::YesRole);
    box.addButton(GenericText::tr("No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    addCheckBox(box, checkBoxText, checked, checkBoxStyle);
    runBox(box);
    const bool accepted = box.clickedButton() == yes;
    qDebug() << "MB RESULT" << box.result() << (accepted ? "true" : "false");
    return accepted;
}

bool AppHelper::infoDialogWithCheckBox(QString title, QString text, QString checkBoxText, bool *checked,
                                       QString checkBoxStyle, QMessageBox::Icon icon, QWidget *parent)
{
    QMessageBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    // Ok is both the default and the escape button. The function always returns true, so the check
    // box state is its only result.
    QPushButton *ok = box.addButton(GenericText::tr("Ok"), QMessageBox::YesRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    addCheckBox(box, checkBoxText, checked, checkBoxStyle);
    runBox(box);
    return true;
}

void AppHelper::clearList(QList<QObject *> &list)
{
    // Each object is deleted at once, not through deleteLater, and then the list is emptied so
    // that it keeps no dangling pointers. Deleting a null entry does nothing.
    for (QObject *object : list)
        delete object;
    list.clear();
}

QString AppHelper::getFileFilterString(QString name, QList<QString> extensions)
{
    QString result;
    if (!name.isEmpty())
        result += name + QLatin1Char(' ');
    if (!extensions.isEmpty()) {
        QStringList kept;
        // A leading "*." or "." is stripped, so pdf, .pdf and *.pdf all give pdf. Empty results
        // are dropped; for example, {"*.csv", ".xlsx", ""} keeps csv and xlsx. With no extensions
        // the result is just the name and a space, or empty when the name is empty too.
        for (QString extension : extensions) {
            if (extension.startsWith(QLatin1String("*.")))
                extension = extension.mid(2);
            else if (extension.startsWith(QLatin1Char('.')))
                extension = extension.mid(1);
            if (!extension.isEmpty())
                kept << extension;
        }
        result += QLatin1Char('(') + TextHelper::join(kept, QStringLiteral(" "), QStringLiteral("*."), QString())
                  + QStringLiteral(");");
    }
    return result;
}

void AppHelper::showInFolder(const QString &path)
{
    Platform::revealInFileManager(path);
}

void AppHelper::openWrittenFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Where no program is installed for the kind of file, the desktop's
    // opener is not started: it would find none and say nothing. Where the
    // opener itself is missing, Qt may still start another (a desktop's own
    // or a browser).
    const OpenerLack lack = openerLack(absolute);
    // A failed launch falls through to a box as well. With neither flag set, that box only says
    // that no program could be started.
    if ((!lack.program || lack.launcher) && Platform::launcher()->openUrl(QUrl::fromLocalFile(absolute)))
        return;
    const QString written = QDir::toNativeSeparators(absolute);
    const QString title = GenericText::tr("No program opens the file");
    // Both flags false here means the launcher was tried and failed, or the check was skipped, so
    // there is nothing specific to name.
    if (!lack.launcher && !lack.program) {
        warningMessage(GenericText::tr("The file was written:\n%1\n\nNo program could be started to open it. Open it "
                                       "by hand from its folder.")
                           .arg(written),
                       title, QMessageBox::Information);
        return;
    }
    QString happened;
    QStringList packages;
    if (lack.launcher && lack.program) {
        happened = GenericText::tr("It was not opened: neither the package xdg-utils, which opens files with the "
                                   "desktop's programs, nor a program for %1 is installed.")
                       .arg(lack.words);
        packages << QStringLiteral("xdg-utils") << lack.package;
    } else if (lack.launcher) {
        happened = GenericText::tr("It was not opened: the package xdg-utils, which opens files with the desktop's "
                                   "programs, is not installed.");
        packages << QStringLiteral("xdg-utils");
    } else {
        happened = GenericText::tr("It was not opened: no program for %1 is installed.").arg(lack.words);
        packages << lack.package;
    }
    // Removes the empty package of a kind with no known package, so the command lists only real
    // names. For example, a PDF with both things missing gives "sudo apt install xdg-utils
    // evince".
    packages.removeAll(QString());
    QStringList todo;
    if (!packages.isEmpty())
        todo << GenericText::tr("Install what is missing with the command:\n%1")
                    .arg(QStringLiteral("sudo apt install ") + packages.join(QLatin1Char(' ')));
    // When no package is known for the kind, the box asks for any program instead of naming one.
    if (lack.program && lack.package.isEmpty())
        todo << GenericText::tr("Install a program that opens them.");
    todo << GenericText::tr("Later exports then open by themselves; open this file by hand from its folder.");
    warningMessage(GenericText::tr("The file was written:\n%1").arg(written) + QStringLiteral("\n\n") + happened +
                       QStringLiteral("\n\n") + todo.join(QLatin1Char('\n')),
                   title, QMessageBox::Information);
}

QString AppHelper::findInResources(QString name)
{
    // The resource tree is listed once, on the first call, into function-local statics, so later
    // calls reuse the same entries.
    static QList<QString> entries;
    static bool listed = false;
    if (!listed) {
        QDirIterator it(QStringLiteral(":"), QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
        listed = true;
    }
    QString found;
    // An exact-case suffix match is tried first, then a case-insensitive one, each taking the
    // first entry in iteration order. Because this is a suffix match, "logo.svg" also matches
    // ":/icons/biglogo.svg", and an empty name matches the first entry listed.
    for (const QString &entry : entries) {
        if (entry.endsWith(name, Qt::CaseSensitive)) {
            found = entry;
            break;
        }
    }
    if (found.isNull()) {
        for (const QString &entry : entries) {
            if (entry.endsWith(name, Qt::CaseInsensitive)) {
                found = entry;
                break;
            }
        }
    }
    if (found.isNull())
        return QString();
    // A resource path starting with ':' gets the qrc prefix: ":/icons/close.svg" becomes
    // "qrc:/icons/close.svg".
    return found.startsWith(QLatin1Char(':')) ? QStringLiteral("qrc") + found : found;
}
