/*
 * Tests how MetaDescriptor turns the writable properties of a QObject and their Q_CLASSINFO
 * entries into AbstractMetaDescription records. Each class-info key is a property name followed by
 * an attribute word such as Default, Minimum or VisibleBinded. Each row of the data-driven
 * attributes test builds a fresh descriptor, looks up one property and compares one member,
 * rendered as text by field(). Other slots check list order and lookups, the static point/size
 * parser, and how valueChanged follows a property's notify signal and setDefault, using
 * PointHolder.
 */
#include "KrTest.h"
#include "foundation/settings/AbstractMetaDescriptor.h"

#include <QColor>
#include <QPointF>
#include <QSignalSpy>

// Declares BDefault twice to show that within one class the later entry wins, and ADefault here to
// show that the derived class's entry overrides it.
class DescriptionBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int A MEMBER a)
    Q_PROPERTY(int B MEMBER b)
    Q_CLASSINFO("ADefault", "1")
    Q_CLASSINFO("BDefault", "10")
    Q_CLASSINFO("BDefault", "20")
public:
    // Q_ENUM registers Theme with the meta-object system, so the PlainEnum row can compare its
    // typeId with QMetaType::fromType of this enum.
    enum Theme { Light, Dark };
    Q_ENUM(Theme)
    int a = 0;
    int b = 0;
};

// Each class-info entry drives one rule that a row of attributes_data checks. ReadOnlyValue has
// only a READ accessor, so listOrderAndLookups expects no description for it.
class DescriptionFixture : public DescriptionBase
{
    Q_OBJECT
    Q_PROPERTY(int C MEMBER c)
    Q_CLASSINFO("ADefault", "2")
    Q_PROPERTY(int ReadOnlyValue READ readOnlyValue)
    Q_PROPERTY(int TrueCase MEMBER i1)
    Q_CLASSINFO("TrueCaseEditable", "True")
    Q_PROPERTY(int Hidden MEMBER i2)
    Q_CLASSINFO("HiddenEditable", "true")
    Q_CLASSINFO("HiddenNotVisible", "false")
    Q_PROPERTY(Theme ThemeValue MEMBER theme)
    Q_CLASSINFO("ThemeValueDefault", "StyleHelper::ColorThemeEnum::Dark")
    Q_PROPERTY(Theme PlainEnum MEMBER theme2)
    Q_PROPERTY(float Freq MEMBER f1)
    Q_CLASSINFO("FreqDefault", "60.0f")
    Q_CLASSINFO("FreqMinimum", "1.0f")
    Q_CLASSINFO("FreqMaximum", "abc")
    Q_CLASSINFO("FreqStep", "0.1f")
    Q_CLASSINFO("FreqSuffix", "Hz")
    Q_CLASSINFO("FreqPrefix", "!-~")
    Q_PROPERTY(double Small MEMBER d1)
    Q_CLASSINFO("SmallDefault", "1e-3")
    Q_PROPERTY(int Count MEMBER i3)
    Q_CLASSINFO("CountDefault", "0x1F")
    Q_PROPERTY(QString Montage MEMBER s1)
    Q_CLASSINFO("MontageDefault", "\"O1,T3,Fp1,Fp2,T4,O2\"")
    Q_CLASSINFO("MontageDisplayName", "Channels")
    Q_PROPERTY(QString EmptyText MEMBER s2)
    Q_CLASSINFO("EmptyTextDefault", "\"\"")
    Q_PROPERTY(QString Made MEMBER s3)
    Q_CLASSINFO("MadeDefault", "makeDefault()")
    Q_PROPERTY(QString Unmade MEMBER s4)
    Q_CLASSINFO("UnmadeDefault", "\"noSuchMaker()\"")
    Q_PROPERTY(QString Day MEMBER s5)
    Q_CLASSINFO("DayDefault", "QDate()")
    Q_PROPERTY(QColor ColHex MEMBER c1)
    Q_CLASSINFO("ColHexDefault", "QColor(\"#C44\")")
    Q_PROPERTY(QColor ColGlobal MEMBER c2)
    Q_CLASSINFO("ColGlobalDefault", "Qt::darkGray")
    Q_PROPERTY(QColor ColNamed MEMBER c3)
    Q_CLASSINFO("ColNamedDefault", "QColor(\"blue\")")
    Q_PROPERTY(QPointF Pt MEMBER p1)
    Q_CLASSINFO("PtDefault", "QPointF(0.15,0.32)")
    Q_CLASSINFO("PtMinimum", "QPointF(0,0)")
    Q_CLASSINFO("PtStep", "QPointF(0.001,0.001)")
    Q_PROPERTY(bool Flag MEMBER b1)
    Q_CLASSINFO("FlagVisibleBound", "AdvancedSettings:true")
    Q_CLASSINFO("FlagVisibleBinded", "Other")
    Q_CLASSINFO("FlagPriority", "x")
    Q_CLASSINFO("FlagNoDefault", "")
    Q_CLASSINFO("FlagReadOnly", "")
    Q_CLASSINFO("FlagIcon", ":/Images/translate.svg")
    Q_PROPERTY(bool Conditions MEMBER b2)
    Q_CLASSINFO("ConditionsVisibleBinded", "!AdvancedSettings;SignalType:!Random&&!ECG;Mode:a:b;SignalType:Sine")
    Q_CLASSINFO("ConditionsPriority", "12")
    Q_PROPERTY(QString File MEMBER s6)
    Q_CLASSINFO("FileSpecialType", "PickFile:*.edf *.bdf")
    Q_CLASSINFO("FileDescription", "")
    Q_CLASSINFO("FilePlaceholder", "a file")
    Q_CLASSINFO("FileCategory", "1.Common")
    Q_PROPERTY(QString Kind MEMBER s7)
    Q_CLASSINFO("KindSpecialType", "Range")
    Q_CLASSINFO("KindPriority", "99999999999")

public:
    int readOnlyValue() const { return 1; }
    // Q_INVOKABLE makes this callable by name. The Made row expects "made", the value this
    // returns, as the default, while the quoted "noSuchMaker()" on Unmade is expected back as
    // plain text.
    Q_INVOKABLE QString makeDefault() { return QStringLiteral("made"); }
    int c = 0, i1 = 0, i2 = 0, i3 = 0;
    Theme theme = Light, theme2 = Light;
    float f1 = 0;
    double d1 = 0;
    QString s1, s2, s3, s4, s5, s6, s7;
    QColor c1, c2, c3;
    QPointF p1;
    bool b1 = false, b2 = false;
};

// Points with and without a reset function, with a notify signal and without.
class PointHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF Range READ range WRITE setRange RESET resetRange NOTIFY rangeChanged)
    Q_CLASSINFO("RangeEditable", "true")
    Q_CLASSINFO("RangeDefault", "QPointF(0.15,0.32)")
    Q_PROPERTY(int Silent MEMBER silent)
public:
    QPointF range() const { return m_range; }
    // The early return on an equal point means rangeChanged fires only on a real change, so the
    // spy in valueChangedFollowsTheNotifySignal counts exactly one emission.
    void setRange(QPointF p)
    {
        if (p == m_range)
            return;
        m_range = p;
        emit rangeChanged(p);
    }
    // This is the RESET function; it sets the same point that RangeDefault names, so the
    // setDefault check can compare both holder.range() and defaultValue against (0.15, 0.32).
    void resetRange() { setRange(QPointF(0.15, 0.32)); }
    // Silent has no NOTIFY signal, so a write through its description is expected to emit no
    // valueChanged.
    int silent = 0;
signals:
    void rangeChanged(QPointF);

private:
    // Starting at (5,5) keeps the initial value different from both (1,2) and the default, so each
    // set in the test is a real change and emits.
    QPointF m_range{5, 5};
};

namespace {

// Renders one member of a description as text so the data rows can compare strings. Flags become
// "true"/"false", unset bounds and step become "unset", and a null default or category becomes
// "<null>", which keeps it apart from the empty default that the EmptyText row expects. An
// unrecognised name returns a message that can never match an expected value.
QString field(AbstractMetaDescription *d, const QString &name)
{
    auto flag = [](bool b) { return QString(b ? "true" : "false"); };
    if (name == "default")
        return d->defaultValue.isNull() ? QString("<null>") : d->defaultValue;
    if (name == "hasDefault") return flag(d->hasDefault);
    if (name == "type") return d->type;
    if (name == "typeId") return QString::number(d->typeId);
    if (name == "editable") return flag(d->editable);
    if (name == "visible") return flag(d->visible);
    if (name == "displayName") return d->displayName;
    if (name == "minimum") return d->hasMinimum ? QString::number(d->minimum) : QString("unset");
    if (name == "maximum") return d->hasMaximum ? QString::number(d->maximum) : QString("unset");
    if (name == "step") return d->hasStep ? QString::number(d->step) : QString("unset");
    if (name == "suffix") return d->suffix;
    if (name == "prefix") return d->prefix;
    if (name == "priority") return QString::number(d->priority);
    if (name == "showDefault") return flag(d->showDefault);
    if (name == "readOnly") return flag(d->readOnly);
    if (name == "icon") return d->icon;
    if (name == "category") return d->category.isNull() ? QString("<null>") : d->category;
    // Joins option, extensions and hasSpecialType with "|"; for example Kind, with no extensions,
    // gives "Range||true".
    if (name == "pick") return d->pickOption + "|" + d->pickExtensions + "|" + flag(d->hasSpecialType);
    if (name == "attributes") {
        QStringList parts;
        for (auto it = d->attributes.cbegin(); it != d->attributes.cend(); ++it)
            parts << it.key() + "=" + it.value();
        return parts.join(",");
    }
    if (name == "visibleBound") {
        QStringList parts;
        for (auto it = d->visibleBound.cbegin(); it != d->visibleBound.cend(); ++it)
            parts << it.key() + ":" + it.value();
        return parts.join(";");
    }
    return "unknown field " + name;
}

} // namespace

class TestSettingsDescription : public QObject
{
    Q_OBJECT
private slots:
    // Each row names a property, a field() name and the expected text; the row tag is
    // "property.field", for example "Freq.step".
    void attributes_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *p, const char *f, const QString &e) {
            QTest::addRow("%s.%s", p, f) << QString(p) << QString(f) << e;
        };
        row("A", "default", "2");                   // the most derived class wins
        row("B", "default", "20");                // within a class the last entry wins
        row("A", "editable", "false");
        row("TrueCase", "editable", "false");       // only "true" exactly
        row("Hidden", "editable", "true");
        row("Hidden", "visible", "false");          // "NotVisible" counts by its presence
        row("C", "visible", "true");
        row("C", "default", "<null>");
        row("C", "hasDefault", "false");
        row("ThemeValue", "default", "Dark");
        row("ThemeValue", "type", "Enum");
        // With a Default entry naming an enum value, the type is "Enum" and the typeId is 2, the
        // id of QMetaType::Int. PlainEnum, which has no default, keeps the enum's own type name
        // and metatype id.
        row("ThemeValue", "typeId", "2");
        row("PlainEnum", "type", "DescriptionBase::Theme");
        row("PlainEnum", "typeId", QString::number(QMetaType::fromType<DescriptionBase::Theme>().id()));
        // The trailing "f" is dropped from "60.0f". A minimum of "1.0f" prints as "1" through
        // QString::number, and the non-numeric maximum "abc" leaves the maximum unset.
        row("Freq", "default", "60.0");
        row("Freq", "minimum", "1");
        row("Freq", "maximum", "unset");
        row("Freq", "step", "0.1");
        row("Freq", "suffix", "Hz");
        row("Freq", "prefix", "!-~");
        row("Small", "default", "1e-3");            // a number stays a number
        row("Count", "default", "01");              // not a number: letters are dropped
        row("Montage", "default", "O1,T3,Fp1,Fp2,T4,O2");
        row("Montage", "displayName", "Channels");
        row("C", "displayName", "C");
        row("EmptyText", "default", "");
        row("Made", "default", "made");
        row("Unmade", "default", "noSuchMaker()");
        row("Day", "default", "<null>"); // the text of an empty date
        // The hex text is expected as written, while the global and named colours come back as
        // lowercase #rrggbb: Qt::darkGray gives "#808080" and "blue" gives "#0000ff".
        row("ColHex", "default", "#C44");
        row("ColGlobal", "default", "#808080");
        row("ColNamed", "default", "#0000ff");
        // The default keeps the whole QPointF text, while minimum and step each hold one number;
        // the rows expect "0" and "0.001".
        row("Pt", "default", "QPointF(0.15,0.32)");
        row("Pt", "minimum", "0");
        row("Pt", "step", "0.001");
        // For Flag, the non-numeric priority "x" gives 0. The mere presence of NoDefault turns
        // showDefault off and the presence of ReadOnly turns readOnly on, even though both entries
        // are empty.
        row("Flag", "visibleBound", "AdvancedSettings:true");
        row("Flag", "priority", "0");
        row("Flag", "showDefault", "false");
        row("Flag", "readOnly", "true");
        row("Flag", "icon", ":/Images/translate.svg");
        // With no Priority entry, C is expected to hold 2147483647, the largest int. Kind's
        // priority of 99999999999 does not fit an int and its row expects 0.
        row("C", "priority", "2147483647");
        row("C", "showDefault", "true");
        // "!AdvancedSettings" becomes AdvancedSettings:false, "Mode:a:b" keeps everything after
        // the first colon, and only "Sine" remains for SignalType.
        row("Conditions", "visibleBound", "AdvancedSettings:false;Mode:a:b;SignalType:Sine");
        row("Conditions", "priority", "12");
        // The special type "PickFile:*.edf *.bdf" splits at the colon into the option and the
        // extension list, and sets hasSpecialType.
        row("File", "pick", "PickFile|*.edf *.bdf|true");
        row("File", "attributes", "Placeholder=a file");
        row("File", "category", "1.Common");
        row("Kind", "pick", "Range||true");
        row("Kind", "priority", "0");
        row("C", "pick", "||false");
        row("C", "category", "<null>");
        row("C", "minimum", "unset");
    }
    // A fresh fixture and descriptor per row keep rows independent, and QVERIFY(d) ends the row
    // before a null description would be used.
    void attributes()
    {
        QFETCH(QString, property);
        QFETCH(QString, field);
        DescriptionFixture object;
        MetaDescriptor list;
        list.set(&object);
        AbstractMetaDescription *d = list.propertyByName(property);
        QVERIFY(d);
        QTEST(::field(d, field), "expected");
    }

    // Base-class properties come first in declaration order (A, B, then C). objectName and
    // read-only properties are left out, and at() gives null outside 0 to count()-1.
    // propertyByName does not find "c", yet setValue("c", 5) is expected to succeed and write
    // member c.
    void listOrderAndLookups()
    {
        DescriptionFixture object;
        MetaDescriptor list;
        list.set(&object);
        QCOMPARE(list.at(0)->name, QString("A"));
        QCOMPARE(list.at(1)->name, QString("B"));
        QCOMPARE(list.at(2)->name, QString("C"));
        QVERIFY(!list.propertyByName("objectName"));
        QVERIFY(!list.propertyByName("ReadOnlyValue")); // not writable
        QVERIFY(!list.at(-1));
        QVERIFY(!list.at(list.count()));
        QVERIFY(!list.propertyByName("c"));
        QVERIFY(list.setValue("c", 5));
        QCOMPARE(object.c, 5);
        QCOMPARE(list.getPropertiesNameAndType().value("ThemeValue"), QString("Enum"));
        QCOMPARE(list.getClassName(), QString("DescriptionFixture"));

        // set() appends without clearing, so a second call doubles the count. clear() empties the
        // list and makes lookups fail, after which set() rebuilds the same count.
        const int n = list.count();
        list.set(&object);
        QCOMPARE(list.count(), 2 * n);
        list.clear();
        QCOMPARE(list.count(), 0);
        QVERIFY(!list.propertyByName("A"));
        list.set(&object);
        QCOMPARE(list.count(), n);
    }

    // x and y start at -1 in the test, so the failing rows (one number or three) show that neither
    // is written. In "a,2" the non-number counts as 0 and the parse still succeeds.
    void parsePointOrSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("point form") << "QPointF(0.15,0.32)" << true << 0.15 << 0.32;
        QTest::newRow("size form") << "QSize(640, 480)" << true << 640.0 << 480.0;
        QTest::newRow("bare pair") << "1.9,2.9" << true << 1.9 << 2.9;
        QTest::newRow("not a number counts 0") << "a,2" << true << 0.0 << 2.0;
        QTest::newRow("three numbers") << "(1,2,3)" << false << -1.0 << -1.0;
        QTest::newRow("one number") << "5" << false << -1.0 << -1.0;
    }
    void parsePointOrSize()
    {
        QFETCH(QString, text);
        double x = -1;
        double y = -1;
        QTEST(MetaDescription::parsePointOrSize(text, x, y), "ok");
        QTEST(x, "x");
        QTEST(y, "y");
    }

    // The spy on Range sees one valueChanged, carrying the point sent by rangeChanged. A text
    // holding a single number is refused for this point property.
    void valueChangedFollowsTheNotifySignal()
    {
        PointHolder holder;
        MetaDescriptor list;
        list.set(&holder);
        AbstractMetaDescription *range = list.propertyByName("Range");
        AbstractMetaDescription *silent = list.propertyByName("Silent");
        QSignalSpy spy(range, &AbstractMetaDescription::valueChanged);
        QSignalSpy silentSpy(silent, &AbstractMetaDescription::valueChanged);
        holder.setRange(QPointF(1, 2));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toPointF(), QPointF(1, 2));
        QVERIFY(silent->setValue(3));
        QCOMPARE(silentSpy.count(), 0);
        QVERIFY(!range->setTextValue("5"));

        // After the spy is cleared, setDefault must leave the holder at the RangeDefault point,
        // keep defaultValue as its text, and emit that point as the last valueChanged.
        spy.clear();
        range->setDefault();
        QCOMPARE(holder.range(), QPointF(0.15, 0.32));
        QCOMPARE(range->defaultValue, QString("QPointF(0.15,0.32)"));
        QCOMPARE(spy.last().at(0).toPointF(), QPointF(0.15, 0.32));
    }
};

KR_TEST_MAIN(TestSettingsDescription)
#include "tst_settingsdescription.moc"
