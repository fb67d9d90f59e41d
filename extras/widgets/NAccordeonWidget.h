#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class NExpander;
class NStackPanel;

// A vertical stack of collapsible panels that opens them by one of three
// rules: exactly one open, at most one open, or any number open.
class NAccordeonWidget : public QWidget
{
    Q_OBJECT
public:
    enum AccordeonTabMode { AlwaysOne = 0, CollapsibleOne = 1, AnyOne = 2 };
    Q_ENUM(AccordeonTabMode)

    explicit NAccordeonWidget(QWidget *parent = nullptr);

    // Applies to the panels that exist now; later ones keep the default style.
    void setHeaderStyle(QColor background, QColor borderColor, float borderWidth);
    // Brings the open panels in line with the mode: the first open one stays.
    void checkTabsMode();

    AccordeonTabMode tabMode() const { return m_tabMode; }
    QList<NExpander *> panels() const { return m_panels; }

public slots:
    void addTab(QWidget *widget, QString title);
    // An index outside the panels is ignored.
    void openTab(int index);
    void closeTab(int index);
    void setTabMode(NAccordeonWidget::AccordeonTabMode mode);

private:
    void panelStateChanged(NExpander *panel, bool open);
    int openCount() const;
    static void setSilently(NExpander *panel, bool open);

    NStackPanel *m_stackPanel = nullptr;
    QList<NExpander *> m_panels;
    AccordeonTabMode m_tabMode = AlwaysOne;
};
