/*
 * Stores the data provider and the range ends, then hands each change straight to the subclass
 * hook without checking the values.
 */
#include "extras/spectrum/ViewRecordPanel.h"

ViewRecordPanel::ViewRecordPanel(QWidget *parent) : QWidget(parent) {}

void ViewRecordPanel::setDataProvider(GeneralDataProvider *provider)
{
    m_provider = provider;
    // Runs even when the provider is null or unchanged.
    onDataChanged();
}

void ViewRecordPanel::setRange(int startMs, int endMs)
{
    m_startMs = startMs;
    m_endMs = endMs;
    onRangeChanged();
}

void ViewRecordPanel::setStartMs(int ms)
{
    m_startMs = ms;
    onRangeChanged();
}

void ViewRecordPanel::setEndMs(int ms)
{
    m_endMs = ms;
    onRangeChanged();
}
