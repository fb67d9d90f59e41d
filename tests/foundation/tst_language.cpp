/*
 * Tests the language layer: which language is chosen for a requested code, the system's and the
 * known ones; texts translated without installing anything; the installed translators that
 * setLanguage swaps, together with Qt's own catalogue; and the error texts of FileUtilities and
 * the safe open in each language. The installed language is process-wide state shared by every
 * slot, so slots that change it restore en_US through a scope guard or a closing setLanguage call.
 * QtTest runs the slots in declaration order, and the first tests rely on that: they still see no
 * language installed at all. The settings file read by AutoDetectLanguage is probed last,
 * including a pipe standing at its name.
 */
#include "KrAccounts.h"
#include "KrPlanted.h"
#include "KrTest.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before any slot calls setLanguage, which is why currentLanguage is still empty at its
    // end.
    void translationFilesAreInTheResources()
    {
        QCOMPARE(LanguageContext::availableLanguages(), QList<QString>({"en_US", "ru_RU"}));
        QVERIFY(LanguageContext::hasLanguage("ru_RU"));
        // hasLanguage accepts only the underscore spelling, although translate below still answers
        // for "ru-RU".
        QVERIFY(!LanguageContext::hasLanguage("ru-RU"));
        QVERIFY(!LanguageContext::hasLanguage("de_DE"));
        QVERIFY(QFile::exists(":/translations/krbase_ru_RU.qm"));
        QVERIFY(QFile::exists(":/translations/ambrel_ru_RU.qm"));
        QVERIFY(LanguageContext::currentLanguage().isEmpty());
    }

    void languageCode_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        // Whatever comes before the code, folder or file name prefix, is dropped; a path with no
        // room for a code comes back unchanged.
        QTest::newRow("resource") << ":/translations/krbase_ru_RU.qm" << "ru_RU";
        QTest::newRow("any prefix") << "/x/y/whatever_en_US.qm" << "en_US";
        QTest::newRow("short path") << "ab.qm" << "ab.qm";
    }
    void languageCode()
    {
        QFETCH(QString, path);
        QTEST(LanguageContext::languageCode(path), "code");
    }

    void fallbackChain_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("chosen");
        const QStringList both{"ru_RU", "en_US"};
        // Order traced by these rows: the requested code if known, then the system's, then "en-EN"
        // if known, then the first known code in sorted order. For example, de_DE and C are both
        // unknown, and en_US sorts before ru_RU, so en_US is chosen.
        QTest::newRow("known code") << "ru_RU" << "en_US" << both << "ru_RU";
        QTest::newRow("unknown code, system known") << "de_DE" << "ru_RU" << both << "ru_RU";
        QTest::newRow("unknown code, C locale") << "de_DE" << "C" << both << "en_US";
        QTest::newRow("other spelling is unknown") << "ru-RU" << "de_AT" << both << "en_US";
        QTest::newRow("empty code") << "" << "fr_FR" << both << "en_US";
        QTest::newRow("en-EN before the first code") << "de_DE" << "C" << QStringList({"ru_RU", "en-EN"}) << "en-EN";
        QTest::newRow("first code in sorted order") << "de_DE" << "C" << QStringList({"ru_RU", "fr_FR"}) << "fr_FR";
        // With nothing known there is nothing to choose, even for a code that would otherwise
        // match, so the result is empty.
        QTest::newRow("nothing known") << "ru_RU" << "ru_RU" << QStringList() << "";
    }
    void fallbackChain()
    {
        QFETCH(QString, code);
        QFETCH(QString, system);
        QFETCH(QStringList, known);
        QTEST(LanguageContext::chooseLanguage(code, system, known), "chosen");
    }

    void translateWithoutInstalling()
    {
        QCOMPARE(LanguageContext::translate("Generic", "Cancel", "ru-RU"), QString::fromUtf8("Отмена"));
        QCOMPARE(LanguageContext::translate("Generic", "Not now", "ru_RU"), QString::fromUtf8("Не сейчас"));
        // en-EN has no translation file, so the source text comes back and a debug line is
        // printed; ignoreMessage also makes the test fail if that line is not printed.
        QTest::ignoreMessage(QtDebugMsg, "lang not found");
        QCOMPARE(LanguageContext::translate("Generic", "Cancel", "en-EN"), QString("Cancel"));
        QTest::ignoreMessage(QtDebugMsg, "No translation found for \"Generic\" \"Unheard of\"");
        QCOMPARE(LanguageContext::translate("Generic", "Unheard of", "ru_RU"), QString("Unheard of"));
        // Nothing was installed by translating.
        QCOMPARE(QCoreApplication::translate("Generic", "Cancel"), QString("Cancel"));
        // Like the first slot, this one runs before any setLanguage call, so no language should
        // have been installed by translate.
        QVERIFY(LanguageContext::currentLanguage().isEmpty());

        // The "" key holds the source text; a language enters the map only where its file has an
        // entry, so an unheard-of text yields the "" key alone.
        const QMap<QString, QString> all = LanguageContext::multilingualTranslate("Cancel", "Generic");
        QCOMPARE(all, (QMap<QString, QString>{{"", "Cancel"}, {"en_US", "Cancel"}, {"ru_RU", QString::fromUtf8("Отмена")}}));
        QCOMPARE(LanguageContext::multilingualTranslate("Unheard of", "Generic"), (QMap<QString, QString>{{"", "Unheard of"}}));
    }

    void setLanguageFallsBackOnAnUnknownCode()
    {
        // The system language when it has files, else the first language.
        const QString expected = LanguageContext::systemLanguage() == "ru_RU" ? "ru_RU" : "en_US";
        QCOMPARE(LanguageContext::setLanguage("de_DE"), expected);
        QCOMPARE(LanguageContext::currentLanguage(), expected);
    }

    void setLanguageRussianTranslatesGenericTexts()
    {
        // Installing ru_RU loads both the base file ("Hz") and the program's file ("Not now"), as
        // the comments on the next lines mark.
        QCOMPARE(LanguageContext::setLanguage("ru_RU"), QString("ru_RU"));
        QCOMPARE(QCoreApplication::translate("Generic", "Cancel"), QString::fromUtf8("Отмена"));
        QCOMPARE(QCoreApplication::translate("Generic", "Hz"), QString::fromUtf8("Гц"));       // base file
        QCOMPARE(QCoreApplication::translate("Generic", "Not now"), QString::fromUtf8("Не сейчас")); // program file
        QCOMPARE(LanguageContext::currentLanguage(), QString("ru_RU"));

        // File sizes carry the Russian units.
        QTemporaryDir dir;
        const QString path = dir.filePath("size.bin");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(0));
        f.close();
        // Zero bytes is shown without decimals.
        QCOMPARE(FileUtilities::filesizeNice(path), QString::fromUtf8("0 Б"));
        // Units step by 1024 with two decimals: 1536 / 1024 = 1.50 Kb, 1048577 is one byte over 1
        // MiB and rounds to 1.00 Mb, and 2^31 is 2.00 Gb.
        const QList<QPair<qint64, QString>> sizes{{1536, QString::fromUtf8("1.50 Кб")},
                                                  {1048577, QString::fromUtf8("1.00 Мб")},
                                                  {qint64(1) << 31, QString::fromUtf8("2.00 Гб")}};
        for (const auto &size : sizes) {
            QVERIFY(QFile::resize(path, size.first)); // sparse: no disk space used
            QCOMPARE(FileUtilities::filesizeNice(path), size.second);
        }
        QCOMPARE(QCoreApplication::translate("Filesize", "TB"), QString::fromUtf8("Тб"));
    }

    void switchingBackLeavesNoTextOfTheOtherLanguage()
    {
        // Sampling rate texts of the record reader have no English entry: only a
        // Russian translator left installed would still answer them.
        QCOMPARE(LanguageContext::setLanguage("ru_RU"), QString("ru_RU"));
        QVERIFY(QCoreApplication::translate("EDFReader", "Sampling rate") != QString("Sampling rate"));
        QCOMPARE(LanguageContext::setLanguage("en_US"), QString("en_US"));
        QCOMPARE(QCoreApplication::translate("EDFReader", "Sampling rate"), QString("Sampling rate"));
        QCOMPARE(QCoreApplication::translate("Generic", "Cancel"), QString("Cancel"));
        QCOMPARE(LanguageContext::setLanguage("ru_RU"), QString("ru_RU"));
        QCOMPARE(QCoreApplication::translate("Generic", "Cancel"), QString::fromUtf8("Отмена"));
        // Leaves English installed so the slots that follow start from it.
        LanguageContext::setLanguage("en_US");
    }

    // Qt's own catalogue comes with each language the program installs,
    // whatever the system speaks: Qt's standard buttons and file dialogs in
    // the program's language, and gone again with it. Where the catalogue
    // is missing, Qt's texts stay English (a debug line says so) and the
    // program's own are translated all the same.
    void qtCatalogueFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("before");  // the language installed first
        QTest::addColumn<bool>("installed");  // Qt's catalogue in its folder
        QTest::addColumn<QString>("button");  // QPlatformTheme "Cancel"
        QTest::addColumn<QString>("label");   // QFileDialog "Look in:"
        QTest::addColumn<QString>("generic"); // the program's own "Cancel"
        QTest::newRow("Russian after English") << "ru_RU"
                                               << "en_US" << true << QString::fromUtf8("Отмена")
                                               << QString::fromUtf8("Перейти к:") << QString::fromUtf8("Отмена");
        QTest::newRow("English after Russian") << "en_US"
                                               << "ru_RU" << true << "Cancel"
                                               << "Look in:"
                                               << "Cancel";
        QTest::newRow("Russian, Qt's catalogue missing") << "ru_RU"
                                                         << "en_US" << false << "Cancel"
                                                         << "Look in:" << QString::fromUtf8("Отмена");
    }
    void qtCatalogueFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, before);
        QFETCH(bool, installed);
        QTemporaryDir empty;
        // Without the catalogue, the folder is an empty temporary one, so no qtbase file can be
        // found in it.
        const QString folder = installed ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : empty.path();
        // The rows that expect Russian Qt texts need qtbase_ru.qm in Qt's translations folder, so
        // its absence is reported as a setup failure.
        QVERIFY2(!installed || QFile::exists(folder + "/qtbase_ru.qm"),
                 "Qt's translations are not installed: run tools/install-deps.sh");
        // Resets the catalogues and the language even when a comparison fails, so later slots do
        // not meet Russian Qt texts.
        const auto restore = qScopeGuard([] {
            LanguageContext::setQtCatalogues(QString(), {});
            LanguageContext::setLanguage("en_US");
        });
        QCOMPARE(LanguageContext::setLanguage(before), before);
        if (!installed) {
            // One debug line is expected per code: setQtCatalogues meets the language already set,
            // and the setLanguage call that follows meets the new one.
            for (const QString &code : {before, language})
                QTest::ignoreMessage(QtDebugMsg, qPrintable("No Qt translation qtbase_" + code + " in " + folder +
                                                            " - Qt's own texts stay in English"));
        }
        LanguageContext::setQtCatalogues(folder, {"qtbase"});
        QCOMPARE(LanguageContext::setLanguage(language), language);
        QTEST(QCoreApplication::translate("QPlatformTheme", "Cancel"), "button");
        QTEST(QCoreApplication::translate("QFileDialog", "Look in:"), "label");
        QTEST(QCoreApplication::translate("Generic", "Cancel"), "generic");
    }

    // The errors a user meets with files, in the program's language: in
    // English the system's own words (whatever language the system
    // speaks), in Russian the program's; any other error in the system's;
    // no error number (zero or less) as such.
    void systemTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        // Each row holds the expected English and Russian words for one errno value.
        const auto row = [](const char *name, int code, const char *english, const char *russian) {
            QTest::newRow(name) << code << QString::fromUtf8(english) << QString::fromUtf8(russian);
        };
        row("EACCES", EACCES, "Permission denied", "Нет прав доступа");
        row("EPERM", EPERM, "Operation not permitted", "Нет прав на это действие");
        row("ENOSPC", ENOSPC, "No space left on device", "На диске не осталось места");
        row("EDQUOT", EDQUOT, "Disk quota exceeded", "Превышена квота на диске");
        row("EROFS", EROFS, "Read-only file system", "Диск доступен только для чтения");
        row("ENOENT", ENOENT, "No such file or directory", "Нет такого файла или папки");
        row("EISDIR", EISDIR, "Is a directory", "Это папка");
        row("ENOTDIR", ENOTDIR, "Not a directory", "Часть пути не является папкой");
        row("ELOOP", ELOOP, "Too many levels of symbolic links",
            "На пути символическая ссылка, по которой программа не переходит, или ссылки замкнуты в круг");
        row("EBUSY", EBUSY, "Device or resource busy", "Занято системой или другой программой");
        row("EIO", EIO, "Input/output error", "Ошибка ввода-вывода: диск не удалось прочитать или записать");
        row("EEXIST", EEXIST, "File exists", "Файл или папка с таким именем уже существует");
        row("ENAMETOOLONG", ENAMETOOLONG, "File name too long", "Слишком длинное имя файла");
        row("EFBIG", EFBIG, "File too large", "Файл слишком велик");
        // ENOEXEC has no text of the program's own, so both languages fall back to the system's
        // words.
        QTest::newRow("another error: the system's words")
            << int(ENOEXEC) << qt_error_string(ENOEXEC) << qt_error_string(ENOEXEC);
        // No error number: the same words whatever errno holds (a full disk
        // here), never that.
        row("no error number: -1", -1, "Unknown error", "Неизвестная ошибка");
        row("no error number: 0", 0, "Unknown error", "Неизвестная ошибка");
        row("no error number: a library's -6", -6, "Unknown error", "Неизвестная ошибка");
    }
    void systemTexts()
    {
        QFETCH(int, code);
        const auto english = qScopeGuard([] { LanguageContext::setLanguage("en_US"); });
        QCOMPARE(LanguageContext::setLanguage("en_US"), QString("en_US"));
        // errno is set to a different error first, so a match proves systemText reads the code it
        // is given and never errno, including for codes of zero or less.
        errno = ENOSPC;
        QTEST(FileUtilities::systemText(code), "english");
        QCOMPARE(LanguageContext::setLanguage("ru_RU"), QString("ru_RU"));
        errno = ENOSPC;
        QTEST(FileUtilities::systemText(code), "russian");
    }

    // A file's failed operation says why in the program's words too.
    void fileErrorsInTheProgramsWords()
    {
        const auto english = qScopeGuard([] { LanguageContext::setLanguage("en_US"); });
        QCOMPARE(LanguageContext::setLanguage("ru_RU"), QString("ru_RU"));
        QTemporaryDir dir;
        QFile missing(dir.filePath("missing.txt"));
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QCOMPARE(FileUtilities::systemText(missing), QString::fromUtf8("Нет такого файла или папки"));
        QFile folder(dir.path());
        // A folder cannot be opened for writing, which gives EISDIR.
        QVERIFY(!folder.open(QIODevice::WriteOnly));
        QCOMPARE(FileUtilities::systemText(folder), QString::fromUtf8("Это папка"));
        QFile full(dir.filePath("full.bin"));
        // Unbuffered, so each write goes straight to the system call, where the file size limit
        // applies.
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        {
            // The limit holds only inside this block; an 8-byte write over a limit of 4 fails, and
            // the file keeps the reason (too large) for systemText.
            krtest::FileSizeLimit limit(4);
            QVERIFY(limit.isActive());
            QVERIFY(!FileUtilities::writeWhole(full, "12345678", 8));
        }
        QCOMPARE(FileUtilities::systemText(full), QString::fromUtf8("Файл слишком велик"));
        // A text that is no system error's stays as it is.
        QFile unopened;
        QVERIFY(!unopened.open(QIODevice::ReadOnly));
        QCOMPARE(FileUtilities::systemText(unopened), unopened.errorString());
    }

    // What the safe open says when it refuses a file, in Russian: the
    // reason and the system's words, the path the only Latin letters left.
    void safeOpenReasonsInRussian_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("writing");
        for (const bool writing : {false, true}) {
            const char *how = writing ? ", written" : ", read";
            // Every planted kind is tried both for reading and for writing.
            for (const krtest::Planted kind : krtest::allPlanted())
                QTest::newRow(qPrintable(QString::fromLatin1(krtest::describe(kind)) + how))
                    << QString::fromLatin1(krtest::describe(kind)) << writing;
            QTest::newRow(qPrintable(QStringLiteral("a missing file") + how)) << "missing" << writing;
            QTest::newRow(qPrintable(QStringLiteral("a colleague's file without permission") + how))
                << "no permission" << writing;
        }
        // Only reading is tried here, since the size check belongs to readWholeFile.
        QTest::newRow("a settings file larger than any") << "too large" << false;
    }
    void safeOpenReasonsInRussian()
    {
        QFETCH(QString, setup);
        QFETCH(bool, writing);
        const auto english = qScopeGuard([] { LanguageContext::setLanguage("en_US"); });
        QCOMPARE(LanguageContext::setLanguage("ru_RU"), QString("ru_RU"));
        QTemporaryDir dir;
        // QTemporaryDir creates its folder with 0700, which would stop the colleague at the folder
        // itself rather than at the file.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString path = dir.filePath("Settings.xml");
        const QString own = dir.filePath("own.xml");
        QVERIFY(krtest::putBytes(own, "<S/>"));
        QString error;
        if (setup == QLatin1String("no permission")) {
            QVERIFY(krtest::putBytes(path, "<S/>"));
            // Mode 0600 leaves the colleague no right to read or write the file.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
            QByteArray said;
            // The lambda runs as the colleague; its reason is written to the pipe, collected into
            // said, and its result becomes the exit code checked below.
            const int code = krtest::runAs(
                krtest::kColleague,
                [&path, writing](int out) {
                    QString reason;
                    const int fd = writing ? FileUtilities::openForWriting(path, O_WRONLY, &reason)
                                           : FileUtilities::openForReading(path, &reason);
                    if (fd >= 0)
                        ::close(fd);
                    return krtest::writeText(out, reason) ? 0 : 1;
                },
                &said);
            QCOMPARE(code, 0);
            error = QString::fromUtf8(said);
        } else if (setup == QLatin1String("too large")) {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // 40 << 20 bytes is 40 MiB, and the row expects readWholeFile to refuse a settings
            // file of that size.
            QVERIFY(big.resize(qint64(40) << 20)); // sparse: no disk space used
            big.close();
            QByteArray bytes;
            QVERIFY(!FileUtilities::readWholeFile(path, &bytes, &error));
        } else {
            if (setup != QLatin1String("missing")) {
                bool planted = false;
                // The setup string is matched back to its planted kind by its description; plant
                // places that kind at the path, using own as its other file.
                for (const krtest::Planted kind : krtest::allPlanted()) {
                    if (setup == QLatin1String(krtest::describe(kind)))
                        planted = krtest::plant(kind, path, own);
                }
                QVERIFY(planted);
            }
            const int fd = writing ? FileUtilities::openForWriting(path, O_WRONLY, &error)
                                   : FileUtilities::openForReading(path, &error);
            if (fd >= 0)
                ::close(fd);
            QVERIFY(fd < 0);
        }
        const QString shown = QDir::toNativeSeparators(path);
        // The path must appear exactly once, in native form; once it is removed, no Latin letter
        // may remain, so the reason and the system's words are both in Russian.
        QCOMPARE(error.count(shown), 1);
        QString words = error;
        words.remove(shown);
        QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(error));
    }

    void autoDetect_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // Without a usable setting, the detection answers ru_RU for any Russian system language
        // and en_US otherwise.
        const QString system = LanguageContext::systemLanguage().startsWith("ru") ? "ru_RU" : "en_US";
        QTest::newRow("english") << QByteArray("<S>\n    <Language>en_US</Language>\n</S>") << "en_US";
        QTest::newRow("russian") << QByteArray("<S>\n    <Language>ru_RU</Language>\n</S>") << "ru_RU";
        // With both tags present, en_US is chosen even though it comes second.
        QTest::newRow("both: english wins") << QByteArray("<Language>ru_RU</Language><Language>en_US</Language>") << "en_US";
        QTest::newRow("other language") << QByteArray("<Language>de_DE</Language>") << system;
        QTest::newRow("no file") << QByteArray() << system;
    }
    void autoDetect()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.xml");
        // A null array means no file is written at all, which differs from an empty file.
        if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QTEST(LanguageContext::AutoDetectLanguage(path), "expected");
    }

    // Another program's pipe at the settings file's name is not waited on:
    // the language is the system's, at once.
    void autoDetectWaitsOnNoPipe()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.xml");
        // Opening a FIFO for reading blocks until a writer appears, so the detection runs in a
        // child process with a 10000 ms limit rather than in the test itself.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        QByteArray answer;
        const int code = krtest::runAs(
            ::geteuid(),
            [&path](int out) { return krtest::writeText(out, LanguageContext::AutoDetectLanguage(path)) ? 0 : 1; },
            &answer, 10000);
        QVERIFY2(code == 0, "the language was not found within 10 s");
        QCOMPARE(QString::fromUtf8(answer), LanguageContext::systemLanguage().startsWith("ru") ? "ru_RU" : "en_US");
    }
};

KR_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
