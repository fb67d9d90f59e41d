#include "kit/UserDialogs.h"

#include "foundation/AppHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace {

UserDialogs::OpenFileNameFunction &openFileNameFunction()
{
    static UserDialogs::OpenFileNameFunction function;
    return function;
}

UserDialogs::SaveFileNameFunction &saveFileNameFunction()
{
    static UserDialogs::SaveFileNameFunction function;
    return function;
}

UserDialogs::ExistingDirectoryFunction &existingDirectoryFunction()
{
    static UserDialogs::ExistingDirectoryFunction function;
    return function;
}

// The filters of a filter text, as Qt's dialog splits it.
QStringList filterList(const QString &filter)
{
    const QString separator = filter.contains(QLatin1String(";;")) ? QStringLiteral(";;") : QStringLiteral("\n");
    return filter.split(separator, Qt::SkipEmptyParts);
}

// The suffixes a filter names ("Spreadsheet (*.xlsx)", "EDF Files (*.edf
// *.bdf)", "*.pdf"), in its order; a pattern that is no plain "*.suffix"
// ("*", "data*") names none.
QStringList filterSuffixes(const QString &filter)
{
    static const QRegularExpression named(QStringLiteral("^.*\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = named.match(filter);
    const QString patterns = match.hasMatch() ? match.captured(1) : filter;
    QStringList suffixes;
    for (const QString &pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString suffix = pattern.mid(2);
        const bool plain = !suffix.contains(QLatin1Char('*')) && !suffix.contains(QLatin1Char('?')) &&
                           !suffix.contains(QLatin1Char('['));
        if (pattern.startsWith(QLatin1String("*.")) && !suffix.isEmpty() && plain)
            suffixes << suffix;
    }
    return suffixes;
}

// Whether the file name ends in a suffix the user typed: a dot (not the
// name's first character) and letters and digits, a letter among them. The
// dots in a record's name ("2024.05.06-10.11.12.345-RR"), or in a name such
// as "Dr. Ivanova", end in no suffix.
bool hasSuffix(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    bool letter = false;
    for (const QChar c : QStringView(name).mid(dot + 1)) {
        if (!c.isLetterOrNumber())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

// The name with the chosen filter's first suffix added, unless the user
// typed a suffix.
QString withFilterSuffix(const QString &path, const QString &filter, const QString &chosen)
{
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || hasSuffix(name))
        return path;
    const QStringList filters = filterList(filter);
    const QStringList suffixes = filterSuffixes(chosen.isEmpty() && !filters.isEmpty() ? filters.first() : chosen);
    return suffixes.isEmpty() ? path : path + QLatin1Char('.') + suffixes.first();
}

// The proposed file with the suffix of the filter the dialog shows first
// (the caller's choice when it is one of the filters, else the first) on
// it, unless it ends in one of that filter's suffixes already. The dialog
// takes everything after the name's last dot for a suffix and puts the
// filter's in its place when a filter is chosen: without a suffix of its
// own, part of a record's name ("2026.12.15-08.57.10.132-RR") would go.
QString proposalWithSuffix(const QString &path, const QString &filter, const QString &chosen)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || info.isDir())
        return path;
    const QStringList filters = filterList(filter);
    const QString shown = filters.contains(chosen) ? chosen : filters.value(0);
    const QStringList suffixes = filterSuffixes(shown);
    for (const QString &suffix : suffixes) {
        if (name.size() > suffix.size() + 1 && name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
            return path;
    }
    return suffixes.isEmpty() ? path : path + QLatin1Char('.') + suffixes.first();
}

// Runs the save dialog: the chosen file's full path, and the filter chosen
// (when a file was), or an empty text.
QString runSaveDialog(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                      QString *selectedFilter, QFileDialog::Options options)
{
    std::unique_ptr<QFileDialog> made =
        UserDialogs::makeSaveDialog(parent, caption, dir, filter, *selectedFilter, options);
    // The parent may go while the dialog runs (a page closed meanwhile),
    // and the dialog with it.
    const QPointer<QFileDialog> dialog(made.get());
    const int result = dialog->exec();
    if (!dialog) {
        (void)made.release();
        return QString();
    }
    if (result != QDialog::Accepted)
        return QString();
    *selectedFilter = dialog->selectedNameFilter();
    return dialog->selectedUrls().value(0).toLocalFile();
}

} // namespace

bool UserDialogs::canShowDialogs()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QFileDialog::Options UserDialogs::fileOptions()
{
    return QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog;
}

QString UserDialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                  QString *selectedFilter, QFileDialog::Options options)
{
    options |= fileOptions();
    if (openFileNameFunction())
        return openFileNameFunction()(parent, caption, dir, filter, selectedFilter, options);
    if (!canShowDialogs())
        return QString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter, options);
}

QString UserDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                  QString *selectedFilter, QFileDialog::Options options)
{
    options |= fileOptions();
    QString chosen = selectedFilter ? *selectedFilter : QString();
    QString proposed = dir;
    for (;;) {
        proposed = proposalWithSuffix(proposed, filter, chosen);
        QString name;
        if (saveFileNameFunction())
            name = saveFileNameFunction()(parent, caption, proposed, filter, &chosen, options);
        else if (canShowDialogs())
            name = runSaveDialog(parent, caption, proposed, filter, &chosen, options);
        if (selectedFilter)
            *selectedFilter = chosen;
        if (name.isEmpty())
            return QString();
        const QString named = withFilterSuffix(name, filter, chosen);
        // The dialog asked about the name typed, not about this one.
        const QFileInfo info(named);
        if (named == name || options.testFlag(QFileDialog::DontConfirmOverwrite) ||
            !(info.exists() || info.isSymLink()))
            return named;
        const QString question =
            QCoreApplication::translate("UserDialogs", "%1 already exists.\nDo you want to replace it?")
                .arg(QDir::toNativeSeparators(named));
        if (AppHelper::confirmDialog(caption, question, QMessageBox::Warning))
            return named;
        proposed = named;
    }
}

QString UserDialogs::existingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                       QFileDialog::Options options)
{
    options |= fileOptions();
    if (existingDirectoryFunction())
        return existingDirectoryFunction()(parent, caption, dir, options);
    if (!canShowDialogs())
        return QString();
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

std::unique_ptr<QFileDialog> UserDialogs::makeSaveDialog(QWidget *parent, const QString &caption, const QString &dir,
                                                         const QString &filter, const QString &selectedFilter,
                                                         QFileDialog::Options options)
{
    // In the order of QFileDialog::getSaveFileName(): the options only once
    // the dialog is made on the proposal, then the file again, save mode and
    // the filter.
    auto dialog = std::make_unique<QFileDialog>(parent, caption, dir, filter);
    dialog->setSupportedSchemes({QStringLiteral("file")});
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOptions(options | fileOptions());
    const QFileInfo proposed(dir);
    if (!dir.isEmpty() && !proposed.isDir())
        dialog->selectFile(proposed.fileName());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    if (!selectedFilter.isEmpty())
        dialog->selectNameFilter(selectedFilter);
    return dialog;
}

void UserDialogs::setOpenFileName(OpenFileNameFunction function)
{
    openFileNameFunction() = std::move(function);
}

void UserDialogs::setSaveFileName(SaveFileNameFunction function)
{
    saveFileNameFunction() = std::move(function);
}

void UserDialogs::setExistingDirectory(ExistingDirectoryFunction function)
{
    existingDirectoryFunction() = std::move(function);
}
