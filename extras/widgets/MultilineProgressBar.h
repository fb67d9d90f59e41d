#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QProgressBar;

// A progress bar (vertical by default) with a word-wrapped text over it.
class MultilineProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit MultilineProgressBar(QWidget *parent = nullptr);

    void setOrientation(Qt::Orientation orientation);
    void setMin(int minimum);
    void setMax(int maximum);
    void setValue(int value);
    void setText(QString text);
    void setTextAlignment(Qt::Alignment alignment);
    void setTextVisible(bool visible);
    void setTextColor(QColor color);
    void setBarColor(QColor color);
    // Outlined text is not drawn; kept for callers that ask for it.
    void setTextOutline(QColor color, int width);

    QProgressBar *bar() const { return m_bar; }
    QLabel *label() const { return m_label; }

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_label = nullptr;
};
