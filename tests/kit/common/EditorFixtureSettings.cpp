#include "EditorFixtureSettings.h"

EditorFixtureSettings::EditorFixtureSettings(QObject *parent)
    : KRSettings(QString(), false, parent)
{
    // The owner of a settings object hands the choice lists to its descriptions.
    description(QStringLiteral("Lead"))->stringList = leadChoices();
    description(QStringLiteral("Unit"))->stringList = unitChoices();
}

AbstractMetaDescription *EditorFixtureSettings::description(const QString &name)
{
    return metaDescriptor()->propertyByName(name);
}
