/*
 * Builds a flat menu button that shows the latest pulse range as text and opens a panel holding a
 * bar chart and a text list of recent ranges. The calculator's pulseRangeCalculated signal is
 * connected directly, so onRangeCalculated runs on the emitting thread. It updates the button
 * through showRange, then walks the calculator's history to fill the label and the chart with the
 * same entries. The style helper's changed signal reapplies the icon, so it follows the theme.
 */
#include "analysis/PulseRangeViewer.h"

#include "analysis/PulseRangeStatsViewer.h"
#include "kit/StyleHelper.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QHBoxLayout>
#include <QLabel>

PulseRangeViewer::PulseRangeViewer(PulseRangeCalculator *calculator, QWidget *parent)
    : MenuButton(QIcon(), QString(), parent)
{
    // Without a calculator nothing below runs, so the panel, chart and label pointers stay null
    // and no signal is connected.
    if (!calculator)
        return;
    setFlat(true);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent }"));
    setIconSize(QSize(24, 24));

    m_panel = new QWidget();
    m_panel->setMinimumSize(400, 240);
    m_panel->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QHBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_statsViewer = new PulseRangeStatsViewer();
    // Stretch 100 against the label's 0 gives the chart all spare width of the panel.
    layout->addWidget(m_statsViewer, 100);
    m_rangeLabel = new QLabel();
    m_rangeLabel->setAlignment(Qt::AlignTop);
    m_rangeLabel->setStyleSheet(QStringLiteral("padding-top: 30px"));
    layout->addWidget(m_rangeLabel, 0, Qt::AlignTop);
    addWidgetToMenu(m_panel, 0, Qt::AlignLeft);

    m_calculator = calculator;
    m_connections << connect(calculator, &PulseRangeCalculator::pulseRangeCalculated, this,
                             &PulseRangeViewer::onRangeCalculated, Qt::DirectConnection);
    m_connections << connect(StyleHelper::Instance(), &StyleHelper::changed, this, &PulseRangeViewer::applyIcon);
    // Starts in the "-/-" state with the off icon before any range arrives.
    showRange(0, 0);
}

// The black icons are drawn white in the dark theme.
QIcon PulseRangeViewer::rangeIcon()
{
    return StyleHelper::ColoredIcon(QStringLiteral(":/Images/pulse-range.svg"), QStringLiteral("#FFF"));
}

QIcon PulseRangeViewer::noRangeIcon()
{
    return StyleHelper::ColoredIcon(QStringLiteral(":/Images/pulse-range-off.svg"), QStringLiteral("#FFF"));
}

void PulseRangeViewer::applyIcon()
{
    setIcon(m_hasRange ? rangeIcon() : noRangeIcon());
}

void PulseRangeViewer::showRange(int min, int max)
{
    // Presence depends only on the minimum, so (0, 120) still shows "-/-".
    m_hasRange = min != 0;
    setText(m_hasRange ? QStringLiteral("%1/%2").arg(max).arg(min) : QStringLiteral("-/-"));
    applyIcon();
}

void PulseRangeViewer::onRangeCalculated(int min, int max)
{
    showRange(min, max);
    const QList<PulseRangeSample> history = m_calculator->history();
    QList<PulseRangeSample> listed;
    QString text;
    // The history is read from its last entry backwards. Entries with a minimum of 0 are skipped
    // and do not count toward listedRanges, so fewer than ten appear when the history holds fewer
    // valid entries.
    for (auto it = history.crbegin(); it != history.crend() && listed.size() < listedRanges; ++it) {
        if (it->min == 0)
            continue;
        text += QStringLiteral("<i>") + it->time.toString(QStringLiteral("HH:mm")) + QStringLiteral("</i> ") +
                QString::number(it->max) + QLatin1Char('/') + QString::number(it->min) + QStringLiteral("<br/>");
        listed.append(*it);
    }
    // The label and the chart receive the same entries in the same order.
    m_rangeLabel->setText(text);
    m_statsViewer->setValues(listed);
}
