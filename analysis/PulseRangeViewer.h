#pragma once

#include "foundation/ConnectionHelper.h"
#include "kit/MenuButton.h"

class PulseRangeCalculator;
class PulseRangeStatsViewer;
class QLabel;

// The device page's button for the live pulse ranges: its text is the
// latest range as max/min, and its menu lists the last ten ranges with a
// non-zero minimum, newest first, as bars and as text. Without a calculator
// it stays a bare menu button.
class PulseRangeViewer : public MenuButton
{
    Q_OBJECT
public:
    // Ranges listed in the menu.
    static constexpr int listedRanges = 10;

    explicit PulseRangeViewer(PulseRangeCalculator *calculator, QWidget *parent = nullptr);

    // "max/min" and the range icon; "-/-" and the off icon for a minimum of 0.
    // The icons follow the theme.
    void showRange(int min, int max);

    PulseRangeCalculator *calculator() const { return m_calculator; }
    PulseRangeStatsViewer *statsViewer() const { return m_statsViewer; }
    QLabel *rangeLabel() const { return m_rangeLabel; }
    // The menu's panel; null without a calculator.
    QWidget *menuPanel() const { return m_panel; }

    static QIcon rangeIcon();
    static QIcon noRangeIcon();

private:
    void onRangeCalculated(int min, int max);
    void applyIcon();

    PulseRangeCalculator *m_calculator = nullptr;
    ConnectionHelper m_connections;
    QWidget *m_panel = nullptr;
    PulseRangeStatsViewer *m_statsViewer = nullptr;
    QLabel *m_rangeLabel = nullptr;
    bool m_hasRange = false;
};
