#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QTranslator;

// Finds the program's translation files (".qm" names ending in "_<code>.qm",
// code like "ru_RU"), installs the translators of one interface language and
// translates single texts into any available language without installing it.
class LanguageContext : public QObject
{
    Q_OBJECT
public:
    static LanguageContext *Instance();

    // Chooses a language (the code, else the system language, else the first
    // available one), installs its translators and returns the current language.
    static QString setLanguage(QString code);
    static bool hasLanguage(QString code);
    static QString systemLanguage();
    static QString currentLanguage();
    static QList<QString> availableLanguages();
    static QString translate(QString context, QString text, QString language);
    static QMap<QString, QString> multilingualTranslate(QString text, QString context);
    static QString AutoDetectLanguage(QString settingsPath);
    // Qt's own catalogues (such as "qtbase": the texts of its file dialogs
    // and of the message boxes' standard buttons) from `folder`, installed
    // with every language from now on (the current one at once), beneath
    // the program's own files. A catalogue missing for a language leaves
    // Qt's texts in English. None by default.
    static void setQtCatalogues(const QString &folder, const QList<QString> &names);

    bool loadExistingLanguage(QString code);
    void loadAllTranslators();

    // The code of a translation file: the five characters before ".qm".
    static QString languageCode(const QString &path);
    // The fallback chain of setLanguage over a set of known codes: the code,
    // the system language, "en-EN", the first known code in sorted order, "".
    static QString chooseLanguage(const QString &code, const QString &systemName, const QList<QString> &known);

    static LanguageContext *_instance;
    static bool UseFilesInRootDir;

private:
    LanguageContext();
    void addFilesFrom(const QString &folder);

    QMap<QString, QList<QString>> m_languages;
    QString m_current;
    QMap<QString, QList<QTranslator *>> m_translators;
    QList<QTranslator *> m_installed; // the translators of the current language
    QString m_qtFolder;
    QList<QString> m_qtCatalogues;
};
