/*
 * Builds the concrete main window: the menu strip in row 0 of a central grid and a stack of four
 * pages in the stretching row 1 below it. A page chosen in the menu reaches setCurrentPage, which
 * brings that page forward in the stack. Every keyPressed goes to two handlers: one toggles
 * blood-pressure calculation, the other passes the key to the record labels on the core's thread.
 * A single dropped EDF or BDF file is opened on the records page. The window owns the model and
 * finishes and deletes it on destruction.
 */
#include "app/window/CorvaneMainWindow.h"

#include "app/CorvaneModel.h"
#include "app/RecordLabelsModel.h"
#include "app/pages/PageAbout.h"
#include "app/pages/PageSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "app/version/NewVersionChecker.h"
#include "app/version/VersionChecker.h"
#include "app/window/CorvaneMainMenu.h"
#include "app/window/Page.h"
#include "app/window/RecordLabelHotkeys.h"
#include "core/RizevuCore.h"
#include "kit/UIHelper.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeData>
#include <QPointer>
#include <QStackedLayout>

CorvaneMainWindow::CorvaneMainWindow(CorvaneModel *model, QWidget *parent)
    : BaseCorvaneMainWindow(model, parent), m_model(model)
{
    auto *central = new QWidget(this);
    central->setContentsMargins(0, 0, 0, 0);
    m_centralLayout = new QGridLayout(central);
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    m_centralLayout->setSpacing(0);
    setCentralWidget(central);
    UIHelper::ChangeBackground(this, QColor(0xFF, 0xFF, 0xFF));
    setContentsMargins(0, 0, 0, 0);

    setAcceptDrops(true);

    // The version check follows the user's choice before the first
    // new-version button (the about page's) asks for it.
    VersionChecker::followSetting(model->settings());

    // The pages are built without a parent; adding them to the stacked layout makes the container
    // their parent.
    m_devicePage = PageFactories::createDevicePage(model);
    m_settingsPage = new PageSettings(model, nullptr);
    m_recordPage = PageFactories::createRecordPage(model);
    m_aboutPage = new PageAbout(model, nullptr);

    m_menu = new CorvaneMainMenu(this);
    auto *container = new QWidget(central);
    container->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedLayout(container);
    m_pages->setContentsMargins(0, 0, 0, 0);
    buildMenu();
    // The stack's order differs from the menu's, which is harmless because pages are switched by
    // widget, not by index.
    for (QWidget *page : {static_cast<QWidget *>(m_devicePage), static_cast<QWidget *>(m_settingsPage),
                          static_cast<QWidget *>(m_recordPage), static_cast<QWidget *>(m_aboutPage)})
        m_pages->addWidget(page);

    m_centralLayout->addWidget(m_menu, 0, 0);
    m_centralLayout->addWidget(container, 1, 0);
    m_centralLayout->setRowStretch(1, 100);

    m_menu->changeOrientation(Qt::Horizontal);
    m_menu->setButtonHeight(60);
    m_menu->setButtonPadding(20);
    m_menu->setIconOnly(false);

    // Added after the page buttons, so in the row layout it sits to the right of them.
    m_newVersionButton = new NewVersionButton(tr("Новая версия") + QLatin1Char(' '), QString(), nullptr);
    m_menu->addWidget(m_newVersionButton);

    // Connected before the first selectPage, so the click on the device page already switches the
    // stack.
    connect(m_menu, &CorvaneMainMenu::selected, this, &CorvaneMainWindow::setCurrentPage);
    m_menu->selectPage(m_devicePage);
    m_menu->changeOrientation(Qt::Horizontal);
    setMinimumSize(900, 600);
    showMaximized();

    connect(this, &BaseCorvaneMainWindow::keyPressed, this,
            [this](Qt::Key key, bool ctrl, bool alt, bool &) { onKeyPressed(key, ctrl, alt); });
    // The record labels' hot key has one handler for the whole program, so one
    // key press files one annotation however many device pages exist. It runs
    // after the key event (queued) and is dropped when the core is gone.
    connect(this, &BaseCorvaneMainWindow::keyPressed, this, [model](Qt::Key key, bool ctrl, bool, bool &) {
        // Core and labels are read at each key press; while either is null, the key is ignored.
        RizevuCore *core = model->core();
        RecordLabelsModel *labels = model->recordLabels;
        if (!core || !labels)
            return;
        QMetaObject::invokeMethod(
            core, [core, labels, key, ctrl]() { labels->fireHotkey(core, key, ctrl); }, Qt::QueuedConnection);
    });
    // During a recording Ctrl+digit reaches its label wherever the focus is.
    new RecordLabelHotkeys(this, model);
}

CorvaneMainWindow::~CorvaneMainWindow()
{
    // The second device window and the console hold the model: they go first.
    closeSideWindows();
    // The model is finished before it is deleted, and quit then ends the event loop.
    m_model->finish();
    delete m_model;
    QCoreApplication::quit();
}

void CorvaneMainWindow::buildMenu()
{
    struct Entry
    {
        QWidget *page;
        const char *icon;
        QString title;
        QString tooltip;
    };
    const Entry entries[] = {
        {m_devicePage, ":/Images/PageIcons/heart.png", tr("Device"), tr("Device connection and data")},
        {m_recordPage, ":/Images/PageIcons/ambrel-records.png", tr("Records"),
         tr("View recorded data for current profile")},
        {m_settingsPage, ":/Images/PageIcons/ambrel-settings.png", tr("Settings"),
         tr("System, device and connection settings")},
        {m_aboutPage, ":/Images/PageIcons/ambrel-info.png", tr("About"), tr("Program info and feedback")},
    };
    for (const Entry &entry : entries)
        m_menu->addPage(entry.page, QIcon(QString::fromLatin1(entry.icon)), entry.title, entry.tooltip);
}

// A null page (selected emits null for a non-Page widget) is stored as current but leaves the
// stack as it is.
void CorvaneMainWindow::setCurrentPage(QWidget *page)
{
    m_currentPage = page;
    if (page)
        m_pages->setCurrentWidget(page);
}

void CorvaneMainWindow::onKeyPressed(Qt::Key key, bool ctrl, bool alt)
{
    // Only Ctrl+Alt+P and Ctrl+Alt+B toggle the setting; decline is never set here.
    if (!ctrl || !alt || (key != Qt::Key_P && key != Qt::Key_B))
        return;
    CorvaneSettings *settings = m_model->settings();
    settings->setCalcBloodPressure(!settings->getCalcBloodPressure());
}

bool CorvaneMainWindow::acceptsDrop(const QList<QUrl> &urls)
{
    // Exactly one file. The suffix check ignores case, so "rec.EDF" is accepted. A URL that is not
    // a local file gives an empty path and is refused.
    if (urls.size() != 1)
        return false;
    const QString suffix = QFileInfo(urls.first().toLocalFile()).suffix().toLower();
    return suffix == QLatin1String("edf") || suffix == QLatin1String("bdf");
}

void CorvaneMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CorvaneMainWindow::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!acceptsDrop(urls))
        return;
    // The records page is made current first, then its openFile is called by name through the
    // meta-object system, so openFile must be a slot or invokable method.
    m_menu->selectPage(m_recordPage);
    QMetaObject::invokeMethod(m_recordPage, "openFile", Q_ARG(QString, urls.first().toLocalFile()));
    event->acceptProposedAction();
}
