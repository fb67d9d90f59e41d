#pragma once

#include <QColor>
#include <QWidget>

class NStackPanel;
class QGridLayout;
class QLabel;
class QScrollArea;

// A scrolling stack panel that shows a placeholder (a text or any widget)
// over its area while it holds no items.
class NScrollViewer : public QWidget
{
    Q_OBJECT
public:
    explicit NScrollViewer(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    void add(QWidget *widget);
    void addWidget(QWidget *widget) { add(widget); }
    void remove(QWidget *widget);
    void clear();
    QWidget *itemAt(int index) const;
    int count() const;
    void setItemVisible(int index, bool visible);
    void setItemPadding(int padding);
    void setItemPadding(int left, int top, int right, int bottom);
    void setItemAlignment(QWidget *widget, Qt::Alignment alignment);
    void setItemAlignmentByIndex(int index, Qt::Alignment alignment);
    void setSpacing(int spacing);

    // Replaces (and deletes) the previous placeholder; null leaves none.
    void setPlaceholderWidget(QWidget *widget, Qt::Alignment alignment = Qt::AlignCenter);
    QLabel *setPlaceholderText(const QString &text, Qt::Alignment placement = Qt::AlignCenter,
                               Qt::Alignment textAlignment = Qt::AlignCenter, QString objectName = QString(),
                               int margin = 0);
    QWidget *placeholder() const { return m_placeholder; }

    void setBackgroundAndBorder(QColor background, unsigned char borderWidth, QColor borderColor, bool blackPanel);
    void setBackground(QColor background, bool blackPanel = false);
    void setTransparentBackground(bool blackPanel = false);

    QScrollArea *getScrollArea() const { return m_scrollArea; }
    NStackPanel *getStackPanel() const { return m_panel; }

public slots:
    // The placeholder is visible exactly while there are no items.
    void checkPlaceholder();

private:
    QScrollArea *m_scrollArea = nullptr;
    NStackPanel *m_panel = nullptr;
    QWidget *m_placeholder = nullptr;
    QGridLayout *m_layout = nullptr;
};
