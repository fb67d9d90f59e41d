#pragma once

#include <QList>
#include <QMap>
#include <QString>

class AbstractMetaDescription;
class AbstractMetaDescriptor;

// The editable, visible properties of a settings object grouped by category:
// categories in ascending (case-sensitive) order, a property without a
// category under the empty text (so first); within a category by priority,
// then by display name. Built once; later changes of the descriptions'
// visibility flags do not change it.
class PropertyCategoryIndex
{
public:
    explicit PropertyCategoryIndex(AbstractMetaDescriptor *descriptor);

    QList<QString> categories;
    QMap<QString, QList<AbstractMetaDescription *>> byCategory;
    QMap<QString, AbstractMetaDescription *> byName;

    // The category's text translated under "Generic"; "Other" for the empty text.
    static QString title(const QString &category);
};
