// The Russian translation files against the texts lupdate finds in the
// sources: every text of the program's libraries (and of the widget kit in
// extras/, whose texts the files carry too) has a finished Russian
// translation, under the context the program asks for at run time, and
// each translation keeps the place markers (%1, %n, ...) its text fills in.
// lupdate sees only what is marked (tr() of a class with Q_OBJECT or
// Q_DECLARE_TR_FUNCTIONS, QCoreApplication::translate and QT_TRANSLATE_NOOP
// with a literal context): the check keeps every shown text so marked, and
// lists each one that is missing or unfinished with its context.

#include "KrTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// One message of a .ts file.
struct Message
{
    QString context;
    QString source;
    QString comment; // lupdate's disambiguation; part of what a text is
    bool plural = false;
    bool finished = false; // a translation, neither unfinished nor vanished, no empty form
    QStringList forms;     // the translation, or its plural forms
};

QString keyOf(const Message &m)
{
    return m.context + QChar(0x1f) + m.source + QChar(0x1f) + m.comment;
}

QString describe(const Message &m)
{
    QString text = m.source;
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return m.context + QStringLiteral(" | ") + text +
           (m.comment.isEmpty() ? QString() : QStringLiteral(" [") + m.comment + QLatin1Char(']')) +
           (m.plural ? QStringLiteral(" (plural)") : QString());
}

// The text of an element that lupdate may break with <byte value="xd"/>
// (a character XML cannot carry as it is).
QString elementText(QXmlStreamReader &xml)
{
    QString text;
    const QStringView name = xml.name();
    const QString element = name.toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
            bool ok = false;
            const uint code = xml.attributes().value(QLatin1String("value")).toString().mid(1).toUInt(&ok, 16);
            if (ok)
                text += QChar(code);
        } else if (xml.isEndElement() && xml.name() == element) {
            break;
        }
    }
    return text;
}

// The messages of a .ts file, or an error.
QList<Message> readTs(const QString &path, QString *error)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    bool inMessage = false;
    bool inTranslation = false;
    QString translationType;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("name") && !inMessage) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                current = Message();
                current.context = context;
                current.plural = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
                inMessage = true;
            } else if (inMessage && name == QLatin1String("source")) {
                current.source = elementText(xml);
            } else if (inMessage && name == QLatin1String("comment")) {
                current.comment = elementText(xml);
            } else if (inMessage && name == QLatin1String("translation")) {
                translationType = xml.attributes().value(QLatin1String("type")).toString();
                if (current.plural)
                    inTranslation = true;
                else
                    current.forms << elementText(xml);
            } else if (inTranslation && name == QLatin1String("numerusform")) {
                current.forms << elementText(xml);
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("translation")) {
                inTranslation = false;
            } else if (xml.name() == QLatin1String("message")) {
                bool filled = !current.forms.isEmpty();
                for (const QString &form : std::as_const(current.forms))
                    filled = filled && !form.trimmed().isEmpty();
                current.finished = filled && translationType.isEmpty();
                messages << current;
                inMessage = false;
                translationType.clear();
            }
        }
    }
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

// The texts lupdate finds below the folders (relative to `root`), as it
// lists them for a Russian file (three plural forms); empty with an error
// when it cannot run.
QList<Message> textsOfSources(const QString &root, const QStringList &folders, QString *error)
{
    const QString lupdate = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lupdate");
    if (!QFile::exists(lupdate)) {
        *error = lupdate + QStringLiteral(" is missing (Debian package qt6-l10n-tools)");
        return {};
    }
    QTemporaryDir out;
    const QString ts = out.filePath(QStringLiteral("found_ru_RU.ts"));
    QStringList arguments{QStringLiteral("-no-obsolete"),
                          QStringLiteral("-locations"),
                          QStringLiteral("none"),
                          QStringLiteral("-target-language"),
                          QStringLiteral("ru_RU"),
                          QStringLiteral("-I"),
                          root};
    for (const QString &folder : folders)
        arguments << QDir(root).filePath(folder);
    arguments << QStringLiteral("-ts") << ts;
    QProcess process;
    process.setWorkingDirectory(root);
    process.start(lupdate, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("lupdate failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    // What lupdate could not place (a tr() without a class to name its
    // context, a class without Q_OBJECT) is a text the program shows under
    // a context no translation file holds.
    const QString said = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
    QStringList doubts;
    for (const QString &line : said.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("cannot be called without context")) ||
            line.contains(QLatin1String("lacks Q_OBJECT")) || line.contains(QLatin1String("Qualifying with unknown")))
            doubts << line.trimmed();
    }
    if (!doubts.isEmpty()) {
        *error = QStringLiteral("lupdate cannot tell the context of these texts:\n") + doubts.join(QLatin1Char('\n'));
        return {};
    }
    return readTs(ts, error);
}

// The helpers below the folders that hide texts from lupdate: a function
// taking the text as a const char * and handing it to
// QCoreApplication::translate(), called with literals lupdate does not
// look at. One line each: file, line, helper.
QStringList hidingHelpers(const QString &root, const QStringList &folders)
{
    static const QRegularExpression helper(
        QStringLiteral("QString\\s+(\\w+)\\s*\\(\\s*const\\s+char\\s*\\*\\s*(\\w+)\\s*\\)\\s*\\{\\s*return\\s+"
                       "QCoreApplication::translate\\s*\\(\\s*\"[^\"]*\"\\s*,\\s*\\2\\s*\\)\\s*;\\s*\\}"));
    QStringList found;
    for (const QString &folder : folders) {
        QDirIterator it(QDir(root).filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = helper.globalMatch(text); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                const int line = int(text.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
                found << QStringLiteral("%1:%2: %3() hands its text to QCoreApplication::translate()")
                             .arg(path)
                             .arg(line)
                             .arg(m.captured(1));
            }
        }
    }
    return found;
}

// The messages of the committed Russian files (or of those of a fixture):
// the program installs all of them at once, so a text may stand in either.
QMap<QString, Message> committed(const QStringList &files, QString *error)
{
    QMap<QString, Message> all;
    for (const QString &file : files) {
        for (const Message &m : readTs(file, error)) {
            auto it = all.find(keyOf(m));
            if (it == all.end() || (!it->finished && m.finished))
                all.insert(keyOf(m), m);
        }
    }
    return all;
}

// Every text found without a finished translation among the committed
// ones, one line each.
QStringList untranslated(const QList<Message> &found, const QMap<QString, Message> &have)
{
    QStringList missing;
    for (const Message &m : found) {
        const auto it = have.constFind(keyOf(m));
        if (it == have.constEnd())
            missing << QStringLiteral("missing:    ") + describe(m);
        else if (!it->finished || it->plural != m.plural || (m.plural && it->forms.size() < m.forms.size()))
            missing << QStringLiteral("unfinished: ") + describe(m);
    }
    return missing;
}

// The place markers of a text: %1 ... %99 and %n, each once, sorted.
QStringList markers(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%(?:L?[0-9]{1,2}|n)"));
    QSet<QString> seen;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        seen.insert(it.next().captured().remove(QLatin1Char('L')));
    QStringList sorted = seen.values();
    sorted.sort();
    return sorted;
}

QStringList russianFiles()
{
    const QDir folder(QStringLiteral(KR_SOURCE_DIR "/resources/translations"));
    QStringList files;
    for (const QString &name : folder.entryList({QStringLiteral("*_ru_RU.ts")}, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

// The folders whose texts the program shows: every library it links
// (platform ... analysis), its main(), and the widget kit in extras/.
const QStringList kProgramFolders{"platform", "foundation", "signal",  "devices",  "records", "core",  "kit",
                                  "app",      "live",       "browser", "analysis", "program", "extras"};

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    // The check itself, on a small source and translation file: it finds
    // a text without an entry, an unfinished one, a plural with a form left
    // empty, and texts of a helper's context; it passes finished ones.
    void checkListsWhatIsNotTranslated()
    {
        QString error;
        const QList<Message> found =
            textsOfSources(QStringLiteral(KR_TEST_DATA_DIR "/translations"), {QStringLiteral("sources")}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QMap<QString, Message> have =
            committed({QStringLiteral(KR_TEST_DATA_DIR "/translations/sample_ru_RU.ts")}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList missing = untranslated(found, have);
        missing.sort();
        const QStringList expected{
            "missing:    Sample | A text no file holds",
            "missing:    SampleReasons | %1 is a pipe, not a file.",
            "missing:    SampleReasons | Line one\\r\\nLine two",
            "unfinished: Sample | %n records (plural)",
            "unfinished: Sample | An unfinished text",
        };
        QCOMPARE(missing, expected);
    }

    // What hides a text from lupdate is refused by the check: a tr() it
    // cannot give a context (in a function outside any class), whose text
    // would be looked up under a context no file holds, and a helper that
    // hands a const char * on to QCoreApplication::translate(), whose
    // callers' texts lupdate never sees.
    void checkRefusesHiddenTexts_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("lupdateDoubts"); // else the helper scan finds it
        QTest::newRow("tr() outside a class")
            << QByteArray("#include <QCoreApplication>\n"
                          "namespace {\n"
                          "QString tr(const char *text) { return QCoreApplication::translate(\"Free\", text); }\n"
                          "QString reason() { return tr(\"The folder cannot be read.\"); }\n"
                          "}\n")
            << true;
        QTest::newRow("a helper passing the text on")
            << QByteArray("#include <QCoreApplication>\n"
                          "namespace {\n"
                          "QString reasonText(const char *source)\n"
                          "{\n"
                          "    return QCoreApplication::translate(\"Free\", source);\n"
                          "}\n"
                          "QString reason() { return reasonText(\"The folder cannot be read.\"); }\n"
                          "}\n")
            << false;
    }
    void checkRefusesHiddenTexts()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, lupdateDoubts);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sources"))));
        QFile file(dir.filePath(QStringLiteral("sources/free.cpp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(source);
        file.close();
        QString error;
        textsOfSources(dir.path(), {QStringLiteral("sources")}, &error);
        const QStringList helpers = hidingHelpers(dir.path(), {QStringLiteral("sources")});
        if (lupdateDoubts) {
            QVERIFY2(error.contains(QLatin1String("free.cpp:4")), qPrintable(error));
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(helpers.size(), 1);
            QVERIFY2(helpers.first().contains(QLatin1String("free.cpp:3: reasonText()")), qPrintable(helpers.first()));
        }
    }

    // Every text the program shows, in every library, is seen by lupdate
    // and has its finished Russian translation.
    void everyTextHasItsRussianTranslation_data()
    {
        QTest::addColumn<QString>("folder");
        for (const QString &folder : kProgramFolders)
            QTest::newRow(qPrintable(folder)) << folder;
    }
    void everyTextHasItsRussianTranslation()
    {
        QFETCH(QString, folder);
        QString error;
        const QStringList helpers = hidingHelpers(QStringLiteral(KR_SOURCE_DIR), {folder});
        QVERIFY2(helpers.isEmpty(), qPrintable(QStringLiteral("Texts hidden from lupdate:\n") + helpers.join('\n')));
        const QList<Message> found = textsOfSources(QStringLiteral(KR_SOURCE_DIR), {folder}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QMap<QString, Message> have = committed(russianFiles(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList missing = untranslated(found, have);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 of %2 texts have no finished Russian translation:\n")
                                                   .arg(missing.size())
                                                   .arg(found.size()) +
                                               missing.join(QLatin1Char('\n'))));
    }

    // A translation fills in what its text fills in: a lost "%1" would drop
    // the file's name from the message, a stray one would show "%1".
    void translationsKeepThePlaceMarkers()
    {
        QString error;
        const QMap<QString, Message> have = committed(russianFiles(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList wrong;
        for (const Message &m : have) {
            if (!m.finished)
                continue;
            const QStringList expected = markers(m.source);
            for (const QString &form : m.forms) {
                if (markers(form) != expected)
                    wrong << describe(m) + QStringLiteral(" -> ") + form;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

KR_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
