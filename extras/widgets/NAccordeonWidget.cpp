/*
 * Keeps its panels in a vertical stack and enforces the current mode's open-panel rule from two
 * sides. checkTabsMode() repairs the whole set after a tab is added or the mode changes, and
 * panelStateChanged() reacts when a single panel opens or closes. Panels are closed through
 * setSilently, which blocks their signals so that these closings do not come back as state
 * changes.
 */
#include "extras/widgets/NAccordeonWidget.h"

#include "kit/NExpander.h"
#include "kit/NStackPanel.h"
#include "kit/UIHelper.h"

NAccordeonWidget::NAccordeonWidget(QWidget *parent) : QWidget(parent)
{
    // The enum is registered so that the mode can travel in queued signal-slot calls and variants.
    qRegisterMetaType<NAccordeonWidget::AccordeonTabMode>("NAccordeonWidget::AccordeonTabMode");
    m_stackPanel = new NStackPanel(Qt::Vertical);
    UIHelper::InsertToWidget(this, m_stackPanel, 0);
    setContentsMargins(0, 0, 0, 0);
}

void NAccordeonWidget::setHeaderStyle(QColor background, QColor borderColor, float borderWidth)
{
    for (NExpander *panel : std::as_const(m_panels))
        panel->setHeaderStyle(background, borderColor, borderWidth);
}

void NAccordeonWidget::addTab(QWidget *widget, QString title)
{
    auto *panel = new NExpander(title, Qt::white, QColor(0xCCCCCC));
    panel->setInnerWidget(widget);
    // The lambda captures the panel, so the handler knows which panel changed.
    connect(panel, &NExpander::changedState, this, [this, panel](bool open) { panelStateChanged(panel, open); });
    m_panels.append(panel);
    m_stackPanel->add(panel);
    checkTabsMode();
}

void NAccordeonWidget::setSilently(NExpander *panel, bool open)
{
    const bool blocked = panel->blockSignals(true);
    panel->changeState(open);
    panel->blockSignals(blocked);
}

int NAccordeonWidget::openCount() const
{
    int open = 0;
    for (NExpander *panel : m_panels)
        open += panel->isExpanded() ? 1 : 0;
    return open;
}

void NAccordeonWidget::checkTabsMode()
{
    if (m_tabMode == AnyOne)
        return;
    // Example: with B and C open, B is kept and C is closed silently; in AlwaysOne mode with none
    // open, the first panel is expanded.
    bool keptOne = false;
    for (NExpander *panel : std::as_const(m_panels)) {
        if (!panel->isExpanded())
            continue;
        if (keptOne)
            setSilently(panel, false);
        keptOne = true;
    }
    if (m_tabMode == AlwaysOne && !keptOne && !m_panels.isEmpty())
        m_panels.first()->expand();
}

void NAccordeonWidget::panelStateChanged(NExpander *panel, bool open)
{
    const int p = int(m_panels.indexOf(panel));
    if (p < 0)
        return;
    if (open) {
        if (m_tabMode == AnyOne)
            return;
        for (NExpander *other : std::as_const(m_panels)) {
            if (other != panel && other->isExpanded())
                setSilently(other, false);
        }
        return;
    }
    if (m_tabMode != AlwaysOne)
        return;
    const int count = openCount();
    // In AlwaysOne mode, closing the last open panel expands it again; if two or more are still
    // open, the whole set is repaired.
    if (count == 0)
        m_panels[p]->expand();
    else if (count >= 2)
        checkTabsMode();
}

void NAccordeonWidget::openTab(int index)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->expand();
}

void NAccordeonWidget::closeTab(int index)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->collapse();
}

void NAccordeonWidget::setTabMode(NAccordeonWidget::AccordeonTabMode mode)
{
    if (mode == m_tabMode)
        return;
    m_tabMode = mode;
    checkTabsMode();
}
