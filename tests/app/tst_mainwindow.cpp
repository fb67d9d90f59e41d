// The main window: the page strip and its style, the hot keys, full screen,
// dropping a record file, the language question, the console and second
// device windows, the record labels' hot key, and the settings page.

#include "KrTest.h"
#include "KrUiTest.h"
#include "ShellTestSupport.h"

#include "app/CorvaneModel.h"
#include "app/RecordLabelsModel.h"
#include "app/pages/PageAbout.h"
#include "app/pages/PageSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "app/version/NewVersionChecker.h"
#include "app/window/CorvaneMainMenu.h"
#include "app/window/CorvaneMainWindow.h"
#include "app/window/Page.h"
#include "core/RizevuCore.h"
#include "foundation/AppHelper.h"
#include "foundation/GlobalConsoleWidgets.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "kit/properties/PropertyListControl.h"
#include "kit/properties/PropertyTabWidget.h"

#include <QFile>
#include <QGridLayout>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

using krtest::ShellRig;

namespace {

QStringList titles(CorvaneMainMenu *menu)
{
    QStringList result;
    for (QWidget *item : menu->items())
        if (auto *button = qobject_cast<QPushButton *>(item))
            result << button->objectName();
    return result;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Sends a drag of the URLs and, when it is accepted, their drop; returns
// whether the drag was accepted.
bool dragAndDrop(QWidget *window, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return true;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        krtest::installLook();
        krtest::startShellTest();
    }

    void cleanup()
    {
        AppHelper::setDialogAnswerer({});
        LanguageContext::setLanguage("en_US");
    }

    // The strip holds Device, Records, Settings and About in this order; the
    // pages sit in the stack as device, settings, record, about; the device
    // page is current at start. Selecting a page emits once and checks only
    // its button; a click on the current page keeps it checked.
    void pagesAndMenu()
    {
        ShellRig rig;
        CorvaneMainWindow *w = rig.window;
        CorvaneMainMenu *menu = w->menu();
        QCOMPARE(titles(menu), QStringList({"Device", "Records", "Settings", "About"}));
        QCOMPARE(menu->items().last(), static_cast<QWidget *>(w->newVersionButton()));
        auto *stack = w->findChild<QStackedLayout *>();
        QVERIFY(stack);
        QCOMPARE(stack->count(), 4);
        QCOMPARE(stack->widget(0), static_cast<QWidget *>(w->devicePage()));
        QCOMPARE(stack->widget(1), static_cast<QWidget *>(w->settingsPage()));
        QCOMPARE(stack->widget(2), static_cast<QWidget *>(w->recordPage()));
        QCOMPARE(stack->widget(3), static_cast<QWidget *>(w->aboutPage()));
        QCOMPARE(w->currentPage(), static_cast<QWidget *>(w->devicePage()));
        QCOMPARE(stack->currentWidget(), static_cast<QWidget *>(w->devicePage()));
        QVERIFY(menu->buttonOf(w->devicePage())->isChecked());
        QVERIFY(w->isMaximized());

        QSignalSpy selected(menu, &CorvaneMainMenu::selected);
        menu->selectPage(w->settingsPage());
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).value<Page *>(), static_cast<Page *>(w->settingsPage()));
        QCOMPARE(stack->currentWidget(), static_cast<QWidget *>(w->settingsPage()));
        QVERIFY(menu->buttonOf(w->settingsPage())->isChecked());
        QVERIFY(!menu->buttonOf(w->devicePage())->isChecked());

        menu->buttonOf(w->settingsPage())->click();
        QCOMPARE(selected.count(), 2);
        QVERIFY(menu->buttonOf(w->settingsPage())->isChecked());
        QCOMPARE(w->currentPage(), static_cast<QWidget *>(w->settingsPage()));

        // A page without button changes nothing.
        QWidget stranger;
        menu->selectPage(&stranger);
        QCOMPARE(selected.count(), 2);
        QVERIFY(!menu->addPage(nullptr, QIcon(), "x", "y"));
    }

    // The maximised window on the settings page with advanced settings on,
    // on its first tab and on the virtual-device tab with the generator's list.
    // (Before the tests that switch the language: the translators of a language
    // once installed stay installed in this process.)
    void screenshotSettings()
    {
        ShellRig rig([](CorvaneSettings &s) {
            s.setAdvancedSettings(true);
            s.setDeviceDebug(true);
        });
        rig.window->menu()->selectPage(rig.window->settingsPage());
        QTRY_VERIFY(rig.window->isMaximized());
        QTRY_COMPARE(rig.window->width(), 1920);
        QVERIFY(krtest::saveScreenshots(rig.window, "main-settings"));
        QTabWidget *tabs = rig.window->settingsPage()->editor()->getTabWidget();
        tabs->setCurrentIndex(tabs->count() - 1);
        QVERIFY(krtest::saveScreenshots(rig.window, "main-settings-virtual"));
    }

    // The horizontal strip: four 60 px buttons packed at the left in their
    // order, the new-version button at the right end once a version is offered.
    void stripLayout()
    {
        ShellRig rig;
        CorvaneMainMenu *menu = rig.window->menu();
        QTRY_VERIFY(rig.window->isVisible());
        int right = -1;
        for (QWidget *item : menu->items().mid(0, 4)) {
            QCOMPARE(item->height(), 60);
            QVERIFY(item->isVisible());
            QVERIFY2(item->x() > right, qPrintable(item->objectName()));
            right = item->geometry().right();
        }
        QVERIFY(right < menu->width() / 2);
        QVERIFY(!menu->buttonOf(rig.window->aboutPage())->text().startsWith(' '));

        // A disabled page has no button in the strip.
        menu->setPageEnabled(rig.window->recordPage(), false);
        QVERIFY(menu->buttonOf(rig.window->recordPage())->isHidden());
        QCOMPARE(menu->grid()->indexOf(menu->buttonOf(rig.window->recordPage())), -1);
        menu->setPageEnabled(rig.window->recordPage(), true);
        QVERIFY(!menu->buttonOf(rig.window->recordPage())->isHidden());
    }

    // The strip's style sheets, exactly, in both layouts and both themes.
    void menuStyle_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("iconOnly");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("background");
        QTest::newRow("horizontal, light")
            << "light" << int(Qt::Horizontal) << false
            << "QPushButton { background: #DDD; border: 0; text-align: center; padding: 20px; border-right: 1px solid "
               "#999; border-radius: 0 } QPushButton:hover { background: #E6E6E6; } QPushButton:checked { background: "
               "#F6F6F6; }"
            << "#dddddd";
        QTest::newRow("horizontal, dark")
            << "dark" << int(Qt::Horizontal) << false
            << "QPushButton { background: #333; border: 0; text-align: center; padding: 20px; border-right: 1px solid "
               "#999; border-radius: 0 } QPushButton:hover { background: #363636; } QPushButton:checked { background: "
               "#444; }"
            << "#333333";
        QTest::newRow("vertical, light")
            << "light" << int(Qt::Vertical) << false
            << "QPushButton { background: #DDD; border: 0;  border-radius: 0; text-align: left; padding: 10px; "
               "padding-right: 20px; } QPushButton:hover { background: #E6E6E6; } QPushButton:checked "
               "{ background:#F6F6F6; }"
            << "#dddddd";
        QTest::newRow("vertical, icons only, dark")
            << "dark" << int(Qt::Vertical) << true
            << "QPushButton { background: #333; border: 0;  border-radius: 0; text-align: left; padding: 10px;  } "
               "QPushButton:hover { background: #363636; } QPushButton:checked { background:#444; }"
            << "#333333";
    }

    void menuStyle()
    {
        QFETCH(QString, theme);
        QFETCH(int, orientation);
        QFETCH(bool, iconOnly);
        QFETCH(QString, sheet);
        QFETCH(QString, background);
        StyleHelper::Instance()->selectTheme(theme == "light" ? "dark" : "light");
        CorvaneMainMenu menu;
        Page page(nullptr);
        menu.addPage(&page, QIcon(), "Settings", "tip");
        menu.setButtonPadding(20);
        menu.setIconOnly(iconOnly);
        menu.changeOrientation(Qt::Orientation(orientation));
        // A theme switch recolours the strip and rebuilds its style.
        StyleHelper::Instance()->selectTheme(theme);
        QCOMPARE(menu.styleSheet(), sheet);
        QCOMPARE(menu.background().name(), background);
        QCOMPARE(menu.buttonOf(&page)->text(), iconOnly ? QString() : QStringLiteral("Settings"));
        QCOMPARE(menu.ownNewVersionButton() != nullptr, true);
        StyleHelper::Instance()->selectTheme("light");
    }

    // Hot keys on key release: F12 toggles full screen, Esc leaves it, F11
    // leaves it and toggles maximised; Ctrl+Alt+P/B toggle the hidden
    // CalcBloodPressure. Other keys are reported with their flags.
    void hotKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("fullScreenBefore");
        QTest::addColumn<bool>("fullScreenAfter");
        QTest::addColumn<bool>("bloodPressureToggled");
        QTest::addColumn<bool>("reported");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QTest::newRow("F12 on") << int(Qt::Key_F12) << none << false << true << false << false;
        QTest::newRow("F12 off") << int(Qt::Key_F12) << none << true << false << false << false;
        QTest::newRow("Shift+F12") << int(Qt::Key_F12) << int(Qt::ShiftModifier) << false << true << false << false;
        QTest::newRow("Esc in full screen") << int(Qt::Key_Escape) << none << true << false << false << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << false << false << false << false;
        QTest::newRow("F11 in full screen") << int(Qt::Key_F11) << none << true << false << false << false;
        QTest::newRow("Ctrl+Alt+P") << int(Qt::Key_P) << ctrlAlt << false << false << true << true;
        QTest::newRow("Ctrl+Alt+B") << int(Qt::Key_B) << ctrlAlt << false << false << true << true;
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << ctrl << false << false << false << true;
        QTest::newRow("Alt+B") << int(Qt::Key_B) << int(Qt::AltModifier) << false << false << false << true;
        QTest::newRow("F1 without Ctrl") << int(Qt::Key_F1) << none << false << false << false << true;
    }

    void hotKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, fullScreenBefore);
        QFETCH(bool, fullScreenAfter);
        QFETCH(bool, bloodPressureToggled);
        QFETCH(bool, reported);
        ShellRig rig([&](CorvaneSettings &s) { s.setFullScreen(false); });
        rig.settings()->setFullScreen(fullScreenBefore);
        // Releases of the modifier keys themselves are reported too; they are
        // left out here.
        QList<QList<int>> reports;
        connect(rig.window, &BaseCorvaneMainWindow::keyPressed, rig.window,
                [&](Qt::Key k, bool ctrl, bool alt, bool &) {
                    if (k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_Shift)
                        reports << QList<int>{int(k), ctrl, alt};
                });
        const bool bloodPressure = rig.settings()->getCalcBloodPressure();

        QTest::keyRelease(rig.window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(rig.settings()->getFullScreen(), fullScreenAfter);
        QCOMPARE(rig.settings()->getCalcBloodPressure(), bloodPressure != bloodPressureToggled);
        QCOMPARE(reports.size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(reports.first(),
                     (QList<int>{key, (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::AltModifier) != 0}));
        // The setting is saved with the file.
        QVERIFY(readAll(rig.data() + "Settings.xml")
                    .contains(QString("<FullScreen>%1</FullScreen>").arg(fullScreenAfter ? "true" : "false")));
    }

    // F11 toggles between maximised and normal; a receiver that declines a
    // key leaves the event not accepted.
    void maximiseAndDecline()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.window->isMaximized());
        QTest::keyRelease(rig.window, Qt::Key_F11);
        QTRY_VERIFY(!rig.window->isMaximized());
        QTest::keyRelease(rig.window, Qt::Key_F11);
        QTRY_VERIFY(rig.window->isMaximized());

        connect(rig.window, &BaseCorvaneMainWindow::keyPressed, rig.window,
                [](Qt::Key key, bool, bool, bool &decline) { decline = key == Qt::Key_Q; });
        QKeyEvent q(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.window, &q);
        QVERIFY(!q.isAccepted());
        QKeyEvent w(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.window, &w);
        QVERIFY(w.isAccepted());
    }

    // Full screen covers the screen but its bottom pixel row; the geometry
    // brought back has its top edge in [top + 40, bottom - 99] and its left
    // edge at least at left + 30, the other edges unmoved.
    void fullScreenGeometry_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("normal");
        QTest::addColumn<QRect>("restored");
        const QRect primary(0, 0, 1920, 1080);
        const QRect second(1920, -200, 1280, 1024);
        QTest::newRow("inside") << primary << QRect(100, 100, 900, 700) << QRect(100, 100, 900, 700);
        QTest::newRow("top edge at limit") << primary << QRect(30, 40, 900, 700) << QRect(30, 40, 900, 700);
        QTest::newRow("above the top") << primary << QRect(100, 10, 900, 700)
                                       << QRect(QPoint(100, 40), QPoint(999, 709));
        QTest::newRow("below the bottom")
            << primary << QRect(100, 1000, 900, 700) << QRect(QPoint(100, 980), QPoint(999, 1699));
        QTest::newRow("left of the left")
            << primary << QRect(-50, 100, 900, 700) << QRect(QPoint(30, 100), QPoint(849, 799));
        QTest::newRow("second screen, above and left")
            << second << QRect(1900, -300, 900, 700) << QRect(QPoint(1950, -160), QPoint(2799, 399));
        QTest::newRow("second screen, below")
            << second << QRect(2000, 800, 900, 700) << QRect(QPoint(2000, 724), QPoint(2899, 1499));
    }

    void fullScreenGeometry()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, normal);
        QFETCH(QRect, restored);
        const QRect full = BaseCorvaneMainWindow::fullScreenGeometry(screen);
        QCOMPARE(full.topLeft(), screen.topLeft());
        QCOMPARE(full.width(), screen.width());
        QCOMPARE(full.height(), screen.height() - 1);
        QCOMPARE(BaseCorvaneMainWindow::restoredGeometry(normal, screen), restored);
    }

    // On the window: full screen is frameless, on top and one pixel short of
    // the screen; leaving it brings back the earlier geometry.
    void fullScreenWindow()
    {
        ShellRig rig;
        CorvaneMainWindow *w = rig.window;
        QTest::keyRelease(w, Qt::Key_F11); // normal, not maximised
        QTRY_VERIFY(!w->isMaximized());
        w->setGeometry(200, 150, 1000, 700);
        QTRY_COMPARE(w->geometry(), QRect(200, 150, 1000, 700));
        rig.settings()->setFullScreen(true);
        const QRect screen = w->screen()->geometry();
        QTRY_COMPARE(w->geometry(), QRect(screen.x(), screen.y(), screen.width(), screen.height() - 1));
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w->isVisible());
        rig.settings()->setFullScreen(false);
        QTRY_COMPARE(w->geometry(), QRect(200, 150, 1000, 700));
        QVERIFY(!w->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // With FullScreen on at start, full screen comes a second after the first show.
    void fullScreenAtStart()
    {
        ShellRig rig([](CorvaneSettings &s) { s.setFullScreen(true); });
        const QRect screen = rig.window->screen()->geometry();
        QTRY_COMPARE_WITH_TIMEOUT(rig.window->geometry().height(), screen.height() - 1, 3000);
        QVERIFY(rig.window->windowFlags().testFlag(Qt::FramelessWindowHint));
        rig.settings()->setFullScreen(false);
    }

    // One EDF or BDF file, in any letter case, may be dropped; it opens on the
    // record page, which becomes current.
    void dropRecord_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("accepted");
        QTest::newRow(".EDF") << QStringList{"Record.EDF"} << true;
        QTest::newRow(".bdf") << QStringList{"2024.05.06-10.11.12.345.raw.bdf"} << true;
        QTest::newRow("two files") << QStringList{"a.edf", "b.edf"} << false;
        QTest::newRow(".tdf") << QStringList{"a.tdf"} << false;
        QTest::newRow("no suffix") << QStringList{"edf"} << false;
        QTest::newRow(".edf.txt") << QStringList{"a.edf.txt"} << false;
    }

    void dropRecord()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, accepted);
        ShellRig rig;
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            urls << QUrl::fromLocalFile(file.fileName());
        }
        QCOMPARE(dragAndDrop(rig.window, urls), accepted);
        auto *records = qobject_cast<RecordPageStandIn *>(rig.window->recordPage());
        QVERIFY(records);
        QCOMPARE(records->openedFile(), accepted ? urls.first().toLocalFile() : QString());
        QCOMPARE(rig.window->currentPage(),
                 accepted ? static_cast<QWidget *>(records) : static_cast<QWidget *>(rig.window->devicePage()));
    }

    // A dropped file that is gone by then is reported by the record page.
    void dropMissingFile()
    {
        ShellRig rig;
        QStringList shown;
        AppHelper::setDialogAnswerer([&](QMessageBox *box) { shown << box->text(); });
        QVERIFY(dragAndDrop(rig.window, {QUrl::fromLocalFile("/nonexistent/gone.edf")}));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith("File does not exist"));
        QVERIFY(qobject_cast<RecordPageStandIn *>(rig.window->recordPage())->openedFile().isEmpty());
    }

    // The question after a change of the interface language, in both
    // languages; Cancel puts the language back without a second question,
    // "Not now" keeps it without a restart, OK restarts with no arguments.
    void languageQuestion_data()
    {
        QTest::addColumn<int>("role"); // the role of the button pressed; -1: Esc
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("Cancel") << int(QMessageBox::RejectRole) << int(BaseCorvaneSettings::en_US) << false;
        QTest::newRow("Esc") << -1 << int(BaseCorvaneSettings::en_US) << false;
        QTest::newRow("Not now") << int(QMessageBox::NoRole) << int(BaseCorvaneSettings::ru_RU) << false;
        QTest::newRow("OK") << int(QMessageBox::YesRole) << int(BaseCorvaneSettings::ru_RU) << true;
    }

    void languageQuestion()
    {
        QFETCH(int, role);
        QFETCH(int, language);
        QFETCH(bool, restarted);
        ShellRig rig;
        QCOMPARE(rig.settings()->getLanguage(), BaseCorvaneSettings::en_US);
        krtest::RecordingLauncher launcher;
        QList<QStringList> boxes;
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            QStringList seen{box->windowTitle(), box->text()};
            QAbstractButton *pressed = nullptr;
            for (QMessageBox::ButtonRole r : {QMessageBox::YesRole, QMessageBox::NoRole, QMessageBox::RejectRole}) {
                for (QAbstractButton *b : box->buttons()) {
                    if (box->buttonRole(b) != r)
                        continue;
                    seen << b->text();
                    if (r == role)
                        pressed = b;
                }
            }
            boxes << seen;
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("OK"));
            if (pressed)
                pressed->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });

        rig.settings()->setLanguage(BaseCorvaneSettings::ru_RU);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().mid(0, 1), QStringList{QString::fromUtf8("Language change/Смена языка")});
        QCOMPARE(boxes.first().at(1),
                 QString::fromUtf8("To translate the app to the other language a restart is required. \nRestart "
                                   "now?\r\n\r\nДля смены языка необходим перезапуск.\nПерезапустить сейчас?"));
        QCOMPARE(boxes.first().mid(2),
                 QStringList({"OK", QString::fromUtf8("Not now/Не сейчас"), QString::fromUtf8("Cancel/Отмена")}));
        QCOMPARE(int(rig.settings()->getLanguage()), language);
        const QString stored = language == BaseCorvaneSettings::en_US ? "en_US" : "ru_RU";
        QVERIFY(readAll(rig.data() + "Settings.xml").contains("<Language>" + stored + "</Language>"));
        QCOMPARE(LanguageContext::currentLanguage(), stored);
        QCOMPARE(launcher.started.size(), restarted ? 1 : 0);
        if (restarted) {
            QCOMPARE(launcher.started.first().program, QCoreApplication::applicationFilePath());
            QCOMPARE(launcher.started.first().arguments, QStringList());
        }
    }

    // Ctrl+` (or Ctrl+Ё, Ctrl+Backspace) opens one console of at least
    // 400 x 300 and raises it later; once closed, the next one is new. The
    // main window's closing closes it.
    void console()
    {
        ShellRig rig;
        QTest::keyRelease(rig.window, Qt::Key_QuoteLeft);
        QVERIFY(!rig.window->consoleWindow());
        QTest::keyRelease(rig.window, Qt::Key_QuoteLeft, Qt::ControlModifier);
        QPointer<GlobalConsoleTotalWidget> first = rig.window->consoleWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(first->minimumWidth() >= 400 && first->minimumHeight() >= 300);
        QVERIFY(first->width() >= 400 && first->height() >= 300);
        QKeyEvent cyrillicIO(QEvent::KeyRelease, 0x401, Qt::ControlModifier); // Ё, the grave accent's key
        QCoreApplication::sendEvent(rig.window, &cyrillicIO);
        QVERIFY(!cyrillicIO.isAccepted());
        QTest::keyRelease(rig.window, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(rig.window->consoleWindow(), first.data());
        QCOMPARE(rig.window->findChildren<GlobalConsoleTotalWidget *>().size(), 0);

        first->close();
        QVERIFY(!rig.window->consoleWindow());
        QTRY_VERIFY(!first); // destroyed with its connections
        QTest::keyRelease(rig.window, Qt::Key_Backspace, Qt::ControlModifier);
        QPointer<GlobalConsoleTotalWidget> second = rig.window->consoleWindow();
        QVERIFY(second);
        QVERIFY(second->isVisible());

        QSignalSpy closing(rig.window, &BaseCorvaneMainWindow::closing);
        rig.window->close();
        QCOMPARE(closing.count(), 1);
        QTRY_VERIFY(!second);
    }

    // Ctrl+F1 opens a second device page as its own window (one screen: at
    // its default place, not maximised); again, it only comes to the front;
    // closed, it is destroyed, and the next Ctrl+F1 makes a new one.
    void secondDeviceWindow()
    {
        int made = 0;
        PageFactories::setDevicePageFactory([&](CorvaneModel *model) {
            ++made;
            return new Page(model, nullptr);
        });
        ShellRig rig;
        QCOMPARE(made, 1); // the device page
        QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
        QPointer<Page> first = rig.window->deviceWindow();
        QVERIFY(first);
        QCOMPARE(made, 2);
        QVERIFY(first->isWindow());
        QVERIFY(first->isVisible());
        QCOMPARE(first->model(), rig.model);
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() == 1) {
            QVERIFY(!first->isMaximized());
        } else {
            // Maximised on the first screen that does not hold the main window.
            QScreen *other = screens.at(screens.at(0) == rig.window->screen() ? 1 : 0);
            QVERIFY(first->isMaximized());
            QTRY_COMPARE(first->screen(), other);
            QVERIFY(other->geometry().contains(first->geometry()));
            QVERIFY(rig.window->screen() != other);
        }
        QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(rig.window->deviceWindow(), first.data());
        QCOMPARE(made, 2);

        first->close();
        QTRY_VERIFY(!first);
        QVERIFY(!rig.window->deviceWindow());
        QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
        QPointer<Page> second = rig.window->deviceWindow();
        QVERIFY(second);
        QCOMPARE(made, 3);
        rig.window->close();
        QTRY_VERIFY(!second);
        PageFactories::setDevicePageFactory({});
    }

    // Ctrl+key files the label once, after the key event, through the core.
    void labelHotKey()
    {
        ShellRig rig;
        rig.model->recordLabels->setText(0, "Rest");
        QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
        QTest::keyRelease(rig.window, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(rig.model->core()->getPendingLogItems().size(), 0);
        QTRY_COMPARE(rig.model->core()->getPendingLogItems().size(), 1);
        QCOMPARE(rig.model->core()->getPendingLogItems().first().value, QStringLiteral("Rest"));
        QTest::keyRelease(rig.window, Qt::Key_1);
        QTest::qWait(50);
        QCOMPARE(rig.model->core()->getPendingLogItems().size(), 1);
    }

    // The settings page: one tab per category in this order, and the
    // virtual-device list in the last tab exactly while AdvancedSettings and
    // DeviceDebug are both on.
    void settingsPage_data()
    {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("debug");
        QTest::newRow("both off") << false << false;
        QTest::newRow("advanced only") << true << false;
        QTest::newRow("debug only") << false << true;
        QTest::newRow("both on") << true << true;
    }

    void settingsPage()
    {
        QFETCH(bool, advanced);
        QFETCH(bool, debug);
        ShellRig rig([](CorvaneSettings &s) { s.setAdvancedSettings(true); });
        PageSettings *page = rig.window->settingsPage();
        QTabWidget *tabs = page->editor()->getTabWidget();
        QStringList categories;
        for (int i = 0; i < tabs->count(); ++i)
            categories << tabs->tabBar()->tabData(i).toString();
        QCOMPARE(categories, QStringList({"1.Common", "2.DataProcessing", "3.UI", "6.VirtualDevices"}));
        PropertyListControl *list = page->virtualDevices();
        QCOMPARE(list->viewMode(), PropertyListControl::ViewMode_AllPlain);
        QVERIFY(tabs->widget(tabs->count() - 1)->isAncestorOf(list));

        rig.settings()->setAdvancedSettings(advanced);
        rig.settings()->setDeviceDebug(debug);
        QCOMPARE(!list->isHidden(), advanced && debug);
        // Either switch turns it off again at once.
        rig.settings()->setAdvancedSettings(true);
        rig.settings()->setDeviceDebug(true);
        QVERIFY(!list->isHidden());
        if (!advanced)
            rig.settings()->setAdvancedSettings(false);
        if (!debug)
            rig.settings()->setDeviceDebug(false);
        QCOMPARE(!list->isHidden(), advanced && debug);
    }


    // The window's destruction takes the model with it.
    void ownsModel()
    {
        auto *rig = new ShellRig;
        QPointer<CorvaneModel> model = rig->model;
        QPointer<RizevuCore> core = rig->model->core();
        QCOMPARE(BaseCorvaneMainWindow::Instance(), static_cast<BaseCorvaneMainWindow *>(rig->window));
        delete rig;
        QVERIFY(!model);
        QVERIFY(!core);
        QVERIFY(!BaseCorvaneMainWindow::Instance());
    }
};

KR_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
