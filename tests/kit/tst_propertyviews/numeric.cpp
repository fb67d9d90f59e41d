/*
 * Tests the numeric property views: stepping a spin box through suggested values, the up() and
 * down() actions, the two-number DualDoubleSpinBox in range and point modes, the translation of
 * unit suffixes and prefixes, and the slider view's range and its link to the setting. Each test
 * builds an EditorFixtureSettings, wraps one named property in a Row, acts on the view's widgets,
 * and reads back either the setting or the widgets. A write from a widget reaches the setting at
 * once, but other widgets may only catch up after krtest::settle, so several tests read before and
 * after it. Language tests set LanguageContext before the Row is built.
 */
#include "KrTest.h"
#include "PropertyViewsTest.h"
#include "foundation/LanguageContext.h"
#include "kit/properties/DualDoubleSpinBox.h"
#include "kit/properties/NumericPropertyViews.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>

namespace {

// The unit text shown after a numeric view's value.
QString shownSuffix(BasePropertyView *view)
{
    // The dual view is checked first. Its separator is also a QLabel child of the editor, so the
    // unit is taken from the last label, and a view with no labels gives an empty text.
    if (auto *dual = qobject_cast<DualDoubleSpinBox *>(view)) {
        const QList<QLabel *> labels = dual->getEditor()->findChildren<QLabel *>();
        return labels.isEmpty() ? QString() : labels.last()->text();
    }
    // The slider view keeps its unit on the spin box reached through spinBox(), so it is read
    // there rather than from getEditor().
    if (auto *slider = qobject_cast<SliderPropertyView *>(view))
        return slider->spinBox()->suffix();
    // Plain integer and double views carry the unit as the editor's own suffix.
    if (auto *spin = qobject_cast<QSpinBox *>(view->getEditor()))
        return spin->suffix();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(view->getEditor()))
        return spin->suffix();
    // Any other view is reported as showing no unit.
    return QString();
}

// Only plain spin box editors are asked, so dual and slider views report an empty prefix here, as
// the Band and Gain rows of unitTextsOfTheViews expect.
QString shownPrefix(BasePropertyView *view)
{
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(view->getEditor()))
        return spin->prefix();
    if (auto *spin = qobject_cast<QSpinBox *>(view->getEditor()))
        return spin->prefix();
    return QString();
}

} // namespace

void TestPropertyViews::suggestionsStepping_data()
{
    QTest::addColumn<QList<double>>("suggestions");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("expected");

    // The rows expect the start to snap to the nearest suggestion, then move by steps, clamped at
    // both ends. For example, from 57.3 the nearest is 60 (2.7 away against 7.3 for 50), so one
    // step up stays at 60 and one step down gives 50.
    const QList<double> mains{0, 50, 60};
    QTest::newRow("57.3 up") << mains << 57.3 << 1 << 60.0;
    QTest::newRow("57.3 down") << mains << 57.3 << -1 << 50.0;
    // 500 lies above every suggestion; its nearest is 60, so up is clamped there and down lands on
    // 50.
    QTest::newRow("500 up") << mains << 500.0 << 1 << 60.0;
    QTest::newRow("500 down") << mains << 500.0 << -1 << 50.0;
    QTest::newRow("top stays") << mains << 60.0 << 1 << 60.0;
    QTest::newRow("bottom stays") << mains << 0.0 << -1 << 0.0;
    QTest::newRow("two steps") << mains << 1.0 << 2 << 60.0;
    // 55 is 5 from both 50 and 60; the earlier entry, 50, is taken as the start, so one step down
    // reaches 0.
    QTest::newRow("equally near: the first wins") << mains << 55.0 << -1 << 0.0;
    // With an empty list the box steps by its single step of 1, so 57.3 becomes 58.3, and two
    // steps down from 57.3 give 55.3.
    QTest::newRow("no suggestions: plain step") << QList<double>() << 57.3 << 1 << 58.3;
    QTest::newRow("no suggestions: plain step down") << QList<double>() << 57.3 << -2 << 55.3;
}

void TestPropertyViews::suggestionsStepping()
{
    QFETCH(QList<double>, suggestions);
    QFETCH(double, start);
    QFETCH(int, steps);
    QFETCH(double, expected);

    DoubleSpinBoxWithSuggestions box;
    box.setDecimals(1);
    // The range is set before the value because QDoubleSpinBox's default maximum of 99.99 would
    // clamp the 500 start.
    box.setRange(0, 1000);
    box.setSuggestions(suggestions);
    box.setValue(start);
    box.stepBy(steps);
    QCOMPARE(box.value(), expected);
}

// up() and down() as the live view's mouse wheel uses them.
void TestPropertyViews::upAndDown_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("float steps through its suggestions") << "Notch" << true << QVariant(60.0f);
    QTest::newRow("float down") << "Notch" << false << QVariant(0.0f);
    // SweepSpeed steps by 5 (see integerViewRange), so 55 and 45 put its fixture value at 50. Rows
    // marked "stays" expect the fixture value unchanged after up().
    QTest::newRow("int with step") << "SweepSpeed" << true << QVariant(55);
    QTest::newRow("int with step, down") << "SweepSpeed" << false << QVariant(45);
    QTest::newRow("int without step stays") << "Scale" << true << QVariant(60);
    QTest::newRow("slider stays") << "Gain" << true << QVariant(60);
    QTest::newRow("range stays") << "Band" << true << QVariant(QPointF(0.15, 0.4));
}

void TestPropertyViews::upAndDown()
{
    QFETCH(QString, property);
    QFETCH(bool, up);
    QFETCH(QVariant, expected);

    EditorFixtureSettings settings;
    Row row(settings, property);
    if (up)
        row.view->up();
    else
        row.view->down();
    // The setting is read right after the call, with no settle, so up() and down() must write
    // synchronously.
    QCOMPARE(settings.property(property.toLatin1()), expected);
}

// A first number typed above the second raises the second to it and
// writes that pair; a pair shown later with the second below the first
// shows the second at the first.
void TestPropertyViews::rangeKeepsTheSecondNumberAboveTheFirst()
{
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("Band"));
    auto *dual = qobject_cast<DualDoubleSpinBox *>(row.view);
    QVERIFY(dual);
    QCOMPARE(dual->mode(), DualDoubleSpinBox::DualMode_Range);

    // selectAll is invoked as a slot so that the typed keys replace the box's whole text instead
    // of inserting into it.
    QVERIFY(QMetaObject::invokeMethod(dual->firstBox(), "selectAll"));
    QTest::keyClicks(dual->firstBox(), decimal("0", "5"));
    // The second number is raised to the first and the pair is written at once, before any settle.
    QCOMPARE(settings.property("Band").toPointF(), QPointF(0.5, 0.5));
    // The second box's minimum follows the first value, so it cannot be stepped below it.
    QCOMPARE(dual->secondBox()->minimum(), 0.5);
    QCOMPARE(dual->secondBox()->value(), 0.5);

    // A pair with the second below the first is written straight to the setting.
    QVERIFY(settings.setProperty("Band", QPointF(0.3, 0.2)));
    krtest::settle();
    QCOMPARE(dual->firstBox()->value(), 0.3);
    QCOMPARE(dual->secondBox()->value(), 0.3);
    // The view shows 0.3 twice but does not write back, so the stored pair keeps its 0.2.
    QCOMPARE(settings.property("Band").toPointF(), QPointF(0.3, 0.2));
}

void TestPropertyViews::pointModeWritesWholeNumbers()
{
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("Origin"));
    auto *dual = qobject_cast<DualDoubleSpinBox *>(row.view);
    QVERIFY(dual);
    // The boxes show two decimals even though the Origin point holds integers.
    QCOMPARE(dual->firstBox()->decimals(), 2);

    QVERIFY(QMetaObject::invokeMethod(dual->firstBox(), "selectAll"));
    QTest::keyClicks(dual->firstBox(), decimal("2", "7"));
    QCOMPARE(settings.property("Origin").toPoint(), QPoint(2, -7));
    krtest::settle();
    // After settle the box shows the whole number that was stored, not the typed fraction.
    QCOMPARE(dual->firstBox()->value(), 2.0);

    // -3.9 is stored as -3, so the fraction is cut toward zero rather than rounded to -4.
    dual->secondBox()->setValue(-3.9);
    QCOMPARE(settings.property("Origin").toPoint(), QPoint(2, -3));
}

void TestPropertyViews::separatorOfTheTwoNumbers_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("separator");
    // Range views separate their two boxes with an em dash, and point views with a semicolon.
    QTest::newRow("range") << "Band" << QStringLiteral("\u2014");
    QTest::newRow("point of floats") << "Offset" << ";";
    QTest::newRow("point of integers") << "Origin" << ";";
}

void TestPropertyViews::separatorOfTheTwoNumbers()
{
    QFETCH(QString, property);
    QFETCH(QString, separator);
    EditorFixtureSettings settings;
    Row row(settings, property);
    // Every label text is gathered so that a failure prints them all, joined by '|'.
    QList<QString> texts;
    for (QLabel *label : row.view->getEditor()->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY2(texts.contains(separator), qPrintable(texts.join('|')));
}

void TestPropertyViews::translatedSuffixOrPrefix_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The rows show these rules: a leading "!-" marks text shown as written with the marker
    // dropped, a leading blank is kept while the rest is translated, and text with no translation
    // passes through unchanged.
    QTest::newRow("empty") << "en_US" << "" << "";
    QTest::newRow("shown as written") << "en_US" << "!-µV" << "µV";
    QTest::newRow("shown as written, Russian") << "ru_RU" << "!-µV" << "µV";
    QTest::newRow("plus-minus") << "ru_RU" << "!-±" << "±";
    QTest::newRow("blank kept") << "en_US" << " s" << " s";
    QTest::newRow("blank kept, Russian") << "ru_RU" << " s" << " с";
    // "mkV/mm" is translated even under en_US, so English has an entry for it too.
    QTest::newRow("translated") << "en_US" << "mkV/mm" << "μV/mm";
    QTest::newRow("translated, Russian") << "ru_RU" << "mkV/mm" << "мкВ/мм";
    QTest::newRow("hertz, Russian") << "ru_RU" << "Hz" << "Гц";
    QTest::newRow("speed, Russian") << "ru_RU" << "mm/s" << "мм/с";
    QTest::newRow("no translation") << "ru_RU" << "furlongs" << "furlongs";
}

void TestPropertyViews::translatedSuffixOrPrefix()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // setLanguage returns the language now in force, so comparing it checks that the switch took
    // effect before the view is built.
    QCOMPARE(LanguageContext::setLanguage(language), language);
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("SweepSpeed"));
    QString result;
    // translatedSuffixOrPrefix is called through the meta-object system, so it must stay invokable
    // by that name with a QString argument and a QString result.
    QVERIFY(QMetaObject::invokeMethod(row.view, "translatedSuffixOrPrefix", Q_RETURN_ARG(QString, result),
                                      Q_ARG(QString, text)));
    QCOMPARE(result, expected);
}

// The unit texts the numeric views show.
void TestPropertyViews::unitTextsOfTheViews_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("prefix");

    QTest::newRow("int") << "en_US" << "Scale" << "μV/mm" << "";
    QTest::newRow("int, Russian") << "ru_RU" << "Scale" << "мкВ/мм" << "";
    QTest::newRow("int speed, Russian") << "ru_RU" << "SweepSpeed" << "мм/с" << "";
    // Amplitude is the only row with a prefix: "±" shown before the value.
    QTest::newRow("float") << "en_US" << "Amplitude" << "µV" << "±";
    // The leading blank of the Epoch suffix survives translation.
    QTest::newRow("double, Russian") << "ru_RU" << "Epoch" << " с" << "";
    QTest::newRow("range, Russian") << "ru_RU" << "Band" << "Гц" << "";
    QTest::newRow("slider") << "en_US" << "Gain" << "%" << "";
}

void TestPropertyViews::unitTextsOfTheViews()
{
    QFETCH(QString, language);
    QFETCH(QString, property);
    QFETCH(QString, suffix);
    QFETCH(QString, prefix);

    QCOMPARE(LanguageContext::setLanguage(language), language);
    EditorFixtureSettings settings;
    Row row(settings, property);
    QCOMPARE(shownSuffix(row.view), suffix);
    QCOMPARE(shownPrefix(row.view), prefix);
}

// The slider view translates its unit texts as they stand: no "!-" or
// leading-blank rule there.
void TestPropertyViews::sliderUnitTextsAsTheyStand_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("shown");
    // Unlike translatedSuffixOrPrefix, the slider keeps the "!-" marker and does not split off the
    // leading blank; it only translates the whole text.
    QTest::newRow("marker kept") << "en_US" << "!-µV" << "!-µV";
    QTest::newRow("blank not split off") << "ru_RU" << " s" << " s";
    QTest::newRow("translated") << "ru_RU" << "Hz" << "Гц";
}

void TestPropertyViews::sliderUnitTextsAsTheyStand()
{
    QFETCH(QString, language);
    QFETCH(QString, suffix);
    QFETCH(QString, shown);

    QCOMPARE(LanguageContext::setLanguage(language), language);
    EditorFixtureSettings settings;
    // The description is edited before the Row is built, so the view is created with these texts;
    // the same text serves as both suffix and prefix.
    settings.description(QStringLiteral("Level"))->suffix = suffix;
    settings.description(QStringLiteral("Level"))->prefix = suffix;
    Row row(settings, QStringLiteral("Level"));
    auto *view = qobject_cast<SliderPropertyView *>(row.view);
    QVERIFY(view);
    QCOMPARE(view->spinBox()->suffix(), shown);
    QCOMPARE(view->spinBox()->prefix(), shown);
}

void TestPropertyViews::sliderRangeAndStep_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::newRow("declared") << "Gain" << 0 << 200 << 1;
    // A slider whose description declares no Minimum, Maximum or Step gets 0 to 100 in steps of 1.
    QTest::newRow("without Minimum, Maximum and Step") << "Level" << 0 << 100 << 1;
}

void TestPropertyViews::sliderRangeAndStep()
{
    QFETCH(QString, property);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);

    EditorFixtureSettings settings;
    Row row(settings, property);
    auto *view = qobject_cast<SliderPropertyView *>(row.view);
    QVERIFY(view);
    // The slider and its spin box must carry the same range and step.
    QCOMPARE(view->slider()->minimum(), minimum);
    QCOMPARE(view->slider()->maximum(), maximum);
    QCOMPARE(view->slider()->singleStep(), step);
    QCOMPARE(view->spinBox()->minimum(), minimum);
    QCOMPARE(view->spinBox()->maximum(), maximum);
    QCOMPARE(view->spinBox()->singleStep(), step);
}

// Slider and spin box follow each other only through the setting.
void TestPropertyViews::sliderAndSpinBoxFollowTheSetting()
{
    EditorFixtureSettings settings;
    Row row(settings, QStringLiteral("Level"));
    auto *view = qobject_cast<SliderPropertyView *>(row.view);
    // Moving the slider writes 70 to the setting at once.
    view->slider()->setValue(70);
    QCOMPARE(settings.property("Level").toInt(), 70);
    // The spin box still shows the earlier value of 30 because it is updated from the setting, not
    // from the slider, and only after settle.
    QCOMPARE(view->spinBox()->value(), 30);
    krtest::settle();
    QCOMPARE(view->spinBox()->value(), 70);
}

void TestPropertyViews::integerViewRange()
{
    EditorFixtureSettings settings;
    Row withRange(settings, QStringLiteral("SweepSpeed"));
    auto *spin = qobject_cast<QSpinBox *>(withRange.view->getEditor());
    QCOMPARE(spin->minimum(), 10);
    QCOMPARE(spin->maximum(), 1000);
    QCOMPARE(spin->singleStep(), 5);
    Row without(settings, QStringLiteral("Scale"));
    spin = qobject_cast<QSpinBox *>(without.view->getEditor());
    // With no declared range the integer editor spans the whole int range with a step of 1.
    QCOMPARE(spin->minimum(), INT_MIN);
    QCOMPARE(spin->maximum(), INT_MAX);
    QCOMPARE(spin->singleStep(), 1);
}
