/*
 * Checks the window chrome: WindowStateControlWidget's three flat icon buttons, how they act on a
 * KRMainWindow, and the signals KRMainWindow and BasicWindow emit on state changes, resizes and
 * closes. Icons are compared by rendering the button's icon and the stored SVG to identical
 * images. An icon that is recoloured or swapped therefore shows up as a mismatch. Tests rely on
 * the light theme selected in initTestCase, and a test that switches to dark switches back before
 * it ends.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "extras/window/BasicWindow.h"
#include "extras/window/KRMainWindow.h"
#include "extras/window/WindowStateControlWidget.h"
#include "kit/StyleHelper.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>

namespace {

QImage iconImage(const QIcon &icon)
{
    // Renders at the buttons' 24×24 icon size and fixes the format, so image equality compares
    // pixels of two renderings made the same way.
    return icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether the button shows the SVG as stored (the light theme's form).
bool showsIcon(QPushButton *button, const QString &path)
{
    return iconImage(button->icon()) == iconImage(QIcon(path));
}

} // namespace

class TestWindowShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
        // The two maximise icons must differ for the checks below to mean anything.
        QVERIFY(iconImage(QIcon(":/icons/maximize.svg")) != iconImage(QIcon(":/icons/maximized.svg")));
    }

    void stripIsBuiltAsThreeIconButtons()
    {
        KRMainWindow window;
        WindowStateControlWidget strip(&window);
        // 90 wide matches three 30-pixel buttons side by side with no spacing.
        QCOMPARE(strip.minimumSize(), QSize(90, 20));
        QCOMPARE(strip.contentsMargins(), QMargins());
        auto *layout = qobject_cast<QHBoxLayout *>(strip.layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins());
        const QList<QPushButton *> buttons = {strip.minimizeButton(), strip.maximizeButton(), strip.closeButton()};
        const QStringList icons = {":/icons/minimize.svg", ":/icons/maximize.svg", ":/icons/close.svg"};
        for (int i = 0; i < buttons.size(); ++i) {
            QPushButton *button = buttons[i];
            // itemAt(i) pins the layout order to minimise, maximise, close.
            QCOMPARE(layout->itemAt(i)->widget(), button);
            QVERIFY(button->isFlat());
            QVERIFY(button->text().isEmpty());
            QCOMPARE(button->minimumSize(), QSize(30, 30));
            QCOMPARE(button->iconSize(), QSize(24, 24));
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY2(showsIcon(button, icons[i]), qPrintable(icons[i]));
        }
        // The close button carries its own colour in its style sheet, apart from the other
        // buttons.
        QVERIFY(strip.closeButton()->styleSheet().contains("#C30"));
        QVERIFY(strip.maximizeButton()->styleSheet().contains("#CCC"));

        // In the dark theme the icons are drawn white.
        StyleHelper::Instance()->selectTheme("dark");
        QCOMPARE(krtest::inkOf(strip.closeButton()->icon()), QColor(Qt::white));
        // Switching back restores black ink and leaves the light theme that later tests expect.
        StyleHelper::Instance()->selectTheme("light");
        QCOMPARE(krtest::inkOf(strip.closeButton()->icon()), QColor(Qt::black));
    }

    // The maximise button from a given window state: the state it sets and the
    // icon it shows afterwards. Only the plain maximised state counts as maximised.
    void maximiseButtonToggles_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("icon");
        QTest::newRow("normal") << int(Qt::WindowNoState) << int(Qt::WindowMaximized) << ":/icons/maximized.svg";
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << int(Qt::WindowNoState) << ":/icons/maximize.svg";
        QTest::newRow("full screen") << int(Qt::WindowFullScreen) << int(Qt::WindowMaximized)
                                     << ":/icons/maximized.svg";
        QTest::newRow("maximised and full screen")
            << int(Qt::WindowMaximized | Qt::WindowFullScreen) << int(Qt::WindowMaximized) << ":/icons/maximized.svg";
        // A minimised window is handled like any non-maximised state and gets maximised.
        QTest::newRow("minimised") << int(Qt::WindowMinimized) << int(Qt::WindowMaximized) << ":/icons/maximized.svg";
    }
    void maximiseButtonToggles()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, icon);
        KRMainWindow window;
        // Set before the strip exists, so the strip never sees this change through the window's
        // signal.
        window.setWindowState(Qt::WindowStates(before));
        WindowStateControlWidget strip(&window);
        // Until the window's next state change the icon stays the plain one.
        QVERIFY(showsIcon(strip.maximizeButton(), ":/icons/maximize.svg"));
        // click() emits clicked synchronously, so state and icon can be checked straight after.
        strip.maximizeButton()->click();
        QCOMPARE(int(window.windowState()), after);
        QVERIFY(showsIcon(strip.maximizeButton(), icon));
    }

    void maximiseAndRestore()
    {
        KRMainWindow window;
        window.resize(800, 600);
        // Shown and exposed so the state changes act on a real platform window.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowStateControlWidget strip(&window);
        strip.maximizeButton()->click();
        QCOMPARE(window.windowState(), Qt::WindowMaximized);
        QVERIFY(showsIcon(strip.maximizeButton(), ":/icons/maximized.svg"));
        strip.maximizeButton()->click();
        QCOMPARE(window.windowState(), Qt::WindowNoState);
        QVERIFY(showsIcon(strip.maximizeButton(), ":/icons/maximize.svg"));

        strip.minimizeButton()->click();
        QCOMPARE(window.windowState(), Qt::WindowMinimized);
        // The spy must exist before the close click to catch the signal.
        QSignalSpy closing(&window, &KRMainWindow::closing);
        strip.closeButton()->click();
        QCOMPARE(closing.count(), 1);
        QVERIFY(!window.isVisible());
    }

    void stripWithoutAWindowDoesNothing()
    {
        // With no window, every click must be a harmless no-op and the icon must stay the plain
        // one.
        WindowStateControlWidget strip(nullptr);
        strip.minimizeButton()->click();
        strip.maximizeButton()->click();
        strip.closeButton()->click();
        QVERIFY(showsIcon(strip.maximizeButton(), ":/icons/maximize.svg"));

        // A window that goes away first leaves the strip as if it had none.
        auto *window = new KRMainWindow;
        WindowStateControlWidget orphan(window);
        // The window is deleted before the clicks, so the strip must not act through a pointer to
        // it; the test passes if nothing crashes.
        delete window;
        orphan.maximizeButton()->click();
        orphan.closeButton()->click();
    }

    void mainWindowReportsTheStateBeforeTheChange()
    {
        KRMainWindow window;
        QCOMPARE(window.objectName(), QString("KRMainWindow"));
        // Each signal carries the state held before the change: NoState for the first call,
        // Maximized for the second.
        QSignalSpy states(&window, &KRMainWindow::windowStateChanged);
        window.setWindowState(Qt::WindowMaximized);
        window.setWindowState(Qt::WindowFullScreen);
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.at(0).at(0).value<Qt::WindowStates>(), Qt::WindowStates(Qt::WindowNoState));
        QCOMPARE(states.at(1).at(0).value<Qt::WindowStates>(), Qt::WindowStates(Qt::WindowMaximized));

        QSignalSpy resized(&window, &KRMainWindow::resized);
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // At least one resize is required, since the platform may deliver more than one when the
        // window is shown.
        QVERIFY(resized.count() >= 1);
    }

    void closingNeverRefusesTheClose()
    {
        KRMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closing(&window, &KRMainWindow::closing);
        // close() returns true only if the window actually closed.
        QVERIFY(window.close());
        QCOMPARE(closing.count(), 1);
        QVERIFY(!window.isVisible());

        // A BasicWindow hands the event out first, but closes whatever is done with it.
        BasicWindow basic;
        basic.show();
        QVERIFY(QTest::qWaitForWindowExposed(&basic));
        BasicWindow *sender = nullptr;
        // The handler ignores the event, yet close() must still return true and hide the window.
        connect(&basic, &BasicWindow::closing, this, [&](BasicWindow *from, QCloseEvent *event) {
            sender = from;
            event->ignore();
        });
        QVERIFY(basic.close());
        QCOMPARE(sender, &basic);
        QVERIFY(!basic.isVisible());
    }
};

KR_TEST_MAIN(TestWindowShell)
#include "tst_windowshell.moc"
