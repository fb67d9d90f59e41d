/*
 * Builds a row of three flat buttons that minimise, maximise or restore, and close the given
 * KRMainWindow. The window is held through a QPointer, so each click handler finds it null once
 * the window is gone and does nothing. The maximise button's icon is refreshed whenever the window
 * reports a state change. The buttons are made without a parent, and the layout then reparents
 * them to this widget.
 */
#include "extras/window/WindowStateControlWidget.h"

#include "extras/window/KRMainWindow.h"
#include "kit/StyleHelper.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {
const QString iconColor = QStringLiteral("#FFF");
const QString maximizeIcon = QStringLiteral(":/icons/maximize.svg");
const QString maximizedIcon = QStringLiteral(":/icons/maximized.svg");
} // namespace

WindowStateControlWidget::WindowStateControlWidget(KRMainWindow *window, QWidget *parent) : QWidget(parent)
{
    // The minimum width fits the three 30-pixel buttons side by side (3 × 30 = 90).
    setMinimumWidth(90);
    setMinimumHeight(20);

    m_minimizeButton = makeButton(QStringLiteral("-"), QStringLiteral(":/icons/minimize.svg"));
    m_maximizeButton = makeButton(QStringLiteral("|"), maximizeIcon);
    m_closeButton = makeButton(QStringLiteral("x"), QStringLiteral(":/icons/close.svg"));

    // Only the hover colour differs between buttons; the close button gets its own.
    const QString plain = QStringLiteral("QPushButton { padding: 0; } QPushButton::hover { background: #CCC; }");
    m_minimizeButton->setStyleSheet(plain);
    m_maximizeButton->setStyleSheet(plain);
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton { padding: 0; } QPushButton::hover { background: #C30; }"));

    m_window = window;
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        if (m_window)
            m_window->close();
    });
    connect(m_minimizeButton, &QPushButton::clicked, this, [this] {
        if (m_window)
            m_window->setWindowState(Qt::WindowMinimized);
    });
    connect(m_maximizeButton, &QPushButton::clicked, this, [this] {
        if (!m_window)
            return;
        // Only an exact WindowMaximized state is restored; any other state, including minimised or
        // full screen, becomes maximised.
        m_window->setWindowState(m_window->windowState() == Qt::WindowMaximized ? Qt::WindowNoState
                                                                                : Qt::WindowMaximized);
    });
    if (window) {
        // The connection is stored in m_connections, which the destructor clears.
        m_connections << connect(window, &KRMainWindow::windowStateChanged, this, [this] {
            // Reads the window's present state rather than the signal's argument, because that
            // argument is the state before the change.
            const bool maximized = m_window && m_window->windowState() == Qt::WindowMaximized;
            StyleHelper::SetButtonIcon(m_maximizeButton, maximized ? maximizedIcon : maximizeIcon, iconColor);
        });
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_minimizeButton);
    layout->addWidget(m_maximizeButton);
    layout->addWidget(m_closeButton);
    setContentsMargins(0, 0, 0, 0);
}

WindowStateControlWidget::~WindowStateControlWidget()
{
    m_connections.clear();
}

QPushButton *WindowStateControlWidget::makeButton(const QString &text, const QString &iconPath)
{
    // The button is created without a parent; adding it to the layout makes it a child of this
    // widget.
    auto *button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(30, 30);
    button->setIconSize(QSize(24, 24));
    if (!iconPath.isEmpty())
        StyleHelper::SetButtonIcon(button, iconPath, iconColor);
    else
        button->setText(text);
    button->setFlat(true);
    return button;
}
