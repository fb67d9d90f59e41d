/*
 * Implements the check-box view and two combo-box views on the base view. Each constructor makes
 * its editor and connects the editor's change signal to the description's setValue. It then
 * inserts the editor and calls metaValueChanged once with the current value, so the editor and the
 * default button start in step. metaValueChanged changes the editor only under a QSignalBlocker.
 * After nullifyEditor the pointer is null, and metaValueChanged then updates only the default
 * button.
 */
#include "kit/properties/ChoicePropertyViews.h"

#include "foundation/settings/AbstractMetaDescription.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QListView>
#include <QMetaEnum>

BoolPropertyView::BoolPropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new QCheckBox(this);
    // A partly checked box counts as true.
    connect(m_editor, &QCheckBox::stateChanged, this, [this](int state) { m_description->setValue(state > 0); });
    insertEditor(m_editor);
    metaValueChanged(description->getValue());
}

QWidget *BoolPropertyView::getEditor()
{
    return m_editor;
}

void BoolPropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
}

void BoolPropertyView::metaValueChanged(QVariant value)
{
    // Blocked like every view's editor: echoing a shown value back would,
    // with two changes queued, hand the two values back and forth for ever.
    if (m_editor) {
        const QSignalBlocker blocker(m_editor);
        m_editor->setChecked(value.toBool());
    }
    // The default is compared as text: a true value reads "true", so a default written as "1"
    // would show as differing.
    setDefaultButtonChecked(value.toString() == m_description->defaultValue);
}

// ---------------------------------------------------------------------------

EnumPropertyView::EnumPropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new QComboBox(this);
    m_editor->setView(new QListView(m_editor));
    const QMetaEnum enumerator = description->enumerator();
    // Each key becomes an item whose text is translated with the enum's name as context and whose
    // data is the key's value.
    for (int i = 0; i < enumerator.keyCount(); ++i)
        m_editor->addItem(QCoreApplication::translate(enumerator.enumName(), enumerator.key(i)), enumerator.value(i));

    // The item whose value matches is selected; with no match item 0 is selected, and with
    // duplicate values the last match. This happens before the connect, so it writes nothing back.
    const int current = description->getValue().toInt();
    int selected = 0;
    for (int i = 0; i < m_editor->count(); ++i)
        if (m_editor->itemData(i).toInt() == current)
            selected = i;
    m_editor->setCurrentIndex(selected);

    connect(m_editor, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1, when there is no current item, is not written.
        if (index >= 0)
            m_description->setValue(m_editor->itemData(index).toInt());
    });
    insertEditor(m_editor);
    metaValueChanged(description->getValue());
}

QWidget *EnumPropertyView::getEditor()
{
    return m_editor;
}

void EnumPropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
}

void EnumPropertyView::metaValueChanged(QVariant value)
{
    const int number = value.toInt();
    if (m_editor) {
        for (int i = 0; i < m_editor->count(); ++i) {
            // The selection is changed only where it differs.
            if (m_editor->itemData(i).toInt() == number && m_editor->currentIndex() != i) {
                const QSignalBlocker blocker(m_editor);
                m_editor->setCurrentIndex(i);
            }
        }
    }
    // The default is written as a key name and converted to its number; an unknown key yields -1.
    const int defaultNumber = m_description->enumerator().keyToValue(m_description->defaultValue.toLatin1().constData());
    setDefaultButtonChecked(number == defaultNumber);
}

// ---------------------------------------------------------------------------

EnumStringListPropertyView::EnumStringListPropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
    , m_indexMode(description->type != QLatin1String("QString"))
{
    // m_indexMode holds for any type other than exactly "QString": those store the item's index,
    // while QString stores the item's text.
    m_editor = new QComboBox(this);
    m_editor->setView(new QListView(m_editor));
    for (int i = 0; i < description->stringList.size(); ++i)
        m_editor->addItem(genericText(description->stringList.at(i)), i);

    const QVariant value = description->getValue();
    if (m_indexMode) {
        bool ok = false;
        const int index = value.toInt(&ok);
        // A value that is not a number, or an index out of range, leaves nothing selected.
        m_editor->setCurrentIndex(ok && index >= 0 && index < m_editor->count() ? index : -1);
    } else {
        m_editor->setCurrentIndex(itemOfText(value.toString()));
    }

    connect(m_editor, &QComboBox::currentIndexChanged, this, [this](int index) {
        // In index mode -1 is written too, when the combo has no current item.
        if (m_indexMode)
            m_description->setValue(index);
        else if (index >= 0 && index < m_description->stringList.size())
            m_description->setValue(m_description->stringList.at(index));
    });
    insertEditor(m_editor);
    metaValueChanged(value);
}

QWidget *EnumStringListPropertyView::getEditor()
{
    return m_editor;
}

void EnumStringListPropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
}

int EnumStringListPropertyView::itemOfText(const QString &text) const
{
    // The untranslated list entry is tried first, then the shown, translated text exactly and with
    // case; -1 when neither matches.
    const int index = m_description->stringList.indexOf(text);
    if (index >= 0 || !m_editor)
        return index;
    return m_editor->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void EnumStringListPropertyView::metaValueChanged(QVariant value)
{
    if (m_indexMode) {
        const int index = value.toInt();
        // -1 is accepted and clears the selection; an index beyond the items changes nothing.
        if (m_editor && index >= -1 && index < m_editor->count()) {
            const QSignalBlocker blocker(m_editor);
            m_editor->setCurrentIndex(index);
        }
        if (m_description->hasDefault)
            setDefaultButtonChecked(index == m_description->defaultValue.toInt(nullptr, 10));
        return;
    }
    const int item = itemOfText(value.toString());
    // A text that matches no item leaves the selection as it was.
    if (m_editor && item >= 0) {
        const QSignalBlocker blocker(m_editor);
        m_editor->setCurrentIndex(item);
    }
    if (m_description->hasDefault)
        setDefaultButtonChecked(value.toString() == m_description->defaultValue);
}
