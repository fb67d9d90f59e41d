// The program's start: folders, the language scan of the settings file, the
// language kept by the first save, Qt's own texts in the language chosen,
// and the splash picture.

#include "FakeBle.h"
#include "KrFileBytes.h"
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrPlanted.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "app/AmbrelStartup.h"
#include "app/CorvaneModel.h"
#include "app/DataFolderGuard.h"
#include "app/FontableWidget.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/FileReport.h"
#include "foundation/FileStamp.h"
#include "foundation/LanguageContext.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another copy of the program on a data folder: a child process that holds
// the folder's guard as a running copy does, with its window open or not,
// until it is told to open the window or to end.
class OtherCopy
{
public:
    OtherCopy(const QString &dataFolder, bool windowOpen)
    {
        int ready[2] = {-1, -1};
        int orders[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(orders, O_CLOEXEC) != 0)
            return;
        m_child = krtest::forkAlone();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(orders[1]);
            DataFolderGuard guard;
            const char taken = guard.take(dataFolder) == DataFolderGuard::Result::Taken ? 1 : 0;
            guard.setWindowOpen(windowOpen);
            if (::write(ready[1], &taken, 1) != 1)
                ::_exit(1);
            char order = 0;
            while (::read(orders[0], &order, 1) > 0)
                guard.setWindowOpen(true);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(orders[0]);
        char taken = 0;
        m_held = m_child > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 1;
        ::close(ready[0]);
        m_orders = orders[1];
    }
    ~OtherCopy() { end(); }
    OtherCopy(const OtherCopy &) = delete;
    OtherCopy &operator=(const OtherCopy &) = delete;

    bool isHeld() const { return m_held; }
    pid_t pid() const { return m_child; }
    void openWindow()
    {
        const char order = 'w';
        if (m_orders >= 0 && ::write(m_orders, &order, 1) != 1)
            qWarning() << "the other copy is gone";
    }
    // The copy ends and its guard goes with it.
    void end()
    {
        if (m_orders >= 0)
            ::close(m_orders);
        m_orders = -1;
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        m_held = false;
    }

private:
    pid_t m_child = -1;
    int m_orders = -1;
    bool m_held = false;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // A first start in an empty home: the data folder and the model's folders
    // appear, the model is made on them, and the language the start chose is
    // what the settings file keeps once anything is saved; a later start
    // reads it back.
    void firstStart()
    {
        krtest::FakeBleScope ble;
        const QString data = AmbrelStartup::dataFolder();
        QCOMPARE(data, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Tarvix/Ambrel/");
        QVERIFY(!QDir(data).exists());

        AmbrelStartup startup;
        std::unique_ptr<CorvaneModel> model(startup.start());
        QVERIFY(QDir(data).exists());
        QVERIFY(QDir(data + "Records").exists());
        QVERIFY(QDir(data + "Montages").exists());
        QCOMPARE(CorvaneModel::Instance(), model.get());
        QCOMPARE(model->recordsFolder(), data + "Records/");
        QCOMPARE(model->settings()->getFilepath(), data + "Settings.xml");
        QCOMPARE(FontableWidget::defaultFamily, QStringLiteral("Roboto Condensed"));
        QCOMPARE(FontableWidget::defaultSize, 12.0f);
        QCOMPARE(QApplication::font().family(), QStringLiteral("Roboto Condensed"));
        QVERIFY(startup.splash()->isVisible());
        startup.finishSplash(nullptr);
        QVERIFY(!startup.splash()->isVisible());

        const QString current = LanguageContext::currentLanguage();
        QVERIFY(!current.isEmpty());
        model->settings()->setColorTheme(model->settings()->getColorTheme() == StyleHelper::Dark ? StyleHelper::Light
                                                                                                 : StyleHelper::Dark);
        QFile file(data + "Settings.xml");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch stored = QRegularExpression("<Language>([^<]*)</Language>").match(text);
        QVERIFY(stored.hasMatch());
        QCOMPARE(stored.captured(1), current);
        QCOMPARE(AmbrelStartup::scanLanguage(data + "Settings.xml", "xx_XX"), current);
        if (QLocale::system().name() == QLatin1String("en_US"))
            QCOMPARE(current, QStringLiteral("en_US"));
        if (QLocale::system().name() == QLatin1String("ru_RU"))
            QCOMPARE(current, QStringLiteral("ru_RU"));
    }

    // Qt's own widgets speak the language chosen in the program, not the
    // system's (the test runs again under an English and a Russian system
    // language): the labels and buttons of the program's save dialog (Qt's
    // own) and a message box's standard buttons.
    void qtTextsInTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("labels");  // "Look in:", "File name:", "Files of type:"
        QTest::addColumn<QStringList>("buttons"); // the dialog's accept and reject, the box's Save and Cancel
        QTest::newRow("Russian") << "ru_RU"
                                 << QStringList{QString::fromUtf8("Перейти к:"), QString::fromUtf8("&Имя файла:"),
                                                QString::fromUtf8("Типы файлов:")}
                                 << QStringList{QString::fromUtf8("&Сохранить"), QString::fromUtf8("Отмена"),
                                                QString::fromUtf8("Сохранить"), QString::fromUtf8("Отмена")};
        QTest::newRow("English") << "en_US" << QStringList{"Look in:", "File &name:", "Files of type:"}
                                 << QStringList{"&Save", "Cancel", "Save", "Cancel"};
    }
    void qtTextsInTheChosenLanguage()
    {
        QFETCH(QString, language);
        QVERIFY2(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"),
                 "Qt's translations are not installed: run tools/install-deps.sh");
        krtest::FakeBleScope ble;
        const QString data = AmbrelStartup::dataFolder();
        QVERIFY(QDir().mkpath(data));
        const QString settings = data + "Settings.xml";
        QVERIFY(krtest::putBytes(settings, "<?xml version=\"1.0\"?>\n<CorvaneSettings>\n    <Language>" +
                                               language.toLatin1() + "</Language>\n</CorvaneSettings>\n"));
        const auto tidy = qScopeGuard([settings] { QFile::remove(settings); });
        AmbrelStartup startup;
        std::unique_ptr<CorvaneModel> model(startup.start());
        QVERIFY(model);
        startup.finishSplash(nullptr);
        QCOMPARE(LanguageContext::currentLanguage(), language);

        const std::unique_ptr<QFileDialog> dialog =
            UserDialogs::makeSaveDialog(nullptr, "Save RR-intervals", data + "Records/100-RR.xlsx",
                                        "Spreadsheet (*.xlsx);;CSV (*.csv)", QString(), {});
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QStringList labels;
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            const auto *label = dialog->findChild<QLabel *>(name);
            QVERIFY2(label, name);
            labels << label->text();
        }
        QTEST(labels, "labels");
        const auto *buttonBox = dialog->findChild<QDialogButtonBox *>("buttonBox");
        QVERIFY(buttonBox);
        QStringList buttons;
        for (const QDialogButtonBox::ButtonRole role : {QDialogButtonBox::AcceptRole, QDialogButtonBox::RejectRole}) {
            for (QAbstractButton *button : buttonBox->buttons())
                if (buttonBox->buttonRole(button) == role)
                    buttons << button->text();
        }
        QMessageBox box(QMessageBox::Question, "Save changes", "Save the changes?",
                        QMessageBox::Save | QMessageBox::Cancel);
        buttons << box.button(QMessageBox::Save)->text() << box.button(QMessageBox::Cancel)->text();
        QTEST(buttons, "buttons");
        dialog->resize(900, 520);
        QVERIFY(krtest::saveScreenshots(dialog.get(), "startup-qt-save-dialog-" + language));

        // The window's change of language without a restart ("Not now")
        // brings Qt's texts along.
        const bool russian = language == QLatin1String("ru_RU");
        const QString other = russian ? "en_US" : "ru_RU";
        const auto restore = qScopeGuard([language] { LanguageContext::setLanguage(language); });
        QCOMPARE(LanguageContext::setLanguage(other), other);
        QMessageBox after(QMessageBox::Question, "Save changes", "Save the changes?", QMessageBox::Cancel);
        QCOMPARE(after.button(QMessageBox::Cancel)->text(), russian ? QString("Cancel") : QString::fromUtf8("Отмена"));
    }

    // A second start while another copy of the program works on the same
    // data folder with its window open (a child process holds the folder's
    // guard as a running program does): a message says so at once and
    // nothing is made, no model, no settings, no records folder; once the
    // other copy has ended, the start goes ahead.
    void secondCopyOnTheSameDataFolder()
    {
        krtest::FakeBleScope ble;
        const QString data = AmbrelStartup::dataFolder();
        QVERIFY(QDir().mkpath(data));
        QDir(data + "Records").removeRecursively();
        QFile::remove(data + "Settings.xml");
        const QStringList before = QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList boxes;
        AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) {
            if (boxes.isEmpty())
                krtest::saveScreenshots(box, "startup-second-copy");
            boxes << box->windowTitle() + "|" + box->text();
        });
        {
            OtherCopy other(data, true);
            QVERIFY(other.isHeld());
            AmbrelStartup startup;
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!startup.start());
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!CorvaneModel::Instance());
            QCOMPARE(boxes.size(), 1);
            // In the interface language the start chose.
            const QString said =
                QCoreApplication::translate("AmbrelStartup", "The program is already running") + "|" +
                QCoreApplication::translate("AmbrelStartup",
                                            "Another copy of the program is already working with the data folder\r\n%1\r\n\r\n"
                                            "Only one copy can work with it at a time: use the window that is "
                                            "open, or close it and start the program again.")
                    .arg(QDir::toNativeSeparators(data));
            QCOMPARE(boxes.first(), said);
            QVERIFY(said.contains(QDir::toNativeSeparators(data)));
            QVERIFY(!startup.splash()->isVisible());
            QVERIFY(!QDir(data + "Records").exists());
            QVERIFY(!QFileInfo::exists(data + "Settings.xml"));
            QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        }
        AmbrelStartup startup;
        std::unique_ptr<CorvaneModel> model(startup.start());
        QVERIFY(model);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(QDir(data + "Records").exists());
        // While it runs with its window open, another start is refused.
        QVERIFY(DataFolderGuard::current());
        DataFolderGuard::current()->setWindowOpen(true);
        {
            AmbrelStartup second;
            QVERIFY(!second.start());
            QCOMPARE(boxes.size(), 2);
        }
        AppHelper::setDialogAnswerer({});
        startup.finishSplash(nullptr);
    }

    // A copy that holds the data folder without a window (it is still
    // starting, or it is ending) is waited for: the start goes ahead once it
    // has ended, and is refused as soon as it opens its window (or when
    // the wait is over).
    void startWaitsForACopyWithoutWindow_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("starts");
        QTest::newRow("it ends") << "end" << true;
        QTest::newRow("it opens its window") << "window" << false;
        QTest::newRow("it stays without a window") << "nothing" << false;
    }
    void startWaitsForACopyWithoutWindow()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, starts);
        krtest::FakeBleScope ble;
        const QString data = AmbrelStartup::dataFolder();
        QVERIFY(QDir().mkpath(data));
        QStringList boxes;
        AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) { boxes << box->windowTitle(); });
        const int waitBefore = AmbrelStartup::waitForOtherCopyMs;
        AmbrelStartup::waitForOtherCopyMs = 3000;
        OtherCopy other(data, false);
        QVERIFY(other.isHeld());
        std::thread later([&other, meanwhile] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            if (meanwhile == "end")
                other.end();
            else if (meanwhile == "window")
                other.openWindow();
        });
        QElapsedTimer clock;
        clock.start();
        AmbrelStartup startup;
        std::unique_ptr<CorvaneModel> model(startup.start());
        const qint64 took = clock.elapsed();
        later.join();
        AmbrelStartup::waitForOtherCopyMs = waitBefore;
        AppHelper::setDialogAnswerer({});
        startup.finishSplash(nullptr);
        QCOMPARE(bool(model), starts);
        QCOMPARE(boxes.size(), starts ? 0 : 1);
        QVERIFY2(took >= 700, qPrintable(QString::number(took)));
        if (meanwhile == "window")
            QVERIFY2(took < 2500, qPrintable(QString::number(took)));
        if (meanwhile == "nothing")
            QVERIFY2(took >= 3000, qPrintable(QString::number(took)));
    }

    // The language change restarts the program: the new copy is told which
    // process it waits for, and waits for the old one to let go of the data
    // folder (here a child holding its lock ends after a while) instead of
    // refusing to start.
    void restartedCopyWaitsForTheOldOne()
    {
        struct Launcher : Platform::Launcher
        {
            bool startDetached(const QString &, const QStringList &) override
            {
                told = qgetenv(AmbrelStartup::restartVariable);
                return true;
            }
            QByteArray told;
        } launcher;
        Platform::setLauncher(&launcher);
        AmbrelStartup::restart();
        Platform::setLauncher(nullptr);
        QCOMPARE(launcher.told, QByteArray::number(QCoreApplication::applicationPid()));
        QVERIFY(!qEnvironmentVariableIsSet(AmbrelStartup::restartVariable));

        krtest::FakeBleScope ble;
        const QString data = AmbrelStartup::dataFolder();
        QVERIFY(QDir().mkpath(data));
        QStringList boxes;
        AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) { boxes << box->text(); });
        // The old copy still shows its window when it starts the new one.
        auto old = std::make_unique<OtherCopy>(data, true);
        QVERIFY(old->isHeld());
        qputenv(AmbrelStartup::restartVariable, QByteArray::number(old->pid()));
        std::thread ending([&old] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            old->end();
        });
        QElapsedTimer clock;
        clock.start();
        AmbrelStartup startup;
        std::unique_ptr<CorvaneModel> model(startup.start());
        const qint64 took = clock.elapsed();
        ending.join();
        AppHelper::setDialogAnswerer({});
        QVERIFY2(model, qPrintable(boxes.join('\n')));
        QVERIFY(boxes.isEmpty());
        QVERIFY2(took >= 700, qPrintable(QString::number(took)));
        QVERIFY(!qEnvironmentVariableIsSet(AmbrelStartup::restartVariable));
        startup.finishSplash(nullptr);
    }

    // A start that waits for another copy says so after a moment in a box
    // over nothing (the splash steps aside), in the interface language,
    // naming whom it waits for and what it saw of that copy: no window (it
    // may not answer), or the window of the copy being restarted still
    // open. Its one button stops waiting: the start ends at once, nothing
    // made and nothing more said.
    void waitingBoxStopsTheWait_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("picture");
        QTest::newRow("a copy without a window")
            << false << false
            << "Waiting for another copy of the program to start or to end.\r\n\r\nIt holds the data folder\r\n%1\r\n"
               "but has no window open: it is still starting or already ending, or it does not answer."
            << "startup-waiting";
        QTest::newRow("the restarted copy, its window open")
            << true << true
            << "Waiting for the copy of the program that is being restarted to end.\r\n\r\nIt holds the data "
               "folder\r\n%1\r\nand its window is still open."
            << "startup-waiting-restart";
        QTest::newRow("the restarted copy without a window")
            << true << false
            << "Waiting for the copy of the program that is being restarted to end.\r\n\r\nIt holds the data "
               "folder\r\n%1\r\nbut has no window open: it is ending, or it does not answer."
            << QString();
    }
    void waitingBoxStopsTheWait()
    {
        QFETCH(bool, restart);
        QFETCH(bool, windowOpen);
        QFETCH(QString, said);
        QFETCH(QString, picture);
        krtest::FakeBleScope ble;
        const QString data = AmbrelStartup::dataFolder();
        QVERIFY(QDir().mkpath(data));
        QDir(data + "Records").removeRecursively();
        QStringList boxes;
        AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) { boxes << box->windowTitle(); });
        const int waitBefore = AmbrelStartup::waitForOtherCopyMs;
        AmbrelStartup::waitForOtherCopyMs = 30000;
        OtherCopy other(data, windowOpen);
        QVERIFY(other.isHeld());
        if (restart)
            qputenv(AmbrelStartup::restartVariable, QByteArray::number(other.pid()));
        AmbrelStartup startup;
        // The box as a user sees it, then its button pressed.
        QString title, text;
        bool splashShown = true;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box || !box->isVisible() || box->objectName() != "waitingForOtherCopy")
                    continue;
                look.stop();
                title = box->windowTitle();
                text = box->text();
                splashShown = startup.splash() && startup.splash()->isVisible();
                if (!picture.isEmpty())
                    krtest::saveScreenshots(box, picture);
                QCOMPARE(box->buttons().size(), 1);
                box->buttons().first()->click();
            }
        });
        look.start(50);
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<CorvaneModel> model(startup.start());
        const qint64 took = clock.elapsed();
        look.stop();
        AmbrelStartup::waitForOtherCopyMs = waitBefore;
        AppHelper::setDialogAnswerer({});
        qunsetenv(AmbrelStartup::restartVariable);
        startup.finishSplash(nullptr);
        QVERIFY(!model);
        QVERIFY2(!text.isEmpty(), "no box said that the start waits");
        QCOMPARE(title, QCoreApplication::translate("AmbrelStartup", "Waiting for the other copy of the program"));
        QCOMPARE(text, QCoreApplication::translate("AmbrelStartup", said.toUtf8().constData())
                           .arg(QDir::toNativeSeparators(data)));
        QVERIFY(!splashShown);
        QVERIFY2(took < 10000, qPrintable(QString::number(took)));
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        QVERIFY(!QDir(data + "Records").exists());
    }

    // The box that says that the data folder cannot be locked, as the
    // program shows it over its window (the real case is in
    // tst_programstart: a folder its user may enter but not read).
    void noLockBox()
    {
        krtest::installLook();
        QStringList texts;
        AppHelper::setDialogAnswerer([&texts](QMessageBox *box) {
            krtest::saveScreenshots(box, "startup-no-lock");
            texts << box->windowTitle() + "|" + box->text();
        });
        AmbrelStartup::tellNoLock("/home/anna/Documents/Tarvix/Ambrel/", "Permission denied");
        AppHelper::setDialogAnswerer({});
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains("/home/anna/Documents/Tarvix/Ambrel/"));
        QVERIFY(texts.first().contains("(Permission denied)"));
    }

    // A settings file the start cannot read (a pipe, a device, the user's
    // own link to one, another user's link, a folder, a file of the user's
    // that the user may not read): once the window shows, one box names the
    // file once, says why and that the defaults are used, and what the user
    // can do: make their own file readable (which keeps its settings), or
    // have what stands there taken away. What stands at the name is left as
    // it is: nothing is written into the pipe or the device, nor over the
    // link, the folder or the file, also when a setting changes; once it is
    // gone, the next change writes a new settings file.
    void unreadSettingsAtStart_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("why");  // "<file>" stands for the settings file
        QTest::addColumn<QString>("then"); // "<colleague>" for the name of the link's owner
        const QString written = "The next change of a setting then writes a new settings file.";
        QTest::newRow("a pipe") << "pipe"
                                << "<file> is a pipe, not a file; it is not read."
                                << "Remove it or rename it. " + written;
        QTest::newRow("a device") << "device"
                                  << "<file> is a device, not a file; it is not read."
                                  << "Remove it or rename it. " + written;
        QTest::newRow("the user's own link to a device") << "link to device"
                                                         << "<file> is a device, not a file; it is not read."
                                                         << "Remove the link, or let it lead to a file. " + written;
        QTest::newRow("another user's link") << "colleague's link"
                                             << "<file> is another user's link; it is not followed."
                                             << "Ask <colleague>, who made the link, to remove it. " + written;
        QTest::newRow("a folder") << "folder"
                                  << "<file> is a folder, not a file; it is not read."
                                  << "Rename the folder or move it elsewhere. " + written;
        QTest::newRow("the user's own file, mode 0000")
            << "own unreadable file"
            << "<file> is your file, but its permissions do not let you read it."
            << "Make it readable for yourself (for example with chmod u+r): what it holds is kept. The program "
               "reads the settings from it at its next start.";
    }
    void unreadSettingsAtStart()
    {
        QFETCH(QString, planted);
        QFETCH(QString, why);
        QFETCH(QString, then);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to make a device and another user's link");
        // The superuser reads any file: here the file's permissions count.
        krtest::ObeyFilePermissions obey;
        krtest::FakeBleScope ble;
        krtest::installLook();
        const QString data = AmbrelStartup::dataFolder();
        QVERIFY(QDir().mkpath(data));
        const QString settings = data + "Settings.xml";
        const QByteArray name = QFile::encodeName(settings);
        QFile::remove(settings);
        QDir(settings).removeRecursively();
        QTemporaryDir elsewhere;
        const QString device = elsewhere.filePath("zero");
        const QString colleagues = elsewhere.filePath("colleague-settings.xml");
        const QByteArray theirs = "<CorvaneSettings><ColorTheme>Light</ColorTheme></CorvaneSettings>\n";
        if (planted == "pipe") {
            QVERIFY(krtest::plant(krtest::Planted::Pipe, settings));
        } else if (planted == "device") {
            if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
                QSKIP("no device can be made here");
        } else if (planted == "link to device") {
            if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
                QSKIP("no device can be made here");
            QVERIFY(QFile::link(device, settings));
        } else if (planted == "colleague's link") {
            QFile file(colleagues);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(theirs);
            file.close();
            QCOMPARE(::chown(QFile::encodeName(colleagues).constData(), krtest::kOtherColleague,
                             krtest::kOtherColleague),
                     0);
            QVERIFY(krtest::plant(krtest::Planted::ColleagueLink, settings, colleagues));
        } else if (planted == "own unreadable file") {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(theirs);
            file.close();
            QCOMPARE(::chmod(name.constData(), 0), 0);
            QFile probe(settings);
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("the file's permissions are not obeyed here");
        } else {
            QVERIFY(krtest::plant(krtest::Planted::Folder, settings));
        }
        struct stat planted0 {};
        QCOMPARE(::lstat(name.constData(), &planted0), 0);
        // A reader on the pipe sees whatever the program would write into it.
        const int reader = planted == "pipe" ? ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        const auto closeReader = qScopeGuard([reader] {
            if (reader >= 0)
                ::close(reader);
        });
        const auto standsAsPlanted = [&] {
            struct stat now {};
            return ::lstat(name.constData(), &now) == 0 && now.st_ino == planted0.st_ino &&
                   now.st_dev == planted0.st_dev && now.st_mode == planted0.st_mode &&
                   now.st_uid == planted0.st_uid;
        };

        QStringList boxes;
        AppHelper::setDialogAnswerer([&boxes, &planted](QMessageBox *box) {
            if (planted == "pipe")
                krtest::saveScreenshots(box, "startup-settings-unread");
            boxes << box->windowTitle() + "|" + box->text();
        });
        const auto restore = qScopeGuard([] { AppHelper::setDialogAnswerer({}); });
        AmbrelStartup startup;
        std::unique_ptr<CorvaneModel> model(startup.start());
        QVERIFY(model);
        // The box wholly in the language the start chose (the system's, as
        // the settings cannot be read), the reason included.
        const QString language = LanguageContext::currentLanguage();
        const auto inLanguage = [&language](const char *context, const QString &text) {
            return LanguageContext::translate(QString::fromLatin1(context), text, language);
        };
        QWidget window;
        window.resize(800, 600);
        window.show();
        startup.finishSplash(&window);
        QTRY_COMPARE(boxes.size(), 1);
        const QString shown = QDir::toNativeSeparators(settings);
        QCOMPARE(boxes.first().count(shown), 1);
        if (language.startsWith("en")) {
            const passwd *colleague = ::getpwuid(krtest::kOtherColleague);
            const QString expected =
                "Settings not read|The settings could not be read: " + QString(why).replace("<file>", shown) +
                "\r\n\r\nThe program works with the default settings. What stands at that name is left as it is, "
                "so settings changed now hold only until the program ends.\r\n\r\n" +
                QString(then).replace("<colleague>", colleague ? QString::fromLocal8Bit(colleague->pw_name)
                                                               : QString::number(krtest::kOtherColleague));
            QCOMPARE(boxes.first(), expected);
        } else {
            // The whole box in the start's language (its words are checked
            // by unreadSettingsBox): its title and the reason translated.
            QVERIFY2(boxes.first().startsWith(inLanguage("AmbrelStartup", "Settings not read") + "|"),
                     qPrintable(boxes.first()));
            QVERIFY2(!boxes.first().contains("The settings could not be read"), qPrintable(boxes.first()));
        }
        LanguageContext::setLanguage("en_US");
        QCOMPARE(model->settings()->getColorTheme(), StyleHelper::Dark);

        // A change of a setting: nothing written, nothing more told.
        model->settings()->setColorTheme(StyleHelper::Light);
        QCoreApplication::processEvents();
        QCOMPARE(FileReport::pendingCount(), 0);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(!model->settings()->saveError().isEmpty());
        QVERIFY(standsAsPlanted());
        if (reader >= 0) {
            char byte = 0;
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0)); // no writer ever came, and no byte
        }
        if (planted == "link to device") {
            struct stat node {};
            QCOMPARE(::lstat(QFile::encodeName(device).constData(), &node), 0);
            QVERIFY(S_ISCHR(node.st_mode));
        }
        if (planted == "colleague's link")
            QCOMPARE(krtest::bytesOf(colleagues), theirs);
        if (planted == "own unreadable file") {
            // Made readable, it holds the settings it held.
            QCOMPARE(::chmod(name.constData(), 0600), 0);
            QCOMPARE(krtest::bytesOf(settings), theirs);
        }

        // Gone: the next change writes the settings file anew.
        if (planted == "folder")
            QVERIFY(QDir(settings).removeRecursively());
        else
            QCOMPARE(::unlink(name.constData()), 0);
        model->settings()->setColorTheme(StyleHelper::Dark);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(model->settings()->saveError().isEmpty(), qPrintable(model->settings()->saveError()));
        QFile written(settings);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("<ColorTheme>"));
        model.reset();
        QFile::remove(settings);
    }

    // The box in English and in Russian, for the user's own file of mode
    // 0000, another user's link and a pipe: the file named once, and what
    // the user can do about what stands there in the box's language.
    void unreadSettingsBox_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en_US", "ru_RU"}) {
            for (const char *planted : {"own unreadable file", "colleague's link", "pipe"})
                QTest::addRow("%s, %s", planted, language) << planted << language;
        }
    }
    void unreadSettingsBox()
    {
        QFETCH(QString, planted);
        QFETCH(QString, language);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to make another user's link");
        krtest::installLook();
        krtest::ObeyFilePermissions obey;
        QTemporaryDir dir;
        const QString settings = dir.filePath("Settings.xml");
        const QString colleagues = dir.filePath("colleague-settings.xml");
        QVERIFY(krtest::putBytes(colleagues, "<CorvaneSettings/>\n"));
        // The reader's reason and the box in the language chosen.
        const QString before = LanguageContext::currentLanguage();
        const auto restoreLanguage = qScopeGuard([before] { LanguageContext::setLanguage(before); });
        QCOMPARE(LanguageContext::setLanguage(language), language);
        QString remedy;
        const auto text = [](const char *source) { return QCoreApplication::translate("UnreadFile", source); };
        if (planted == "own unreadable file") {
            QVERIFY(krtest::putBytes(settings, "<CorvaneSettings/>\n"));
            QCOMPARE(::chmod(QFile::encodeName(settings).constData(), 0), 0);
            remedy = text("Make it readable for yourself (for example with chmod u+r): what it holds is kept.");
        } else if (planted == "colleague's link") {
            QVERIFY(krtest::plant(krtest::Planted::ColleagueLink, settings, colleagues));
            const passwd *colleague = ::getpwuid(krtest::kOtherColleague);
            remedy = text("Ask %1, who made the link, to remove it.")
                         .arg(colleague ? QString::fromLocal8Bit(colleague->pw_name)
                                        : QString::number(krtest::kOtherColleague));
        } else {
            QVERIFY(krtest::plant(krtest::Planted::Pipe, settings));
            remedy = text("Remove it or rename it.");
        }
        // Why, in the reader's words.
        QString why;
        FileStamp stamp;
        QVERIFY(!FileStamp::read(settings, FileStamp::kMostSettingsBytes, nullptr, &stamp, &why));
        QVERIFY(stamp.present);

        QStringList boxes;
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            krtest::saveScreenshots(box, "startup-settings-unread-" +
                                             QString(planted).replace(QRegularExpression("[^a-z]+"), "-") + "-" +
                                             language);
            boxes << box->windowTitle() + "|" + box->text();
        });
        const auto restore = qScopeGuard([] { AppHelper::setDialogAnswerer({}); });
        AmbrelStartup::tellUnreadSettings(settings, why);
        QCOMPARE(boxes.size(), 1);
        const QString told = boxes.first();
        QVERIFY2(told.startsWith(QCoreApplication::translate("AmbrelStartup", "Settings not read") + "|"),
                 qPrintable(told));
        QCOMPARE(told.count(QDir::toNativeSeparators(settings)), 1);
        QVERIFY2(!told.contains(colleagues), qPrintable(told));
        QVERIFY2(told.contains(remedy), qPrintable(told));
        if (planted == "own unreadable file") {
            // Not the advice to take it away, which would lose the settings.
            QVERIFY2(!told.contains(QCoreApplication::translate(
                         "AmbrelStartup",
                         "Once it is removed or renamed, the next change of a setting writes a new settings file.")),
                     qPrintable(told));
            QVERIFY2(!told.contains(text("Remove it or rename it.")), qPrintable(told));
        }
    }

    void languageScan_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("chosen");
        const QByteArray head("<?xml version=\"1.0\"?>\n<CorvaneSettings>\n    ");
        QTest::newRow("ru_RU") << head + "<Language>ru_RU</Language>\n</CorvaneSettings>\n"
                               << "ru_RU";
        QTest::newRow("en_US") << head + "<Language>en_US</Language>\n</CorvaneSettings>\n"
                               << "en_US";
        QTest::newRow("de_DE: no translations") << head + "<Language>de_DE</Language>\n"
                                                << "xx_XX";
        QTest::newRow("english: 7 characters") << head + "<Language>english</Language>\n"
                                               << "xx_XX";
        QTest::newRow("enUS_: no such code") << head + "<Language>enUS_</Language>\n"
                                             << "xx_XX";
        QTest::newRow("no </, more than 5 characters") << head + "<Language>ru_RU\n"
                                                       << "xx_XX";
        QTest::newRow("no </, exactly 5 characters") << head + "<Language>ru_RU"
                                                     << "ru_RU";
        QTest::newRow("file begins with <Language>") << QByteArray("<Language>ru_RU</Language>\n") << "xx_XX";
        QTest::newRow("first element counts") << head + "<Language>english</Language><Language>ru_RU</Language>"
                                              << "xx_XX";
        QTest::newRow("no element") << head + "</CorvaneSettings>\n"
                                    << "xx_XX";
        QTest::newRow("UTF-8 before") << head + "<FavoriteDevice>Пульс</FavoriteDevice><Language>ru_RU</Language>"
                                      << "ru_RU";
    }
    void languageScan()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(AmbrelStartup::scanLanguage(path, "xx_XX"), chosen);
    }

    void languageScanWithoutFile()
    {
        QTemporaryDir dir;
        QCOMPARE(AmbrelStartup::scanLanguage(dir.filePath("Settings.xml"), "de_DE"), QStringLiteral("de_DE"));
        QCOMPARE(AmbrelStartup::scanLanguage(dir.path(), "de_DE"), QStringLiteral("de_DE")); // a folder
    }

    // The version is drawn right-aligned in the band 52 px inside the right
    // edge and 65 to 84 px above the bottom, and nowhere else.
    void splash()
    {
        krtest::installLook();
        const QImage plain = QPixmap(":/Images/ambrel-splash.png").toImage();
        QCOMPARE(plain.size(), QSize(500, 300));
        const QImage drawn = AmbrelStartup::splashPixmap().toImage();
        QCOMPARE(drawn.size(), plain.size());
        QRect changed;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != plain.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        QVERIFY(!changed.isEmpty());
        QVERIFY2(changed.right() <= 500 - 53 && changed.right() >= 500 - 53 - 3,
                 qPrintable(QStringLiteral("right edge %1").arg(changed.right())));
        QVERIFY2(changed.top() >= 300 - 84 && changed.bottom() <= 300 - 65,
                 qPrintable(QStringLiteral("rows %1..%2").arg(changed.top()).arg(changed.bottom())));
        // Wide enough for the version text, drawn in the light grey.
        QVERIFY(changed.width() >= QFontMetrics(QApplication::font()).horizontalAdvance(AppHelper::appVersion(true)) - 2);
        bool grey = false;
        for (int y = changed.top(); y <= changed.bottom() && !grey; ++y)
            for (int x = changed.left(); x <= changed.right() && !grey; ++x)
                grey = drawn.pixelColor(x, y) == QColor("#CCCCCC");
        QVERIFY(grey);
        QDir().mkpath(krtest::screenshotDir());
        QVERIFY(drawn.save(krtest::screenshotDir() + "/splash.png"));
    }
};

KR_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
