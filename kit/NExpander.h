#pragma once

#include "kit/NRectangle.h"

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// A collapsible rectangle: a header button with a chevron (down while open,
// right while closed) over an inner widget shown only while expanded.
// A new expander is expanded.
class NExpander : public NRectangle
{
    Q_OBJECT
public:
    explicit NExpander(QString header, QColor background = Qt::transparent,
                       QColor headerBackground = Qt::transparent, QWidget *parent = nullptr);

    void setHeader(QString text);
    void setHeaderBackgroundColor(QColor color);
    void setHeaderStyle(QColor background, QColor borderColor, float borderWidth);
    void setHeaderTextColor(QColor color);
    // Puts a widget inside the header button in place of its text.
    void setHeaderWidget(QWidget *widget);
    // A widget right of the header button.
    void setExtraWidget(QWidget *widget);
    void setInnerWidget(QWidget *widget);
    void setInnerContentMargins(int margin);
    void setInnerContentMargins(int left, int top, int right, int bottom);
    void setHeaderContentMargins(int margin);
    void setHeaderContentMargins(int left, int top, int right, int bottom);

    bool isExpanded() const { return m_expanded; }
    QPushButton *headerButton() const { return m_headerButton; }
    NRectangle *headerRectangle() const { return m_headerRectangle; }
    QWidget *innerContainer() const { return m_innerContainer; }

signals:
    void expanded();
    void collapsed();
    void changedState(bool expanded);

public slots:
    void expand() { changeState(true); }
    void collapse() { changeState(false); }
    void changeState(bool isExpanded);

private:
    void updateChevron();

    bool m_expanded = true;
    QWidget *m_innerContainer = nullptr;
    QPushButton *m_headerButton = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_headerLayout = nullptr;
    QGridLayout *m_innerLayout = nullptr;
    NRectangle *m_headerRectangle = nullptr;
};
