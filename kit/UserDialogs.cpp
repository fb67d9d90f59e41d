#include "kit/UserDialogs.h"

#include <QGuiApplication>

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
    if (saveFileNameFunction())
        return saveFileNameFunction()(parent, caption, dir, filter, selectedFilter, options);
    if (!canShowDialogs())
        return QString();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options);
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
