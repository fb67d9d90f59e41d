/*
 * The shared shell of the main window, used as a base by the concrete window. The constructor ties
 * the FullScreen and Language settings to applyFullScreen and languageChanged, and records the
 * window in a static pointer that Instance returns. A released key first goes through
 * handleHotKey; only keys that are not hot keys reach onKeyRelease and then the keyPressed signal.
 * The console and the second device window have no parent and are held through QPointer, so they
 * become null when they are deleted. showEvent and closeEvent tell the current DataFolderGuard
 * whether a window is open.
 */
#include "app/window/BaseCorvaneMainWindow.h"

#include "app/AmbrelStartup.h"
#include "app/CorvaneModel.h"
#include "app/DataFolderGuard.h"
#include "app/ProgramEnding.h"
#include "app/settings/CorvaneSettings.h"
#include "app/window/Page.h"
#include "foundation/AppHelper.h"
#include "foundation/GlobalConsoleWidgets.h"
#include "foundation/LanguageContext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QScreen>
#include <QTimer>

#include <optional>

namespace {

// Set by every constructor, so the last window built wins; the destructor clears it only while it
// still points to itself.
BaseCorvaneMainWindow *s_instance = nullptr;
// The window's geometry outside full screen, kept from the first time full
// screen was applied.
std::optional<QRect> s_normalGeometry;
// The key of the letter Ё, the grave accent's place on a Russian layout.
constexpr int Key_Cyrillic_IO = 0x401;

// Gives tr() the "Generic" context, so languageChanged can look up its texts in the language now
// in use.
struct GenericText
{
    Q_DECLARE_TR_FUNCTIONS(Generic)
};

} // namespace

BaseCorvaneMainWindow::BaseCorvaneMainWindow(CorvaneModel *model, QWidget *parent)
    : QMainWindow(parent), m_baseModel(model)
{
    s_instance = this;
    setContentsMargins(0, 0, 0, 0);
    setWindowTitle(QCoreApplication::applicationName() + QLatin1Char(' ') + AppHelper::appVersion(true));

    CorvaneSettings *settings = model->settings();
    connect(settings, &BaseCorvaneSettings::changedFullScreen, this, &BaseCorvaneMainWindow::applyFullScreen);
    // startupShown is emitted only at the first show, so full screen chosen in an earlier session
    // is applied once, one second after the window first appears.
    if (settings->getFullScreen())
        connect(this, &BaseCorvaneMainWindow::startupShown, this,
                [this]() { QTimer::singleShot(1000, this, &BaseCorvaneMainWindow::applyFullScreen); });
    connect(settings, &BaseCorvaneSettings::changedLanguage, this, &BaseCorvaneMainWindow::languageChanged);

    setMinimumSize(250, 250);
    resize(900, 700);
}

BaseCorvaneMainWindow::~BaseCorvaneMainWindow()
{
    closeSideWindows();
    if (s_instance == this)
        s_instance = nullptr;
}

BaseCorvaneMainWindow *BaseCorvaneMainWindow::Instance()
{
    return s_instance;
}

GlobalConsoleTotalWidget *BaseCorvaneMainWindow::consoleWindow() const
{
    return m_console;
}

Page *BaseCorvaneMainWindow::deviceWindow() const
{
    return m_deviceWindow;
}

void BaseCorvaneMainWindow::closeSideWindows()
{
    // Windows of their own, without parent: they go with the main window.
    delete m_console.data();
    // data() is null for a window that was already closed (and so deleted), and deleting null does
    // nothing.
    delete m_deviceWindow.data();
}

QRect BaseCorvaneMainWindow::fullScreenGeometry(const QRect &screen)
{
    QRect rect = screen;
    // For a 1920×1080 screen at (0,0) the bottom goes from 1079 to 1078, so the window is 1079
    // pixels high.
    rect.setBottom(rect.bottom() - 1);
    return rect;
}

QRect BaseCorvaneMainWindow::restoredGeometry(const QRect &normal, const QRect &screen)
{
    QRect rect = normal;
    // setTop and setLeft keep the bottom and right edges fixed. For a screen from (0,0) to
    // (1919,1079), a top of 10 becomes 40, a top of 1050 becomes 980, and a left of 5 becomes 30.
    if (rect.top() < screen.top() + 40)
        rect.setTop(screen.top() + 40);
    else if (rect.top() > screen.bottom() - 99)
        rect.setTop(screen.bottom() - 99);
    if (rect.left() < screen.left() + 30)
        rect.setLeft(screen.left() + 30);
    return rect;
}

void BaseCorvaneMainWindow::applyFullScreen()
{
    const bool full = m_baseModel->settings()->getFullScreen();
    // The first call stores the normal geometry, so the dereference further down always has a
    // value, even when the first call turns full screen off.
    if (!s_normalGeometry) {
        showNormal();
        s_normalGeometry = geometry();
    }
    // Changing window flags on a visible window hides it, which is why both branches below call
    // show, showNormal or showMaximized.
    setWindowFlag(Qt::FramelessWindowHint, full);
    setWindowFlag(Qt::WindowStaysOnTopHint, full);
    const QRect screenRect = screen()->geometry();
    if (full) {
        // Leaving the maximised state first makes the stored geometry the normal size and not the
        // maximised one.
        if (windowState() == Qt::WindowMaximized)
            showNormal();
        s_normalGeometry = geometry();
        show();
        setGeometry(fullScreenGeometry(screenRect));
        return;
    }
    setGeometry(restoredGeometry(*s_normalGeometry, screenRect));
    if (windowState() == Qt::WindowMaximized)
        showMaximized();
    else
        showNormal();
}

bool BaseCorvaneMainWindow::handleHotKey(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const int key = event->key();
    CorvaneSettings *settings = m_baseModel->settings();
    // Ctrl+F1 opens the device window. Ctrl with the grave accent, Ё or Backspace opens the
    // console. F12 toggles the FullScreen setting, and changedFullScreen then runs
    // applyFullScreen. F11 leaves full screen and toggles the maximised state. Esc only leaves
    // full screen.
    if (key == Qt::Key_F1 && ctrl) {
        showDeviceWindow(true);
    } else if ((key == Qt::Key_QuoteLeft || key == Key_Cyrillic_IO || key == Qt::Key_Backspace) && ctrl) {
        showConsole(true);
    } else if (key == Qt::Key_F12) {
        settings->setFullScreen(!settings->getFullScreen());
    } else if (key == Qt::Key_F11) {
        settings->setFullScreen(false);
        setWindowState(windowState() == Qt::WindowMaximized ? Qt::WindowActive : Qt::WindowMaximized);
    } else if (key == Qt::Key_Escape) {
        settings->setFullScreen(false);
    } else {
        return false;
    }
    return true;
}

void BaseCorvaneMainWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (handleHotKey(event)) {
        event->ignore();
        return;
    }
    onKeyRelease(event);
    // decline is read as soon as emit returns, so only receivers connected directly can set it.
    bool decline = false;
    emit keyPressed(Qt::Key(event->key()), event->modifiers().testFlag(Qt::ControlModifier),
                    event->modifiers().testFlag(Qt::AltModifier), decline);
    if (decline)
        event->ignore();
}

void BaseCorvaneMainWindow::onKeyRelease(QKeyEvent *event)
{
    Q_UNUSED(event)
}

bool BaseCorvaneMainWindow::canClose()
{
    return true;
}

void BaseCorvaneMainWindow::closeEvent(QCloseEvent *event)
{
    // Subclasses can refuse to close through canClose; the base always allows it.
    if (!canClose()) {
        event->ignore();
        return;
    }
    // A long job holds the stack until it is done: the program ends now.
    if (ProgramEnding::longWorkRunning())
        ProgramEnding::endDuringLongWork();
    // Another start now waits for this copy to end instead of pointing to
    // a window that is gone.
    if (DataFolderGuard *guard = DataFolderGuard::current())
        guard->setWindowOpen(false);
    // Both side windows carry WA_DeleteOnClose, so closing them here also destroys them before
    // closing is emitted.
    if (m_console)
        m_console->close();
    if (m_deviceWindow)
        m_deviceWindow->close();
    emit closing();
    QMainWindow::closeEvent(event);
}

void BaseCorvaneMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Another start on the data folder is refused while this window is open.
    if (DataFolderGuard *guard = DataFolderGuard::current())
        guard->setWindowOpen(true);
    // showEvent runs on every show, including the re-shows inside applyFullScreen; m_shown keeps
    // startupShown to a single emission.
    if (m_shown)
        return;
    m_shown = true;
    emit startupShown();
}

void BaseCorvaneMainWindow::showConsole(bool show)
{
    if (!show) {
        if (m_console)
            m_console->close();
        m_console = nullptr;
        return;
    }
    if (!m_console) {
        m_console = new GlobalConsoleTotalWidget(nullptr);
        m_console->setAttribute(Qt::WA_DeleteOnClose);
        m_console->setMinimumSize(400, 300);
        // Clears the pointer as soon as the console announces it is closing, before the deletion
        // that WA_DeleteOnClose causes.
        connect(m_console, &GlobalConsoleTotalWidget::closing, this, [this]() { m_console = nullptr; });
    }
    m_console->show();
    m_console->activateWindow();
    m_console->raise();
}

void BaseCorvaneMainWindow::showDeviceWindow(bool show)
{
    if (!show) {
        if (m_deviceWindow)
            m_deviceWindow->close();
        return;
    }
    if (m_deviceWindow) {
        m_deviceWindow->show();
        m_deviceWindow->raise();
        return;
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    // With no screen reported, no device window is created.
    if (screens.isEmpty())
        return;
    m_deviceWindow = PageFactories::createDevicePage(m_baseModel);
    // Destroyed when closed, so a closed window keeps no connections to the
    // core or the window's hot keys.
    m_deviceWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_deviceWindow->setWindowTitle(windowTitle());
    // With two or more screens, the window goes to the first screen that is not the main window's,
    // 20 px in from its top-left corner, and is maximised there. With one screen it opens where
    // the system places it.
    if (screens.size() >= 2) {
        for (QScreen *other : screens) {
            if (other == screen())
                continue;
            m_deviceWindow->move(other->geometry().topLeft() + QPoint(20, 20));
            m_deviceWindow->setWindowState(Qt::WindowMaximized);
            break;
        }
    }
    m_deviceWindow->show();
}

void BaseCorvaneMainWindow::languageChanged()
{
    // The flag is static, so it is shared by every window. If setLanguage in the last branch emits
    // changedLanguage again, the nested call returns here at once.
    static bool running = false;
    if (running)
        return;
    running = true;

    CorvaneSettings *settings = m_baseModel->settings();
    // The enum key name of the chosen language, for example en_US, serves as the language code.
    const QString code = QString::fromLatin1(
        QMetaEnum::fromType<BaseCorvaneSettings::CorvaneLanguage>().valueToKey(settings->getLanguage()));
    // QT_TRANSLATE_NOOP only marks the texts for translation. Each text is translated twice below:
    // into the language in use and into the chosen one.
    const char *texts[] = {
        QT_TRANSLATE_NOOP("Generic", "Language change"),
        QT_TRANSLATE_NOOP("Generic",
                          "To translate the app to the other language a restart is required. \nRestart now?"),
        QT_TRANSLATE_NOOP("Generic", "OK"),
        QT_TRANSLATE_NOOP("Generic", "Not now"),
        QT_TRANSLATE_NOOP("Generic", "Cancel"),
    };
    QStringList current;
    QStringList next;
    for (const char *text : texts) {
        current << GenericText::tr(text);
        next << LanguageContext::translate(QStringLiteral("Generic"), QString::fromUtf8(text), code);
    }
    const QString title = current[0] + QLatin1Char('/') + next[0];
    const QString message = current[1] + QStringLiteral("\r\n\r\n") + next[1];
    QList<QString> buttons;
    // A button shows both forms, as "current/next", only when they differ; when both languages
    // give the same word, the button shows it once.
    for (int i = 2; i < 5; ++i)
        buttons << (next[i] == current[i] ? current[i] : current[i] + QLatin1Char('/') + next[i]);

    // Answer 1 saves the settings, switches the language and restarts. Answer 0 saves and switches
    // without a restart. Any other answer puts the setting back.
    const int answer = AppHelper::confirmDialogWithCancel(title, message, QMessageBox::Question, buttons);
    if (answer == 1) {
        settings->save();
        LanguageContext::setLanguage(code);
        AmbrelStartup::restart(); // the new copy waits for this one to end
    } else if (answer == 0) {
        settings->save();
        LanguageContext::setLanguage(code);
    } else {
        // The revert knows two languages: a current code containing "en" (in any case) gives
        // en_US, and any other code gives ru_RU.
        const bool english = LanguageContext::currentLanguage().contains(QLatin1String("en"), Qt::CaseInsensitive);
        settings->setLanguage(english ? BaseCorvaneSettings::en_US : BaseCorvaneSettings::ru_RU);
    }
    running = false;
}
