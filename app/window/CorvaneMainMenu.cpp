/*
 * The page strip keeps page buttons in m_buttons, keyed by page, and every laid-out widget in
 * m_items, in the order added. Each change of icon mode, padding, height or enabled pages, each
 * theme switch and each show calls rebuild. rebuild forces changeOrientation, which empties the
 * grid and lays everything out again as a row or a column with a style sheet built from theme
 * values. A button click, whether from the user or from selectPage, unchecks the previous button,
 * checks this one and emits selected.
 */
#include "app/window/CorvaneMainMenu.h"

#include "app/version/NewVersionChecker.h"
#include "app/window/Page.h"
#include "kit/StyleHelper.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CorvaneMainMenu::CorvaneMainMenu(QWidget *parent) : NRectangle(QColor(QStringLiteral("#CCCCCC")), parent)
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setContentsMargins(0, 0, 0, 0);
    connect(StyleHelper::Instance(), &StyleHelper::changed, this, &CorvaneMainMenu::applyTheme);
    applyTheme();
}

void CorvaneMainMenu::applyTheme()
{
    // Falls back to white when the theme lacks the key. The rebuild re-creates the button style
    // sheets, which are also built from theme values.
    setBackground(StyleHelper::ThemeColor(QStringLiteral("--n-idle-bg"), Qt::white));
    rebuild();
}

QPushButton *CorvaneMainMenu::addPage(QWidget *page, QIcon icon, QString title, QString tooltip)
{
    if (!page)
        return nullptr;
    // The button stays hidden until a layout places it. The title is kept as the object name so
    // placeButton can bring the text back after icon-only mode.
    auto *button = new QPushButton(QStringLiteral(" ") + title, this);
    button->hide();
    button->setToolTip(tooltip);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setCursor(Qt::PointingHandCursor);
    button->setCheckable(true);
    button->setObjectName(title);
    connect(button, &QPushButton::clicked, this, [this, button, page]() {
        if (m_current)
            m_current->setChecked(false);
        m_current = button;
        button->setChecked(true);
        button->repaint();
        // qobject_cast gives null when the page is not a Page.
        emit selected(qobject_cast<Page *>(page));
    });
    // When a page is added twice, the map keeps only the newer button, while m_items holds both.
    m_buttons.insert(page, button);
    m_items << button;
    return button;
}

void CorvaneMainMenu::addWidget(QWidget *widget)
{
    if (widget)
        m_items << widget;
}

void CorvaneMainMenu::selectPage(QWidget *page)
{
    if (!page)
        return;
    // Going through click() runs the same path as a user click, including the selected signal. A
    // page without a button is only logged.
    if (QPushButton *button = m_buttons.value(page)) {
        button->click();
        return;
    }
    qDebug() << "CORVANE MAIN MENU -> NO BUTTON FOR THIS PAGE" << page;
}

void CorvaneMainMenu::setIconOnly(bool iconOnly)
{
    if (iconOnly == m_iconOnly)
        return;
    m_iconOnly = iconOnly;
    rebuild();
}

void CorvaneMainMenu::setButtonPadding(int px)
{
    m_buttonPadding = px;
    rebuild();
}

void CorvaneMainMenu::setButtonHeight(int px)
{
    m_buttonHeight = px;
    rebuild();
}

void CorvaneMainMenu::setPageEnabled(QWidget *page, bool enabled)
{
    if (QPushButton *button = m_buttons.value(page))
        button->setEnabled(enabled);
    rebuild();
}

void CorvaneMainMenu::showEvent(QShowEvent *event)
{
    NRectangle::showEvent(event);
    rebuild();
}

void CorvaneMainMenu::changeOrientation(Qt::Orientation orientation)
{
    changeOrientation(orientation, false);
}

void CorvaneMainMenu::changeOrientation(Qt::Orientation orientation, bool rebuildAnyway)
{
    // rebuildAnyway lets rebuild lay the strip out again without an orientation change.
    if (orientation == m_orientation && !rebuildAnyway)
        return;
    m_orientation = orientation;
    clearGrid();
    // Each button index first gets a stretch of 100 for its row and its column; the layout
    // functions then override the stretches they need.
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_layout->setRowStretch(i, 100);
        m_layout->setColumnStretch(i, 100);
    }
    if (orientation == Qt::Horizontal)
        layoutHorizontal();
    else if (orientation == Qt::Vertical)
        layoutVertical();
}

void CorvaneMainMenu::clearGrid()
{
    // The widgets stay; only their places are taken out (with the stretch
    // factors of the previous layout).
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    for (int i = 0; i < m_layout->rowCount(); ++i)
        m_layout->setRowStretch(i, 0);
    for (int i = 0; i < m_layout->columnCount(); ++i)
        m_layout->setColumnStretch(i, 0);
}

bool CorvaneMainMenu::placeButton(QPushButton *button, int row, int column, Qt::Alignment alignment)
{
    // A disabled button takes no cell, so the buttons after it close up.
    if (!button->isEnabled()) {
        button->hide();
        return false;
    }
    button->setText(m_iconOnly ? QString() : button->objectName());
    button->setFixedHeight(m_buttonHeight);
    m_layout->addWidget(button, row, column, alignment);
    button->show();
    return true;
}

void CorvaneMainMenu::layoutHorizontal()
{
    const QString sheet =
        QStringLiteral("QPushButton { background: ") +
        StyleHelper::ThemeValue(QStringLiteral("--n-idle-bg"), QStringLiteral("#CCC")) +
        QStringLiteral("; border: 0; text-align: center; padding: ") + QString::number(m_buttonPadding) +
        QStringLiteral("px; border-right: 1px solid #999; border-radius: 0 } QPushButton:hover { background: ") +
        StyleHelper::ThemeValue(QStringLiteral("--n-btn-bg"), QStringLiteral("#DDD")) +
        QStringLiteral("; } QPushButton:checked { background: ") +
        StyleHelper::ThemeValue(QStringLiteral("--n-sub-bg"), QStringLiteral("#FFF")) + QStringLiteral("; }");
    if (!m_spacer)
        m_spacer = new QLabel(QStringLiteral(" "), this);
    int column = 0;
    // Extra widgets do not advance the column: they share the first column after the placed
    // buttons, right-aligned, with the spacer one column further. With four buttons, the buttons
    // sit in columns 0–3 with stretch 0, the extras in column 4 (stretch 100) and the spacer in
    // column 5.
    for (QWidget *item : m_items) {
        auto *button = qobject_cast<QPushButton *>(item);
        if (button && m_buttons.key(button)) {
            if (placeButton(button, 0, column, Qt::Alignment()))
                m_layout->setColumnStretch(column++, 0);
            continue;
        }
        m_layout->addWidget(item, 0, column, Qt::AlignRight);
        m_layout->addWidget(m_spacer, 0, column + 1, Qt::AlignRight);
    }
    m_layout->setColumnStretch(column, 100);
    setStyleSheet(sheet);
    // In a row, the column layout's own new-version button is not shown.
    if (m_ownNewVersion)
        m_ownNewVersion->hide();
}

void CorvaneMainMenu::layoutVertical()
{
    const QString sheet = QStringLiteral("QPushButton { background: ") +
                          StyleHelper::ThemeValue(QStringLiteral("--n-idle-bg"), QStringLiteral("#CCC")) +
                          QStringLiteral("; border: 0;  border-radius: 0; text-align: left; padding: 10px; ") +
                          (m_iconOnly ? QString() : QStringLiteral("padding-right: 20px;")) +
                          QStringLiteral(" } QPushButton:hover { background: ") +
                          StyleHelper::ThemeValue(QStringLiteral("--n-btn-bg"), QStringLiteral("#DDD")) +
                          QStringLiteral("; } QPushButton:checked { background:") +
                          StyleHelper::ThemeValue(QStringLiteral("--n-sub-bg"), QStringLiteral("#FFF")) +
                          QStringLiteral("; }");
    // Every placed button and every extra widget takes the next row. The row after them stretches,
    // which pushes the items to the top.
    int row = 0;
    for (QWidget *item : m_items) {
        auto *button = qobject_cast<QPushButton *>(item);
        if (button && m_buttons.key(button)) {
            if (placeButton(button, row, 0, Qt::Alignment()))
                ++row;
            continue;
        }
        m_layout->addWidget(item, row++, 0);
    }
    m_layout->setRowStretch(row, 100);
    setStyleSheet(sheet);
    // The button is created once without a parent; adding it to the layout makes the strip its
    // parent. It goes into the grid's last row, bottom-aligned.
    if (!m_ownNewVersion) {
        m_ownNewVersion = new NewVersionButton(tr("New\nversion") + QStringLiteral("\n"), QString(), nullptr);
        m_ownNewVersion->setStyleSheet(QStringLiteral("margin: 4px; text-align: center;"));
    }
    m_layout->addWidget(m_ownNewVersion, m_layout->rowCount() - 1, 0, 1, 1, Qt::AlignBottom);
}
