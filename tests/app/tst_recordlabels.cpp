// The record labels: the stored text form, its reading rules, saving after
// every change, and the Ctrl+key handler.

#include "KrTest.h"

#include "app/RecordLabelsModel.h"
#include "core/RizevuCore.h"
#include "foundation/settings/KRSettings.h"

#include <QSignalSpy>

namespace {

// A settings object with one text value, the stand-in of "RecordLabels".
class TextSettings : public KRSettings
{
    Q_OBJECT
    Q_CLASSINFO("LabelsEditable", "true")
    Q_PROPERTY(QString Labels READ getLabels WRITE setLabels NOTIFY changedLabels)
public:
    // The value lives only in the text field; the empty path and the false flag are handed to
    // KRSettings as they stand.
    TextSettings() : KRSettings(QString(), false) {}
    QString getLabels() const { return text; }
    // Property setter the model writes through, found by the name "Labels" given to the model.
    void setLabels(QString value)
    {
        // An equal value returns before counting, so writes counts only effective changes; the
        // tests read it to tell which model calls stored the value.
        if (value == text)
            return;
        text = value;
        ++writes;
        emit changedLabels(value);
    }
    // Public so a test can plant a stored value before the model reads it, without counting a
    // write.
    QString text;
    int writes = 0;
signals:
    void changedLabels(QString value);
};

// The text ten untouched labels are written as: one line per label, empty text, a semicolon, then
// the Qt::Key enumerator name, keys 1 to 9 then 0, joined by newlines with no trailing one.
QString defaultText()
{
    return ";Key_1\n;Key_2\n;Key_3\n;Key_4\n;Key_5\n;Key_6\n;Key_7\n;Key_8\n;Key_9\n;Key_0";
}

} // namespace

class TestRecordLabels : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        TextSettings s;
        // With no text stored, the model falls back to ten labels with empty text and the keys 1
        // to 9 and 0.
        RecordLabelsModel m(&s, "Labels");
        QCOMPARE(m.count(), 10);
        QCOMPARE(m.labels().size(), 10);
        const QList<int> keys{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                              Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(m.labels()[i]->key, keys[i]);
            QVERIFY(m.labels()[i]->text.isEmpty());
        }
        QCOMPARE(s.writes, 0); // reading writes nothing
        // Setting a text and clearing it again leaves the labels as they were, so the last write
        // must be exactly the default form.
        m.setText(2, "x");
        m.setText(2, QString());
        QCOMPARE(s.text, defaultText());
    }

    void reading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        // Each row stores one value, then checks the text and key of one position after the model
        // has read it.
        QTest::newRow("text and key") << "Start;Key_F5" << 0 << "Start" << int(Qt::Key_F5);
        // A line without a semicolon keeps its text but gets Key_unknown, not its position's
        // default key.
        QTest::newRow("text alone") << "Pause" << 0 << "Pause" << int(Qt::Key_unknown);
        // An empty line inside the value gives empty text and Key_unknown; position 1 does not
        // fall back to Key_2.
        QTest::newRow("empty line") << "a;Key_2\n\nc;Key_3" << 1 << "" << int(Qt::Key_unknown);
        // More than one semicolon: the text is the part before the first one, and no key is read.
        QTest::newRow("semicolon in text") << "a;b;Key_1" << 0 << "a" << int(Qt::Key_unknown);
        QTest::newRow("unknown key name") << "Go;Key_Nothing" << 0 << "Go" << int(Qt::Key_unknown);
        QTest::newRow("names are case-sensitive") << "Go;key_f5" << 0 << "Go" << int(Qt::Key_unknown);
        // Key_A is read as stored, though it is not among the ten default keys.
        QTest::newRow("key outside the offered list") << "A;Key_A" << 0 << "A" << int(Qt::Key_A);
        QTest::newRow("CR LF and blanks trimmed") << "  Start;Key_F5\r\nStop;Key_F6 " << 1 << "Stop"
                                                  << int(Qt::Key_F6);
        // With fewer than ten lines, each position past the stored ones keeps its default:
        // position 3 gets empty text and Key_4.
        QTest::newRow("3 lines: 4 keeps its default") << "a;Key_B\nb;Key_D\nc;Key_E" << 3 << "" << int(Qt::Key_4);
        QTest::newRow("3 lines: 3 is read") << "a;Key_B\nb;Key_D\nc;Key_E" << 2 << "c" << int(Qt::Key_E);
        QString twelve;
        for (int i = 1; i <= 12; ++i)
            twelve += QStringLiteral("L%1;Key_F%1\n").arg(i);
        // Lines past the tenth are dropped: the list stays at ten and position 9 holds the tenth
        // line, "L10".
        QTest::newRow("12 lines: tenth is read") << twelve << 9 << "L10" << int(Qt::Key_F10);
        // A value of blanks alone counts as nothing stored, unlike an empty line among others: all
        // ten defaults, position 9 is Key_0.
        QTest::newRow("blank value: defaults") << "   \n  " << 9 << "" << int(Qt::Key_0);
    }
    void reading()
    {
        QFETCH(QString, stored);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(int, key);
        TextSettings s;
        s.text = stored;
        RecordLabelsModel m(&s, "Labels");
        QCOMPARE(m.labels().size(), 10);
        QCOMPARE(m.labels()[position]->text, text);
        QCOMPARE(m.labels()[position]->key, key);
    }

    // Every change writes the whole value once; a write is read back as it was.
    void writing()
    {
        TextSettings s;
        RecordLabelsModel m(&s, "Labels");
        // Each setter that changes a label writes the whole value once: after setText, setKey and
        // setLabel the count is 1, 2, 3.
        m.setText(0, "Start");
        QCOMPARE(s.writes, 1);
        m.setKey(0, Qt::Key_F5);
        m.setLabel(9, QString::fromUtf8("Конец"), Qt::Key_unknown);
        QCOMPARE(s.writes, 3);
        // Positions outside 0..9 are ignored by all three setters and write nothing.
        m.setText(10, "ignored");
        m.setKey(-1, Qt::Key_B);
        m.setLabel(10, "ignored", Qt::Key_B);
        QCOMPARE(s.writes, 3);
        // Untouched lines keep their default form; Key_unknown has an enumerator name and is
        // written by it.
        QCOMPARE(s.text, QString::fromUtf8("Start;Key_F5\n;Key_2\n;Key_3\n;Key_4\n;Key_5\n;Key_6\n;Key_7\n;Key_8\n"
                                          ";Key_9\nКонец;Key_unknown"));
        // A second model on the same settings reads back what the first one wrote.
        RecordLabelsModel back(&s, "Labels");
        QCOMPARE(back.labels()[0]->text, QStringLiteral("Start"));
        QCOMPARE(back.labels()[0]->key, int(Qt::Key_F5));
        QCOMPARE(back.labels()[9]->text, QString::fromUtf8("Конец"));
        QCOMPARE(back.labels()[9]->key, int(Qt::Key_unknown));
        // A key without an enumerator name writes an empty name.
        m.setKey(1, 0x7fff0000);
        // Position 1's line is then a bare semicolon, its text still empty.
        QVERIFY(s.text.contains("\n;\n"));
    }

    void withoutSettings()
    {
        // With no settings object the model holds no labels, setText does nothing and labelFor
        // finds no text.
        RecordLabelsModel none(nullptr, "Labels");
        QVERIFY(none.labels().isEmpty());
        none.setText(0, "x");
        QVERIFY(none.labelFor(Qt::Key_1).isEmpty());
        TextSettings s;
        // An empty property name acts the same: no labels, and setText writes nothing.
        RecordLabelsModel unnamed(&s, QString());
        QVERIFY(unnamed.labels().isEmpty());
        unnamed.setText(0, "x");
        QCOMPARE(s.writes, 0);
    }

    void keyNames()
    {
        bool ok = false;
        QCOMPARE(RecordLabelsModel::keyFromName("Key_F5", &ok), int(Qt::Key_F5));
        QVERIFY(ok);
        // An unknown or empty name sets ok to false and returns the value of Qt::Key's first
        // enumerator, so a caller must check ok.
        const int first = RecordLabelsModel::keyFromName("", &ok);
        QVERIFY(!ok);
        QCOMPARE(first, QMetaEnum::fromType<Qt::Key>().value(0));
        QCOMPARE(RecordLabelsModel::keyName(Qt::Key_0), QStringLiteral("Key_0"));
    }

    void hotkey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("filed");
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << true << "first";
        QTest::newRow("1 without Ctrl") << int(Qt::Key_1) << false << "";
        // Key_F5 labels positions 1 and 3; the lower one, "second", is filed.
        QTest::newRow("shared key: lower position") << int(Qt::Key_F5) << true << "second";
        // Key_3's label has empty text, so nothing is filed and fireHotkey returns false.
        QTest::newRow("empty text") << int(Qt::Key_3) << true << "";
        QTest::newRow("no label") << int(Qt::Key_Z) << true << "";
    }
    // Ctrl+key files the label's text through the core (outside a recording
    // the core keeps it pending); Alt is not looked at.
    void hotkey()
    {
        QFETCH(int, key);
        QFETCH(bool, ctrl);
        QFETCH(QString, filed);
        TextSettings s;
        s.text = "first;Key_1\nsecond;Key_F5\n;Key_3\nthird;Key_F5";
        RecordLabelsModel m(&s, "Labels");
        RizevuCore core;
        // fireHotkey returns true exactly when it filed a text.
        QCOMPARE(m.fireHotkey(&core, key, ctrl), !filed.isEmpty());
        const QList<RizevuCore::PendingLogItem> items = core.getPendingLogItems();
        QCOMPARE(items.size(), filed.isEmpty() ? 0 : 1);
        if (!filed.isEmpty()) {
            QCOMPARE(items[0].value, filed);
            QVERIFY(items[0].isAnnotation);
        }
        // Without a core nothing is filed and the result is false, whatever the key.
        QVERIFY(!m.fireHotkey(nullptr, key, ctrl));
    }
};

KR_TEST_MAIN(TestRecordLabels)
#include "tst_recordlabels.moc"
