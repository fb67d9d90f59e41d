#pragma once

#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QString>

class QMenu;
class QVBoxLayout;

// A push button whose menu holds arbitrary widgets; pressing it opens the menu.
class MenuButton : public QPushButton
{
    Q_OBJECT
public:
    explicit MenuButton(QIcon icon = QIcon(), QString text = QString(), QWidget *parent = nullptr);
    ~MenuButton() override;

    // Appends the widget as a menu entry (the index and alignment are not used).
    void addWidgetToMenu(QWidget *widget, int index = -1, Qt::Alignment alignment = Qt::Alignment());
    void clear();
    void hideMenuIndicator();
    void setMenuContentsMargins(int left, int top, int right, int bottom);
    QVBoxLayout *menuLayout() const { return m_panelLayout; }

    // The first close icon found among CLOSE_ICONS, themed; null when none exists.
    static QIcon CloseIcon();
    static const QList<QString> CLOSE_ICONS;

private:
    QMenu *m_menu = nullptr;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
};
