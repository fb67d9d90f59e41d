// The program's start: folders, the language scan of the settings file, the
// language kept by the first save, and the splash picture.

#include "FakeBle.h"
#include "KrLockHolder.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "app/AmbrelStartup.h"
#include "app/CorvaneModel.h"
#include "app/FontableWidget.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "platform/Platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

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

    // A second start while another copy of the program works on the same
    // data folder (a child process holds the folder's lock as a running
    // program does): a message says so and nothing is made, no model, no
    // settings, no records folder; once the other copy has ended, the start
    // goes ahead.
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
            krtest::LockHolder other(AmbrelStartup::instanceLockPath(data));
            QVERIFY(other.isHeld());
            AmbrelStartup startup;
            QVERIFY(!startup.start());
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
            QStringList after = QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            after.removeOne(".ambrel.lock");
            QStringList expected = before;
            expected.removeOne(".ambrel.lock");
            QCOMPARE(after, expected);
        }
        AmbrelStartup startup;
        std::unique_ptr<CorvaneModel> model(startup.start());
        QVERIFY(model);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(QDir(data + "Records").exists());
        // While it runs, another start is refused.
        {
            AmbrelStartup second;
            QVERIFY(!second.start());
            QCOMPARE(boxes.size(), 2);
        }
        AppHelper::setDialogAnswerer({});
        startup.finishSplash(nullptr);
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
        auto old = std::make_unique<krtest::LockHolder>(AmbrelStartup::instanceLockPath(data));
        QVERIFY(old->isHeld());
        qputenv(AmbrelStartup::restartVariable, QByteArray::number(old->child()));
        std::thread ending([&old] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            old->release();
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
