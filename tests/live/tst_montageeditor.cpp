// The live montage editor on the running generator (and the fake belt, whose
// montage holds a cut-off that single precision cannot hold): edits reach the
// core without a rebuild, Cancel restores exactly what the table was filled
// with, rebuilding once only when a cut-off or a scale changed, and a
// divisor of 0 never reaches the core.

#include "DeviceRig.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "foundation/LanguageContext.h"
#include "live/MontageEditor.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <cmath>

using namespace devicetest;

namespace {

enum Column { Hpf, Lpf, Bsf, Divisor, GraphicDivisor, Offset };

QDoubleSpinBox *box(const MontageEditor &editor, int row, int column)
{
    return editor.table() ? qobject_cast<QDoubleSpinBox *>(editor.table()->cellWidget(row, column)) : nullptr;
}

// The generator with a 70 Hz low-pass as the device default.
void lowPass70(CorvaneSettings &settings)
{
    settings.setLPF(70);
}

} // namespace

class TestMontageEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        krtest::installLook();
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("en_US")), QStringLiteral("en_US"));
    }

    // The table shows the core's montage; filling it changes nothing in the core.
    void fillsFromCore()
    {
        DeviceRig rig(lowPass70);
        QVERIFY(rig.runGenerator());
        rig.core()->setChannelScale(1, 0.25, false);
        rig.core()->setChannelVisualScale(1, 0.5, false);
        rig.core()->setChannelOffset(1, -12, false);
        const QList<MontageChannel> before = rig.core()->getCurrentMontage();
        QSignalSpy rebuilt(rig.core(), &RizevuCore::dataRecreated);

        MontageEditor editor(rig.core());
        QVERIFY(editor.table());
        QCOMPARE(editor.table()->rowCount(), 2);
        QCOMPARE(editor.table()->columnCount(), 6);
        QCOMPARE(editor.table()->verticalHeaderItem(0)->text(), QStringLiteral("ECG"));
        QCOMPARE(editor.table()->verticalHeaderItem(1)->text(), QStringLiteral("V5"));
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers << editor.table()->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"HPF", "LPF", "BSF", "Divisor", "Graphic divisor", "Offset"}));
        QCOMPARE(box(editor, 0, Lpf)->value(), 70.0);
        QCOMPARE(box(editor, 0, Hpf)->value(), 0.5);
        QCOMPARE(box(editor, 0, Bsf)->value(), 50.0);
        QCOMPARE(box(editor, 1, Divisor)->value(), 4.0);
        QCOMPARE(box(editor, 1, GraphicDivisor)->value(), 2.0);
        QCOMPARE(box(editor, 1, Offset)->value(), -12.0);
        QCOMPARE(box(editor, 0, Divisor)->value(), 1.0);
        QCOMPARE(editor.savedChannels(), before);
        QCOMPARE(rig.core()->getCurrentMontage(), before);
        QCOMPARE(rebuilt.count(), 0);
        // Two channels need 2 x 28 + 108 px.
        QCOMPARE(editor.minimumHeight(), 164);
        QCOMPARE(editor.minimumWidth(), 440);
    }

    // An edit goes into the core at once, without a rebuild; Cancel puts the
    // opened values back and rebuilds once only for a cut-off or a scale.
    void cancelRestores_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rebuilds");
        QTest::newRow("nothing changed") << -1 << 0.0 << 0;
        QTest::newRow("low-pass 70 -> 40") << int(Lpf) << 40.0 << 1;
        QTest::newRow("high-pass") << int(Hpf) << 1.0 << 1;
        QTest::newRow("band-stop") << int(Bsf) << 60.0 << 1;
        QTest::newRow("divisor") << int(Divisor) << 2.0 << 1;
        QTest::newRow("graphic divisor") << int(GraphicDivisor) << 2.0 << 0;
        QTest::newRow("offset") << int(Offset) << 100.0 << 0;
    }
    void cancelRestores()
    {
        QFETCH(int, column);
        QFETCH(double, value);
        QFETCH(int, rebuilds);
        DeviceRig rig(lowPass70);
        QVERIFY(rig.runGenerator());
        const QList<MontageChannel> before = rig.core()->getCurrentMontage();
        MontageEditor editor(rig.core());
        editor.show();
        QSignalSpy rebuilt(rig.core(), &RizevuCore::dataRecreated);
        QSignalSpy closing(&editor, &MontageEditor::closing);
        if (column >= 0) {
            box(editor, 0, column)->setValue(value);
            QVERIFY(rig.core()->montageChannel(0) != before.at(0));
            QCOMPARE(rebuilt.count(), 0);
        }
        editor.cancelButton()->click();
        QCOMPARE(rebuilt.count(), rebuilds);
        QCOMPARE(rig.core()->getCurrentMontage(), before);
        QCOMPARE(closing.count(), 1);
        QVERIFY(!editor.isVisible());
    }

    // The belt's ECG high-pass of 0.3 Hz is not a float: Cancel writes it
    // back narrowed (the core's own precision) and rebuilds once, even
    // without an edit. Its 70 Hz low-pass is a float and is left alone.
    void cutOffNarrowedToFloat()
    {
        DeviceRig rig;
        QVERIFY(rig.startBleDevice(kBeltName));
        QCOMPARE(rig.core()->montageChannel(0).HP, 0.3);
        QCOMPARE(rig.core()->montageChannel(0).LP, 70.0);
        MontageEditor editor(rig.core());
        QSignalSpy rebuilt(rig.core(), &RizevuCore::dataRecreated);
        editor.cancelButton()->click();
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(rig.core()->montageChannel(0).HP, double(0.3f));
        QCOMPARE(rig.core()->montageChannel(0).LP, 70.0);
        QCOMPARE(rig.core()->getFilter(RizevuCore::HPF, 0), 0.3f);
    }

    // A divisor is the scale's reciprocal both ways; 0 is refused whether
    // typed, stepped onto or set, so the core never gets an infinite scale.
    void divisors_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("divisor") << int(Divisor);
        QTest::newRow("graphic divisor") << int(GraphicDivisor);
    }
    void divisors()
    {
        QFETCH(int, column);
        DeviceRig rig;
        QVERIFY(rig.runGenerator());
        const auto scale = [&rig, column] {
            return column == Divisor ? rig.core()->getChannelScale(0) : rig.core()->getChannelVisualScale(0);
        };
        if (column == Divisor)
            rig.core()->setChannelScale(0, 0.25, false);
        else
            rig.core()->setChannelVisualScale(0, 0.25, false);
        MontageEditor editor(rig.core());
        editor.show();
        QDoubleSpinBox *divisor = box(editor, 0, column);
        QCOMPARE(divisor->value(), 4.0);
        QCOMPARE(divisor->text(), QStringLiteral("4.00"));

        divisor->setValue(2);
        QCOMPARE(scale(), 0.5);

        // Typed: "0" is not taken, and leaving the box brings the value back.
        divisor->setFocus();
        divisor->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(divisor, QStringLiteral("0"));
        QTest::keyClick(divisor, Qt::Key_Return);
        QCOMPARE(scale(), 0.5);
        editor.cancelButton()->setFocus();
        QCOMPARE(divisor->value(), 2.0);
        QCOMPARE(scale(), 0.5);

        // Stepped: from 0.05 down the next value is -0.05, and back up 0.05.
        divisor->setValue(0.05);
        QCOMPARE(scale(), 20.0);
        divisor->stepBy(-1);
        QCOMPARE(divisor->value(), -0.05);
        QCOMPARE(scale(), -20.0);
        divisor->stepBy(1);
        QCOMPARE(divisor->value(), 0.05);
        QCOMPARE(scale(), 20.0);

        // Set by code: the core keeps its scale.
        divisor->setValue(0);
        QCOMPARE(scale(), 20.0);
        QVERIFY(std::isfinite(scale()));
    }

    // "Defaults" puts the device's defaults into the core and the table, and
    // from then on Cancel returns to them, not to the values opened with.
    void defaultsThenCancel()
    {
        DeviceRig rig(lowPass70);
        QVERIFY(rig.runGenerator());
        rig.core()->setFilter(RizevuCore::LPF, 0, 40, false);
        MontageEditor editor(rig.core());
        QCOMPARE(box(editor, 0, Lpf)->value(), 40.0);
        QSignalSpy rebuilt(rig.core(), &RizevuCore::dataRecreated);
        editor.defaultsButton()->click();
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(rig.core()->getFilter(RizevuCore::LPF, 0), 70.0f);
        QCOMPARE(box(editor, 0, Lpf)->value(), 70.0);
        QCOMPARE(editor.savedChannels().at(0).LP, 70.0);

        box(editor, 0, Lpf)->setValue(30);
        QCOMPARE(rig.core()->getFilter(RizevuCore::LPF, 0), 30.0f);
        editor.cancelButton()->click();
        QCOMPARE(rig.core()->getFilter(RizevuCore::LPF, 0), 70.0f);
    }

    // "Apply" rebuilds with the edited values and keeps the editor, its table
    // and what Cancel returns to.
    void applyKeepsCancelPoint()
    {
        DeviceRig rig(lowPass70);
        QVERIFY(rig.runGenerator());
        MontageEditor editor(rig.core());
        editor.show();
        QTableWidget *table = editor.table();
        box(editor, 0, Lpf)->setValue(40);
        QSignalSpy rebuilt(rig.core(), &RizevuCore::dataRecreated);
        editor.applyButton()->click();
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.table(), table);
        QCOMPARE(rig.core()->getFilter(RizevuCore::LPF, 0), 40.0f);
        QCOMPARE(editor.savedChannels().at(0).LP, 70.0);
        editor.cancelButton()->click();
        QCOMPARE(rig.core()->getFilter(RizevuCore::LPF, 0), 70.0f);
        QCOMPARE(rebuilt.count(), 2);
    }

    // Without a running device only the buttons show; with no core, nothing.
    void withoutDevice()
    {
        DeviceRig rig;
        MontageEditor idle(rig.core());
        QVERIFY(!idle.table());
        QVERIFY(idle.applyButton());
        QSignalSpy rebuilt(rig.core(), &RizevuCore::dataRecreated);
        idle.applyButton()->click();
        QCOMPARE(rebuilt.count(), 1);
        QSignalSpy closing(&idle, &MontageEditor::closing);
        idle.show();
        idle.cancelButton()->click();
        QCOMPARE(closing.count(), 1);
        QCOMPARE(rebuilt.count(), 1);

        MontageEditor none(nullptr);
        QVERIFY(!none.table());
        QVERIFY(!none.applyButton());
        QVERIFY(none.findChildren<QPushButton *>().isEmpty());
    }

    // The window's own close control also reports closing.
    void closeControl()
    {
        DeviceRig rig;
        QVERIFY(rig.runGenerator());
        MontageEditor editor(rig.core());
        editor.show();
        QSignalSpy closing(&editor, &MontageEditor::closing);
        QVERIFY(editor.close());
        QCOMPARE(closing.count(), 1);
    }

    void screenshot()
    {
        DeviceRig rig(lowPass70);
        QVERIFY(rig.runGenerator());
        MontageEditor editor(rig.core());
        editor.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        editor.resize(editor.sizeHint().width(), 220);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(krtest::saveScreenshots(&editor, QStringLiteral("montage-editor")));
    }
};

KR_TEST_MAIN(TestMontageEditor)
#include "tst_montageeditor.moc"
