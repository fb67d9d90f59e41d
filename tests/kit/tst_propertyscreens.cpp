/*
 * Renders the property editors in a basic and an advanced state, and a Russian virtual-device
 * list, to screenshots that are then checked on disk. Each test fills its settings object, builds
 * a PropertyTabWidget or PropertyListControl over it, and picks a tab or checks which rows are
 * visible. It then hands the widget to showAndSave, which resizes it to 900 by 700 and calls
 * krtest::saveScreenshots. checkWritten then expects a light and a dark PNG of exactly that size,
 * so the two sizes must stay equal.
 */
#include "EditorFixtureSettings.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "PropertyTestSupport.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/LanguageContext.h"
#include "kit/properties/PropertyListControl.h"
#include "kit/properties/PropertyTabWidget.h"

#include <QFileInfo>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// The fixture filled the way a user would have left it.
void fillRealistically(EditorFixtureSettings &settings)
{
    settings.setProperty("Title", QStringLiteral("MIT-BIH 100, lead MLII"));
    settings.setProperty("RecordFile", krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf")));
    settings.setProperty("RecordsFolder", QStringLiteral("/home/clinic/Documents/Ambrel/Records"));
    settings.setProperty("Notes", QStringLiteral("Male, 69 years.\nNormal sinus rhythm, one APC."));
    settings.setProperty("SweepSpeed", 25);
    settings.setProperty("Scale", 10);
    // A pair stored as a QPointF, so the tabs show the two-number view with both numbers filled
    // in.
    settings.setProperty("Band", QPointF(0.15, 0.4));
    settings.setProperty("Gain", 80);
    // A colour with alpha below full, so the screenshot shows a translucent swatch.
    settings.setProperty("Accent", QColor(0xcc, 0x44, 0x44, 0xc0));
}

bool showAndSave(QWidget *widget, const QString &name)
{
    // Must match the size that checkWritten expects of every saved image.
    widget->resize(900, 700);
    widget->show();
    // A window that never gets exposed makes the call fail rather than save a screenshot of it.
    if (!QTest::qWaitForWindowExposed(widget))
        return false;
    krtest::settle();
    return krtest::saveScreenshots(widget, name);
}

} // namespace

class TestPropertyScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static void checkWritten(const QString &name)
    {
        // One file per theme, named after the screenshot with -light or -dark appended, in the
        // screenshot folder.
        for (const char *theme : {"light", "dark"}) {
            const QString path = krtest::screenshotDir() + "/" + name + "-" + theme + ".png";
            // The path doubles as the failure message, so the log names the missing file.
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QCOMPARE(QImage(path).size(), QSize(900, 700));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        krtest::installLook();
        // setLanguage returns the language it ends up with; if it is not accepted, initTestCase
        // fails and no screenshot test runs.
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("en_US")), QStringLiteral("en_US"));
    }

    // Every kind of row but the numeric ones, on the first category's tab.
    void tabsBasic()
    {
        EditorFixtureSettings settings;
        fillRealistically(settings);
        PropertyTabWidget tabs(&settings);
        tabs.setPadding(8);
        QTabWidget *tabWidget = tabs.getTabWidget();
        // The tab is found by its category name, not by its position.
        tabWidget->setCurrentIndex(krtest::tabOfCategory(tabWidget, QStringLiteral("1.Common")));
        // Without AdvancedSettings the Expert tab is hidden; tabsAdvanced checks the opposite.
        QVERIFY(!tabWidget->isTabVisible(krtest::tabOfCategory(tabWidget, QStringLiteral("Expert"))));
        QVERIFY(showAndSave(&tabs, QStringLiteral("property-tabs-basic")));
        checkWritten(QStringLiteral("property-tabs-basic"));
    }

    // The numeric rows, with the advanced row shown and the "Expert" tab back.
    void tabsAdvanced()
    {
        EditorFixtureSettings settings;
        fillRealistically(settings);
        // Turns on the advanced row and brings back the Expert tab, as the check below requires.
        settings.setProperty("AdvancedSettings", true);
        PropertyTabWidget tabs(&settings);
        tabs.setPadding(8);
        QTabWidget *tabWidget = tabs.getTabWidget();
        tabWidget->setCurrentIndex(krtest::tabOfCategory(tabWidget, QStringLiteral("Signal")));
        QVERIFY(tabWidget->isTabVisible(krtest::tabOfCategory(tabWidget, QStringLiteral("Expert"))));
        QVERIFY(showAndSave(&tabs, QStringLiteral("property-tabs-advanced")));
        checkWritten(QStringLiteral("property-tabs-advanced"));
    }

    // In Russian, the program's first language, which translates the
    // virtual-device settings' names.
    void virtualDeviceEcg()
    {
        // The language is left in Russian; this slot is declared last, and QtTest runs slots in
        // declaration order, so no later test sees it.
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("ru_RU")), QStringLiteral("ru_RU"));
        // The settings file path points into the temporary directory that initTestCase checked.
        VirtualDevicesSettings settings(m_dir.filePath(QStringLiteral("VirtualDevices.xml")));
        settings.setSignalType(GeneratorVirtualDevice::ECG);
        settings.setEDFPath(krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf")));
        PropertyListControl control(&settings, QString(), PropertyListControl::ViewMode_AllPlain);
        control.setPadding(8);
        // With the ECG signal type the base-frequency row is hidden and the bpm row shown;
        // isVisibleTo judges this relative to the control, before it is on screen.
        QVERIFY(!control.getWidgetInfo(QStringLiteral("GeneratorBaseFrequency")).editor->isVisibleTo(&control));
        QVERIFY(control.getWidgetInfo(QStringLiteral("GeneratorECGbpm")).editor->isVisibleTo(&control));
        QVERIFY(showAndSave(&control, QStringLiteral("property-virtual-ecg")));
        checkWritten(QStringLiteral("property-virtual-ecg"));
    }
};

KR_TEST_MAIN(TestPropertyScreens)
#include "tst_propertyscreens.moc"
