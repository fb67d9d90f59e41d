// The about page: the change log filtered to the interface language, the
// birthday balloon, the manual found beside the program, the contact links,
// and its look with a new version offered.

#include "KrTest.h"
#include "KrUiTest.h"
#include "ShellTestSupport.h"
#include "VersionTestServer.h"

#include "app/pages/AboutAppWidget.h"
#include "app/pages/PageAbout.h"
#include "app/version/NewVersionChecker.h"
#include "app/version/VersionChecker.h"
#include "app/window/CorvaneMainMenu.h"
#include "app/window/CorvaneMainWindow.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Reads the change log bundled as a Qt resource. If the open fails it returns an empty string, so
// later comparisons run against empty text instead of failing here.
QString resourceChangeLog()
{
    QFile file(":/Ambrel-CHANGELOG.txt");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// True when any character lies in the Cyrillic block U+0400 to U+04FF. This tells the Russian
// items of the change log from the English ones.
bool hasCyrillic(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x400 && c.unicode() <= 0x4FF)
            return true;
    return false;
}

// Two of these birth dates share month and day but differ in year, so one day marks two names at
// once. One name starts with a lower-case letter, which lets the sort-order check see upper case
// placed first.
QMap<QString, QDateTime> developers()
{
    return {{"anna Example", QDateTime(QDate(1984, 3, 14), QTime(0, 0))},
            {"Boris Sample", QDateTime(QDate(1979, 7, 2), QTime(0, 0))},
            {"Clara Placeholder", QDateTime(QDate(1991, 3, 14), QTime(0, 0))}};
}

// The widget has no parent, so the caller owns it; the tests hold it in a unique_ptr. The defaults
// give one web link and no manual link.
AboutAppWidget *aboutWidget(const QList<QString> &links = {"https://www.example.org"},
                            const QString &manualLink = QString())
{
    return new AboutAppWidget("Org", links, manualLink, QString(), developers(), false, nullptr);
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    // The look and the shell test setup are installed once, before any widget of the run is built.
    void initTestCase()
    {
        krtest::installLook();
        krtest::startShellTest();
    }

    // Resets the static hooks the tests change: the manual folder, the clock behind today and the
    // language. Without this, one data row's fixed day, folder or language would carry into the
    // next row or test.
    void cleanup()
    {
        AboutAppWidget::applicationFolder.clear();
        AboutAppWidget::today = []() { return QDate::currentDate(); };
        LanguageContext::setLanguage("en_US");
    }

    // The about page in the window, the new-version buttons shown by the
    // test service.
    // (Before the tests that switch the language: the translators of a language
    // once installed stay installed in this process.)
    void screenshotAbout()
    {
        // A local service offering a version. The checker reaches it through the static baseUrl,
        // which this test clears at its end so later tests do not check against it.
        VersionTestServer server;
        server.offer("9.9.9");
        VersionChecker::baseUrl = server.endpoint();
        // A day whose month and day match two developers, so the screenshot also shows the
        // birthday balloons.
        AboutAppWidget::today = []() { return QDate(2031, 3, 14); };
        krtest::ShellRig rig;
        // Checking runs already (since the first button of this test run,
        // without an endpoint then): ask now.
        VersionChecker::FindNewVersionAsync();
        // Opens the about page through the menu, as a user would.
        rig.window->menu()->selectPage(rig.window->aboutPage());
        NewVersionButton *onPage = rig.window->aboutPage()->aboutWidget()->newVersionButton();
        // QTRY_VERIFY polls because the service answers asynchronously. Both the page's button and
        // the window's own button must show the offer.
        QTRY_VERIFY(onPage->isOffered());
        QTRY_VERIFY(rig.window->newVersionButton()->isOffered());
        // Waits until the window reaches its full width of 1920 pixels, so the screenshots have a
        // stable size.
        QTRY_COMPARE(rig.window->width(), 1920);
        QVERIFY(onPage->button()->isVisible());
        QVERIFY(krtest::saveScreenshots(rig.window, "main-about"));
        VersionChecker::baseUrl.clear();
    }

    // Each row is a language, a raw log and the exact filtered text. The English row shows the
    // rule: the own-language tags go together with one newline after each, while a foreign block
    // goes with its contents but keeps the newline after it. For example, "</en-EN>\n\n" leaves a
    // single "\n".
    void changeLogFilter_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString log = "2.8.0 (2024-02-12)\n<ru-RU>\n+ Новое\n</ru-RU>\n<en-EN>\n+ New\n</en-EN>\n\n"
                            "2.7.0 (2023-10-03)\n<ru-RU>\n+ Старое\n</ru-RU>\n<en-EN>\n+ Old\n</en-EN>\n";
        QTest::newRow("English") << "en_US" << log << "2.8.0 (2024-02-12)\n\n+ New\n\n2.7.0 (2023-10-03)\n\n+ Old\n";
        QTest::newRow("Russian") << "ru_RU" << log
                                 << "2.8.0 (2024-02-12)\n+ Новое\n\n\n2.7.0 (2023-10-03)\n+ Старое\n\n";
        // Any tag other than the current language's, here a German tag and a bare "<en>", is
        // removed together with its text.
        QTest::newRow("unknown tag goes with its text") << "en_US"
                                                        << "1.0\n<de-DE>\n+ Neu\n</de-DE>\n<en>\n+ New\n</en>\n"
                                                        << "1.0\n\n+ New\n";
        // The own-language tag must match exactly, case included, so "<EN-en>" counts as foreign
        // and its item is dropped.
        QTest::newRow("tags match with their case") << "en_US"
                                                    << "1.0\n<EN-en>\n+ x\n</EN-en>\n"
                                                    << "1.0\n\n";
        // For Russian the underscore form is accepted too, and the spaces beside the tags go with
        // them.
        QTest::newRow("Russian with an underscore") << "ru_RU"
                                                    << "<ru_RU> + a </ru_RU>"
                                                    << "+ a";
        // A '<' with no closing '>' stops the filtering, and everything from there on stays as
        // written.
        QTest::newRow("missing >: the rest stays") << "en_US"
                                                   << "<en-EN>\n+ a\n</en-EN>\n<ru-RU\n+ b"
                                                   << "+ a\n<ru-RU\n+ b";
        // An opening tag with no closing tag is left in the text, and its items are kept.
        QTest::newRow("missing closing tag: skipped") << "en_US"
                                                      << "<ru-RU>\n+ b\n<en-EN>\n+ a\n</en-EN>"
                                                      << "<ru-RU>\n+ b\n+ a";
        // Identical blocks are removed at every occurrence, so only the text between and after
        // them remains.
        QTest::newRow("a block repeated is replaced everywhere") << "ru_RU"
                                                                 << "<x>y</x>1<x>y</x>2"
                                                                 << "12";
        QTest::newRow("no tags") << "en_US"
                                 << "+ plain < text"
                                 << "+ plain < text";
    }

    // Calls the static filter directly, without building a widget.
    void changeLogFilter()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(AboutAppWidget::filterChangeLog(text, language), shown);
    }

    // The program's own change log: its newest entry is the program's
    // version, and each language shows only its own items.
    void programChangeLog()
    {
        const QString log = resourceChangeLog();
        // The newest entry must start with the application version. When this test binary has no
        // version set, a fixed version prefix is expected instead.
        QVERIFY(log.startsWith(QCoreApplication::applicationVersion().isEmpty()
                                   ? QStringLiteral("2.8.0 (")
                                   : QCoreApplication::applicationVersion() + " ("));
        const QString english = AboutAppWidget::filterChangeLog(log, "en_US");
        const QString russian = AboutAppWidget::filterChangeLog(log, "ru_RU");
        // No tag or stray angle bracket survives in either language.
        QVERIFY(!english.contains('<') && !russian.contains('<'));
        QVERIFY(!hasCyrillic(english));
        QVERIFY(hasCyrillic(russian));
        // "+ The" begins English items only, so its absence shows that no English item reached the
        // Russian text.
        QVERIFY(!russian.contains("+ The"));
        // Both languages hold the same number of items, so every entry has both translations.
        QCOMPARE(english.count("+ "), russian.count("+ "));
        // Counts whole lines shaped as "x.y.z (yyyy-mm-dd)". The filtered English log must hold
        // exactly three such version headings.
        QCOMPARE(english.count(QRegularExpression("^\\d+\\.\\d+\\.\\d+ \\(\\d{4}-\\d\\d-\\d\\d\\)$",
                                                  QRegularExpression::MultilineOption)),
                 3);
    }

    // The dialog shows the log filtered once per run: a second opening, even
    // in another language, shows the same text.
    void changeLogDialog()
    {
        std::unique_ptr<AboutAppWidget> about(aboutWidget());
        QVERIFY(about->changeLogButton());
        // The dialog is created on demand, and the caller owns it.
        std::unique_ptr<QDialog> first(about->createChangeLogDialog());
        auto *label = first->findChild<QLabel *>("changeLogText");
        QVERIFY(label);
        // The label shows the bundled log filtered for English, the language set by cleanup.
        QCOMPARE(label->text(), AboutAppWidget::filterChangeLog(resourceChangeLog(), "en_US"));
        // Plain text format, so any angle brackets left in the log are shown literally rather than
        // read as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(first->isModal());
        // Sized to its hint before showing, so the screenshot has the dialog's natural size.
        first->resize(first->sizeHint());
        first->show();
        QVERIFY(krtest::saveScreenshots(first.get(), "changelog-en"));

        // The language switches only after the first dialog exists. The second dialog must still
        // show the English text, because the filtered text is kept from the first creation.
        LanguageContext::setLanguage("ru_RU");
        std::unique_ptr<QDialog> second(about->createChangeLogDialog());
        QCOMPARE(second->findChild<QLabel *>("changeLogText")->text(), label->text());
    }

    // The balloon marks the developers whose month and day are today's.
    void birthdayBalloon_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("two birthdays") << QDate(2031, 3, 14) << QStringList{"Clara Placeholder", "anna Example"};
        QTest::newRow("one") << QDate(2031, 7, 2) << QStringList{"Boris Sample"};
        QTest::newRow("day before") << QDate(2031, 7, 1) << QStringList{};
        QTest::newRow("same day, other month") << QDate(2031, 4, 14) << QStringList{};
    }

    void birthdayBalloon()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, marked);
        // Captures the row's day by value, because the static hook outlives this function.
        AboutAppWidget::today = [today]() { return today; };
        std::unique_ptr<AboutAppWidget> about(aboutWidget());
        // The label is rich text with one developer per "<br/>"-separated line; empty pieces are
        // dropped.
        const QStringList lines = about->developersLabel()->text().split("<br/>", Qt::SkipEmptyParts);
        // Sorted with upper case first.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith("Boris Sample"));
        QVERIFY(lines[1].endsWith("Clara Placeholder"));
        QVERIFY(lines[2].endsWith("anna Example"));
        // The exact markup placed before a marked name.
        const QString balloon = "<img src=\":/icons/balloon.png\" width=\"10\" height=\"14\" title=\"" +
                                QString::fromUtf8("С днём рождения!") + "\" valign=\"middle\"> ";
        for (const QString &line : lines) {
            // Strips the balloon prefix from lines that start with markup, leaving the bare name.
            const QString name = line.mid(line.startsWith('<') ? balloon.size() : 0);
            // A line carries the balloon exactly when its name is in the row's list. This covers
            // both wrongly marked and missing marks.
            QCOMPARE(line.startsWith(balloon), marked.contains(name));
            // Apart from the leading image tag, no markup may wrap the name.
            QVERIFY(!line.mid(1).contains('<'));
        }
    }

    // The manual is a pdf beside the program: the one whose file name holds
    // the language, else the first; without one, the manual link; with
    // neither, no button.
    void manual_data()
    {
        QTest::addColumn<QStringList>("pdfs");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("manualLink");
        // A row's "chosen" value is empty when no manual button may exist.
        QTest::addColumn<QString>("chosen"); // file name, or the link
        QTest::newRow("none") << QStringList{} << "en_US"
                              << ""
                              << "";
        QTest::newRow("English among two") << QStringList{"Manual-ru.pdf", "Manual-en.pdf"} << "en_US"
                                           << ""
                                           << "Manual-en.pdf";
        QTest::newRow("Russian among two") << QStringList{"Manual-en.pdf", "Manual-ru.pdf"} << "ru_RU"
                                           << ""
                                           << "Manual-ru.pdf";
        QTest::newRow("no language: the first") << QStringList{"Guide.pdf"} << "ru_RU"
                                                << ""
                                                << "Guide.pdf";
        QTest::newRow("pdf wins over the link") << QStringList{"Guide.pdf"} << "en_US"
                                                << "https://www.example.org/manual"
                                                << "Guide.pdf";
        QTest::newRow("link") << QStringList{"notes.txt"} << "en_US"
                              << "https://www.example.org/manual"
                              << "https://www.example.org/manual";
    }

    void manual()
    {
        QFETCH(QStringList, pdfs);
        QFETCH(QString, language);
        QFETCH(QString, manualLink);
        QFETCH(QString, chosen);
        // The folder's own path holds both language prefixes: only file names count.
        QTemporaryDir dir(QDir::tempPath() + "/manuals-en-ru-XXXXXX");
        for (const QString &name : pdfs) {
            // Empty files are enough, since only the file names are examined.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The static folder where the widget looks for pdfs; cleanup clears it again.
        AboutAppWidget::applicationFolder = dir.path();
        LanguageContext::setLanguage(language);
        // Records the URLs the widget asks to open, instead of launching anything.
        krtest::RecordingLauncher launcher;
        // No web links are given, so the only button that can open a URL here is the manual
        // button.
        std::unique_ptr<AboutAppWidget> about(aboutWidget({}, manualLink));
        // The button exists exactly when a pdf or a manual link was found.
        QCOMPARE(about->manualButton() != nullptr, !chosen.isEmpty());
        if (chosen.isEmpty())
            return;
        about->manualButton()->click();
        QCOMPARE(launcher.opened.size(), 1);
        // A pdf is opened as a local file URL, and a link is opened as given.
        const QUrl expected = chosen.startsWith("https://") ? QUrl(chosen) : QUrl::fromLocalFile(dir.filePath(chosen));
        QCOMPARE(launcher.opened.first(), expected);
        // The button label follows the language set before the widget was built.
        QCOMPARE(about->manualButton()->text(), language == "ru_RU" ? QString::fromUtf8("Руководство") : "Manual");
    }

    // The e-mail address and the web links open through the desktop; a single
    // link gets no space before it.
    void contactLinks()
    {
        krtest::RecordingLauncher launcher;
        std::unique_ptr<AboutAppWidget> about(
            aboutWidget({"https://www.example.org", "https://partner.example.com/products/ambrel"}));
        QStringList texts;
        // Each contact button is named "linkButton" and must be flat. Clicking each one in order
        // builds the list of opened URLs compared below.
        for (QPushButton *button : about->findChildren<QPushButton *>("linkButton")) {
            texts << button->text();
            QVERIFY(button->isFlat());
            button->click();
        }
        // The e-mail address comes first, and the web links are shown without their scheme.
        QCOMPARE(texts, QStringList({"support@example.org", "www.example.org", "partner.example.com/products/ambrel"}));
        QCOMPARE(launcher.opened, QList<QUrl>({QUrl("mailto:support@example.org"), QUrl("https://www.example.org"),
                                               QUrl("https://partner.example.com/products/ambrel")}));
        // Counts spacer items exactly 10 pixels high across every layout of the widget.
        auto spacers = [](AboutAppWidget *widget) {
            int n = 0;
            for (QLayout *layout : widget->findChildren<QLayout *>())
                for (int i = 0; i < layout->count(); ++i)
                    if (layout->itemAt(i)->spacerItem() && layout->itemAt(i)->spacerItem()->sizeHint().height() == 10)
                        ++n;
            return n;
        };
        // Two links give exactly one such spacer, and a single link gives none.
        QCOMPARE(spacers(about.get()), 1);
        std::unique_ptr<AboutAppWidget> single(aboutWidget({"https://www.example.org"}));
        QCOMPARE(spacers(single.get()), 0);
    }

};

KR_TEST_MAIN(TestAbout)
#include "tst_about.moc"
