// The program's start: folders, the language scan of the settings file, the
// language kept by the first save, and the splash picture.

#include "FakeBle.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "app/AmbrelStartup.h"
#include "app/CorvaneModel.h"
#include "app/FontableWidget.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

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
