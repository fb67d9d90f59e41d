/*
 * Declares the property views test class and two helpers its tests share. Row builds one
 * PropertyListControl in property view mode for a single named property of an
 * EditorFixtureSettings, then picks that property's view out of it with krtest::viewOf. decimal
 * builds number strings with the current locale's separator, so typed input and expected text
 * match whichever separator the machine uses. Each test slot with a _data companion is run once
 * per row of that table.
 */
#pragma once
// The property views test, one program in several files: the value flow and
// default button (main.cpp), the numeric views (numeric.cpp), and the choice,
// text, file and colour views (others.cpp).

#include "EditorFixtureSettings.h"
#include "PropertyTestSupport.h"
#include "kit/properties/BasePropertyView.h"
#include "kit/properties/PropertyListControl.h"

#include <QLocale>
#include <QObject>
#include <QTemporaryDir>

// A single-property editor over the fixture, the way the program builds one.
struct Row
{
    // The control is built first and the view is looked up from it; this relies on control being
    // declared before view, since members are initialised in declaration order whatever order the
    // initialiser list shows.
    explicit Row(EditorFixtureSettings &settings, const QString &name)
        : control(&settings, name, PropertyListControl::ViewMode_Property)
        , view(krtest::viewOf(control, name))
    {
    }
    PropertyListControl control;
    // Can be null when no view is found for the name, which is why each test checks it before use.
    BasePropertyView *view;
};

// A number written with the system locale's decimal separator.
inline QString decimal(const QString &whole, const QString &fraction)
{
    // For example decimal("57", "3") gives "57.3" under an English locale and "57,3" under a
    // locale whose decimal point is a comma.
    return whole + QLocale().decimalPoint() + fraction;
}

// The temporary directory m_dir lives as long as the test object, so it lasts the whole run.
class TestPropertyViews : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test calls initTestCase once, before the first test function.
    void initTestCase();
    // Qt Test calls cleanup after every test function, including each data row.
    void cleanup();
    void typingWritesTheSetting_data();
    void typingWritesTheSetting();
    void valueSetByCodeShowsAfterTheEventLoop_data();
    void valueSetByCodeShowsAfterTheEventLoop();
    void burstOfChangesSettles_data();
    void burstOfChangesSettles();
    void fastTypingIntoAPathSettles();
    void defaultButtonState_data();
    void defaultButtonState();
    void defaultButtonRestoresTheDefault_data();
    void defaultButtonRestoresTheDefault();
    void defaultButtonTooltip_data();
    void defaultButtonTooltip();
    void viewsWithoutDefaultButton_data();
    void viewsWithoutDefaultButton();
    void suggestionsStepping_data();
    void suggestionsStepping();
    void upAndDown_data();
    void upAndDown();
    void rangeKeepsTheSecondNumberAboveTheFirst();
    void pointModeWritesWholeNumbers();
    void separatorOfTheTwoNumbers_data();
    void separatorOfTheTwoNumbers();
    void translatedSuffixOrPrefix_data();
    void translatedSuffixOrPrefix();
    void unitTextsOfTheViews_data();
    void unitTextsOfTheViews();
    void sliderUnitTextsAsTheyStand_data();
    void sliderUnitTextsAsTheyStand();
    void sliderRangeAndStep_data();
    void sliderRangeAndStep();
    void sliderAndSpinBoxFollowTheSetting();
    void integerViewRange();
    void fileFilter_data();
    void fileFilter();
    void pickingWritesOnlyAChosenPath_data();
    void pickingWritesOnlyAChosenPath();
    void dialogsWithoutAScreen();
    void colourTexts_data();
    void colourTexts();
    void colourDialogUpdatesAtOnce_data();
    void colourDialogUpdatesAtOnce();
    void swatchShowsTheChecker();
    void textListStoresTheUntranslatedChoice();
    void indexListShowsNoItemForAnIndexOutOfRange_data();
    void indexListShowsNoItemForAnIndexOutOfRange();
    void enumerationKeysAreTranslatedUnderItsName();
    void textEditorGrowsWithTyping();
    void droppedTextEditorStopsListening();
};
