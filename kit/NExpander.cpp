/*
 * Builds a collapsible panel from nested layouts. A header rectangle holds a flat, checkable
 * header button, with any extra widgets to its right. Below it sits an inner container whose grid
 * layout holds the content. Clicking the header goes through changeState, which shows or hides the
 * container, syncs the button's check mark, emits the signals and redraws the chevron. The chevron
 * is also redrawn whenever StyleHelper reports a theme change.
 */
#include "kit/NExpander.h"

#include "foundation/AppHelper.h"
#include "kit/StyleHelper.h"
#include "kit/UIHelper.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>

NExpander::NExpander(QString header, QColor background, QColor headerBackground, QWidget *parent)
    : NRectangle(background, parent)
{
    m_headerRectangle = new NRectangle(headerBackground);
    m_headerButton = new QPushButton(header);
    m_headerButton->setStyleSheet(QStringLiteral("background: transparent; border: 0; padding: 1px;"));
    m_headerButton->setContentsMargins(0, 2, 0, 2);
    m_headerButton->setCheckable(true);
    // Toggles from m_expanded rather than from the button's new checked state; changeState then
    // sets the check mark to match.
    connect(m_headerButton, &QPushButton::clicked, this, [this]() { changeState(!m_expanded); });

    m_headerLayout = new QHBoxLayout(m_headerRectangle);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 100 with left alignment lets the header row grow while the button stays at the left.
    // Extra widgets added with stretch 0 sit to its right.
    m_headerLayout->addWidget(m_headerButton, 100, Qt::AlignLeft);

    m_innerContainer = new QWidget();
    m_innerContainer->setContentsMargins(0, 0, 0, 0);
    m_innerLayout = new QGridLayout(m_innerContainer);
    m_innerLayout->setContentsMargins(0, 0, 0, 0);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->addWidget(m_headerRectangle, 0);
    m_mainLayout->addWidget(m_innerContainer, 100);

    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // The chevron is a themed icon: it must not stay dark on a dark header after a switch.
    connect(StyleHelper::Instance(), &StyleHelper::changed, this, &NExpander::updateChevron);
    // Runs the full state change once, so the chevron icon is set and the check mark matches. The
    // expanded signals fire before anyone can have connected to them.
    changeState(true);
}

void NExpander::setHeader(QString text)
{
    m_headerButton->setText(text);
}

void NExpander::setHeaderBackgroundColor(QColor color)
{
    m_headerRectangle->setBackground(color);
}

void NExpander::setHeaderStyle(QColor background, QColor borderColor, float borderWidth)
{
    m_headerRectangle->setBackground(background);
    // The float width is truncated to a whole number; for example, 1.7 becomes 1.
    m_headerRectangle->setBorder(borderColor, static_cast<unsigned short>(borderWidth));
}

void NExpander::setHeaderTextColor(QColor color)
{
    // Replaces the whole style sheet, so it repeats the flat-button rules from the constructor.
    // White gives "... padding: 1px; color:#ffffff".
    m_headerButton->setStyleSheet(QStringLiteral("background: transparent; border: 0; padding: 1px; color:") +
                                  color.name());
}

void NExpander::setHeaderWidget(QWidget *widget)
{
    m_headerButton->setText(QString());
    UIHelper::InsertToWidget(m_headerButton, widget, 0);
}

void NExpander::setExtraWidget(QWidget *widget)
{
    m_headerLayout->addWidget(widget, 0);
}

void NExpander::setInnerWidget(QWidget *widget)
{
    m_innerLayout->addWidget(widget, 0, 0, 1, 1);
}

void NExpander::setInnerContentMargins(int margin)
{
    setInnerContentMargins(margin, margin, margin, margin);
}

void NExpander::setInnerContentMargins(int left, int top, int right, int bottom)
{
    m_innerLayout->setContentsMargins(left, top, right, bottom);
}

void NExpander::setHeaderContentMargins(int margin)
{
    setHeaderContentMargins(margin, margin, margin, margin);
}

void NExpander::setHeaderContentMargins(int left, int top, int right, int bottom)
{
    m_headerLayout->setContentsMargins(left, top, right, bottom);
}

void NExpander::changeState(bool isExpanded)
{
    m_expanded = isExpanded;
    m_innerContainer->setVisible(isExpanded);
    {
        // Blocked so that setting the check mark from code emits no toggled signal from the
        // button.
        const QSignalBlocker blocker(m_headerButton);
        m_headerButton->setChecked(isExpanded);
    }
    if (isExpanded)
        emit expanded();
    else
        emit collapsed();
    emit changedState(isExpanded);

    updateChevron();
}

void NExpander::updateChevron()
{
    static const QString down = AppHelper::findInResources(QStringLiteral("chevron-down.svg"));
    static const QString right = AppHelper::findInResources(QStringLiteral("chevron-right.svg"));
    // The checked state mirrors m_expanded, so the down chevron shows while expanded. The function
    // statics look up both resource paths only once per process.
    m_headerButton->setIcon(StyleHelper::ColoredIcon(m_headerButton->isChecked() ? down : right,
                                                     QStringLiteral("#FFF")));
}
