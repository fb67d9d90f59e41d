#pragma once

#include "kit/NRectangle.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>

class NewVersionButton;
class Page;
class QGridLayout;
class QLabel;
class QPushButton;

// The page strip of the main window: one checkable button (icon and title)
// per page, followed by extra widgets such as the new-version button. A
// click checks the page's button, unchecks the previous one and emits
// selected. The strip lays its items out in a row or in a column and styles
// its buttons from the theme; it rebuilds itself when one of its settings
// changes, on a theme switch and when shown.
class CorvaneMainMenu : public NRectangle
{
    Q_OBJECT
public:
    explicit CorvaneMainMenu(QWidget *parent = nullptr);

    // The page's new button; null (and nothing added) for a null page.
    QPushButton *addPage(QWidget *page, QIcon icon, QString title, QString tooltip);
    // Appends an extra widget after the page buttons.
    void addWidget(QWidget *widget);
    // Clicks the page's button.
    void selectPage(QWidget *page);

    void setIconOnly(bool iconOnly);
    void setButtonPadding(int px);
    void setButtonHeight(int px);
    // A disabled page has no button in the strip.
    void setPageEnabled(QWidget *page, bool enabled);
    Qt::Orientation orientation() const { return m_orientation; }

    QPushButton *buttonOf(QWidget *page) const { return m_buttons.value(page); }
    QPushButton *currentButton() const { return m_current; }
    // The laid-out widgets in their order: page buttons and extra widgets.
    QList<QWidget *> items() const { return m_items; }
    QGridLayout *grid() const { return m_layout; }
    // Made by the vertical layout on first use; null until then.
    NewVersionButton *ownNewVersionButton() const { return m_ownNewVersion; }

public slots:
    void changeOrientation(Qt::Orientation orientation, bool rebuildAnyway);
    void changeOrientation(Qt::Orientation orientation);

signals:
    void selected(Page *page);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyTheme();
    void rebuild() { changeOrientation(m_orientation, true); }
    void clearGrid();
    void layoutHorizontal();
    void layoutVertical();
    // Places a page button; false when it is disabled (then it is hidden).
    bool placeButton(QPushButton *button, int row, int column, Qt::Alignment alignment);

    QMap<QWidget *, QPushButton *> m_buttons;
    QList<QWidget *> m_items;
    int m_buttonPadding = 10;
    int m_buttonHeight = 48;
    QGridLayout *m_layout = nullptr;
    QPushButton *m_current = nullptr;
    NewVersionButton *m_ownNewVersion = nullptr;
    bool m_iconOnly = false;
    Qt::Orientation m_orientation = Qt::Vertical;
    QLabel *m_spacer = nullptr;
};
