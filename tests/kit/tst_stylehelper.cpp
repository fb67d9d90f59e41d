/*
 * Tests StyleHelper's theme parsing, selection and bindings, and MediaHelper's SVG recolouring and
 * icon cache, against the one StyleHelper instance taken in initTestCase. Qt Test runs the slots
 * in declaration order, so registered style files, custom values, the current theme and every
 * binding made by a slot carry into the slots after it. Each test writes its own style and SVG
 * files into a temporary directory, and setProbeSheet re-registers one path so each data row
 * replaces the previous probe text. A theme switch is checked through qApp's style sheet, the base
 * widget style, the changed signal and the icons and palettes bound to follow it.
 */
#include "KitTestFiles.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "foundation/settings/AbstractSettings.h"
#include "kit/MediaHelper.h"
#include "kit/StyleHelper.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>

using Vars = QMap<QString, QString>;

namespace {

// A settings object holding plain values; setValue signals the change like a real one.
class FakeSettings : public AbstractSettings
{
public:
    // Tests insert here directly when they need a value without emitting propertyChanged.
    QMap<QString, QVariant> values;
    AbstractMetaDescriptor *metaDescriptor() override { return nullptr; }
    // A missing name yields an invalid QVariant, which the "missing value" row of interlinkTheme
    // relies on.
    QVariant getValue(QString name) override { return values.value(name); }
    bool setValue(QString name, QVariant value) override
    {
        values.insert(name, value);
        // Emitted after the insert, so a listener that reads getValue in response sees the new
        // value; it fires for any name, related or not.
        emit propertyChanged(name);
        return true;
    }
};

// The widget style under the application's style sheet.
QString baseStyleName()
{
    // findChild searches recursively and returns the first QStyle below the application style;
    // without one the style's own name is reported.
    QStyle *style = qApp->style();
    if (auto *base = style->findChild<QStyle *>())
        return base->name();
    return style->name();
}

} // namespace

class TestStyleHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Not owned: it points at the shared singleton and is set once in initTestCase.
    StyleHelper *m_style = nullptr;

    QString writeFile(const QString &name, const QByteArray &content)
    {
        // The file lives under m_dir, which is removed with the test object, so paths stay valid
        // for every slot.
        return kittest::writeFile(m_dir, name, content);
    }

    // A style file of the test's own, registered under one path (so it
    // replaces its previous text); "/" sorts before ":", so it comes first.
    void setProbeSheet(const QString &text)
    {
        // The file is written before it is registered; an unreadable path is logged and left out,
        // as unreadableFilesAreNotRegistered shows.
        m_style->addStyleFile(writeFile(QStringLiteral("probe.css"), text.toUtf8()));
    }

private slots:
    void initTestCase()
    {
        // Without a usable directory every writeFile below would give an unreadable path.
        QVERIFY(m_dir.isValid());
        krtest::installLook();
        // Kept for all slots; nothing here resets the singleton between them.
        m_style = StyleHelper::Instance();
    }

    // Must stay the first test slot, since every later slot selects a theme and leaves a style
    // sheet applied.
    void startsWithTheInstalledLook()
    {
        // Before any selection nothing is applied and both themes are registered in order.
        QCOMPARE(qApp->styleSheet(), QString());
        QCOMPARE(m_style->currentTheme(), QString());
        QCOMPARE(m_style->themes(), QList<QString>({"dark", "light"}));
        // These names are answered before selectTheme has ever run, so getThemeValue does not
        // depend on a current theme.
        QCOMPARE(m_style->getThemeValue("--n-font-family"), QString("'Roboto Condensed'"));
        QCOMPARE(m_style->getThemeValue("--n-min-btn-size"), QString("16px"));
        QCOMPARE(m_style->getThemeValue("--n-min-height"), QString("20.8px"));
        // The installed look sets the application font and registers the family from resources.
        QCOMPARE(QApplication::font().family(), QString("Roboto Condensed"));
        QVERIFY(QFontDatabase::families().contains("Roboto Condensed"));
        QVERIFY(QFile::exists(":/Fonts/RobotoCondensed-LightItalic.ttf"));
    }

    void unreadableFilesAreNotRegistered()
    {
        const QString missing = m_dir.filePath("missing.css");
        // ignoreMessage must come before the call that logs; the quotes are how qDebug prints a
        // QString path.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("STYLE FILE NOT ADDED \"" + missing + "\""));
        m_style->addStyleFile(missing);
        m_style->addThemeFile(missing, "ghost");
        QCOMPARE(m_style->themes(), QList<QString>({"dark", "light"}));
        // A name that was never registered leaves the current theme unchanged, here still empty.
        m_style->selectTheme("ghost");
        QCOMPARE(m_style->currentTheme(), QString());
    }

    // Rules traced by the rows: a line counts only with exactly one ": " after the name, the
    // semicolon is optional, blanks and CR are trimmed, the last repeat wins, quotes are kept and
    // braces or empty lines give nothing.
    void parseTheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Vars>("expected");
        QTest::newRow("no blank after the colon") << ":root {\n--n-a:#FFF;\n--n-b: #000;\n}" << Vars{{"--n-b", "#000"}};
        QTest::newRow("colon and blank twice") << "--n-a: x: y;\n--n-b: #1;" << Vars{{"--n-b", "#1"}};
        QTest::newRow("no semicolon") << ":root {\n--n-a: #FFF\n}" << Vars{{"--n-a", "#FFF"}};
        QTest::newRow("CR LF") << ":root {\r\n--n-a: #FFF;\r\n  --n-b:  #000 ;\r\n}\r\n"
                               << Vars{{"--n-a", "#FFF"}, {"--n-b", "#000"}};
        QTest::newRow("repeated name") << "--n-a: #111;\n--n-a: #222;" << Vars{{"--n-a", "#222"}};
        QTest::newRow("quotes stay") << "--n-check: \":/icons/check.svg\";"
                                     << Vars{{"--n-check", "\":/icons/check.svg\""}};
        QTest::newRow("empty lines and braces") << ":root {\n\n}\n" << Vars{};
    }
    void parseTheme()
    {
        QFETCH(QString, text);
        QFETCH(Vars, expected);
        // QMap compares by sorted key, so the order of lines in the text does not matter.
        QCOMPARE(m_style->parseTheme(text), expected);
    }

    // Both shipped themes must define the same names, since a name missing from one would stay as
    // raw text in the sheet under that theme.
    void themeFilesHoldEveryVariable()
    {
        QFile light(":/themes/light.css"), dark(":/themes/dark.css");
        QVERIFY(light.open(QIODevice::ReadOnly) && dark.open(QIODevice::ReadOnly));
        const Vars l = m_style->parseTheme(QString::fromUtf8(light.readAll()));
        const Vars d = m_style->parseTheme(QString::fromUtf8(dark.readAll()));
        QCOMPARE(l.size(), 29);
        QCOMPARE(d.keys(), l.keys());
        // The file's own accent; selectTheme_data and themeColor_data expect a different accent
        // applied in both themes, so a custom value wins over the file.
        QCOMPARE(l.value("--n-accent"), QString("#4AE"));
        QCOMPARE(d.value("--n-btn-disabled-bg"), QString("#222222"));
        // Quoted values are resource paths; the loop below strips the first and last character to
        // get the path it checks.
        QCOMPARE(d.value("--n-chevron-left"), QString("\":/icons/chevron-left-dark.svg\""));
        // Every icon a theme names exists.
        for (const Vars &vars : {l, d})
            for (auto it = vars.cbegin(); it != vars.cend(); ++it)
                if (it.value().startsWith('"'))
                    QVERIFY2(QFile::exists(it.value().mid(1).chopped(1)), qPrintable(it.value()));
    }

    void selectTheme_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("expected");
        // The accent is the same in light and dark, because a custom value overrides both theme
        // files.
        QTest::newRow("accent light") << "a { selection-background-color: --n-accent; }" << "light"
                                      << "a { selection-background-color: #C44; }";
        QTest::newRow("accent dark") << "a { selection-background-color: --n-accent; }" << "dark"
                                     << "a { selection-background-color: #C44; }";
        QTest::newRow("quoted url light") << "b { image: url(--n-check); }" << "light"
                                          << "b { image: url(\":/icons/check.svg\"); }";
        QTest::newRow("quoted url dark") << "b { image: url(--n-check); }" << "dark"
                                         << "b { image: url(\":/icons/check-dark.svg\"); }";
        QTest::newRow("theme variable") << "c { background: --n-bg; }" << "dark" << "c { background: #222; }";
        QTest::newRow("undefined variable stays") << "d { color: --n-nowhere; }" << "light"
                                                  << "d { color: --n-nowhere; }";
        // Names go in ascending order, so a shorter name is replaced inside a longer one.
        QTest::newRow("prefix name first") << "e { color: --n-grid-time-text; }" << "light"
                                           << "e { color: #B9B9B9-text; }";
        // Each name is replaced once: "[--n-self]" contains its own name but is not expanded
        // again, so it cannot loop.
        QTest::newRow("self-containing value ends") << "f { x: --n-self; }" << "light" << "f { x: [--n-self]; }";
        // "--n-abb" contains "--n-ab", which becomes "(--n-a" followed by "b", i.e. "(--n-ab";
        // that rebuilt name is not revisited, so the text ends there.
        QTest::newRow("value rebuilding its name ends") << "g { x: --n-abb; }" << "light" << "g { x: (--n-ab; }";
    }
    void selectTheme()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, theme);
        QFETCH(QString, expected);
        // Custom values stay in the singleton after this slot; setting them on every row is
        // harmless because the value is the same.
        m_style->setCustomValue("--n-self", "[--n-self]");
        m_style->setCustomValue("--n-ab", "(--n-a");
        setProbeSheet(sheet);
        // Created after setProbeSheet so only the signal from selectTheme is counted.
        QSignalSpy changed(m_style, &StyleHelper::changed);
        m_style->selectTheme(theme);
        // Exactly one changed signal for each selection, even when the theme is unchanged from the
        // previous row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_style->currentTheme(), theme);
        // Each registered file is followed by CR LF in the joined sheet, and the probe comes
        // first.
        QVERIFY2(qApp->styleSheet().startsWith(expected + "\r\n"), qPrintable(qApp->styleSheet().left(200)));
    }

    void stylesJoinInPathOrder()
    {
        setProbeSheet("probe {}");
        m_style->selectTheme("light");
        const QString sheet = qApp->styleSheet();
        // The probe ("/..."), then the product file (":/C..."), then the kit file (":/t...").
        QVERIFY(sheet.startsWith("probe {}\r\n#graytext {"));
        // "* {" opens the kit file; it must appear once and after the product file's last rule.
        const qsizetype kit = sheet.indexOf("\r\n* {\n");
        QVERIFY(kit > sheet.indexOf("#devicePageButton::disabled"));
        QCOMPARE(sheet.count("\r\n* {\n"), 1);
        // The last part also gets its CR LF, so the sheet ends with the kit file's closing brace
        // and that separator.
        QVERIFY(sheet.endsWith("}\n\r\n"));
        // No "--n-" text survives, so every variable the shipped sheets use is defined by the
        // light theme or a custom value.
        QVERIFY(!sheet.contains("--n-"));
        QVERIFY(sheet.contains("font-family: 'Roboto Condensed';"));
        QVERIFY(sheet.contains("QCheckBox::indicator:checked {\n    image: url(\":/icons/check.svg\");"));
        QVERIFY(sheet.contains("#devicePageButton::checked {\n    border: 1px solid #C44;"));
    }

    void unknownNameKeepsEverything_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("wrong case") << "Dark";
        QTest::newRow("upper case") << "LIGHT";
        QTest::newRow("unknown") << "blue";
        QTest::newRow("empty") << "";
    }
    // Names are matched exactly and case-sensitively; an unmatched name still emits changed once
    // but alters nothing.
    void unknownNameKeepsEverything()
    {
        QFETCH(QString, name);
        m_style->selectTheme("light");
        const QString sheet = qApp->styleSheet();
        // Captured before the failed selection so the base style can be compared after it.
        const QString style = baseStyleName();
        QSignalSpy changed(m_style, &StyleHelper::changed);
        m_style->selectTheme(name);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(qApp->styleSheet(), sheet);
        QCOMPARE(baseStyleName(), style);
        QCOMPARE(m_style->currentTheme(), QString("light"));
        QVERIFY(!m_style->isDark());
        // The light theme's values stay in effect after the rejected name.
        QCOMPARE(m_style->getThemeValue("--n-bg"), QString("#FFF"));
    }

    void darkFlagAndStyle_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("style");
        QTest::newRow("dark") << "dark" << true << "fusion";
        // isDark looks for "dark" anywhere in the name regardless of case, so "xDarKy" counts as
        // dark and also switches to fusion.
        QTest::newRow("mixed case inside a name") << "xDarKy" << true << "fusion";
        // No "windowsvista" here: the current style stays.
        QTest::newRow("light") << "light" << false << "windows";
    }
    void darkFlagAndStyle()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);
        QFETCH(QString, style);
        // Registering the same path and name on every row is repeated harmlessly; the file only
        // needs to exist for "xDarKy" to be selectable.
        m_style->addThemeFile(writeFile("x.css", ":root {\n--n-bg: #123;\n}\n"), "xDarKy");
        // Setting a known style first makes it visible whether selectTheme replaced it ("fusion")
        // or left it ("windows").
        QApplication::setStyle("Windows");
        m_style->selectTheme(theme);
        QCOMPARE(m_style->isDark(), dark);
        QCOMPARE(baseStyleName(), style);
    }

    void themeColor_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("expected");
        // A colour no theme would produce, so a returned fallback is recognisable.
        const QColor fallback(1, 2, 3);
        QTest::newRow("custom accent light") << "light" << "--n-accent" << QColor("#C44");
        QTest::newRow("custom accent dark") << "dark" << "--n-accent" << QColor("#C44");
        QTest::newRow("theme variable") << "dark" << "--n-sub-bg" << QColor("#444");
        QTest::newRow("undefined gives the default") << "light" << "--n-nowhere" << fallback;
        // A defined value that is not a colour gives an invalid QColor, not the fallback.
        QTest::newRow("no colour is invalid") << "light" << "--n-font-family" << QColor();
    }
    void themeColor()
    {
        QFETCH(QString, theme);
        QFETCH(QString, name);
        QFETCH(QColor, expected);
        m_style->selectTheme(theme);
        QCOMPARE(StyleHelper::ThemeColor(name, QColor(1, 2, 3)), expected);
        // ThemeValue returns the given default for a name no theme or custom value defines.
        QCOMPARE(StyleHelper::ThemeValue("--n-nowhere", "d"), QString("d"));
    }

    // Traced rules: the root fill is replaced whatever its value, a root without fill gets one
    // appended after its attributes, and replaceWhat, when not empty, is replaced everywhere in
    // the text.
    void recolorSVG_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QString>("replaceWhat");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root fill replaced")
            << QByteArray("<svg fill=\"#303030\" width=\"4\"><path d=\"M0 0\"/></svg>") << "#000"
            << "<svg fill=\"#FFF\" width=\"4\"><path d=\"M0 0\"/></svg>";
        QTest::newRow("child-only fill gets a root fill")
            << QByteArray("<?xml version=\"1.0\"?>\n<svg width=\"4\"><path fill=\"#123456\"/></svg>") << "#000"
            << "<?xml version=\"1.0\"?>\n<svg width=\"4\" fill=\"#FFF\"><path fill=\"#123456\"/></svg>";
        QTest::newRow("black replaced everywhere")
            << QByteArray("<svg fill=\"#000\"><path stroke=\"#000\"/><g fill=\"#000\"/></svg>") << "#000"
            << "<svg fill=\"#FFF\"><path stroke=\"#FFF\"/><g fill=\"#FFF\"/></svg>";
        QTest::newRow("nothing else replaced without replaceWhat")
            << QByteArray("<svg><path stroke=\"#000\"/></svg>") << ""
            << "<svg fill=\"#FFF\"><path stroke=\"#000\"/></svg>";
    }
    void recolorSVG()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QString, replaceWhat);
        QFETCH(QString, expected);
        // Each row rewrites the same file name; recolorSVG returns the recoloured text itself.
        QCOMPARE(MediaHelper::recolorSVG(writeFile("icon.svg", svg), "#FFF", replaceWhat), expected);
    }

    void recolorUnreadableAndShippedIcons()
    {
        // An unreadable file yields an empty string rather than an error.
        QCOMPARE(MediaHelper::recolorSVG(m_dir.filePath("missing.svg"), "#FFF", "#000"), QString());
        const QString chevron = MediaHelper::recolorSVG(":/icons/chevron-down.svg", "#FFF", "#000");
        // The shipped icon's root fill is replaced in place at the start of the element.
        QVERIFY(chevron.startsWith("<svg fill=\"#FFF\" "));
        QVERIFY(!chevron.contains("#303030"));
        // Every shipped light icon is drawn in one dark ink that recolours to white.
        for (const QString &name : QDir(":/icons").entryList({"*.svg"}))
            if (!name.contains("-dark"))
                QCOMPARE(krtest::inkOf(MediaHelper::iconColored(":/icons/" + name, "#FFF", "#000")).name(),
                         QString("#ffffff"));
    }

    // A new file name keeps this slot's entries separate from icons cached by earlier slots.
    void iconsAreCached()
    {
        const QString path = writeFile("cached.svg", "<svg width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\"/></svg>");
        const int before = MediaHelper::cachedCount();
        const QIcon a = MediaHelper::iconColored(path, "#FFF", "#000");
        const QIcon b = MediaHelper::iconColored(path, "#FFF", "#000");
        // Same cache key means the second call returned the cached icon, not a newly built one.
        QCOMPARE(a.cacheKey(), b.cacheKey());
        QCOMPARE(krtest::inkOf(a).name(), QString("#ffffff"));
        // An empty colour is the plain icon; "qrc:/" and ":/" name one entry (below).
        QCOMPARE(MediaHelper::iconColored(path, "", "#000").cacheKey(), MediaHelper::icon(path).cacheKey());
        // An unreadable file gives an empty icon, cached like any other.
        QVERIFY(MediaHelper::iconColored(m_dir.filePath("none.svg"), "#FFF", "#000").isNull());
        QVERIFY(MediaHelper::iconColored(m_dir.filePath("none.svg"), "#FFF", "#000").isNull());
        // Three new entries: the recoloured icon (two calls), the plain icon shared by the
        // empty-colour call and icon(), and the empty icon for the unreadable file (two calls).
        QCOMPARE(MediaHelper::cachedCount(), before + 3);
        // Checked after the count, so whether these entries are new does not affect it.
        QCOMPARE(MediaHelper::icon("qrc:/icons/close.svg").cacheKey(), MediaHelper::icon(":/icons/close.svg").cacheKey());
    }

    void coloredIconFollowsTheThemeAtTheCall()
    {
        const QString path = ":/icons/close.svg";
        m_style->selectTheme("light");
        const QIcon light = StyleHelper::ColoredIcon(path, "#FFF");
        // In the light theme ColoredIcon returns the plain icon itself, same cache key and black
        // ink.
        QCOMPARE(light.cacheKey(), MediaHelper::icon(path).cacheKey());
        QCOMPARE(krtest::inkOf(light).name(), QString("#000000"));
        m_style->selectTheme("dark");
        const QIcon dark = StyleHelper::ColoredIcon(path, "#FFF");
        QCOMPARE(krtest::inkOf(dark).name(), QString("#ffffff"));
        // The dark result comes from the cache on a repeated call.
        QCOMPARE(StyleHelper::ColoredIcon(path, "#FFF").cacheKey(), dark.cacheKey());
        // Decided once: the light icon stays what it was.
        QCOMPARE(krtest::inkOf(light).name(), QString("#000000"));
    }

    void interlinkTheme_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // Value conversions traced by the rows: the Dark enum or integer 1 selects dark, text
        // containing "dark" in any case selects dark, any other text or an invalid value selects
        // light.
        QTest::newRow("enum Light") << "ColorTheme" << QVariant::fromValue(StyleHelper::Light) << "light";
        QTest::newRow("enum Dark") << "ColorTheme" << QVariant::fromValue(StyleHelper::Dark) << "dark";
        QTest::newRow("integer 1") << "ColorTheme" << QVariant(1) << "dark";
        QTest::newRow("text with Dark in any case") << "ThemeText" << QVariant("myDARKtheme") << "dark";
        QTest::newRow("other text") << "ThemeText" << QVariant("Light") << "light";
        QTest::newRow("missing value") << "Nothing" << QVariant() << "light";
    }
    void interlinkTheme()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        // Starting from the other theme makes it visible that InterlinkTheme selected.
        const QString opposite = expected == "dark" ? "light" : "dark";
        FakeSettings settings;
        // Inserted directly so no propertyChanged fires before the binding exists.
        settings.values.insert(property, value);
        m_style->selectTheme(opposite);
        // Binding selects at once from the current value, before any change signal.
        StyleHelper::InterlinkTheme(&settings, property);
        QCOMPARE(m_style->currentTheme(), expected);

        // Only a change of the bound property selects again.
        m_style->selectTheme(opposite);
        // A change of any other name must leave the theme alone.
        settings.setValue("Unrelated", 1);
        QCOMPARE(m_style->currentTheme(), opposite);
        // The signal alone, with an unchanged value, makes the binding read the value again and
        // select.
        emit settings.propertyChanged(property);
        QCOMPARE(m_style->currentTheme(), expected);
    }

    void interlinkIgnoresNullAndEmpty()
    {
        m_style->selectTheme("light");
        FakeSettings settings;
        settings.values.insert("ColorTheme", QVariant::fromValue(StyleHelper::Dark));
        // Neither a null settings object nor an empty property name may select or crash.
        StyleHelper::InterlinkTheme(nullptr, "ColorTheme");
        StyleHelper::InterlinkTheme(&settings, "");
        QCOMPARE(m_style->currentTheme(), QString("light"));
    }

    void bindingsFollowSwitches_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("button") << "button";
        QTest::newRow("menu action") << "action";
        QTest::newRow("label") << "label";
    }
    void bindingsFollowSwitches()
    {
        QFETCH(QString, target);
        const QString path = ":/icons/check.svg";
        // The plain icon has black ink and the recoloured one white, so ink tells which was
        // applied.
        const QIcon lightIcon = MediaHelper::icon(path);
        const QIcon darkIcon = MediaHelper::iconColored(path, "#FFF", "#000");
        QPushButton button;
        QAction action;
        QLabel label;
        label.resize(24, 24);
        // Captures the local target by reference; only called inside this slot while the target is
        // alive.
        std::function<QColor()> ink;
        if (target == "button") {
            m_style->setButtonIcon(&button, lightIcon, darkIcon);
            ink = [&] { return krtest::inkOf(button.icon()); };
        } else if (target == "action") {
            m_style->setMenuActionIcon(&action, path, "#FFF");
            ink = [&] { return krtest::inkOf(action.icon()); };
        } else {
            // The "qrc:" form of the path names the same resource as ":/".
            StyleHelper::SetLabelIcon(&label, "qrc" + path, "#FFF");
            ink = [&] { return krtest::inkOf(label.pixmap().toImage()); };
        }
        // Dark, light, dark shows the binding runs on every switch and not only the first.
        for (const QString theme : {"dark", "light", "dark"}) {
            m_style->selectTheme(theme);
            QCOMPARE(ink().name(), QString(theme == "dark" ? "#ffffff" : "#000000"));
        }
        if (target == "label")
            QCOMPARE(label.pixmap().size(), QSize(24, 24));
    }

    // Runs right after bindingsFollowSwitches left the dark theme, so selecting dark again still
    // runs bindings: they fire on every selection, not only on a change.
    void twoCallsLeaveTwoBindings()
    {
        QAction action;
        m_style->setMenuActionIcon(&action, ":/icons/check.svg", "#FFF");
        // The second call adds a binding rather than replacing the first one.
        m_style->setMenuActionIcon(&action, ":/icons/close.svg", "#FFF");
        QSignalSpy iconSet(&action, &QAction::changed);
        m_style->selectTheme("dark");
        // One changed signal per binding, so both ran.
        QCOMPARE(iconSet.count(), 2);
        // The later binding runs last.
        QCOMPARE(action.icon().cacheKey(), MediaHelper::iconColored(":/icons/close.svg", "#FFF", "#000").cacheKey());
    }

    void nullDarkIconBindsNothing()
    {
        QPushButton button;
        const QIcon lightIcon = MediaHelper::icon(":/icons/check.svg");
        // A null dark icon sets the light icon now but registers no binding, so clearing it below
        // is never undone.
        m_style->setButtonIcon(&button, lightIcon, QIcon());
        QCOMPARE(button.icon().cacheKey(), lightIcon.cacheKey());
        button.setIcon(QIcon());
        m_style->selectTheme("dark");
        m_style->selectTheme("light");
        QVERIFY(button.icon().isNull());
        // Null targets must be ignored by both binding calls.
        m_style->setButtonIcon(nullptr, lightIcon, lightIcon);
        m_style->setStyledBackground(nullptr, "--n-bg", Qt::red);
    }

    void styledBackgroundFollowsSwitches()
    {
        QWidget widget;
        m_style->selectTheme("light");
        // Applied at once for the current theme, with auto-fill turned on so the palette is
        // painted.
        m_style->setStyledBackground(&widget, "--n-sub-bg", Qt::red);
        QVERIFY(widget.autoFillBackground());
        // Checking Inactive here and Active below shows the colour is set in more than one colour
        // group.
        QCOMPARE(widget.palette().color(QPalette::Inactive, QPalette::Window), QColor("#F6F6F6"));
        m_style->selectTheme("dark");
        QCOMPARE(widget.palette().color(QPalette::Active, QPalette::Window), QColor("#444"));
        QWidget other;
        // An undefined variable leaves the given fallback colour.
        m_style->setStyledBackground(&other, "--n-nowhere", Qt::red);
        QCOMPARE(other.palette().color(QPalette::Window), QColor(Qt::red));
    }

    void deletedTargetsAreSkipped()
    {
        auto *button = new QPushButton;
        auto *action = new QAction;
        auto *label = new QLabel;
        auto *widget = new QWidget;
        // These overloads take a path and colour, unlike the QIcon pair used above.
        m_style->setButtonIcon(button, ":/icons/check.svg", "#FFF");
        m_style->setMenuActionIcon(action, ":/icons/check.svg", "#FFF");
        m_style->setLabelIcon(label, ":/icons/check.svg", "#FFF");
        m_style->setStyledBackground(widget, "--n-bg", Qt::red);
        delete button;
        delete action;
        delete label;
        delete widget;
        // A binding that touched its dead target would crash here (or fail under the sanitizers).
        m_style->selectTheme("dark");
        m_style->selectTheme("light");
        // Also run with the dead targets still registered.
        m_style->setCustomValue("--n-probe", "1");
    }
};

KR_TEST_MAIN(TestStyleHelper)
#include "tst_stylehelper.moc"
