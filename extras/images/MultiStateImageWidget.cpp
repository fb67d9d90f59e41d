/*
 * Shows one of several named pictures at a fixed size. addState records a path per state name.
 * setState removes the current content widget from the grid layout and builds a new one for the
 * chosen path.
 */
#include "extras/images/MultiStateImageWidget.h"

#include "kit/MediaHelper.h"
#include "kit/UIHelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

MultiStateImageWidget::MultiStateImageWidget(int width, int height, QWidget *parent)
    : QWidget(parent), m_layout(new QGridLayout(this))
{
    UIHelper::SetGridMargins(m_layout, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setFixedSize(width, height);
}

void MultiStateImageWidget::addState(QString state, QString imagePath)
{
    m_states.insert(state, imagePath);
}

void MultiStateImageWidget::setState(QString state)
{
    // Neither an unknown state nor the current one rebuilds the content or emits.
    if (!m_states.contains(state) || state == m_currentState)
        return;
    if (m_content) {
        // The previous picture leaves the layout before the new one is added, so only one is
        // shown.
        UIHelper::ClearLayout(m_layout, false);
        m_content = nullptr;
    }
    m_currentState = state;
    const QString path = m_states.value(state);
    // The test ignores case, so "ON.SVG" also becomes a button.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto *button = new QPushButton;
        button->setFlat(true);
        button->setContentsMargins(0, 0, 0, 0);
        button->setIcon(MediaHelper::icon(path));
        m_content = button;
    } else {
        auto *label = new QLabel;
        // Scaled to the widget's fixed size, so the picture fits inside width x height.
        label->setPixmap(QPixmap(path).scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_content = label;
    }
    m_layout->addWidget(m_content);
    emit stateChanged(state);
}
