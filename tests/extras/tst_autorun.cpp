#include "KrTest.h"
#include "extras/helpers/AutorunHelper.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Entries are expected here under the program's file name plus ".desktop"; every test builds its
// entry path from this folder.
QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
}

// Makes an executable file at the path (folders included).
bool makeProgram(const QString &path)
{
    // mkpath creates every missing parent folder, so relative paths several folders deep (as in
    // the data rows) work.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The script only exits with status 0, so a desktop that started it would do nothing harmful.
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // Adds the owner's execute bit to the permissions the new file already has; the return value
    // is whether that succeeded.
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// What desktop-file-validate says about a file; "" when it is content.
QString validate(const QString &path)
{
    QProcess validator;
    // Merged channels let readAll collect the warnings the validator prints on stderr together
    // with stdout.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start("desktop-file-validate", {path});
    // A validator that hangs gives a readable complaint after 30 s instead of blocking the test.
    if (!validator.waitForFinished(30000))
        return "desktop-file-validate did not finish";
    const QString out = QString::fromLocal8Bit(validator.readAll()).trimmed();
    // Content means exit code 0 and no "error" anywhere in the output; otherwise the output comes
    // back with the code appended, for example "... (exit code 1)".
    return validator.exitCode() == 0 && !out.contains("error") ? QString() : out + " (exit code "
                                                                              + QString::number(validator.exitCode()) + ")";
}

// The Exec line as a desktop reads it: the string escapes first, then the
// quoting of the argument (the Desktop Entry rules).
QString execArgument(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Only the first line starting with "Exec=" is decoded; a file without one gives an empty
    // string.
    for (const QString &line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (!line.startsWith("Exec="))
            continue;
        QString value;
        const QString raw = line.mid(5);
        for (int i = 0; i < raw.size(); ++i) {
            // First pass, the string escapes: "\s" becomes a blank, "\n" a newline, "\t" a tab,
            // and any other escaped character stays as itself, so "\\" becomes "\". A backslash as
            // the last character is kept as it is.
            if (raw.at(i) == '\\' && i + 1 < raw.size()) {
                const QChar next = raw.at(++i);
                value += next == 's' ? QChar(' ') : next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next;
            } else {
                value += raw.at(i);
            }
        }
        // The whole value must be one double-quoted argument; otherwise the marked text returned
        // can never equal the program's absolute path.
        if (!value.startsWith('"') || !value.endsWith('"'))
            return "not quoted: " + value;
        QString argument;
        // Second pass, inside the quotes: a backslash makes the next character literal, and '%' is
        // dropped so that "%%" yields one '%'. For example the value "/opt/100%%/a\\b", quotes
        // included, gives /opt/100%/a\b.
        for (int i = 1; i < value.size() - 1; ++i) {
            if (value.at(i) == '\\')
                ++i;
            else if (value.at(i) == '%')
                ++i; // "%%" is one '%'
            argument += value.at(i);
        }
        return argument;
    }
    // No Exec line: an empty string, which never equals an absolute path.
    return QString();
}

} // namespace

class TestAutorun : public QObject
{
    Q_OBJECT
private slots:
    void entryWrittenAndRemoved_data()
    {
        QTest::addColumn<QString>("relativePath");
        // Each row is a program path relative to the temporary folder; its last component becomes
        // the entry's file name.
        QTest::newRow("plain") << "bin/ambrel";
        QTest::newRow("blanks and quotes") << "My Programs/it's \"best\"/run me";
        // Characters that a shell or the Exec field codes would interpret: the entry must still
        // start exactly this path.
        QTest::newRow("shell and field-code characters") << "opt/$HOME `x` 100%/back\\slash;&|<>*?#~()";
        QTest::newRow("non-ASCII") << QString::fromUtf8("программы/Амбрел");
    }
    void entryWrittenAndRemoved()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir dir;
        // The program lives in the temporary folder and goes away with it at the end of the test.
        const QString program = dir.filePath(relativePath);
        QVERIFY(makeProgram(program));
        const QString name = QFileInfo(program).fileName();
        const QString entry = autostartFolder() + "/" + name + ".desktop";

        AutorunHelper helper(program);
        QVERIFY(helper.isPathValid());
        // Before any entry of this name exists, isValid is false; foreignEntryIsNotOurs shows it
        // turning true for any entry of the same name, while isInAutoRun only holds for this
        // program's own entry.
        QVERIFY(!helper.isValid());
        QVERIFY(!helper.isInAutoRun());
        QVERIFY(helper.setInAutorun(true));
        QVERIFY(QFileInfo::exists(entry));
        QVERIFY(helper.isValid());
        QVERIFY(helper.isInAutoRun());
        QVERIFY(AutorunHelper::isAppInAutorun(program));
        // The stored value must be exactly the command string Platform builds for this program.
        QCOMPARE(helper.settingsValue().toString(), Platform::autostartCommand(program));

        // A desktop starts exactly this program from the entry.
        QCOMPARE(execArgument(entry), QFileInfo(program).absoluteFilePath());
        // QSKIP ends the test function here, so the removal checks below only run when the
        // validator is installed.
        if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
            QSKIP("desktop-file-validate is missing (package desktop-file-utils)");
        const QString complaints = validate(entry);
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));

        // The static call removes the entry the helper object wrote; the object's queries must
        // then see the change.
        QVERIFY(AutorunHelper::setAppInAutorun(program, false));
        QVERIFY(!QFileInfo::exists(entry));
        QVERIFY(!helper.isInAutoRun());
        QVERIFY(!helper.isValid());
    }

    void missingProgramWritesNothing()
    {
        QTemporaryDir dir;
        // The program is never created, so its path is not valid.
        const QString program = dir.filePath("absent/tool");
        AutorunHelper helper(program);
        QVERIFY(!helper.isPathValid());
        QVERIFY(!helper.setInAutorun(true));
        QVERIFY(!AutorunHelper::setAppInAutorun(program, true));
        QVERIFY(!QFileInfo::exists(autostartFolder() + "/tool.desktop"));
        // Switching off is refused for an invalid path as well, even though there is no entry to
        // remove.
        QVERIFY(!helper.setInAutorun(false));
    }

    // Someone else's entry of the same name is not this program's.
    void foreignEntryIsNotOurs()
    {
        QTemporaryDir dir;
        const QString mine = dir.filePath("a/tool");
        const QString theirs = dir.filePath("b/tool");
        QVERIFY(makeProgram(mine));
        QVERIFY(makeProgram(theirs));
        // The other program writes tool.desktop first, under the same name mine would use.
        QVERIFY(AutorunHelper::setAppInAutorun(theirs, true));
        AutorunHelper helper(mine);
        // A file of this name exists, so isValid holds, but it starts another program, so
        // isInAutoRun does not.
        QVERIFY(helper.isValid());
        QVERIFY(!helper.isInAutoRun());
        // Switching on overwrites the shared entry, after which the other program no longer counts
        // as in autorun.
        QVERIFY(helper.setInAutorun(true));
        QVERIFY(!AutorunHelper::isAppInAutorun(theirs));
        QVERIFY(helper.setInAutorun(false));
    }

    // An entry the user switched off in the desktop's settings does not count.
    void hiddenEntryIsOff()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("tool2");
        QVERIFY(makeProgram(program));
        QVERIFY(AutorunHelper::setAppInAutorun(program, true));
        QFile entry(autostartFolder() + "/tool2.desktop");
        // Appending adds a "Hidden=true" line at the end of the entry that was just written.
        QVERIFY(entry.open(QIODevice::Append));
        entry.write("Hidden=true\n");
        entry.close();
        QVERIFY(!AutorunHelper::isAppInAutorun(program));
        // Switching on again must rewrite the hidden entry so that it counts once more.
        QVERIFY(AutorunHelper::setAppInAutorun(program, true));
        QVERIFY(AutorunHelper::isAppInAutorun(program));
        QVERIFY(AutorunHelper::setAppInAutorun(program, false));
    }

    void thisProgram()
    {
        // Expects the test binary itself not to be in autorun before the test starts.
        QVERIFY(!AutorunHelper::isThisAppInAutorun());
        QVERIFY(AutorunHelper::setThisAppInAutorun(true));
        QVERIFY(AutorunHelper::isThisAppInAutorun());
        QVERIFY(QFileInfo::exists(autostartFolder() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                  + ".desktop"));
        QVERIFY(AutorunHelper::setThisAppInAutorun(false));
        QVERIFY(!AutorunHelper::isThisAppInAutorun());
    }

    // There is no start-up helper program here: no 30 s wait, no entry.
    void helperProgramVariantsFailAtOnce()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("tool3");
        QVERIFY(makeProgram(program));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!AutorunHelper::setAppInAutorunUsingExe(program, true, false));
        QVERIFY(!AutorunHelper::setAppInAutorunUsingExe(program, false, true));
        QVERIFY(!AutorunHelper::setThisAppInAutorunUsingExe(true));
        // Three failing calls in under 5 s: none of them may wait for a helper program.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!AutorunHelper::isAppInAutorun(program));
        // Every entry written by the earlier slots must be gone by now, otherwise this check
        // fails.
        QVERIFY(QDir(autostartFolder()).entryList(QDir::Files).isEmpty());
    }

    void entryNamesStayFileNames_data()
    {
        QTest::addColumn<QString>("name");
        // Names that could leave the autostart folder: empty, the parent folder, and a relative
        // path that climbs out of it.
        QTest::newRow("empty") << "";
        QTest::newRow("parent") << "..";
        QTest::newRow("path") << "../../.profile";
    }
    void entryNamesStayFileNames()
    {
        QFETCH(QString, name);
        QVERIFY(!Platform::setAutostartEntry(name, "\"/bin/true\""));
        QVERIFY(!Platform::autostartEntry(name).isValid());
        // Nothing may have been written at the target the climbing name points to.
        QVERIFY(!QFileInfo::exists(QDir::homePath() + "/.profile"));
    }
};

KR_TEST_MAIN(TestAutorun)
#include "tst_autorun.moc"
