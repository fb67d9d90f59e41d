/*
 * Tests SpectrumAnalysisWidget: the rhythm table it builds for an EDF data provider, the values
 * its analysers compute for a chosen time range, its help text and dialog, its settings and the
 * lifetime of its analysers. initTestCase writes two synthetic records into a temporary directory
 * and opens one shared provider, which the cases hand to fresh panels; cleanupTestCase releases
 * it. Band values are checked against a Python reference fed with the same samples, window and
 * transform length, and the amplitude column is checked against half the peak-to-peak of those
 * samples. A final case renders a shared record and saves screenshots.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "extras/spectrum/SpectrumAnalysisWidget.h"
#include "foundation/LanguageContext.h"
#include "kit/TimeEdit.h"
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"
#include "signal/spectrum/SpectrumAnalyzer.h"

#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtMath>

#include <cmath>

using Calc = SpectrumAnalisysSettings::SpectrumCalcVar;

namespace {

// Rate and length of the main record: 12 s at 250 Hz give 3000 samples per channel.
constexpr int kRate = 250;
constexpr int kSeconds = 12;
// The order of the table's rhythm columns, also used as keys in the reference output; the
// amplitude column follows at index 5.
const QStringList kRhythms{"alpha", "beta", "theta", "delta", "gamma"};

// Channel 0: a 10 Hz sine of 100 uV for the first 6 s, then flat.
float sineThenFlat(int k)
{
    // Example: k = 1500 gives t = 6.0, the first flat sample; every earlier sample follows the
    // sine.
    const double t = double(k) / kRate;
    return t < 6 ? float(100 * std::sin(2 * M_PI * 10 * t)) : 0.0f;
}

// Channel 1: theta, beta, delta and gamma waves with a pseudo-random ripple.
float mixture(int k)
{
    const double t = double(k) / kRate;
    // (k*7919) % 97 lies in 0..96, so the ripple runs from -48 to 48 and adds at most ±9.6 after
    // the 0.2 factor.
    const double ripple = double((k * 7919) % 97) - 48;
    // The waves sit at 6, 20, 2 and 40 Hz, inside the theta, beta, delta and gamma limits that the
    // reference uses.
    return float(40 * std::sin(2 * M_PI * 6 * t) + 25 * std::sin(2 * M_PI * 20 * t + 0.3) +
                 30 * std::sin(2 * M_PI * 2 * t + 1.0) + 10 * std::sin(2 * M_PI * 40 * t) + 0.2 * ripple);
}

// Writes one EDF file with one generator per label, each sampled for rate*seconds indices in a
// single block. It returns false if the file cannot be opened, and otherwise the result of
// close().
bool writeRecord(const QString &path, const QStringList &labels, int rate, int seconds,
                 const QList<float (*)(int)> &signalsOf)
{
    EDFWriter writer(path, labels, rate);
    if (!writer.isFileOpen())
        return false;
    QList<QList<float>> block(labels.size());
    for (int c = 0; c < labels.size(); ++c)
        for (int k = 0; k < rate * seconds; ++k)
            block[c].append(signalsOf.at(c)(k));
    writer.writeData(block);
    return writer.close();
}

QStringList rowTexts(const QTableWidget *table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QStringLiteral("<none>"));
    return texts;
}

QString amplitudeText(const QList<float> &samples)
{
    // Half the distance between the lowest and the highest sample, with one decimal: {1, 3, -1}
    // gives (3 - (-1)) / 2, which is "±2.0".
    const auto [low, high] = std::minmax_element(samples.cbegin(), samples.cend());
    return QStringLiteral("±") + QString::number((double(*high) - *low) / 2, 'f', 1);
}

} // namespace

class TestSpectrumPanel : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_record;   // 2 channels, 250 Hz, 12 s
    QString m_slow;     // 1 channel, 64 Hz: no bins above 32 Hz
    // One provider for the main record, shared by the cases and released in cleanupTestCase.
    std::unique_ptr<EDFDataProvider> m_provider;

private slots:
    void initTestCase()
    {
        krtest::installLook();
        QVERIFY(m_dir.isValid());
        m_record = m_dir.filePath("two.edf");
        // Channel 0 gets sineThenFlat and channel 1 gets mixture.
        QVERIFY(writeRecord(m_record, {"Fp1", "Fp2"}, kRate, kSeconds, {sineThenFlat, mixture}));
        m_slow = m_dir.filePath("slow.edf");
        // The slow record is 4 s at 64 Hz, which is 256 samples of one channel.
        QVERIFY(writeRecord(m_slow, {"Oz"}, 64, 4, {mixture}));
        m_provider = std::make_unique<EDFDataProvider>(m_record);
        QVERIFY(m_provider->isValid());
        QCOMPARE(m_provider->getChannelNames(), QStringList({"Fp1", "Fp2"}));
    }
    void cleanupTestCase() { m_provider.reset(); }

    void tableBeforeAnyRange()
    {
        // A panel without data has neither rows nor analysers.
        SpectrumAnalysisWidget panel;
        QCOMPARE(panel.table()->rowCount(), 0);
        QVERIFY(panel.analyzers().isEmpty());
        // Setting the provider builds one row and one analyser per channel at once, before any
        // range is chosen.
        panel.setDataProvider(m_provider.get());
        QTableWidget *table = panel.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 6);
        QStringList header;
        for (int c = 0; c < 6; ++c)
            header << table->horizontalHeaderItem(c)->text();
        QCOMPARE(header, QStringList(kRhythms) << "Amplitude");
        QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("Fp1"));
        QCOMPARE(table->verticalHeaderItem(1)->text(), QStringLiteral("Fp2"));
        QCOMPARE(table->verticalHeader()->width(), 32);
        // The five rhythm colours in column order; each rhythm cell uses its colour lightened by a
        // factor of 200, and the amplitude cell uses a fixed grey.
        const char *colors[] = {"#7C2", "#C21", "#28D", "#657", "#EB0"};
        for (int r = 0; r < 2; ++r) {
            // Until a range is computed, every cell reads "-".
            QCOMPARE(rowTexts(table, r), QStringList(6, "-"));
            for (int c = 0; c < 6; ++c) {
                QTableWidgetItem *item = table->item(r, c);
                QVERIFY(!(item->flags() & Qt::ItemIsEditable));
                QCOMPARE(item->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
                QCOMPARE(item->background().color(), c < 5 ? QColor(colors[c]).lighter(200) : QColor(0xCCCCCC));
            }
        }
        QCOMPARE(panel.analyzers().size(), 2);
        // The editors end at the record's last whole second, with milliseconds.
        QCOMPARE(panel.endEdit()->maximumTime(), QTime(0, 0, kSeconds));
        QCOMPARE(panel.endEdit()->displayFormat(), QStringLiteral("mm:ss.zzz"));
        QCOMPARE(panel.title(), QStringLiteral("SpectrumTable"));
        QVERIFY(QFile::exists(panel.iconPath()));

        // Clearing the provider empties the table and drops the analysers.
        panel.setDataProvider(nullptr);
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(panel.analyzers().isEmpty());
        panel.setRange(0, 2000); // nothing to compute, nothing breaks
    }

    void sineReadsAlpha_data()
    {
        QTest::addColumn<int>("calc");
        QTest::addColumn<double>("least");
        // The lower bound for the alpha cell of the 10 Hz sine under each kind of value.
        QTest::newRow("power index") << int(Calc::PowerIndex) << 99.0;
        QTest::newRow("percentage") << int(Calc::Percentage) << 85.0;
    }
    void sineReadsAlpha()
    {
        QFETCH(int, calc);
        QFETCH(double, least);
        SpectrumAnalysisWidget panel;
        panel.settings()->setCalcType(Calc(calc));
        panel.setDataProvider(m_provider.get());
        panel.setRange(0, 2000);
        const QStringList row = rowTexts(panel.table(), 0);
        // The alpha cell must lie between the row's bound and 100.
        QVERIFY2(row.at(0).toDouble() >= least && row.at(0).toDouble() <= 100.0, qPrintable(row.join(' ')));
        double others = 0;
        for (int c = 1; c < 5; ++c)
            others += row.at(c).toDouble();
        // The five bands together may exceed 100 only by the rounding of the two-decimal cells.
        QVERIFY2(row.at(0).toDouble() + others <= 100.01, qPrintable(row.join(' ')));
        // The sine's samples peak just below 100 uV.
        QCOMPARE(row.at(5), amplitudeText(m_provider->getSingleChannelDataSeconds(0, 0, 2)));
        QVERIFY(row.at(5) == "±99.0" || row.at(5) == "±100.0");
    }

    void agreesWithNumpy_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("hann");
        QTest::newRow("mixture 0-2 s") << 1 << 0 << 2000 << 20;
        QTest::newRow("mixture 10-12 s") << 1 << 10000 << 12000 << 20;
        QTest::newRow("mixture 1-4.5 s, no taper") << 1 << 1000 << 4500 << 0;
        QTest::newRow("mixture 0.5-7.5 s, widest taper") << 1 << 500 << 7500 << 50;
        QTest::newRow("sine 0-3 s") << 0 << 0 << 3000 << 20;
    }
    void agreesWithNumpy()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        QFETCH(int, channel);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, hann);
        SpectrumAnalysisWidget panel;
        panel.settings()->setHannWindowSize(hann);
        panel.setDataProvider(m_provider.get());
        panel.setRange(start, end);
        // The same samples the panel reads, and the analyser's window and transform length.
        const QList<float> samples = m_provider->getSingleChannelDataSeconds(unsigned(channel), start / 1000.0, end / 1000.0);
        // Example: 0 to 2000 ms gives 2000 * 250 / 1000 = 500 samples.
        QCOMPARE(samples.size(), (end - start) * kRate / 1000);
        // The window is the duration in samples, rounded, and nfft is the next power of two at or
        // above it: 500 gives 512, 875 (1 to 4.5 s) gives 1024, and 1750 gives 2048.
        const int window = int(std::lround((end - start) / 1000.0 * kRate));
        int nfft = 1;
        while (nfft < window)
            nfft *= 2;
        QJsonArray bands;
        // Band limits in Hz, in kRhythms order, sent to the reference together with each rhythm
        // name.
        const float limits[][2] = {{8, 14}, {14, 35}, {4, 8}, {0.5f, 4}, {35, 50}};
        for (int i = 0; i < 5; ++i)
            bands.append(QJsonArray{kRhythms.at(i), limits[i][0], limits[i][1]});
        QJsonArray values;
        for (float v : samples)
            values.append(v);
        // One job for the reference: rate, taper percentage, transform length, samples and bands.
        // The input file holds an array of jobs, and the output is read as an array of results in
        // the same order.
        const QJsonObject job{{"rate", kRate}, {"smoothing", hann}, {"nfft", nfft}, {"samples", values}, {"bands", bands}};
        QTemporaryDir dir;
        QFile in(dir.filePath("in.json"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(QJsonDocument(QJsonArray{job}).toJson(QJsonDocument::Compact));
        in.close();
        // The result is read back from out.json; its first entry holds one object per rhythm name.
        krtest::runPython("tools/ref_kitextras.py", {"bands", in.fileName(), dir.filePath("out.json")});
        QFile out(dir.filePath("out.json"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QJsonObject reference = QJsonDocument::fromJson(out.readAll()).array().at(0).toObject();
        // Width of one frequency bin: 250 / 512 ≈ 0.488 Hz for a 2 s range.
        const double step = double(kRate) / nfft;

        // Pairs a calculation kind with the way its reference figure is read from a rhythm's
        // result object.
        struct Kind
        {
            Calc calc;
            std::function<double(const QJsonObject &)> expected;
        };
        // Power is the power sum divided by the bin width, and Integral is the plain sum times the
        // bin width; the other kinds read their figure directly.
        const QList<Kind> kinds{
            {Calc::PowerIndex, [](const QJsonObject &b) { return b["powerIndex"].toDouble(); }},
            {Calc::Percentage, [](const QJsonObject &b) { return b["percent"].toDouble(); }},
            {Calc::PowerSum, [](const QJsonObject &b) { return b["powerSum"].toDouble(); }},
            {Calc::Power, [step](const QJsonObject &b) { return b["powerSum"].toDouble() / step; }},
            {Calc::Sum, [](const QJsonObject &b) { return b["sum"].toDouble(); }},
            {Calc::Integral, [step](const QJsonObject &b) { return b["sum"].toDouble() * step; }},
            {Calc::Maximum, [](const QJsonObject &b) { return b["maximum"].toDouble(); }},
            {Calc::Dominant, [](const QJsonObject &b) { return b["dominant"].toDouble(); }},
            {Calc::WeightedAverage, [](const QJsonObject &b) { return b["weighted"].toDouble(); }},
        };
        for (const Kind &kind : kinds) {
            panel.settings()->setCalcType(kind.calc); // recomputes at once
            for (int c = 0; c < 5; ++c) {
                const double want = kind.expected(reference[kRhythms.at(c)].toObject());
                const QString text = panel.table()->item(channel, c)->text();
                // Example of the tolerance: a reference value of 100 allows 0.006 + 0.02 = 0.026.
                const double got = text.toDouble();
                // Two decimals shown; the analyser sums in single precision.
                QVERIFY2(std::abs(got - want) <= 0.006 + 2e-4 * std::abs(want),
                         qPrintable(QString("%1 %2: %3 against %4").arg(int(kind.calc)).arg(kRhythms.at(c), text).arg(want)));
            }
        }
        // The amplitude column does not depend on the kind of value, so it is checked once at the
        // end.
        QCOMPARE(panel.table()->item(channel, 5)->text(), amplitudeText(samples));
    }

    void helpTextGivesTheFiguresOfTheRange()
    {
        SpectrumAnalysisWidget panel;
        panel.setDataProvider(m_provider.get());
        panel.setRange(0, 2000);
        // Figures for 0 to 2000 ms: f = 250, t = 2, n = 500 samples, n' = 512 as the next power of
        // two, s = 512/2 + 1 = 257 bins, and Δ = 250/512 ≈ 0.49 Hz.
        const QString text = panel.helpText();
        for (const char *part : {"<br><b>f = 250.00 ", "<br><b>t = 2.00 ", "<br><b>n = (f*t) = 500</b> - ",
                                 "<br><b>n' = (log(n)/log(2))² = 512</b> - ", "<br><b>s = n'/2 + 1 = 257</b> - ",
                                 "<br><b>Δ = (f/n') = 0.49 "})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        // The whole text sits inside one div with a margin.
        QVERIFY(text.startsWith("<div style=\"margin: 20px\"><p>"));
        QVERIFY(text.endsWith("</div>"));
        // Without translations the kinds read as their keys, with no description.
        QVERIFY(text.contains("<p><br/><b>PowerIndex</b><br/><br/></p>"));
        QVERIFY(!text.contains("Description"));

        // The button opens a new modal dialog each time, which goes when closed.
        QPointer<QDialog> dialog;
        // The click creates the dialog as a child of the panel; the guarded pointer lets the check
        // below see it deleted after closing.
        panel.helpButton()->click();
        const QList<QDialog *> dialogs = panel.findChildren<QDialog *>();
        QCOMPARE(dialogs.size(), 1);
        dialog = dialogs.first();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Расшифровка и математика"));
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        // One of the dialog's labels shows the same help text.
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&text](QLabel *l) { return l->text() == text; }));
        dialog->close();
        // Deletion may come after close() returns, so the pointer is polled until it clears.
        QTRY_VERIFY(dialog.isNull());

        // A shorter range: fewer samples; a range of zero length gives only f, t and n.
        panel.setRange(0, 1000);
        QVERIFY(panel.helpText().contains("n = (f*t) = 250</b>"));
        // A zero-length range gives n = 0 and leaves out the s line.
        panel.setRange(1000, 1000);
        QVERIFY(panel.helpText().contains("n = (f*t) = 0</b>"));
        QVERIFY(!panel.helpText().contains("s = n'/2"));
        // A panel without data gives no f line at all.
        SpectrumAnalysisWidget empty;
        QVERIFY(!empty.helpText().contains("f = "));
    }

    void rangeReadsItsOwnSamples()
    {
        SpectrumAnalysisWidget panel;
        panel.setDataProvider(m_provider.get());
        panel.setRange(10000, 12000);
        QList<float> expected;
        // Samples 2500 to 2999 of channel 1, read one at a time, cover 10 s to 12 s at 250 Hz, so
        // the amplitude must come from exactly that range.
        for (int k = 2500; k < 3000; ++k)
            expected.append(m_provider->getSingleChannelDataSamples(1, unsigned(k), k + 1).value(0));
        QCOMPARE(panel.table()->item(1, 5)->text(), amplitudeText(expected));
        // sum adds the values, 1 + 3 - 1 = 3; sumOfSquares gives 1 + 9 + 1 = 11.
        QCOMPARE(SpectrumAnalysisWidget::sum({1, 3, -1}), 3.0);
        QCOMPARE(SpectrumAnalysisWidget::sumOfSquares({1, 3, -1}), 11.0);
        QCOMPARE(amplitudeText({1, 3, -1}), QStringLiteral("±2.0"));
    }

    void rangesWithoutASpectrum_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("amplitude"); // the amplitude is still shown
        // A range without positive length gives neither a spectrum nor an amplitude.
        QTest::newRow("end equal to start") << 3000 << 3000 << false;
        QTest::newRow("end before start") << 5000 << 4000 << false;
        // 250.5 samples: the window is 251, the provider gives 250.
        QTest::newRow("half a sample short") << 0 << 1002 << true;
        // 80 ms is 20 samples, too few for a spectrum, but the amplitude is still shown.
        QTest::newRow("shorter than 0.1 s") << 0 << 80 << true;
    }
    void rangesWithoutASpectrum()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, amplitude);
        SpectrumAnalysisWidget panel;
        panel.setDataProvider(m_provider.get());
        // A valid range first fills the cells, so the checks below see them cleared rather than
        // never set.
        panel.setRange(0, 2000);
        QVERIFY(rowTexts(panel.table(), 1).at(0) != "-");
        panel.setRange(start, end);
        for (int r = 0; r < 2; ++r) {
            const QStringList row = rowTexts(panel.table(), r);
            QCOMPARE(row.mid(0, 5), QStringList(5, "-"));
            QCOMPARE(row.at(5) != "-", amplitude);
        }
    }

    void flatRangeShowsNoEarlierValues_data()
    {
        QTest::addColumn<int>("calc");
        QTest::addColumn<QString>("cell");
        // The expected text of every rhythm cell over a flat range, for each kind of value.
        QTest::newRow("power index") << int(Calc::PowerIndex) << "nan";
        QTest::newRow("sum") << int(Calc::Sum) << "0.00";
        QTest::newRow("percentage") << int(Calc::Percentage) << "0.00";
        QTest::newRow("maximum") << int(Calc::Maximum) << "0.00";
        QTest::newRow("dominant") << int(Calc::Dominant) << "0.00";
        QTest::newRow("weighted average") << int(Calc::WeightedAverage) << "0.00";
    }
    void flatRangeShowsNoEarlierValues()
    {
        QFETCH(int, calc);
        QFETCH(QString, cell);
        SpectrumAnalysisWidget panel;
        panel.settings()->setCalcType(Calc(calc));
        panel.setDataProvider(m_provider.get());
        panel.setRange(1000, 3000);                    // the sine
        // The sine's cell must differ first, so a match below cannot be a leftover.
        QVERIFY(panel.table()->item(0, 0)->text() != cell);
        panel.setRange(8000, 10000);                   // flat
        // 8 s to 10 s lies after the 6 s sine, so channel 0 is all zeros and its amplitude reads
        // ±0.0.
        QCOMPARE(rowTexts(panel.table(), 0), QStringList({cell, cell, cell, cell, cell, "±0.0"}));
    }

    void maximumOfABandWithoutValues()
    {
        // A local provider for the 64 Hz record; it is declared before the panel, so it outlives
        // it.
        EDFDataProvider slow(m_slow);
        SpectrumAnalysisWidget panel;
        panel.settings()->setCalcType(Calc::Maximum);
        panel.setDataProvider(&slow);
        panel.setRange(0, 2000);
        // At 64 Hz there are no bins at 35 Hz or above: beta and gamma have no values.
        const QStringList row = rowTexts(panel.table(), 0);
        QVERIFY(row.at(0).toDouble() > 0);
        // With Maximum, a band without bins shows "-".
        QCOMPARE(row.at(1), QStringLiteral("-"));
        QCOMPARE(row.at(4), QStringLiteral("-"));
        // The Sum of the same empty band reads 0.00 instead, and changing the kind recomputes
        // without a new range.
        panel.settings()->setCalcType(Calc::Sum);
        QCOMPARE(panel.table()->item(0, 4)->text(), QStringLiteral("0.00"));
    }

    void settings_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("changes");
        // Each row gives the value set, the value stored after limiting to 0..50, and how many
        // change signals the two identical calls cause.
        QTest::newRow("80 is limited to 50") << 80 << 50 << 1;
        QTest::newRow("-3 is limited to 0") << -3 << 0 << 1;
        QTest::newRow("the default again changes nothing") << 20 << 20 << 0;
        QTest::newRow("35") << 35 << 35 << 1;
    }
    void settings()
    {
        QFETCH(int, set);
        QFETCH(int, stored);
        QFETCH(int, changes);
        // An empty path; this case checks only values and signals.
        SpectrumAnalisysSettings settings{QString()};
        QCOMPARE(settings.getHannWindowSize(), 20);
        QCOMPARE(settings.getCalcType(), Calc::PowerIndex);
        QSignalSpy changed(&settings, &SpectrumAnalisysSettings::changedHannWindowSize);
        QSignalSpy property(&settings, &AbstractSettings::propertyChanged);
        settings.setHannWindowSize(set);
        settings.setHannWindowSize(set); // the same value twice: one change
        QCOMPARE(settings.getHannWindowSize(), stored);
        QCOMPARE(changed.count(), changes);
        // The base class's propertyChanged fires exactly as often as the specific signal.
        QCOMPARE(property.count(), changes);
        // Reset goes back to the default of 20.
        settings.resetHannWindowSize();
        QCOMPARE(settings.getHannWindowSize(), 20);
    }

    void settingsSaveTheirFile()
    {
        const QString path = m_dir.filePath("spectrum.xml");
        {
            // This object's life ends with the block, before the second object reads the same
            // file.
            SpectrumAnalisysSettings settings(path);
            settings.setCalcType(Calc::Dominant);
            settings.setHannWindowSize(35);
        }
        SpectrumAnalisysSettings again(path);
        // reload reads the file and reports success.
        QVERIFY(again.reload());
        QCOMPARE(again.getCalcType(), Calc::Dominant);
        QCOMPARE(again.getHannWindowSize(), 35);
    }

    void settingsChangesRecompute()
    {
        SpectrumAnalysisWidget panel;
        panel.setDataProvider(m_provider.get());
        panel.setRange(0, 2000);
        // The analyser of channel 1 stays the same object while the settings change below.
        SpectrumAnalyzer *analyzer = panel.analyzers().at(1);
        const QString powerIndex = panel.table()->item(1, 2)->text();
        panel.settings()->setCalcType(Calc::Sum);
        // The last theta values after switching to Sum; the theta cell shows their sum with two
        // decimals.
        const QList<float> theta = analyzer->getLastRhythmsValues().value("theta");
        QVERIFY(!theta.isEmpty());
        QCOMPARE(panel.table()->item(1, 2)->text(), QString::number(SpectrumAnalysisWidget::sum(theta), 'f', 2));
        QVERIFY(panel.table()->item(1, 2)->text() != powerIndex);
        const QString tapered = panel.table()->item(1, 2)->text();
        // A taper of 0 reaches the existing analyser at once and changes the result.
        panel.settings()->setHannWindowSize(0);
        QCOMPARE(analyzer->getSmoothingWindowPercent(), 0.0f);
        QVERIFY(panel.table()->item(1, 2)->text() != tapered);
    }

    void rangeFollowsTheEditors()
    {
        SpectrumAnalysisWidget panel;
        QSignalSpy selected(&panel, &ViewRecordPanel::dataRangeSelected);
        // Without data the range is still taken, and dataRangeSelected is emitted once with start
        // and end in ms.
        panel.setRange(1000, 3000); // without data: the editors follow, the signal comes
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.last(), QList<QVariant>({1000, 3000}));
        panel.setDataProvider(m_provider.get());
        // With data, the editors are updated without their own change path firing, so only this
        // call's emission is added.
        panel.setRange(1500, 3250);
        QCOMPARE(panel.startEdit()->time(), QTime(0, 0, 1, 500));
        QCOMPARE(panel.endEdit()->time(), QTime(0, 0, 3, 250));
        QCOMPARE(selected.count(), 2); // the editors were set silently
        const QString before = panel.table()->item(1, 0)->text();
        // Editing the start time selects 250 to 3250, emits that range and recomputes the table.
        panel.startEdit()->setTime(QTime(0, 0, 0, 250));
        QCOMPARE(panel.startMs(), 250);
        QCOMPARE(selected.last(), QList<QVariant>({250, 3250}));
        QVERIFY(panel.table()->item(1, 0)->text() != before);
        // Editing the end emits once more, for four emissions in all.
        panel.endEdit()->setTime(QTime(0, 0, 11));
        QCOMPARE(panel.endMs(), 11000);
        QCOMPARE(selected.count(), 4);
    }

    void dataChangeReleasesTheAnalysers()
    {
        // Counts the analysers destroyed across provider changes and at the panel's end.
        int destroyed = 0;
        QPointer<SpectrumAnalisysSettings> settings;
        {
            SpectrumAnalysisWidget panel;
            settings = panel.settings();
            panel.setDataProvider(m_provider.get());
            panel.setRange(0, 2000);
            const QList<SpectrumAnalyzer *> first = panel.analyzers();
            QCOMPARE(first.size(), 2);
            for (SpectrumAnalyzer *a : first)
                connect(a, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
            EDFDataProvider slow(m_slow);
            // Switching to the one-channel record destroys both earlier analysers and creates one
            // new one.
            panel.setDataProvider(&slow);
            QCOMPARE(destroyed, 2);
            QCOMPARE(panel.analyzers().size(), 1);
            for (SpectrumAnalyzer *a : panel.analyzers())
                connect(a, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
            // Switching back destroys the single analyser and creates two new ones; the panel's
            // end destroys those two, for 5 in all.
            panel.setDataProvider(m_provider.get());
            QCOMPARE(destroyed, 3);
            for (SpectrumAnalyzer *a : panel.analyzers())
                connect(a, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
        }
        // The panel takes its analysers and its settings with it.
        QCOMPARE(destroyed, 5);
        QVERIFY(settings.isNull());
    }

    void screenshots()
    {
        // English is set so that headers and help text read in English; the empty language is
        // restored at the end.
        LanguageContext::setLanguage("en_US");
        EDFDataProvider record(krtest::sharedDataPath("mitdb-100/100.edf"));
        QVERIFY(record.isValid());
        SpectrumAnalysisWidget panel;
        panel.setDataProvider(&record);
        // A 4 s range starting 60 s into the shared record.
        panel.setRange(60000, 64000);
        panel.resize(800, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.table()->horizontalHeaderItem(5)->text(), QStringLiteral("Amplitude"));
        QVERIFY(rowTexts(panel.table(), 1).at(0) != "-");
        QVERIFY(krtest::saveScreenshots(&panel, "extras-spectrum-panel"));

        // showHelp returns the dialog, which stays open until it is closed below.
        QDialog *dialog = panel.showHelp();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(panel.helpText().contains("Relative power index"));
        // All of the text can be read: its lines fit the window's width and it scrolls to its end.
        auto *area = dialog->findChild<QScrollArea *>();
        auto *label = area->widget()->findChild<QLabel *>();
        // The label is no wider than the viewport and there is no horizontal scrolling, while the
        // vertical scroll range covers the whole content.
        QVERIFY(label->width() <= area->viewport()->width());
        QVERIFY(area->verticalScrollBar()->isEnabled());
        QVERIFY(area->verticalScrollBar()->maximum() + area->viewport()->height() >= area->widget()->height());
        QVERIFY(area->horizontalScrollBar()->maximum() == 0);
        QVERIFY(krtest::saveScreenshots(dialog, "extras-spectrum-help"));
        dialog->close();
        LanguageContext::setLanguage(QString());
    }
};

KR_TEST_MAIN(TestSpectrumPanel)
#include "tst_spectrumpanel.moc"
