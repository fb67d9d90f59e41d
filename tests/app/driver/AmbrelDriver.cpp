// Drives the real program from a test as a user at its window would: a
// generic input plugin that the test loads into the built program
// (QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=ambreldriver). It reads one
// command a line from the program's standard input:
//
//   name TEXT     types the subject's name on the device page
//   record        clicks the record button; from then on, when exit()
//                 runs its handlers, the first of them (registered after
//                 the program's own, which come with the recording) says
//                 "driver: exit() runs its handlers"
//   key DIGIT     presses Ctrl+DIGIT (a record label's hot key)
//   open PATH     drops the record file on the main window
//   close         the window manager's close of the main window (X11)
//   watch         from now on says "driver: x connection failed ERROR"
//                 once the program's connection to the X server has failed
//                 (a write refused, the server gone), looked at every 10 ms
//                 from a thread of its own: the window's thread may be
//                 waiting on the server then
//   show          writes the texts of the record page's labels and their
//                 tool tips ("driver: label TEXT", "driver: tip TEXT")
//   page NAME     clicks the page strip's button of that page ("Records")
//   select FOLDER selects the records directly in the records tree's folder
//                 at that path below the records folder ("" for the
//                 records folder), and nothing else, as the user's clicks
//                 with Ctrl on each of them select them (without the
//                 clicks' checks)
//   answer yes    the next message box is answered with its yes (accept)
//                 button instead of closed; before it is answered, the
//                 driver says "driver: box size W H fits YES|NO": its size
//                 and whether the box and each of its buttons lie on the
//                 screen's free area
//   shot PATH     saves what the screen shows as a PNG file at the path
//   tree          writes the path of every record and folder of the
//                 records tree below the records folder ("driver: item
//                 PATH"), in the tree's order, then "driver: tree end"
//   menu PATH|ENTRY
//                 right-clicks the item PATH of the records tree (relative
//                 to its folder, "From/100.edf"; empty: the folder itself)
//                 and chooses ENTRY (its text) in the menu that opens
//                 ("driver: done" once the entry's work is over); as the
//                 user's right click, it selects the item alone unless it
//                 is already selected, then the selection stays
//   items         writes the path of every item of the records tree
//                 ("driver: item PATH", relative to its folder)
//   settled       waits until the records tree has followed every change
//                 on the disk told so far (the table's property
//                 "diskChangesPending" false), looked at every 10 ms
//   exit CODE     calls exit(CODE) from the event loop of the window's
//                 thread, as Qt's xcb plugin does when it finds its
//                 connection broken, without its warning first
//   stall TAG     says "driver: stall TAG MS cpu CPU queued QUEUED
//                 xqueued XQUEUED": how long the event loop of the window's
//                 thread (or a local loop in it) took to come round, as a
//                 timer that asks for a turn every 10 ms sees it, at its
//                 slowest turn since the last "stall" (or the start); CPU
//                 of those milliseconds the thread ran, QUEUED it was ready
//                 but waited for a processor that other processes held (a
//                 busy machine); the rest it was blocked. The slowest turn
//                 is the one longest without that wait: the time the
//                 program itself kept its window from answering. XQUEUED:
//                 how long in that turn the X server's thread was ready but
//                 waited for a processor (-1 where it cannot be told): a
//                 round trip to the server waits that long for the rig,
//                 not for the program
//
// and writes what it saw to the standard error, each line beginning with
// "driver:": "driver: done COMMAND" once a command was carried out (or
// "driver: failed COMMAND"), "driver: window shown" once the main window
// shows, "driver: box TITLE | splash N" for every message box shown (N:
// how many splash screens were visible then), which it then closes as the
// user would, "driver: progress TEXT" for every progress window shown (its
// text), and "driver: choosing ENTRY" as it chooses a menu's entry (whose
// work begins then, and may go on through later commands).
//
// Everything but the watch runs on the program's main thread, in its event
// loop or one of its local loops, with no help from the program.

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplashScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// The calling thread's time so far: on a processor, and ready to run but
// waiting for one (the scheduler's statistics; 0 where the kernel keeps
// none), in nanoseconds.
struct ThreadTimes
{
    qint64 running = 0;
    qint64 queued = 0;
};
ThreadTimes threadTimes()
{
    ThreadTimes times;
    char text[128] = {};
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        long long running = 0;
        long long queued = 0;
        if (n > 0 && std::sscanf(text, "%lld %lld", &running, &queued) == 2)
            return {running, queued};
    }
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    times.running = qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    return times;
}

// The X server's thread that answers the program (the peer of its
// connection's socket): its time so far ready to run but waiting for a
// processor, in nanoseconds; -1 where it cannot be told.
qint64 xServerQueued(pid_t server)
{
    if (server <= 0)
        return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", int(server));
    char text[128] = {};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long long running = 0;
    long long queued = 0;
    if (n <= 0 || std::sscanf(text, "%lld %lld", &running, &queued) != 2)
        return -1;
    return queued;
}

// The process at the other end of the program's X connection; 0 when
// there is none or it cannot be told.
pid_t xServerProcess()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return 0;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(xcb_get_file_descriptor(x11->connection()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return 0;
    return peer.pid;
}

// One turn of the event loop: from one tick of the turn timer to the next.
struct Turn
{
    qint64 ms = 0;
    qint64 runningMs = 0;
    qint64 queuedMs = 0;
    qint64 xQueuedMs = -1;
    qint64 ownMs() const { return ms - queuedMs; }
};

void say(const QString &line)
{
    std::fprintf(stderr, "driver: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("CorvaneMainWindow"))
            return w;
    return nullptr;
}

QWidget *findInside(QWidget *root, const char *className)
{
    if (!root)
        return nullptr;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->inherits(className))
            return w;
    return nullptr;
}

// The records tree of the record page.
QTreeWidget *recordsTree(QWidget *window)
{
    QWidget *table = findInside(window, "RecordsTableWidget");
    return table ? table->findChild<QTreeWidget *>() : nullptr;
}

// An item's path relative to the tree's folder (the top item's).
QString itemPathOf(const QTreeWidgetItem *item)
{
    QStringList parts;
    for (; item && item->parent(); item = item->parent())
        parts.prepend(item->data(0, Qt::UserRole).toString());
    return parts.join(QLatin1Char('/'));
}

// The WM_DELETE_WINDOW message a window manager sends for the close button.
bool closeLikeTheWindowManager(QWidget *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *c = x11->connection();
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return a;
    };
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

// Says once that the X connection has failed (see "watch"); stops when
// destroyed, which the application object does before it closes the
// connection.
class XConnectionWatch
{
public:
    explicit XConnectionWatch(xcb_connection_t *connection) : m_thread([this, connection] { run(connection); }) {}
    ~XConnectionWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    XConnectionWatch(const XConnectionWatch &) = delete;
    XConnectionWatch &operator=(const XConnectionWatch &) = delete;

private:
    void run(xcb_connection_t *connection)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (const int error = xcb_connection_has_error(connection)) {
                say(QStringLiteral("x connection failed %1").arg(error));
                return;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread; // last: it uses the members above
};

class Driver : public QObject
{
public:
    Driver()
    {
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, &Driver::readInput);
        qApp->installEventFilter(this);
        m_xServer = xServerProcess();
        m_sinceTurn.start();
        m_turnTimes = threadTimes();
        m_turnXQueued = xServerQueued(m_xServer);
        auto *turns = new QTimer(this);
        turns->setTimerType(Qt::PreciseTimer);
        connect(turns, &QTimer::timeout, this, [this] {
            const Turn turn = currentTurn();
            if (turn.ownMs() > m_slowestTurn.ownMs())
                m_slowestTurn = turn;
            m_sinceTurn.restart();
            m_turnTimes = threadTimes();
            m_turnXQueued = xServerQueued(m_xServer);
        });
        turns->start(10);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("CorvaneMainWindow") && !m_windowShown) {
            m_windowShown = true;
            say(QStringLiteral("window shown"));
        }
        if (event->type() == QEvent::Show) {
            auto *menu = qobject_cast<QMenu *>(watched);
            if (menu && !m_menuEntry.isEmpty()) {
                // The entry is chosen as the user chooses it: made active, then Return.
                const QString entry = m_menuEntry;
                m_menuEntry.clear();
                QPointer<QMenu> shown(menu);
                QTimer::singleShot(0, this, [this, shown, entry] {
                    if (!shown)
                        return;
                    for (QAction *action : shown->actions()) {
                        // As shown, or as written in the source, in the action's language.
                        const QString shownEntry =
                            QCoreApplication::translate(action->metaObject()->className(), entry.toUtf8().constData());
                        const QString text = action->text().remove(QLatin1Char('&'));
                        if ((text == entry || text == shownEntry) && action->isEnabled()) {
                            say(QStringLiteral("choosing ") + entry);
                            shown->setActiveAction(action);
                            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                            QApplication::sendEvent(shown, &enter);
                            m_menuChosen = true;
                            return;
                        }
                    }
                    shown->close();
                });
            }
            if (auto *progress = qobject_cast<QProgressDialog *>(watched))
                say(QStringLiteral("progress ") + progress->labelText());
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                int splashes = 0;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (qobject_cast<QSplashScreen *>(w) && w->isVisible())
                        ++splashes;
                say(QStringLiteral("box %1 | splash %2").arg(box->windowTitle()).arg(splashes));
                say(QStringLiteral("boxtext ") + (box->text() + QLatin1Char(' ') + box->informativeText()).simplified());
                QPointer<QMessageBox> shown(box);
                const bool yes = std::exchange(m_answerYes, false);
                QTimer::singleShot(300, this, [shown, yes] {
                    if (!shown)
                        return;
                    if (!yes) {
                        shown->reject();
                        return;
                    }
                    const QRect free = shown->screen()->availableGeometry();
                    bool fits = free.contains(shown->frameGeometry());
                    QAbstractButton *accept = nullptr;
                    for (QAbstractButton *button : shown->buttons()) {
                        fits = fits && free.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
                        const QMessageBox::ButtonRole role = shown->buttonRole(button);
                        if (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole)
                            accept = button;
                    }
                    say(QStringLiteral("box size %1 %2 fits %3")
                            .arg(shown->frameGeometry().width())
                            .arg(shown->frameGeometry().height())
                            .arg(fits ? "YES" : "NO"));
                    if (accept)
                        accept->click();
                    else
                        shown->reject();
                });
            }
        }
        return false;
    }

private:
    void readInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input->setEnabled(false);
            return;
        }
        m_pending += QByteArray(buffer, int(n));
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            // Carried out from the event loop: a command may run a local loop.
            QTimer::singleShot(0, this, [this, line] { say((run(line) ? "done " : "failed ") + line); });
        }
    }

    bool run(const QString &line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        QWidget *window = mainWindow();
        if (!window)
            return false;
        if (command == QLatin1String("name")) {
            // The field after the label "PatientName".
            QWidget *page = findInside(window, "PageDevice");
            const QString caption = QCoreApplication::translate("Generic", "PatientName");
            for (QLabel *label : page ? page->findChildren<QLabel *>() : QList<QLabel *>()) {
                QLayout *layout = label->parentWidget() ? label->parentWidget()->layout() : nullptr;
                if (label->text() != caption || !layout)
                    continue;
                QLayoutItem *next = layout->itemAt(layout->indexOf(label) + 1);
                if (auto *edit = next ? qobject_cast<QLineEdit *>(next->widget()) : nullptr) {
                    edit->setText(argument);
                    return true;
                }
            }
            return false;
        }
        if (command == QLatin1String("record")) {
            QWidget *controls = findInside(window, "EEGRecordingWidget");
            for (QPushButton *button : controls ? controls->findChildren<QPushButton *>() : QList<QPushButton *>()) {
                if (button->isVisible() && !button->text().isEmpty()) {
                    button->click();
                    static std::once_flag once;
                    std::call_once(once, [] { std::atexit([] { say(QStringLiteral("exit() runs its handlers")); }); });
                    return true;
                }
            }
            return false;
        }
        if (command == QLatin1String("key")) {
            const int key = Qt::Key_0 + argument.toInt();
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, argument);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, argument);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            return true;
        }
        if (command == QLatin1String("open")) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(argument)});
            const QPoint at = window->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            say(QStringLiteral("opening %1").arg(argument));
            QApplication::sendEvent(window, &drop);
            return true;
        }
        if (command == QLatin1String("close"))
            return closeLikeTheWindowManager(window);
        if (command == QLatin1String("exit")) {
            say(QStringLiteral("exiting"));
            std::exit(argument.toInt());
        }
        if (command == QLatin1String("stall")) {
            const Turn now = currentTurn();
            const Turn slowest = now.ownMs() > m_slowestTurn.ownMs() ? now : m_slowestTurn;
            say(QStringLiteral("stall %1 %2 cpu %3 queued %4 xqueued %5")
                    .arg(argument)
                    .arg(slowest.ms)
                    .arg(slowest.runningMs)
                    .arg(slowest.queuedMs)
                    .arg(slowest.xQueuedMs));
            m_slowestTurn = Turn();
            return true;
        }
        if (command == QLatin1String("watch")) {
            auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            if (!x11 || !x11->connection())
                return false;
            if (!m_watch)
                m_watch = std::make_unique<XConnectionWatch>(x11->connection());
            return true;
        }
        if (command == QLatin1String("menu")) {
            QTreeWidget *tree = recordsTree(window);
            if (!tree)
                return false;
            QTreeWidgetItem *found = nullptr;
            for (QTreeWidgetItemIterator it(tree); *it && !found; ++it) {
                if (itemPathOf(*it) == argument.section(QLatin1Char('|'), 0, 0))
                    found = *it;
            }
            if (!found)
                return false;
            if (!found->isSelected()) {
                tree->clearSelection();
                found->setSelected(true);
            }
            tree->scrollToItem(found);
            const QPoint at = tree->visualItemRect(found).center();
            m_menuEntry = argument.section(QLatin1Char('|'), 1);
            m_menuChosen = false;
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
            QApplication::sendEvent(tree->viewport(), &click);
            m_menuEntry.clear();
            return m_menuChosen;
        }
        if (command == QLatin1String("settled")) {
            QWidget *table = findInside(window, "RecordsTableWidget");
            if (!table)
                return false;
            const auto pending = [table] { return table->property("diskChangesPending").toBool(); };
            if (!pending())
                return true;
            QEventLoop loop;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, &loop, [&] {
                if (!pending())
                    loop.quit();
            });
            look.start(10);
            loop.exec();
            return true;
        }
        if (command == QLatin1String("items")) {
            QTreeWidget *tree = recordsTree(window);
            if (!tree)
                return false;
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                if ((*it)->parent())
                    say(QStringLiteral("item ") + itemPathOf(*it));
            }
            return true;
        }
        if (command == QLatin1String("show")) {
            QWidget *page = findInside(window, "PageAmbrelViewRecord");
            if (!page)
                return false;
            for (QLabel *label : page->findChildren<QLabel *>()) {
                if (!label->isVisibleTo(page))
                    continue;
                if (!label->text().isEmpty())
                    say(QStringLiteral("label ") + label->text().simplified());
                if (!label->toolTip().isEmpty())
                    say(QStringLiteral("tip ") + label->toolTip().simplified());
            }
            return true;
        }
        if (command == QLatin1String("page")) {
            QWidget *strip = findInside(window, "CorvaneMainMenu");
            auto *button = strip ? strip->findChild<QPushButton *>(argument) : nullptr;
            if (!button)
                return false;
            button->click();
            return true;
        }
        if (command == QLatin1String("select")) {
            QTreeWidget *tree = recordsTree(window);
            QTreeWidgetItem *folder = tree ? itemAt(tree, argument) : nullptr;
            if (!folder)
                return false;
            QItemSelection records;
            for (int i = 0; i < folder->childCount(); ++i) {
                QTreeWidgetItem *child = folder->child(i);
                if (child->data(0, Qt::UserRole).toString().endsWith(QLatin1String(".edf"), Qt::CaseInsensitive)) {
                    const QModelIndex index = tree->indexFromItem(child);
                    records.select(index, index);
                }
            }
            tree->selectionModel()->select(records, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return true;
        }
        if (command == QLatin1String("answer")) {
            m_answerYes = argument == QLatin1String("yes");
            return true;
        }
        if (command == QLatin1String("shot")) {
            QScreen *screen = window->screen();
            return screen && screen->grabWindow(0).save(argument, "PNG");
        }
        if (command == QLatin1String("tree")) {
            QTreeWidget *tree = recordsTree(window);
            if (!tree || tree->topLevelItemCount() != 1)
                return false;
            QList<QPair<QTreeWidgetItem *, QString>> todo;
            QTreeWidgetItem *root = tree->topLevelItem(0);
            for (int i = 0; i < root->childCount(); ++i)
                todo.append({root->child(i), root->child(i)->data(0, Qt::UserRole).toString()});
            while (!todo.isEmpty()) {
                const auto [item, path] = todo.takeFirst();
                say(QStringLiteral("item ") + path);
                // A record's children are its segments.
                if (path.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive))
                    continue;
                for (int i = item->childCount() - 1; i >= 0; --i)
                    todo.prepend(
                        {item->child(i), path + QLatin1Char('/') + item->child(i)->data(0, Qt::UserRole).toString()});
            }
            say(QStringLiteral("tree end"));
            return true;
        }
        return false;
    }

    // The tree's item at a path below the records folder ("" for its item).
    static QTreeWidgetItem *itemAt(QTreeWidget *tree, const QString &path)
    {
        QTreeWidgetItem *item = tree->topLevelItemCount() == 1 ? tree->topLevelItem(0) : nullptr;
        for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QTreeWidgetItem *next = nullptr;
            for (int i = 0; item && i < item->childCount() && !next; ++i) {
                if (item->child(i)->data(0, Qt::UserRole).toString() == part)
                    next = item->child(i);
            }
            item = next;
        }
        return item;
    }

    QSocketNotifier *m_input = nullptr;
    bool m_answerYes = false;
    bool m_windowShown = false;
    QByteArray m_pending;
    QString m_menuEntry;       // the entry to choose in the menu that opens next
    bool m_menuChosen = false; // it was there and chosen
    std::unique_ptr<XConnectionWatch> m_watch;
    // The turn that runs since the turn timer last fired.
    Turn currentTurn() const
    {
        const ThreadTimes times = threadTimes();
        const qint64 xQueued = xServerQueued(m_xServer);
        return {m_sinceTurn.elapsed(), (times.running - m_turnTimes.running) / 1000000,
                (times.queued - m_turnTimes.queued) / 1000000,
                xQueued < 0 || m_turnXQueued < 0 ? -1 : (xQueued - m_turnXQueued) / 1000000};
    }

    pid_t m_xServer = 0;       // the X server's process, 0 when unknown
    QElapsedTimer m_sinceTurn; // since the turn timer last fired
    ThreadTimes m_turnTimes;   // the thread's times then
    qint64 m_turnXQueued = -1; // the X server's time queued then
    Turn m_slowestTurn;        // since the last "stall"
};

} // namespace

class AmbrelDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
public:
    QObject *create(const QString &, const QString &) override { return new Driver; }
};

#include "AmbrelDriver.moc"
