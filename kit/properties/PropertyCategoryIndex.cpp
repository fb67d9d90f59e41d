/*
 * Builds the category index once from a descriptor. A null descriptor leaves every container
 * empty. Entries that are null, not editable or not visible are skipped. The category list and
 * each category's list are sorted only after all entries are gathered.
 */
#include "kit/properties/PropertyCategoryIndex.h"

#include "foundation/settings/AbstractMetaDescription.h"
#include "foundation/settings/AbstractMetaDescriptor.h"
#include "kit/properties/BasePropertyView.h"

#include <algorithm>

PropertyCategoryIndex::PropertyCategoryIndex(AbstractMetaDescriptor *descriptor)
{
    if (!descriptor)
        return;
    for (int i = 0; i < descriptor->count(); ++i) {
        AbstractMetaDescription *description = descriptor->at(i);
        if (!description || !description->editable || !description->visible)
            continue;
        // A null category becomes the empty text, so a null and an empty category share one group.
        const QString category = description->category.isNull() ? QString(QLatin1String("")) : description->category;
        // A category is added to the list the first time it is seen.
        if (!byCategory.contains(category))
            categories << category;
        byCategory[category] << description;
        // Under byName, a later description with the same name replaces the earlier one;
        // byCategory keeps both.
        byName.insert(description->name, description);
    }
    std::sort(categories.begin(), categories.end());
    for (auto &list : byCategory)
        std::stable_sort(list.begin(), list.end(), [](AbstractMetaDescription *a, AbstractMetaDescription *b) {
            if (a->priority != b->priority)
                return a->priority < b->priority;
            return a->displayName < b->displayName;
        });
}

QString PropertyCategoryIndex::title(const QString &category)
{
    return BasePropertyView::genericText(category.isEmpty() ? QStringLiteral("Other") : category);
}
