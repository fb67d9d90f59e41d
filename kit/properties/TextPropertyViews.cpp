/*
 * Views for settings edited as text: a growing line edit, several-line text, and a path with a
 * picker button. Each constructor builds its editor, shows the description's current value and
 * connects the editor's changes to a queued setValue. metaValueChanged runs the other way, putting
 * a changed description value into the editor with the editor's signals blocked and refreshing the
 * default button. nullifyEditor removes the editor and nulls the pointer, after which
 * metaValueChanged leaves the editor alone.
 */
#include "kit/properties/TextPropertyViews.h"

#include "foundation/AppHelper.h"
#include "foundation/settings/AbstractMetaDescription.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

QString placeholderOf(const AbstractMetaDescription *description)
{
    // A missing attribute gives a null string, so the caller keeps the editor's own placeholder.
    const auto found = description->attributes.constFind(QStringLiteral("Placeholder"));
    return found == description->attributes.constEnd() ? QString() : BasePropertyView::genericText(found.value());
}

} // namespace

EditableLabel::EditableLabel(QWidget *parent)
    : QLineEdit(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    // textEdited fires only on user edits, not on setText, so a text set by code does not resize
    // the label.
    connect(this, &QLineEdit::textEdited, this, &EditableLabel::resizeByContents);
}

QSize EditableLabel::sizeHint() const
{
    const QRect bounds = fontMetrics().boundingRect(text());
    const QMargins margins = textMargins();
    // The text's horizontal extent plus the text margins and 11 pixels; for a text spanning x 0 to
    // 39 with no margins, 39 + 11 = 50 before the style's frame is added.
    const int contents = bounds.right() - bounds.left() + margins.left() + margins.right() + 11;
    // Plus the frame and padding the style (and its style sheet) put around the text.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int framed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, 0), this).width();
    // The height stays QLineEdit's own; the width never drops below the minimum width.
    return QSize(qMax(minimumWidth(), framed), QLineEdit::sizeHint().height());
}

QSize EditableLabel::minimumSizeHint() const
{
    // Keeps layouts from squeezing the label narrower than its text.
    return sizeHint();
}

void EditableLabel::resizeByContents()
{
    // Fixing the width raises the minimum width too, which sizeHint() takes
    // as its lower bound: the editor grows with the text and never narrows.
    setFixedWidth(sizeHint().width());
    if (parentWidget())
        parentWidget()->adjustSize();
}

// ---------------------------------------------------------------------------

StringPropertyView::StringPropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new EditableLabel(this);
    const QString placeholder = placeholderOf(description);
    if (!placeholder.isNull())
        m_editor->setPlaceholderText(placeholder);
    // Sets the floor that sizeHint() uses before any text is typed.
    m_editor->setMinimumWidth(50);

    const QString text = description->getValue().toString();
    m_editor->setText(text);
    // The default button is checked while the value equals the description's default.
    setDefaultButtonChecked(text == description->defaultValue);

    connect(
        m_editor, &QLineEdit::textChanged, this, [this](const QString &typed) { m_description->setValue(typed); },
        Qt::QueuedConnection);
    insertEditor(m_editor, 100);
    if (m_defaultButton)
        m_layout->setStretchFactor(m_defaultButton, 0);
}

QWidget *StringPropertyView::getEditor()
{
    return m_editor;
}

void StringPropertyView::nullifyEditor()
{
    // Drops the held connections, so the view stops reacting to description changes along with
    // removing the editor.
    m_connections.clear();
    removeEditor(m_editor);
    m_editor = nullptr;
}

void StringPropertyView::metaValueChanged(QVariant value)
{
    const QString text = value.toString();
    // Setting an equal text is skipped, since QLineEdit::setText would reset the cursor and the
    // undo history.
    if (m_editor && m_editor->text() != text) {
        const QSignalBlocker blocker(m_editor);
        m_editor->setText(text);
    }
    setDefaultButtonChecked(text == m_description->defaultValue);
}

// ---------------------------------------------------------------------------

MultilinePropertyView::MultilinePropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new QPlainTextEdit(this);
    const QString placeholder = placeholderOf(description);
    if (!placeholder.isNull())
        m_editor->setPlaceholderText(placeholder);
    m_editor->setPlainText(description->getValue().toString());
    QPlainTextEdit *editor = m_editor;
    // The editor is the connection's context, so the connection ends when the editor is destroyed.
    connect(
        m_editor, &QPlainTextEdit::textChanged, editor,
        [this, editor] { m_description->setValue(editor->toPlainText()); }, Qt::QueuedConnection);
    insertEditor(m_editor);
    metaValueChanged(description->getValue());
}

QWidget *MultilinePropertyView::getEditor()
{
    return m_editor;
}

void MultilinePropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
}

void MultilinePropertyView::metaValueChanged(QVariant value)
{
    const QString text = value.toString();
    if (m_editor && m_editor->toPlainText() != text) {
        const QSignalBlocker blocker(m_editor);
        m_editor->setPlainText(text);
    }
}

// ---------------------------------------------------------------------------

SpecialPropertyView::SpecialPropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    // Looked up once, on the first construction, and shared by all later views.
    static const QString folderIcon = AppHelper::findInResources(QStringLiteral("folder.svg"));

    m_button = new QPushButton(this);
    m_button->setCursor(Qt::PointingHandCursor);
    StyleHelper::SetButtonIcon(m_button, folderIcon, QStringLiteral("#FFF"));
    m_button->setMaximumSize(30, 30);
    connect(m_button, &QPushButton::clicked, this, &SpecialPropertyView::pick);

    m_editor = new QLineEdit(this);
    // Wide enough for a usual path.
    m_editor->setMinimumWidth(300);
    connect(
        m_editor, &QLineEdit::textChanged, this, [this](const QString &typed) { m_description->setValue(typed); },
        Qt::QueuedConnection);

    auto *row = new QHBoxLayout;
    row->addWidget(m_button);
    row->addWidget(m_editor);
    // The button and the line edit go first in the view's layout, ahead of what the base view
    // placed there.
    m_layout->insertLayout(0, row);
    // Shows the initial value with signals blocked, so construction writes nothing back.
    metaValueChanged(description->getValue());
}

QWidget *SpecialPropertyView::getEditor()
{
    return m_editor;
}

void SpecialPropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
}

QString SpecialPropertyView::fileFilter() const
{
    const QString patterns = m_description->pickExtensions;
    // "*.edf *.bdf" becomes "(*.edf *.bdf)"; an empty list or "*.*" gives a translated any-file
    // label followed by "(*.*)".
    if (!patterns.isEmpty() && patterns != QLatin1String("*.*"))
        return QLatin1Char('(') + patterns + QLatin1Char(')');
    return QCoreApplication::translate("SpecialPropertyView", "Любой файл") + QStringLiteral("(*.*)");
}

void SpecialPropertyView::pick()
{
    const QString current = m_description->getValue().toString();
    const QString caption = QCoreApplication::translate("SpecialPropertyView", "Open");
    QString chosen;
    if (m_description->pickOption == QLatin1String("PickFolder")) {
        const QFileInfo folder(current);
        // The dialog starts in the current folder only when the value names an existing directory.
        const QString start = !current.isEmpty() && folder.isDir() ? folder.absoluteFilePath() : QString();
        chosen = UserDialogs::existingDirectory(this, caption, start, QFileDialog::ShowDirsOnly);
    } else {
        const QFileInfo file(current);
        // For a file, the dialog starts in the folder holding the current file, when that file
        // exists.
        const QString start = !current.isEmpty() && file.exists() ? file.absolutePath() : QString();
        chosen = UserDialogs::openFileName(nullptr, caption, start, fileFilter());
    }
    // A cancelled dialog returns an empty path, and the value is then left unchanged.
    if (!chosen.isEmpty())
        m_description->setValue(chosen);
}

void SpecialPropertyView::metaValueChanged(QVariant value)
{
    const QString text = value.toString();
    // Blocked: echoing a shown value back through the queued write would,
    // with two changes queued, hand the two values back and forth for ever.
    if (m_editor && m_editor->text() != text) {
        const QSignalBlocker blocker(m_editor);
        m_editor->setText(text);
    }
    setDefaultButtonChecked(text == m_description->defaultValue);
}
