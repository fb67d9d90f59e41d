#pragma once

#include <QLabel>

// A one-line plain-text label that asks for no more width than a few
// characters: where it is narrower than its text, the text is shown with an
// ellipsis in its middle, so that its start and its end (a file's name) stay
// readable. text() is always the whole text; the owner makes it reachable as
// the tooltip.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The text as painted at the label's width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
