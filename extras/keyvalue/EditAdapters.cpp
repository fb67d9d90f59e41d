/*
 * Each event override runs the base class's handling first and then emits its signal.
 */
#include "extras/keyvalue/EditAdapters.h"

#include <algorithm>

LineEditAdapter::LineEditAdapter(QWidget *parent) : QLineEdit(parent) {}

void LineEditAdapter::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit focusGained();
}

void LineEditAdapter::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit focusLost();
}

TextEditAdapter::TextEditAdapter(QWidget *parent) : QTextEdit(parent) {}

TextEditAdapter::TextEditAdapter(const QString &text, QWidget *parent) : QTextEdit(text, parent) {}

int TextEditAdapter::heightForDocument(int surround) const
{
    // A shown editor measures its surround as its own height minus the viewport's, never below 0:
    // a height of 40 with a viewport of 32 gives 8. Otherwise the argument is used as given.
    if (isVisible())
        surround = std::max(0, height() - viewport()->height());
    // The document height is truncated to whole pixels before the surround is added.
    return int(document()->size().height()) + surround;
}

void TextEditAdapter::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    emit focusGained();
}

void TextEditAdapter::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    emit focusLost();
}

void TextEditAdapter::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    emit resized();
}
