/*
 * Collects the program's ".qm" translation files from its resources and, when allowed, from the
 * program's folder, grouped by the code in each file name. A lazily made single instance keeps
 * those groups, so every static call goes through Instance(). setLanguage() picks one code and
 * installs its translators, with Qt's catalogues beneath them, into the application. translate()
 * and multilingualTranslate() instead use a second set of translators, loaded once for every code
 * and never installed, to answer texts in any language.
 */
#include "foundation/LanguageContext.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

LanguageContext *LanguageContext::_instance = nullptr;
bool LanguageContext::UseFilesInRootDir = true;

namespace {

// Translators get the application as their parent, so any left over go with it; with no
// application they have no parent.
QObject *translatorParent()
{
    return QCoreApplication::instance();
}

} // namespace

LanguageContext::LanguageContext()
    : QObject(nullptr)
{
    // Resource files come first, so within one code's list they are installed and asked before
    // files from the program's folder.
    QList<QString> files = FileUtilities::getFilesOfType(QStringLiteral(":"), QStringLiteral("qm"), true, true);
    if (UseFilesInRootDir && QCoreApplication::instance())
        files += FileUtilities::getFilesOfType(QCoreApplication::applicationDirPath(), QStringLiteral("qm"), true, true);
    for (const QString &file : files)
        m_languages[languageCode(file)].append(file);
}

LanguageContext *LanguageContext::Instance()
{
    if (!_instance)
        _instance = new LanguageContext();
    return _instance;
}

// For example, "app_ru_RU.qm" gives "ru_RU.qm" as its last eight characters and "ru_RU" as their
// first five.
QString LanguageContext::languageCode(const QString &path)
{
    return path.right(8).left(5);
}

// For example, code "de_DE", system "ru_RU" and known {"en_US", "ru_RU"} give "ru_RU". With none
// known the result is empty.
QString LanguageContext::chooseLanguage(const QString &code, const QString &systemName, const QList<QString> &known)
{
    if (known.contains(code))
        return code;
    if (known.contains(systemName))
        return systemName;
    if (known.contains(QStringLiteral("en-EN")))
        return QStringLiteral("en-EN");
    if (!known.isEmpty()) {
        QList<QString> sorted = known;
        std::sort(sorted.begin(), sorted.end());
        return sorted.first();
    }
    return QString();
}

QString LanguageContext::setLanguage(QString code)
{
    LanguageContext *self = Instance();
    const QString chosen = chooseLanguage(code, systemLanguage(), self->m_languages.keys());
    // An empty choice names no known code, so nothing is installed and the current language
    // returned stays as it was.
    if (hasLanguage(chosen))
        self->loadExistingLanguage(chosen);
    return self->m_current;
}

bool LanguageContext::hasLanguage(QString code)
{
    return Instance()->m_languages.contains(code);
}

QString LanguageContext::systemLanguage()
{
    return QLocale::system().name();
}

QString LanguageContext::currentLanguage()
{
    return Instance()->m_current;
}

QList<QString> LanguageContext::availableLanguages()
{
    return Instance()->m_languages.keys(); // a QMap's keys come sorted
}

bool LanguageContext::loadExistingLanguage(QString code)
{
    if (!m_languages.contains(code))
        return false;
    // The previous language goes first: left installed, it would still answer
    // every text the new language's files do not hold.
    for (QTranslator *old : std::as_const(m_installed)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    m_installed.clear();
    // Qt's catalogues first: a translator installed later is asked first, so
    // the program's own texts win where both translate one.
    for (const QString &name : std::as_const(m_qtCatalogues)) {
        auto *translator = new QTranslator(translatorParent());
        if (translator->load(QLocale(code), name, QStringLiteral("_"), m_qtFolder)) {
            QCoreApplication::installTranslator(translator);
            m_installed.append(translator);
        } else {
            qDebug().noquote() << "No Qt translation" << name + QLatin1Char('_') + code << "in" << m_qtFolder
                               << "- Qt's own texts stay in English";
            delete translator;
        }
    }
    // Each of the code's files gets its own translator. A file that fails to load is dropped
    // without a message, while the others still install.
    for (const QString &file : m_languages.value(code)) {
        auto *translator = new QTranslator(translatorParent());
        if (translator->load(file)) {
            QCoreApplication::installTranslator(translator);
            m_installed.append(translator);
        } else {
            delete translator;
        }
    }
    m_current = code;
    return true;
}

void LanguageContext::loadAllTranslators()
{
    // Loads only once. Every known code gets an entry here, even one whose files all failed, so a
    // later call returns at once.
    if (!m_translators.isEmpty())
        return;
    for (const QString &code : availableLanguages()) {
        QList<QTranslator *> &loaded = m_translators[code];
        for (const QString &file : m_languages.value(code)) {
            auto *translator = new QTranslator(translatorParent());
            if (translator->load(file))
                loaded.append(translator);
            else
                delete translator;
        }
    }
}

QString LanguageContext::translate(QString context, QString text, QString language)
{
    // Codes are keyed with underscores, so "ru-RU" finds the files of "ru_RU".
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    LanguageContext *self = Instance();
    self->loadAllTranslators();
    if (!self->m_translators.contains(language)) {
        qDebug() << "lang not found";
        return text;
    }
    const QByteArray contextBytes = context.toLocal8Bit();
    const QByteArray textBytes = text.toLocal8Bit();
    // The first file holding a non-empty answer wins; resource files are asked before files from
    // the program's folder.
    for (QTranslator *translator : self->m_translators.value(language)) {
        const QString answer = translator->translate(contextBytes.constData(), textBytes.constData());
        if (!answer.isEmpty())
            return answer;
    }
    qDebug() << "No translation found for" << context << text;
    return text;
}

QMap<QString, QString> LanguageContext::multilingualTranslate(QString text, QString context)
{
    LanguageContext *self = Instance();
    self->loadAllTranslators();
    QMap<QString, QString> result;
    const QByteArray contextBytes = context.toLocal8Bit();
    const QByteArray textBytes = text.toLocal8Bit();
    // A later translator of the same code overwrites an earlier answer, so the last non-empty one
    // stays for each code.
    for (auto it = self->m_translators.cbegin(); it != self->m_translators.cend(); ++it) {
        for (QTranslator *translator : it.value()) {
            const QString answer = translator->translate(contextBytes.constData(), textBytes.constData());
            if (!answer.isEmpty())
                result.insert(it.key(), answer);
        }
    }
    // The empty key always holds the untranslated text, next to one entry per code that had an
    // answer.
    result.insert(QString(""), text);
    return result;
}

void LanguageContext::setQtCatalogues(const QString &folder, const QList<QString> &names)
{
    LanguageContext *self = Instance();
    self->m_qtFolder = folder;
    self->m_qtCatalogues = names;
    // Without a current language, the catalogues wait for the next loadExistingLanguage().
    if (!self->m_current.isEmpty())
        self->loadExistingLanguage(self->m_current);
}

QString LanguageContext::AutoDetectLanguage(QString settingsPath)
{
    // The system locale gives the default: any name starting with "ru" gives "ru_RU", anything
    // else "en_US".
    QString result = QStringLiteral("en_US");
    if (systemLanguage().startsWith(QLatin1String("ru")))
        result = QStringLiteral("ru_RU");
    // Read as the settings read themselves: never waiting on a pipe, never
    // through another user's link, never more than a settings file holds.
    QByteArray bytes;
    QString why;
    if (!FileUtilities::readWholeFile(settingsPath, &bytes, &why)) {
        // A settings file that is simply absent is passed over silently. Only one that exists, or
        // a link at its path, that could not be read is reported.
        if (QFileInfo::exists(settingsPath) || QFileInfo(settingsPath).isSymLink())
            qDebug().noquote() << "The settings file is not read for the language:" << why;
    } else {
        const QString text = QString::fromUtf8(bytes);
        // Only these exact tags are matched, with "en_US" looked for first. Any other content
        // keeps the default from the system locale.
        if (text.contains(QLatin1String("<Language>en_US</Language>")))
            result = QStringLiteral("en_US");
        else if (text.contains(QLatin1String("<Language>ru_RU</Language>")))
            result = QStringLiteral("ru_RU");
    }
    return result;
}
