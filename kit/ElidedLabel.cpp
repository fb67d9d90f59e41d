/*
 * A QLabel that paints its text elided in the middle to fit its contents width, while text() keeps
 * the whole string. minimumSizeHint() caps the width it asks for, so that layouts can shrink it
 * below its text.
 */
#include "kit/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const
{
    // Uses the contents width, so frame and margins are excluded; text that already fits comes
    // back whole.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // Six "M" widths plus an ellipsis, plus the horizontal margins. Text narrower than that keeps
    // its own width because of the std::min below.
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM…")) + margins.left() + margins.right();
    return QSize(std::min(whole.width(), least), whole.height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    // The alignment is mirrored for right-to-left layouts. The disabled look comes from
    // isEnabled().
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}
