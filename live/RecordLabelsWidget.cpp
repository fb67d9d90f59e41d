/*
 * Builds a grid with one row per record label in the model: a numbered button, a text edit and a
 * shortcut-key box. Edits and key changes are written straight back to the model by position. The
 * buttons add the label's text as an annotation through the core and are enabled only while the
 * core records. The recording state arrives through a queued connection and is applied once at
 * construction.
 */
#include "live/RecordLabelsWidget.h"

#include "app/CorvaneModel.h"
#include "app/RecordLabelsModel.h"
#include "core/RizevuCore.h"
#include "kit/StyleHelper.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QValidator>

namespace {

// A label's text is one line of the stored value and ends at ";": the edit
// refuses both, typed or pasted, so that every stored line reads back as written.
class LabelTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // One such character rejects the whole input, so a pasted text containing a newline is
        // refused entirely rather than trimmed.
        for (const QChar c : std::as_const(input)) {
            if (c == QLatin1Char(';') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                return Invalid;
        }
        return Acceptable;
    }
};

} // namespace

const QStringList &RecordLabelsWidget::keyChoices()
{
    // Built once, in this order: "unknown", the digits 0 to 9, F1 to F12, then the twenty listed
    // letters, 43 choices in all.
    static const QStringList choices = [] {
        QStringList list{QStringLiteral("unknown")};
        for (int i = 0; i <= 9; ++i)
            list << QString::number(i);
        for (int i = 1; i <= 12; ++i)
            list << QStringLiteral("F%1").arg(i);
        list << QStringLiteral("B D E F G H I J K L M N O P Q R S T U Y").split(QLatin1Char(' '));
        return list;
    }();
    return choices;
}

RecordLabelsWidget::RecordLabelsWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent)
    : QWidget(parent), m_core(core)
{
    // Without a model or core the widget stays empty, with no layout and no connection to the
    // core.
    if (!model || !core)
        return;
    m_labels = model->recordLabels;

    auto *grid = new QGridLayout(this);
    auto *title = new QLabel(QCoreApplication::translate("Generic", "Annotations"));
    title->setStyleSheet(QStringLiteral("font-weight: 400"));
    grid->addWidget(title, 0, 0, 1, 3);
    m_hint = new QLabel(QCoreApplication::translate("Generic", "Available during record only"));
    m_hint->setStyleSheet(QStringLiteral("color: #999; font-size: 12px"));
    grid->addWidget(m_hint, 1, 0, 1, 3);

    const QList<RecordLabel *> labels = m_labels ? m_labels->labels() : QList<RecordLabel *>();
    for (int i = 0; i < labels.size(); ++i) {
        // Rows 0 and 1 hold the title and the hint, so label i sits in row 2 + i, and its button
        // shows i + 1.
        const int row = 2 + i;
        auto *button = new QPushButton(QString::number(i + 1));
        StyleHelper::SetButtonIcon(button, QStringLiteral(":/Images/label.svg"), QStringLiteral("#FFF"));
        button->setIconSize(QSize(24, 24));
        button->setContentsMargins(2, 0, 2, 0);
        button->setMinimumSize(32, 24);
        button->setStyleSheet(QStringLiteral("padding: 1px"));
        grid->addWidget(button, row, 0);

        auto *edit = new QLineEdit(labels.at(i)->text);
        edit->setValidator(new LabelTextValidator(edit));
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("Ctrl+")), row, 2);

        auto *keys = new QComboBox();
        // A stored key that matches no choice leaves the box on its first entry, "?".
        int current = 0;
        for (const QString &choice : keyChoices()) {
            const bool unknown = choice == QLatin1String("unknown");
            // Each choice other than "unknown" becomes a key code through its Qt enum name. For
            // example, "5" gives the code of Key_5 and "F3" that of Key_F3. The box keeps that
            // code as item data.
            const int key =
                unknown ? int(Qt::Key_unknown) : RecordLabelsModel::keyFromName(QStringLiteral("Key_") + choice);
            keys->addItem(unknown ? QStringLiteral("?") : choice, key);
            if (key == labels.at(i)->key)
                current = keys->count() - 1;
        }
        // The index is set before the signals are connected, so this first selection writes
        // nothing back to the model.
        keys->setCurrentIndex(current);
        grid->addWidget(keys, row, 3);

        RecordLabelsModel *model = m_labels;
        // The closures capture the position, not the label, so each one acts on whatever label is
        // at that index when it runs.
        connect(button, &QPushButton::clicked, this, [this, i] { fire(i); });
        connect(edit, &QLineEdit::textChanged, this, [model, i](const QString &text) { model->setText(i, text); });
        connect(keys, &QComboBox::currentIndexChanged, this,
                [model, keys, i] { model->setKey(i, keys->currentData().toInt()); });
        m_buttons << button;
        m_edits << edit;
        m_keyBoxes << keys;
    }
    grid->setColumnStretch(1, 100);
    grid->setColumnMinimumWidth(1, 60);

    m_connections << connect(
        core, &RizevuCore::isRecordingChanged, this, [this](bool recording) { showRecording(recording); },
        Qt::QueuedConnection);
    showRecording(core->isRecording());
}

void RecordLabelsWidget::showRecording(bool recording)
{
    // The hint shows exactly while the buttons are disabled; the edits and key boxes stay usable
    // either way.
    m_hint->setVisible(!recording);
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(recording);
}

void RecordLabelsWidget::fire(int position)
{
    // The model's list is read again here, and a position at or past its current end is ignored.
    if (!m_labels || !m_core || position >= m_labels->labels().size())
        return;
    const QString text = m_labels->labels().at(position)->text;
    // A label with empty text adds no annotation.
    if (!text.isEmpty())
        m_core->addAnnotation(text, -1, -1);
}
