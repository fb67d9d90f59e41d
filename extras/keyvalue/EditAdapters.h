#pragma once

#include <QLineEdit>
#include <QTextEdit>

// Text editors that tell by signals when they gain or lose the keyboard
// focus (and, for the multi-line one, when they are resized), so that a
// table can react to the editor sitting in one of its cells. Each signal
// follows the base class's handling of the event.
class LineEditAdapter : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditAdapter(QWidget *parent = nullptr);

signals:
    void focusGained();
    void focusLost();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

class TextEditAdapter : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEditAdapter(QWidget *parent = nullptr);
    explicit TextEditAdapter(const QString &text, QWidget *parent = nullptr);

    // The height that shows the whole document: the document plus what the
    // editor draws around its viewport (frame, margins, padding of the
    // current style and a horizontal scroll bar while it is shown). Until the
    // editor is shown and laid out, `surround` stands in for that part.
    int heightForDocument(int surround) const;

signals:
    void focusGained();
    void focusLost();
    void resized();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
