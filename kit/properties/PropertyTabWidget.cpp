/*
 * Builds a tabbed editor over a settings object, one PropertyListControl per category in the
 * category mode. Each control reports changes in its visible row count through
 * propertyVisibilityChanged, and updateTabVisibility turns that count into showing or hiding the
 * control's tab. Tab data holds each tab's category, which is how moveTab finds a tab after
 * reordering. The list m_controls keeps creation order, so row additions address tabs by that
 * order and not by their current position.
 */
#include "kit/properties/PropertyTabWidget.h"

#include "foundation/settings/AbstractSettings.h"
#include "kit/properties/PropertyCategoryIndex.h"
#include "kit/properties/PropertyListControl.h"

#include <QGridLayout>
#include <QTabBar>
#include <QTabWidget>

PropertyTabWidget::PropertyTabWidget(AbstractSettings *settings, QWidget *parent)
    : BasePropertyListWidget(parent)
{
    // Without settings no tab widget is made: m_tabs stays null and m_controls empty, so moveTab,
    // setPadding and addWidgetToLayout do nothing.
    if (!settings)
        return;
    m_tabs = new QTabWidget(this);
    m_baseLayout->addWidget(m_tabs, 0, 0);
    // Disabled tabs are drawn with no width and no visible text or background.
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab:disabled {width: 0px; color: transparent; background: transparent;}"));
    m_ownIndex = new PropertyCategoryIndex(settings->metaDescriptor());

    for (const QString &category : std::as_const(m_ownIndex->categories)) {
        auto *control = new PropertyListControl(settings, category, PropertyListControl::ViewMode_Category);
        // Only with management on does the control evaluate its conditional rows and report
        // visibility changes.
        control->setManageCategoryVisibility(true);
        control->setContentsMargins(8, 8, 8, 8);
        const int index = m_tabs->addTab(control, PropertyCategoryIndex::title(category));
        m_tabs->tabBar()->setTabData(index, category);
        m_controls << control;
        m_connections << connect(control, &PropertyListControl::propertyVisibilityChanged, this,
                                 [this, control] { updateTabVisibility(control); });
        // Sets the first state before any update has run; the control then counts its rows without
        // conditions.
        updateTabVisibility(control);
    }
}

PropertyTabWidget::~PropertyTabWidget()
{
    m_connections.clear();
    // The index has no parent, so it is deleted here; the tab controls are child widgets and go
    // with the widget.
    delete m_ownIndex;
}

void PropertyTabWidget::updateTabVisibility(PropertyListControl *control)
{
    // Looked up on each update, so a moved tab keeps its rule.
    const int index = m_tabs->indexOf(control);
    if (index >= 0)
        m_tabs->setTabVisible(index, control->visibleProperties() != 0);
}

void PropertyTabWidget::setPadding(int padding)
{
    for (PropertyListControl *control : std::as_const(m_controls))
        control->setPadding(padding);
}

void PropertyTabWidget::addWidgetToLayout(int tab, QWidget *widget, int row, int column, int rowSpan, int columnSpan,
                                          Qt::Alignment alignment)
{
    // The tab number is the creation order, which moveTab does not change.
    if (!widget || tab < 0 || tab >= m_controls.size())
        return;
    m_controls.at(tab)->addWidgetToLayout(widget, row, column, rowSpan, columnSpan, alignment);
}

void PropertyTabWidget::moveTab(QString category, int index, bool select)
{
    if (!m_tabs)
        return;
    QTabBar *bar = m_tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabData(i).toString().compare(category, Qt::CaseInsensitive) != 0)
            continue;
        // The page is taken before the move, because after it position i holds another tab.
        QWidget *page = m_tabs->widget(i);
        if (i != index)
            bar->moveTab(i, index);
        if (select)
            m_tabs->setCurrentWidget(page);
        return;
    }
}
