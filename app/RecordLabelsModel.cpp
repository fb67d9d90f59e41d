/*
 * Keeps the ten record labels as heap-allocated RecordLabel objects that the model owns, and
 * mirrors them into one text value of a settings object. load() parses that value once, at
 * construction; each setter changes one label and then save() rewrites the whole value.
 * keyFromName() and keyName() convert between key values and their Qt::Key names through
 * QMetaEnum. fireHotkey() turns a Ctrl key press into an annotation carrying the matching label's
 * text.
 */
#include "app/RecordLabelsModel.h"

#include "core/RizevuCore.h"
#include "foundation/settings/AbstractSettings.h"

#include <QMetaEnum>
#include <QVariant>

namespace {

QMetaEnum keyEnum()
{
    return QMetaEnum::fromType<Qt::Key>();
}

} // namespace

RecordLabelsModel::RecordLabelsModel(AbstractSettings *settings, QString propertyName, QObject *parent)
    : QObject(parent), m_settings(settings), m_propertyName(std::move(propertyName)), m_count(10)
{
    load();
}

RecordLabelsModel::~RecordLabelsModel()
{
    // The labels are owned here, so the pointers handed out by labels() are invalid after
    // destruction.
    qDeleteAll(m_labels);
}

int RecordLabelsModel::keyFromName(const QString &name, bool *ok)
{
    const QMetaEnum e = keyEnum();
    bool found = false;
    const int value = e.keyToValue(name.toUtf8().constData(), &found);
    if (ok)
        *ok = found;
    // An unknown name yields the enumeration's first value. load() does not use that value: it
    // checks ok and stores Qt::Key_unknown instead.
    return found ? value : e.value(0);
}

QString RecordLabelsModel::keyName(int key)
{
    // valueToKey gives null for a value without a name, which becomes an empty string; save() then
    // writes "text;" for that label.
    return QString::fromLatin1(keyEnum().valueToKey(key));
}

void RecordLabelsModel::load()
{
    if (!m_settings || m_propertyName.isEmpty())
        return;
    qDeleteAll(m_labels);
    m_labels.clear();
    for (int i = 0; i < m_count; ++i) {
        auto *label = new RecordLabel;
        // The defaults are set before reading. Positions 0 to 8 get Key_1 to Key_9, whose values
        // in Qt::Key are consecutive, and position 9 gets Key_0. Any position without a line in
        // the value keeps its default.
        label->key = i == m_count - 1 ? int(Qt::Key_0) : int(Qt::Key_1) + i;
        m_labels.append(label);
    }
    const QString value = m_settings->getValue(m_propertyName).toString().trimmed();
    // An empty or all-blank value keeps every default.
    if (value.isEmpty())
        return;
    const QStringList lines = value.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    // Lines after the tenth are ignored. "Rest;Key_F5" gives the text "Rest" and the key Key_F5. A
    // line without ";", or with an unknown name, keeps its text but gets Key_unknown. An empty
    // line gives an empty text.
    for (int j = 0; j < qMin(int(lines.size()), m_count); ++j) {
        const QStringList parts = lines.at(j).trimmed().split(QLatin1Char(';'), Qt::KeepEmptyParts);
        bool ok = false;
        const int key = keyFromName(parts.size() > 1 ? parts.at(1) : QString(), &ok);
        m_labels[j]->text = parts.at(0);
        m_labels[j]->key = ok ? key : int(Qt::Key_unknown);
    }
}

void RecordLabelsModel::save()
{
    if (!m_settings || m_propertyName.isEmpty())
        return;
    QStringList lines;
    for (const RecordLabel *label : std::as_const(m_labels))
        lines << label->text + QLatin1Char(';') + keyName(label->key);
    m_settings->setValue(m_propertyName, QVariant(lines.join(QLatin1Char('\n'))));
}

void RecordLabelsModel::setText(int index, QString text)
{
    // The size check matters when load() returned before creating any labels (no settings or no
    // name), because the list is then empty.
    if (index < 0 || index >= m_count || index >= m_labels.size())
        return;
    m_labels[index]->text = std::move(text);
    save();
}

void RecordLabelsModel::setKey(int index, int key)
{
    if (index < 0 || index >= m_count || index >= m_labels.size())
        return;
    m_labels[index]->key = key;
    save();
}

void RecordLabelsModel::setLabel(int index, QString text, int key)
{
    if (index < 0 || index >= m_count || index >= m_labels.size())
        return;
    m_labels[index]->text = std::move(text);
    m_labels[index]->key = key;
    save();
}

QString RecordLabelsModel::labelFor(int key) const
{
    // Labels are searched in position order, so a label sharing its key with an earlier one is
    // never found.
    for (const RecordLabel *label : m_labels) {
        if (label->key == key)
            return label->text;
    }
    return QString();
}

bool RecordLabelsModel::fireHotkey(RizevuCore *core, int key, bool ctrl) const
{
    // Without Ctrl, without a core, or without a non-empty label for the key, no annotation is
    // made and the key counts as not handled.
    if (!ctrl || !core)
        return false;
    const QString text = labelFor(key);
    if (text.isEmpty())
        return false;
    core->addAnnotation(text, -1, -1);
    return true;
}
