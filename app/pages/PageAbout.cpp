/*
 * Fills the page with a single AboutAppWidget. It receives the developers with their birth dates,
 * the organisation and two links, with no manual or API link and no IP addresses.
 */
#include "app/pages/PageAbout.h"

#include "app/pages/AboutAppWidget.h"

#include <QGridLayout>

PageAbout::PageAbout(CorvaneModel *model, QWidget *parent) : Page(model, parent)
{
    setContentsMargins(0, 0, 0, 0);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The maker's data are placeholders: no real person or organisation.
    const struct
    {
        const char *name;
        const char *birthday;
    } developers[] = {
        {QT_TR_NOOP("Anna Example"), "1984-03-14T00:00:00.000"},
        {QT_TR_NOOP("Boris Sample"), "1979-07-02T00:00:00.000"},
        {QT_TR_NOOP("Clara Placeholder"), "1991-11-23T00:00:00.000"},
        {QT_TR_NOOP("Dmitri Demo"), "1988-01-30T00:00:00.000"},
        {QT_TR_NOOP("Elena Mock"), "1995-09-08T00:00:00.000"},
    };
    // The map is keyed by translated name, so names show in that sorted order. A repeated name
    // keeps the last date. Dates parse as ISO with milliseconds, and only their month and day are
    // used.
    QMap<QString, QDateTime> birthdays;
    for (const auto &developer : developers)
        birthdays.insert(tr(developer.name),
                         QDateTime::fromString(QString::fromLatin1(developer.birthday), Qt::ISODateWithMs));

    m_about = new AboutAppWidget(
        tr("Tarvix"),
        {QStringLiteral("https://www.example.org"), QStringLiteral("https://partner.example.com/products/ambrel")},
        QString(), QString(), birthdays, false, nullptr);
    layout->addWidget(m_about);
}
