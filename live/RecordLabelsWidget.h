#pragma once

#include "foundation/ConnectionHelper.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class CorvaneModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordLabelsModel;
class RizevuCore;

// The "Annotations" panel: per record label a button that files its text as
// an annotation, the text, and the key that fires it with Ctrl. The buttons
// work while a recording runs; the hint says so while none does. Edits go
// straight into the labels model, which stores them.
//
// Ctrl+key is not handled here: the labels model has the program's one
// hotkey handler, so a key fires a label once however many panels exist.
class RecordLabelsWidget : public QWidget
{
    Q_OBJECT
public:
    // A null model or core leaves the panel empty.
    RecordLabelsWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent = nullptr);

    // The keys offered, shared by all panels: "unknown", "0" .. "9", "F1" ..
    // "F12" and the letters B, D .. U and Y (43 entries).
    static const QStringList &keyChoices();

    QLabel *hintLabel() const { return m_hint; }
    QList<QPushButton *> fireButtons() const { return m_buttons; }
    QList<QLineEdit *> textEdits() const { return m_edits; }
    QList<QComboBox *> keyBoxes() const { return m_keyBoxes; }

private:
    void fire(int position);
    void showRecording(bool recording);

    RecordLabelsModel *m_labels = nullptr;
    QPointer<RizevuCore> m_core;
    QLabel *m_hint = nullptr;
    QList<QPushButton *> m_buttons;
    QList<QLineEdit *> m_edits;
    QList<QComboBox *> m_keyBoxes;
    ConnectionHelper m_connections;
};
