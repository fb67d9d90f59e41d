/*
 * Builds the shared environment once (a settings file and data folder in the temporary directory,
 * a fake BLE scope, the application model); before each test the scales and the dialog and
 * launcher hooks are reset.
 */
#include "EcgViewTest.h"

using namespace ecgtest;

void TestEcgView::initTestCase()
{
    krtest::installLook();
    StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
    QVERIFY(m_dir.isValid());
    const QString data = m_dir.filePath(QStringLiteral("Data/"));
    QDir().mkpath(data);
    // The path must be set before any CorvaneSettings exists. The scoped instance ends before the
    // model is created.
    BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
    {
        CorvaneSettings initial;
        initial.setStartDeviceSearchOnStartup(false);
    }
    m_ble = std::make_unique<krtest::FakeBleScope>();
    m_model = std::make_unique<CorvaneModel>(data);
    QVERIFY(CorvaneModel::Instance());
}

void TestEcgView::cleanupTestCase()
{
    m_model.reset();
    m_ble.reset();
}

void TestEcgView::init()
{
    // Every test starts from 50 mm/s and 50 µV/mm. The PDF test expects 50 µV/mm in the exported
    // text.
    settings()->setVisualXOfflineMMPerSecond(50);
    settings()->setVisualYOfflineScaleMKVPerMM(50);
    m_messages.clear();
    m_launcher.opened.clear();
    Platform::setLauncher(&m_launcher);
    AppHelper::setDialogAnswerer([this](QMessageBox *box) { m_messages << box->text(); });
}

void TestEcgView::cleanup()
{
    UserDialogs::setSaveFileName({});
    AppHelper::setDialogAnswerer({});
    Platform::setLauncher(nullptr);
    // The light theme comes back after each test, since the screenshots switch to dark.
    StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
}

void TestEcgView::rateRows(std::initializer_list<int> rates)
{
    QTest::addColumn<int>("rate");
    for (int rate : rates)
        QTest::addRow("%d Hz", rate) << rate;
}

KR_TEST_MAIN(TestEcgView)
