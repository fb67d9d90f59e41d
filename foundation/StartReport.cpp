/*
 * Sends every added part through one process-wide State. While the start collects, parts wait in
 * `parts` and end() shows them as one box. While an outer Together lives, they wait in
 * `togetherParts` and its destructor shows them under its own title. Otherwise each part is shown
 * at once. Every part is also logged as a warning, whatever its route. begin() has to come before
 * end() for the start's parts to gather.
 */
#include "foundation/StartReport.h"

#include "foundation/FileReport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>

namespace {

struct StartReportText
{
    Q_DECLARE_TR_FUNCTIONS(StartReport)
};

struct Part
{
    QString text;
    QStringList items;
};

struct State
{
    bool collecting = false;
    QList<Part> parts;
    bool together = false; // outside the start: parts kept for one box
    QList<Part> togetherParts;
};

State &state()
{
    // Never destroyed (see app/ProgramEnding.h).
    static State &instance = *new State;
    return instance;
}

// Gives the text alone, or the text, a blank line and the items cut to the default ten lines.
QString partText(const Part &part)
{
    if (part.items.isEmpty())
        return part.text;
    return part.text + QStringLiteral("\n\n") + StartReport::listed(part.items);
}

} // namespace

void StartReport::add(const QString &text, const QStringList &items)
{
    State &s = state();
    const Part part{text, items};
    qWarning().noquote() << "Work cut short:" << text << items.join(QLatin1Char(' '));
    // Collecting is checked first. A Together made during the start is never outer, so its parts
    // join the start's box.
    if (s.collecting) {
        s.parts.append(part);
        return;
    }
    if (s.together) {
        s.togetherParts.append(part);
        return;
    }
    FileReport::tell(title(), partText(part));
}

StartReport::Together::Together(const QString &title) : m_title(title)
{
    State &s = state();
    // Only a Together made while neither the start nor another Together gathers takes charge. An
    // inner one leaves the state alone, and its destructor returns at once.
    m_outer = !s.collecting && !s.together;
    if (m_outer) {
        s.together = true;
        s.togetherParts.clear();
    }
}

StartReport::Together::~Together()
{
    if (!m_outer)
        return;
    State &s = state();
    QStringList texts;
    for (const Part &part : std::as_const(s.togetherParts))
        texts << partText(part);
    // The state is reset before telling, so the next Together starts from nothing.
    s.together = false;
    s.togetherParts.clear();
    if (!texts.isEmpty())
        FileReport::tell(m_title, texts.join(QStringLiteral("\n\n")));
}

void StartReport::begin()
{
    State &s = state();
    s.collecting = true;
    s.parts.clear();
}

void StartReport::end()
{
    State &s = state();
    // Read before `parts` is cleared, since text() builds from them.
    const QString whole = text();
    s.collecting = false;
    s.parts.clear();
    if (!whole.isEmpty())
        FileReport::tell(title(), whole);
}

bool StartReport::isCollecting()
{
    return state().collecting;
}

QString StartReport::title()
{
    return StartReportText::tr("Work cut short");
}

QString StartReport::text()
{
    QStringList texts;
    for (const Part &part : std::as_const(state().parts))
        texts << partText(part);
    return texts.join(QStringLiteral("\n\n"));
}

QString StartReport::listed(const QStringList &items, int most)
{
    if (items.size() <= most)
        return items.join(QLatin1Char('\n'));
    // With 15 items and most 10, shown is 9: nine lines and "...and 6 more", ten lines in all.
    // qMax keeps one item for most ≤ 1: three items at most 0 give one line and "...and 2 more".
    const int shown = qMax(1, most - 1);
    return QStringList(items.mid(0, shown)).join(QLatin1Char('\n')) + QLatin1Char('\n') +
           StartReportText::tr("...and %n more", nullptr, int(items.size()) - shown);
}
