#pragma once

#include <QList>
#include <QObject>
#include <QString>

class AbstractSettings;
class RizevuCore;

// One prepared annotation: its text and the key that fires it together with
// Ctrl (Qt::Key_unknown for none). An empty text does nothing.
struct RecordLabel
{
    int key = 0;
    QString text;
};

// The ten record labels, kept in memory and mirrored into one text value of a
// settings object ("RecordLabels" of the application settings). The text
// form: one line per label in position order, joined by "\n" with none after
// the last; each line is the label's text, ";" and the name of its key in
// Qt's Key enumeration (such as "Key_F5"); nothing is escaped.
//
// The default labels have empty texts and the keys Key_1 .. Key_9 and Key_0,
// so that label 1 fires with Ctrl+1 and label 10 with Ctrl+0.
class RecordLabelsModel : public QObject
{
    Q_OBJECT
public:
    // Reads the labels from settings->getValue(propertyName). With no
    // settings or no name the model holds no labels and reads and writes nothing.
    RecordLabelsModel(AbstractSettings *settings, QString propertyName, QObject *parent = nullptr);
    ~RecordLabelsModel() override;

    // Each ignores an index outside 0 .. count() - 1; otherwise changes the
    // label and writes the whole text value once.
    void setText(int index, QString text);
    void setKey(int index, int key);
    void setLabel(int index, QString text, int key);

    // The labels in position order (the records stay owned by the model and
    // show later changes).
    QList<RecordLabel *> labels() const { return m_labels; }
    // The text of the first label whose key is `key`; empty when none.
    QString labelFor(int key) const;
    int count() const { return m_count; }

    // The hotkey handler: with Ctrl held, files the text of the label of
    // `key` as an annotation at the current moment (no duration) through
    // core->addAnnotation. Returns whether a label was fired. It does not look
    // at Alt or at the recording state: outside a recording the core keeps the
    // annotation for a recording started soon after.
    bool fireHotkey(RizevuCore *core, int key, bool ctrl) const;

    // The value of a key name in Qt's Key enumeration (case-sensitive); for
    // an unknown name the value of the enumeration's first key and false.
    static int keyFromName(const QString &name, bool *ok = nullptr);
    // The enumerator name of a key; empty for a value without a name.
    static QString keyName(int key);

private:
    void load();
    void save();

    QList<RecordLabel *> m_labels;
    AbstractSettings *m_settings = nullptr;
    QString m_propertyName;
    int m_count = 10;
};
