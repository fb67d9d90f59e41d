/*
 * Builds the views for colour and date settings. Each constructor creates its editor, wires it so
 * that a user's choice is written into the description, inserts it and then calls metaValueChanged
 * once with the description's current value, so the display starts in step. metaValueChanged is
 * the path back from the description: the colour view restyles the swatch, relabels it and sets
 * the default button, while the date view sets the editor's date under a signal blocker. After
 * nullifyEditor the pointer is null and every later call skips the editor.
 */
#include "kit/properties/ColorDatePropertyViews.h"

#include "foundation/settings/AbstractMetaDescription.h"

#include <QColor>
#include <QColorDialog>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

ColorPropertyView::ColorPropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new QPushButton(this);
    // The fixed size is also the rectangle paintEvent fills with the checker.
    m_editor->setFixedSize(20, 20);
    m_editor->setAutoFillBackground(true);
    m_label = new QLabel(this);
    connect(m_editor, &QPushButton::clicked, this, &ColorPropertyView::openDialog);

    auto *grid = new QGridLayout;
    grid->addWidget(m_editor, 0, 0);
    grid->addWidget(m_label, 0, 1);
    // Index 0 puts the swatch and label before anything the base layout already holds.
    m_layout->insertLayout(0, grid);
    // m_label must exist before this call, because metaValueChanged writes to it even when the
    // swatch is gone.
    metaValueChanged(description->getValue());
}

QWidget *ColorPropertyView::getEditor()
{
    return m_editor;
}

void ColorPropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
    // Repaint, so that paintEvent, which now returns early, no longer draws the checker where the
    // swatch was.
    update();
}

void ColorPropertyView::metaValueChanged(QVariant value)
{
    const QString text = value.toString();
    if (m_editor) {
        m_editor->update();
        // The value's text goes into the stylesheet as it stands, after "background-color:".
        m_editor->setStyleSheet(QStringLiteral("border: 1px solid #000000; background-color:") + text
                                + QStringLiteral(";"));
    }
    m_label->setText(text.toUpper());
    // The two are compared as colours, not as texts, so the same colour written in upper and in
    // lower case counts as the default.
    setDefaultButtonChecked(value.value<QColor>() == QColor::fromString(m_description->defaultValue));
}

void ColorPropertyView::paintEvent(QPaintEvent *event)
{
    BasePropertyView::paintEvent(event);
    if (!m_editor)
        return;
    // With a 20 x 20 swatch at x, the halves are 10, and the lower right grey square starts at
    // right() + 1 - 10 = x + 10, because right() is x + 19.
    const QRect swatch = m_editor->geometry();
    const int halfWidth = swatch.width() / 2;
    const int halfHeight = swatch.height() / 2;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(swatch, Qt::white);
    const QColor grey(204, 204, 204);
    painter.fillRect(QRect(swatch.topLeft(), QSize(halfWidth, halfHeight)), grey);
    painter.fillRect(QRect(swatch.right() + 1 - halfWidth, swatch.bottom() + 1 - halfHeight, halfWidth, halfHeight),
                     grey);
}

void ColorPropertyView::openDialog()
{
    // Each click opens a new dialog. m_dialog is a QPointer, so it reads null once that dialog is
    // destroyed.
    m_dialog = new QColorDialog(this);
    m_dialog->setOption(QColorDialog::ShowAlphaChannel,
                        m_description->specialType.contains(QLatin1String("Alpha"), Qt::CaseSensitive));
    m_dialog->setCurrentColor(m_description->getValue().value<QColor>());
    connect(m_dialog, &QColorDialog::colorSelected, this, [this](const QColor &colour) {
        m_description->setValue(colour);
        // Shown at once, without waiting for the description to report the value back.
        metaValueChanged(QVariant(colour));
    });
    m_dialog->show();
}

// ---------------------------------------------------------------------------

DatePropertyView::DatePropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new QDateEdit(description->getValue().toDate(), this);
    m_editor->setCalendarPopup(true);
    connect(m_editor, &QDateEdit::dateChanged, this, [this](QDate date) {
        // While the date is written, the editor cannot emit dateChanged again, so the write does
        // not repeat.
        const QSignalBlocker blocker(m_editor);
        m_description->setValue(date);
    });
    insertEditor(m_editor);
    metaValueChanged(description->getValue());
}

QWidget *DatePropertyView::getEditor()
{
    return m_editor;
}

void DatePropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
}

void DatePropertyView::metaValueChanged(QVariant value)
{
    if (!m_editor)
        return;
    // Showing a value must not run the dateChanged lambda and write it back.
    const QSignalBlocker blocker(m_editor);
    m_editor->setDate(value.toDate());
}
