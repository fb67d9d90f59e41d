#include "foundation/AppHelper.h"

#include "foundation/TextHelper.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QUrl>

namespace {

AppHelper::DialogAnswerer &answerer()
{
    static AppHelper::DialogAnswerer instance;
    return instance;
}

struct GenericText
{
    Q_DECLARE_TR_FUNCTIONS(Generic)
};

QString buttonText(const QList<QString> &buttons, int index, const char *fallback)
{
    return index < buttons.size() ? buttons.at(index) : GenericText::tr(fallback);
}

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

} // namespace

void AppHelper::setDialogAnswerer(DialogAnswerer a)
{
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
            qWarning() << "Message box closed unanswered:" << box.windowTitle() << box.text();
            box.show();
            box.close();
            return;
        }
        box.exec();
        return;
    }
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
    QCoreApplication::quit();
    QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty() && !QCoreApplication::arguments().isEmpty())
        program = QCoreApplication::arguments().first();
    qDebug() << "Restart" << program;
    Platform::startDetached(program, arguments);
}

void AppHelper::restart()
{
    restart(QCoreApplication::arguments().mid(1));
}

QString AppHelper::platformWord(const QString &productType, const QString &kernelType)
{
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
    static QString word;
    if (word.isEmpty())
        word = platformWord(Platform::productType(), Platform::kernelType());
    return word;
}

QString AppHelper::OSName()
{
    const QString name = Platform::osName();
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
    QPushButton *ok = box.addButton(GenericText::tr("Ok"), QMessageBox::YesRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    addCheckBox(box, checkBoxText, checked, checkBoxStyle);
    runBox(box);
    return true;
}

void AppHelper::clearList(QList<QObject *> &list)
{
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
    if (Platform::launcher()->openUrl(QUrl::fromLocalFile(absolute)))
        return;
    warningMessage(GenericText::tr("The file was written:\n%1\n\nNo program could be started to open it. Open it by "
                                   "hand from its folder.")
                       .arg(QDir::toNativeSeparators(absolute)),
                   GenericText::tr("No program opens the file"), QMessageBox::Information);
}

QString AppHelper::findInResources(QString name)
{
    static QList<QString> entries;
    static bool listed = false;
    if (!listed) {
        QDirIterator it(QStringLiteral(":"), QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
        listed = true;
    }
    QString found;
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
    return found.startsWith(QLatin1Char(':')) ? QStringLiteral("qrc") + found : found;
}
