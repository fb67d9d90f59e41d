/*
 * Adds the interface language to KRSettings: after the first reload a one-time step fills the
 * Language setting's choices and default, installs the stored language's translations and only
 * then starts reacting to changes. Later changes pass through applyLanguageChange, which switches
 * the translations for known codes and warns about the restart.
 */
#include "extras/settings/SettingsWithLanguage.h"

#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "foundation/settings/AbstractMetaDescription.h"

SettingsWithLanguage::SettingsWithLanguage(QString filePath, bool autoSave, QList<QString> languages,
                                           QObject *parent, KRSettingsFormat format)
    : KRSettings(filePath, autoSave, parent, format)
{
    // The helper object is the connection's context: deleting it inside the lambda removes the
    // connection, and the QPointer notices that it is gone.
    QObject *context = new QObject();
    m_firstReload = context;
    connect(this, &KRSettings::reloaded, context, [this, context, languages] {
        settleLanguage(languages);
        // Ends this connection: later reloads do not repeat the step.
        delete context;
    });
}

SettingsWithLanguage::~SettingsWithLanguage()
{
    // Null after the first reload, since the lambda deleted the object; before it, deleting it
    // here removes the pending connection.
    delete m_firstReload.data();
}

void SettingsWithLanguage::setLanguage(QString value)
{
    if (value == m_language)
        return;
    m_language = value;
    emit changedLanguage(value);
    changedProperty(QStringLiteral("Language"));
}

void SettingsWithLanguage::resetLanguage()
{
    setLanguage(m_defaultLanguage);
}

void SettingsWithLanguage::settleLanguage(const QList<QString> &languages)
{
    AbstractMetaDescription *description = metaDescriptor()->propertyByName(QStringLiteral("Language"));
    if (description) {
        description->stringList = languages;
        const QString system = LanguageContext::systemLanguage();
        // With the list en_US, de_DE and system language fr_FR, the fallback is en_US.
        const QString fallback = languages.contains(system) ? system : languages.value(0);
        description->defaultValue = fallback;
        if (description->getValue().toString().isEmpty())
            description->setValue(fallback);
    }
    LanguageContext::setLanguage(m_language);
    // Connected last, so that setting the stored or fallback value above raises no restart
    // warning.
    connect(this, &SettingsWithLanguage::changedLanguage, this, &SettingsWithLanguage::applyLanguageChange);
}

void SettingsWithLanguage::applyLanguageChange(const QString &value)
{
    if (!LanguageContext::hasLanguage(value))
        return;
    LanguageContext::setLanguage(value);
    AppHelper::warningMessage(tr("Language will be changed on program restart"), QString(), QMessageBox::Warning);
}
