#pragma once

#include "foundation/settings/KRSettings.h"

#include <QList>
#include <QPointer>
#include <QString>

// A settings object with one setting more: the interface language, chosen
// from a given list of language codes (such as "en_US") and tied to the
// translations. At the first reload the list becomes the setting's choices,
// the system language (or else the list's first code) its default and, when
// nothing is stored, its value, and that language's translations are
// installed. Every later change of a known language installs its
// translations and tells the user that it takes effect after a restart.
class SettingsWithLanguage : public KRSettings
{
    Q_OBJECT
    Q_PROPERTY(QString Language READ getLanguage WRITE setLanguage RESET resetLanguage NOTIFY changedLanguage)
    Q_CLASSINFO("LanguageSpecialType", "StringList")
    Q_CLASSINFO("LanguageEditable", "true")
    Q_CLASSINFO("LanguageDefault", "")
public:
    SettingsWithLanguage(QString filePath, bool autoSave, QList<QString> languages, QObject *parent = nullptr,
                         KRSettingsFormat format = XML);
    ~SettingsWithLanguage() override;

    QString getLanguage() const { return m_language; }

public slots:
    void setLanguage(QString value);
    void resetLanguage();

signals:
    void changedLanguage(QString value);

private:
    void settleLanguage(const QList<QString> &languages);
    void applyLanguageChange(const QString &value);

    QString m_defaultLanguage;
    QString m_language;
    // Lives until the first reload; its connection runs that step once.
    QPointer<QObject> m_firstReload;
};
