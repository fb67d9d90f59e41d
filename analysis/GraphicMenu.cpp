/*
 * Builds the right-click menu for one point of the graph. inspectAt reads what lies within 4 px of
 * the click, and the result is shown as disabled entries: the time, the sample number and each
 * channel's value. If a marker is near the click, the menu offers to move it by a fixed number of
 * milliseconds, move it with a second right click, or delete it. Otherwise it offers to add a peak
 * at the clicked sample. Every action passes an old and a new sample to the owner's replaceRPeak,
 * with -1 on the side that has none.
 */
#include "analysis/ECGGraphic.h"

#include "analysis/GeneralDataGraphic.h"
#include "foundation/TextHelper.h"
#include "kit/StyleHelper.h"
#include "records/providers/GeneralDataProvider.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// An entry whose icon follows the theme (black on light, white on dark).
QAction *withIcon(QAction *action, const char *icon)
{
    StyleHelper::Instance()->setMenuActionIcon(action, QStringLiteral(":/Images/%1.svg").arg(QLatin1String(icon)),
                                               QStringLiteral("#FFF"));
    return action;
}

} // namespace

// The step is truncated to whole samples. For example, at 250 Hz a 5 ms step is 1.25 samples, so
// the peak moves 1 sample. A 1 ms step is raised to at least one sample, so that at rates under
// 1000 Hz it does not truncate to zero. At 500 Hz that step is 0.5, which becomes 1.
qint64 GraphicMenu::movedSample(qint64 sample, double rate, int milliseconds)
{
    double step = rate * std::abs(milliseconds) / 1000.0;
    if (std::abs(milliseconds) == 1)
        step = std::max(step, 1.0);
    const qint64 samples = qint64(step);
    // Not before the record's first sample (-1 would mean "no peak").
    return milliseconds < 0 ? std::max<qint64>(0, sample - samples) : sample + samples;
}

GraphicMenu::GraphicMenu(QPoint pos, GeneralDataProvider *provider, GeneralDataGraphic *graph, ECGGraphic *owner)
    : QMenu(owner)
{
    double seconds = 0.0;
    QList<float> values;
    QMap<qint64, GraphMarker> near;
    graph->inspectAt(pos.x(), m_sample, seconds, values, near, 4);

    QList<QAction *> information;
    information << withIcon(addAction(tr("Время") + QStringLiteral(": ") + TextHelper::TimeToText(seconds, true)),
                            "timer-outline");
    information << withIcon(addAction(tr("Номер отсчёта") + QStringLiteral(": ") + QString::number(m_sample)),
                            "information-outline");
    information << withIcon(addAction(values.size() > 1 ? tr("Величины сигналов") : tr("Величина сигнала")),
                            "chart-bell-curve");
    const QStringList names = provider ? provider->getChannelNames() : QStringList();
    // Values and names are paired by index, and the loop stops at whichever list is shorter.
    for (int i = 0; i < values.size() && i < names.size(); ++i) {
        information << addAction(names.at(i).trimmed() + QStringLiteral(": ") + QString::number(values.at(i), 'f', 2)
                                 + QLatin1Char(' ') + tr("mkV"));
    }
    for (QAction *action : information)
        action->setEnabled(false);
    addSeparator();

    // Without a provider the rate is 0, so only the ±1 ms moves still shift the peak, by one
    // sample.
    const double rate = provider ? double(provider->getSamplingRate()) : 0.0;
    if (!near.isEmpty()) {
        // The map is keyed by sample, so the leftmost of several nearby markers is the one edited.
        m_peak = near.firstKey();
        const qint64 peak = m_peak;
        QMenu *move = addMenu(tr("Подвинуть этот R-пик"));
        withIcon(move->menuAction(), "arrow-split-vertical");
        connect(withIcon(move->addAction(tr("Тактильно (нажмите на график правой кнопкой ещё раз)")), "gesture-tap"),
                &QAction::triggered, owner, [owner, peak] { owner->setPendingMoveSample(peak); });
        move->addSeparator();
        const auto addMove = [&](const char *icon, const QString &text, int milliseconds) {
            // Each action captures peak, rate and milliseconds by value, because the lambdas
            // outlive this constructor.
            connect(withIcon(move->addAction(text), icon), &QAction::triggered, owner, [=] {
                owner->replaceRPeak(peak, GraphicMenu::movedSample(peak, rate, milliseconds));
            });
        };
        addMove("arrow-expand-right", tr("Вправо на 1 мс"), 1);
        addMove("arrow-expand-right", tr("Вправо на 5 мс"), 5);
        addMove("arrow-expand-right", tr("Вправо на 10 мс"), 10);
        move->addSeparator();
        addMove("arrow-expand-left", tr("Влево на 1 мс"), -1);
        addMove("arrow-expand-left", tr("Влево на 5 мс"), -5);
        addMove("arrow-expand-left", tr("Влево на 10 мс"), -10);
        connect(withIcon(addAction(tr("Удалить этот R-пик")), "minus"), &QAction::triggered, owner,
                [owner, peak] { owner->replaceRPeak(peak, -1); });
    } else {
        const qint64 sample = m_sample;
        connect(withIcon(addAction(tr("Добавить новый R-пик")), "plus"), &QAction::triggered, owner,
                [owner, sample] {
                    qDebug() << "ADD MARKER" << sample;
                    owner->replaceRPeak(-1, sample);
                });
        addAction(tr("или левой кнопкой мыши + ALT на клавиатуре"))->setEnabled(false);
    }
}
