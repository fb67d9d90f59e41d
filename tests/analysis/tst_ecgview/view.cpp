/*
 * Tests of the ECG view. They cover scales read from the settings and written back by wheel zoom
 * or by either scale editor, the editors' layout, the hover overlay's colours, and theme colours.
 * Tests that need a record open a fresh one through openRecord and work on its graph.
 */
#include "EcgViewTest.h"

using namespace ecgtest;

void TestEcgView::scalesComeFromTheSettings()
{
    settings()->setVisualXOfflineMMPerSecond(25);
    settings()->setVisualYOfflineScaleMKVPerMM(200);
    ECGGraphic view;
    QCOMPARE(view.graph()->mmPerSecond(), 25.0);
    // mmPerUnit is the inverse of µV/mm computed in float, so 200 gives float(0.005) widened to
    // double, not an exact 0.005.
    QCOMPARE(view.graph()->mmPerUnit(), double(float(1.0 / 200.0)));
    QVERIFY(view.graph()->isGridVisible());
    QCOMPARE(view.graph()->contextMenuPolicy(), Qt::CustomContextMenu);
}

void TestEcgView::wheelZoom_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("mmPerSecondBefore");
    QTest::addColumn<int>("mmPerSecond");
    QTest::addColumn<int>("uvPerMm");
    QTest::addColumn<bool>("scrolls");
    const int ctrl = int(Qt::ControlModifier);
    const int alt = int(Qt::AltModifier);
    // Ctrl changes the paper speed by 1 mm/s per notch, and turning the wheel away slows it. 360
    // is three notches, so 50 becomes 47. The speed stops at 10: 10 stays and 11 goes to 10.
    QTest::newRow("Ctrl, away from the user: slower") << ctrl << QPoint(0, 120) << 50 << 49 << 50 << false;
    QTest::newRow("Ctrl, towards the user: faster") << ctrl << QPoint(0, -120) << 50 << 51 << 50 << false;
    QTest::newRow("Ctrl, three notches") << ctrl << QPoint(0, 360) << 50 << 47 << 50 << false;
    QTest::newRow("Ctrl at 10 mm/s stays") << ctrl << QPoint(0, 120) << 10 << 10 << 50 << false;
    QTest::newRow("Ctrl from 11 to 10") << ctrl << QPoint(0, 120) << 11 << 10 << 50 << false;
    // Alt changes µV/mm by one per notch, and a sideways angle counts as much as a vertical one.
    QTest::newRow("Alt, vertical wheel") << alt << QPoint(0, 120) << 50 << 50 << 49 << false;
    QTest::newRow("Alt, turned sideways") << alt << QPoint(120, 0) << 50 << 50 << 49 << false;
    QTest::newRow("Alt, towards the user") << alt << QPoint(0, -240) << 50 << 50 << 52 << false;
    // Without Ctrl or Alt alone the wheel scrolls instead, even with Ctrl+Shift held.
    QTest::newRow("no modifier scrolls") << 0 << QPoint(0, -120) << 50 << 50 << 50 << true;
    QTest::newRow("Ctrl+Shift scrolls") << int(Qt::ControlModifier | Qt::ShiftModifier) << QPoint(0, -120) << 50
                                       << 50 << 50 << true;
}

void TestEcgView::wheelZoom()
{
    QFETCH(int, modifiers);
    QFETCH(QPoint, angle);
    QFETCH(int, mmPerSecondBefore);
    QFETCH(int, mmPerSecond);
    QFETCH(int, uvPerMm);
    QFETCH(bool, scrolls);
    auto o = openRecord(m_dir.path(), 250, 120);
    QVERIFY(o);
    settings()->setVisualXOfflineMMPerSecond(mmPerSecondBefore);
    // The view starts at 5 so a scroll can be seen. Each scrolling row turns one notch towards the
    // user, which moves the start to 6.
    o->graph()->setViewStart(5.0f);
    wheel(o->graph(), angle, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(settings()->getVisualXOfflineMMPerSecond(), mmPerSecond);
    QCOMPARE(settings()->getVisualYOfflineScaleMKVPerMM(), uvPerMm);
    // The graph follows the settings at once.
    QCOMPARE(o->graph()->mmPerSecond(), double(mmPerSecond));
    QCOMPARE(o->graph()->mmPerUnit(), double(float(1.0 / uvPerMm)));
    QCOMPARE(o->graph()->viewStart(), scrolls ? 6.0 : 5.0);
    // And the settings file keeps the scale for the next record.
    QFile file(BaseCorvaneSettings::settingsFilePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    QVERIFY(xml.contains("<VisualXOfflineMMPerSecond>" + QByteArray::number(mmPerSecond) + "<"));
    QVERIFY(xml.contains("<VisualYOfflineScaleMKVPerMM>" + QByteArray::number(uvPerMm) + "<"));
}

void TestEcgView::scaleEditors_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("value");
    QTest::newRow("header row, paper speed") << "header" << true << 25;
    QTest::newRow("header row, µV/mm") << "header" << false << 100;
    QTest::newRow("cog menu, paper speed") << "menu" << true << 100;
    QTest::newRow("cog menu, µV/mm") << "menu" << false << 20;
}

void TestEcgView::scaleEditors()
{
    QFETCH(QString, place);
    QFETCH(bool, horizontal);
    QFETCH(int, value);
    auto o = openRecord(m_dir.path(), 250);
    QVERIFY(o);
    // The last argument lays the two editors out: 0 side by side and 2 one above the other, as
    // scaleEditorsLayout checks.
    GraphicScaleSettingsWidget header(settings(), QStringLiteral("VisualXOfflineMMPerSecond"),
                                      QStringLiteral("VisualYOfflineScaleMKVPerMM"), 0);
    ECGGraphicSettingsButton button(settings());
    // The header row and the cog button's scale widget edit the same two settings. Each row tests
    // one of them and then reads the other.
    GraphicScaleSettingsWidget *scales = place == QLatin1String("header") ? &header : button.scaleWidget();
    PropertyListControl *editor = horizontal ? scales->horizontalEditor() : scales->verticalEditor();
    auto *spin = editor->findChild<QSpinBox *>();
    QVERIFY(spin);
    // Both scales are expected at 50 before the edit.
    QCOMPARE(spin->value(), 50);
    spin->setValue(value);
    if (horizontal) {
        QCOMPARE(settings()->getVisualXOfflineMMPerSecond(), value);
        QCOMPARE(o->graph()->mmPerSecond(), double(value));
        // Pixels per second are mm/s times the pixels per mm set by openRecord.
        QCOMPARE(o->graph()->pxPerSecond(), value * kPxPerMm96);
    } else {
        QCOMPARE(settings()->getVisualYOfflineScaleMKVPerMM(), value);
        QCOMPARE(o->graph()->mmPerUnit(), double(float(1.0 / value)));
    }
    // Both places show the one setting.
    GraphicScaleSettingsWidget *other = scales == &header ? button.scaleWidget() : &header;
    auto *twin = (horizontal ? other->horizontalEditor() : other->verticalEditor())->findChild<QSpinBox *>();
    // (The editors show a value set elsewhere once the event loop runs.)
    QTRY_COMPARE(twin->value(), value);
}

void TestEcgView::scaleEditorsLayout()
{
    GraphicScaleSettingsWidget row(settings(), QStringLiteral("VisualXOfflineMMPerSecond"),
                                   QStringLiteral("VisualYOfflineScaleMKVPerMM"), 0);
    GraphicScaleSettingsWidget column(settings(), QStringLiteral("VisualXOfflineMMPerSecond"),
                                      QStringLiteral("VisualYOfflineScaleMKVPerMM"), 2);
    row.adjustSize();
    column.adjustSize();
    // In a row the horizontal editor ends left of the vertical one, and in a column it ends above
    // it.
    QVERIFY(row.horizontalEditor()->geometry().right() < row.verticalEditor()->geometry().left());
    QVERIFY(column.horizontalEditor()->geometry().bottom() < column.verticalEditor()->geometry().top());
    // An icon heads each editor in place of the property's name.
    for (PropertyListControl *editor : {row.horizontalEditor(), row.verticalEditor()}) {
        // Index 0 is the editor's one property, and its header must be a 24×24 label with a
        // pixmap.
        const BasePropertyListWidget::PropertyWidgetInfo info = editor->getWidgetInfo(0);
        auto *icon = qobject_cast<QLabel *>(info.header);
        QVERIFY(icon);
        QCOMPARE(icon->size(), QSize(24, 24));
        QVERIFY(!icon->pixmap().isNull());
    }
}

void TestEcgView::hoverHint_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("nearPeak");
    QTest::addColumn<QColor>("ink");
    QTest::newRow("Alt: the add line") << int(Qt::AltModifier) << false << QColor(0x42, 0xA6, 0x1B);
    QTest::newRow("near a peak: the peak line") << 0 << true << QColor(0x00, 0xCC, 0xFF);
    QTest::newRow("Ctrl near a peak: the delete text") << int(Qt::ControlModifier) << true << QColor(0xCC, 0x33, 0x00);
    QTest::newRow("elsewhere: the cursor line") << 0 << false << QColor(0x99, 0x99, 0x99);
}

void TestEcgView::hoverHint()
{
    QFETCH(int, modifiers);
    QFETCH(bool, nearPeak);
    QFETCH(QColor, ink);
    auto o = openRecord(m_dir.path(), 250);
    QVERIFY(o);
    GeneralDataGraphic *graph = o->graph();
    // x is either 3 px right of the fourth peak or halfway to the fifth, which at 250 Hz is 200
    // samples further on.
    const int peakX = graph->sampleToX(o->peaks[3]);
    const int x = nearPeak ? peakX + 3 : (peakX + graph->sampleToX(o->peaks[4])) / 2;
    QCursor::setPos(graph->mapToGlobal(QPoint(x + 1, 120)));
    QWindow *window = o->view->window()->windowHandle();
    if (modifiers)
        QTest::keyPress(window, modifiers == int(Qt::AltModifier) ? Qt::Key_Alt : Qt::Key_Control,
                        Qt::KeyboardModifiers(modifiers));
    // Makes sure the simulated press is what the application sees as held.
    QCOMPARE(int(QGuiApplication::queryKeyboardModifiers()), modifiers);
    // drawHover is invoked by name so the overlay is drawn now instead of by the hover timer. It
    // returns false if no such invokable exists.
    QVERIFY(QMetaObject::invokeMethod(graph, "drawHover", Qt::DirectConnection));
    // The overlay is taken while the key is still held: releasing it runs the
    // event loop, where the graph's hover timer may redraw the overlay for the
    // keys as they are then.
    const QImage overlay = graph->findChild<QLabel *>()->pixmap().toImage();
    if (modifiers)
        QTest::keyRelease(window, modifiers == int(Qt::AltModifier) ? Qt::Key_Alt : Qt::Key_Control, Qt::NoModifier);

    // True if any fully opaque pixel in the column has exactly the colour's RGB.
    const auto has = [&](int column, const QColor &colour) {
        for (int y = 0; y < overlay.height(); ++y) {
            const QColor c = overlay.pixelColor(column, y);
            if (c.alpha() == 255 && c.rgb() == colour.rgb())
                return true;
        }
        return false;
    };
    bool found = false;
    // First the row's ink must appear somewhere in the overlay.
    for (int column = 0; column < overlay.width() && !found; ++column)
        found = has(column, ink);
    QVERIFY(found);
    // Near a peak the cursor line gives way to the peak's line.
    if (nearPeak) {
        QVERIFY(has(peakX, QColor(0x00, 0xCC, 0xFF)));
        QVERIFY(!has(x, QColor(0x99, 0x99, 0x99)));
    } else {
        // Away from a peak, a modifier draws its ink at the cursor's column. Without one, the grey
        // cursor line is drawn there.
        QVERIFY(modifiers ? has(x, ink) : has(x, QColor(0x99, 0x99, 0x99)));
    }
}

void TestEcgView::themeColours_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("dimmed");
    QTest::newRow("light") << "light" << QColor("#FFF") << QColor("#000") << QColor("#CCCCCC");
    QTest::newRow("dark") << "dark" << QColor("#222") << QColor("#FFF") << QColor("#6F6F6F");
}

void TestEcgView::themeColours()
{
    QFETCH(QString, theme);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(QColor, dimmed);
    ECGGraphic view;
    // The theme is chosen after the view exists, so these checks show the pens follow a theme
    // change.
    StyleHelper::Instance()->selectTheme(theme);
    GeneralDataGraphic *graph = view.graph();
    QCOMPARE(graph->backgroundColor, background);
    QCOMPARE(graph->textPen.color(), text);
    QCOMPARE(graph->gridPen.color(), StyleHelper::ThemeColor(QStringLiteral("--n-grid-line")));
    QCOMPARE(graph->secondLinePen.color(), StyleHelper::ThemeColor(QStringLiteral("--n-grid-time")));
    // The signal and marker pens are the same in both themes.
    QCOMPARE(graph->signalPen.color(), QColor(0xCC, 0x44, 0x44));
    QCOMPARE(graph->markerPen.color(), QColor(0x11, 0x55, 0x99));
    QCOMPARE(graph->dimmedSignalPen.color(), dimmed);
    // The grabbed image's corner pixel shows the background was actually painted.
    QCOMPARE(graph->grab().toImage().pixelColor(5, 5), background);
}
