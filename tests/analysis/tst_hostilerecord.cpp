// Records whose headers claim what no recording holds, on the record page:
// a finished file of 3 KB whose 1300 data records last 99999999 s each
// (2.2e9 minutes) opens, and its duration reads as the 36 million hours it
// claims, with no conversion past what its numbers hold on the way (the
// test runs under the sanitizers too).

#include "KrEdfBytes.h"
#include "KrFileBytes.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordPageRig.h"
#include "RecordsSteps.h"
#include "ScriptedDialogs.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>

using namespace analysistest;

class TestHostileRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { analysistest::installEnglishLook(); }
    void cleanup() { analysistest::forgetDialogAnswers(); }

    void recordsOfThreeYearsEach()
    {
        RecordPageRig rig;
        rig.page->resize(1600, 900);
        rig.page->show();
        const QString path = rig.recordsFolder() + QStringLiteral("years.edf");
        QVERIFY(krtest::putBytes(path, krtest::plainEdf(1300, true, "99999999")));
        {
            ScriptedDialogs dialogs;
            rig.page->openFile(path);
            QCoreApplication::processEvents();
        }
        QVERIFY(rig.page->openExperiment());
        // The page holds the duration in single precision: 36111110 hours
        // give or take one.
        const QString text = headerText(rig.page);
        static const QRegularExpression duration(QStringLiteral("\\(1e-08Hz, 361111(09|10):\\d\\d:\\d\\d\\)"));
        QVERIFY2(duration.match(text).hasMatch(), qPrintable(text));
        krtest::saveScreenshots(rig.page, QStringLiteral("recordpage-records-of-three-years"));
    }
};

KR_TEST_MAIN(TestHostileRecord)
#include "tst_hostilerecord.moc"
