// The live data path of the acquisition core: montage formula, filter chains,
// block splitting, buffer limits, rejected blocks and the queued device path.

#include "CoreTestSupport.h"
#include "KrTest.h"

#include "core/CustomBCIAlgorithm.h"
#include "core/RizevuCore.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "signal/filters/FIRfilter.h"
#include "signal/filters/NotchFilter.h"

#include <QSignalSpy>

#include <cstring>

using namespace coretest;

namespace {

// Compares the raw bytes of two float lists. QCOMPARE on floats allows fuzzy equality and this
// does not, so it shows a stage left the samples exactly as they were.
bool bitIdentical(const QList<float> &a, const QList<float> &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(float)) == 0;
}

// A test algorithm whose result is the sample count of the first channel and which counts its
// calls. setUsed and names reach the base class's usedChannels and channelNames.
class SumAlgorithm : public CustomBCIAlgorithm
{
public:
    explicit SumAlgorithm(QString n, CustomBCIAlgorithm_DataType type = DataType_Data)
        : algoName(std::move(n)), type(type)
    {}
    QString name() override { return algoName; }
    CustomBCIAlgorithm_DataType dataType() override { return type; }
    double internalProcessData(QList<QList<float>> &data) override
    {
        ++calls;
        // An empty block gives 0.
        return data.isEmpty() ? 0 : double(data.first().size());
    }
    void setUsed(QList<int> used) { usedChannels = std::move(used); }
    QList<QString> names() const { return channelNames; }
    QString algoName;
    CustomBCIAlgorithm_DataType type;
    int calls = 0;
};

} // namespace

class TestCoreLive : public QObject
{
    Q_OBJECT

private slots:
    // The rows follow output = (device[G1] − device[G2]) × scale + offset. A G2 of -1 or beyond
    // the channels subtracts nothing; a G1 of -1 or beyond gives zeros and ignores the offset. For
    // "difference scale offset": (1 − 10) × 2 + 10 = −8, (2 − 20) × 2 + 10 = −26, (3 − 40) × 2 +
    // 10 = −64.
    void montageFormula_data()
    {
        QTest::addColumn<int>("g1");
        QTest::addColumn<int>("g2");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QList<float>>("expected");
        // Device channel 0: 1 2 3; device channel 1: 10 20 40.
        QTest::newRow("copy") << 0 << -1 << 1.0 << 0.0 << QList<float>{1, 2, 3};
        QTest::newRow("difference") << 1 << 0 << 1.0 << 0.0 << QList<float>{9, 18, 37};
        QTest::newRow("scale") << 1 << -1 << 0.5 << 0.0 << QList<float>{5, 10, 20};
        QTest::newRow("offset") << 0 << -1 << 1.0 << 5.0 << QList<float>{6, 7, 8};
        QTest::newRow("difference scale offset") << 0 << 1 << 2.0 << 10.0 << QList<float>{-8, -26, -64};
        QTest::newRow("G2 -1") << 1 << -1 << 1.0 << 0.0 << QList<float>{10, 20, 40};
        QTest::newRow("G2 out of range") << 0 << 7 << 1.0 << 0.0 << QList<float>{1, 2, 3};
        QTest::newRow("G1 out of range, offset ignored") << 5 << 0 << 2.0 << 5.0 << QList<float>{0, 0, 0};
        QTest::newRow("G1 -1") << -1 << -1 << 1.0 << 5.0 << QList<float>{0, 0, 0};
    }
    void montageFormula()
    {
        QFETCH(int, g1);
        QFETCH(int, g2);
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(QList<float>, expected);
        Rig rig;
        // All filters off, so the output is the bare formula and the channel's chain is empty.
        rig.core->setFilters(0, 0, 0, 0);
        // Montage channel 0 is the one under test; channel 1 is a plain copy of device channel 1.
        QVERIFY(rig.startGenerator({"A", "B"}, 250, {plainChannel("X", g1, g2, scale, offset), plainChannel("B", 1)}));
        QCOMPARE(rig.core->channelFilterChain(0).size(), 0);
        QSignalSpy spy(rig.core.get(), &RizevuCore::newDataByChannel);
        const RizevuDataResult r = rig.core->addDataChannelWise({{1, 2, 3}, {10, 20, 40}});
        QCOMPARE(r.data.size(), 2);
        QCOMPARE(r.data.at(0), expected);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QList<QList<float>>>().at(0), expected);
        // getRawData holds the montage output before filtering, and getRawDeviceData holds the
        // device channels as given.
        QCOMPARE(rig.core->getRawData().at(0), expected);
        QCOMPARE(rig.core->getRawDeviceData().at(1), (QList<float>{10, 20, 40}));
    }

    void noFilterPassIsBitIdentical()
    {
        Rig rig;
        rig.core->setFilters(0, 0, 0, 0);
        QVERIFY(rig.startGenerator({"A", "B", "C"}, 500, {}));
        for (int j = 0; j < 3; ++j)
            QCOMPARE(rig.core->channelFilterChain(j).size(), 0);
        const QList<QList<float>> block = testBlock(3, 0, 333);
        const RizevuDataResult r = rig.core->addDataChannelWise(block);
        for (int c = 0; c < 3; ++c) {
            // With no filters, both the output and the filtered buffer equal the input bit for
            // bit.
            QVERIFY(bitIdentical(r.data.at(c), block.at(c)));
            QVERIFY(bitIdentical(rig.core->getFilteredData().at(c), block.at(c)));
        }
    }

    void filterChainPerChannel()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250, {}));
        // Construction values: high-pass 2, low-pass 40, notch 50, no second notch.
        const auto chain = rig.core->channelFilterChain(1);
        QCOMPARE(chain.size(), 3);
        QVERIFY(qobject_cast<FIRfilter *>(chain.at(0)));
        QVERIFY(qobject_cast<FIRfilter *>(chain.at(1)));
        QVERIFY(qobject_cast<NotchFilter *>(chain.at(2)));
        // A second notch adds a fourth filter.
        rig.core->setBSF2(60, true);
        QCOMPARE(rig.core->channelFilterChain(0).size(), 4);
        // A negative high-pass is held at 0, which removes that filter from the chain.
        rig.core->setHPF(-1, true);
        QCOMPARE(rig.core->getHPF(), 0.0f);
        QCOMPARE(rig.core->channelFilterChain(0).size(), 3);
        // The low-pass order is held between 1 and 8.
        rig.core->setLPFOrder(-3, false);
        QCOMPARE(rig.core->getLPFOrder(), 1);
        rig.core->setLPFOrder(9, false);
        QCOMPARE(rig.core->getLPFOrder(), 8);
    }

    void blockSplittingGivesSameOutput_data()
    {
        QTest::addColumn<int>("blockSize");
        QTest::newRow("1") << 1;
        QTest::newRow("7") << 7;
        QTest::newRow("125") << 125;
    }
    void blockSplittingGivesSameOutput()
    {
        QFETCH(int, blockSize);
        const int total = 1000;
        const QList<QList<float>> whole = testBlock(2, 0, total);
        QList<QList<float>> reference;
        {
            Rig rig;
            rig.core->setFilters(40, 2, 50, 60);
            QVERIFY(rig.startGenerator({"A", "B"}, 250, {}));
            reference = rig.core->addDataChannelWise(whole).data;
        }
        Rig rig;
        rig.core->setFilters(40, 2, 50, 60);
        QVERIFY(rig.startGenerator({"A", "B"}, 250, {}));
        QList<QList<float>> joined(2);
        // Feeds the same 1000 samples in pieces. With size 7 that is 142 pieces of 7 and a last
        // one of 6, which min cuts short.
        for (int first = 0; first < total; first += blockSize) {
            const int n = std::min(blockSize, total - first);
            QList<QList<float>> part;
            for (const auto &ch : whole)
                part.append(ch.mid(first, n));
            const RizevuDataResult r = rig.core->addDataChannelWise(part);
            for (int c = 0; c < 2; ++c)
                joined[c].append(r.data.at(c));
        }
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(joined.at(c).size(), total);
            // Filter state carries across blocks, so any splitting gives bit-identical output.
            QVERIFY(bitIdentical(joined.at(c), reference.at(c)));
            // The filters really changed the signal.
            QVERIFY(!bitIdentical(reference.at(c), whole.at(c)));
        }
    }

    void buffersCroppedToStorageTime()
    {
        Rig rig;
        rig.core->enableDataGrabMode(true);
        QVERIFY(rig.startGenerator({"A", "B"}, 250, {}));
        const QList<QList<float>> block = testBlock(2, 0, 3000);
        // 3000 samples at 250 Hz, in 100-sample parts, make 12 s of data.
        for (int first = 0; first < 3000; first += 100) {
            QList<QList<float>> part;
            for (const auto &ch : block)
                part.append(ch.mid(first, 100));
            rig.core->addDataChannelWise(part);
        }
        // Every buffer keeps the newest 2500 samples per channel, 10 s at 250 Hz, so the first 500
        // are dropped.
        for (const auto &buffers :
             {rig.core->getRawDeviceData(), rig.core->getRawData(), rig.core->getFilteredData()}) {
            QCOMPARE(buffers.size(), 2);
            for (const auto &ch : buffers)
                QCOMPARE(ch.size(), 2500);
        }
        QCOMPARE(rig.core->getRawDeviceData().at(1), block.at(1).mid(500));
        const auto grabbed = rig.core->grabFilteredData();
        QCOMPARE(grabbed.at(0).size(), 2500);
        // A grab empties the filtered buffer, so the next one gives two empty channels.
        const auto again = rig.core->grabFilteredData();
        QCOMPARE(again.size(), 2);
        QVERIFY(again.at(0).isEmpty() && again.at(1).isEmpty());
        // grabOriginalData reads a buffer of its own, which is still full after the filtered grab.
        QCOMPARE(rig.core->grabOriginalData().at(1), block.at(1).mid(500));

        // One second at 250 Hz is 250 samples; the crop takes effect on the next added block.
        rig.core->setStorageTimeSeconds(1);
        QCOMPARE(rig.core->getStorageTimeSeconds(), 1);
        rig.core->addDataChannelWise(testBlock(2, 0, 10));
        QCOMPARE(rig.core->getFilteredData().at(0).size(), 250);
    }

    void wrongChannelCountRejected()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250, {}));
        QSignalSpy spy(rig.core.get(), &RizevuCore::newDataByChannel);
        // A one-channel block for a two-channel device is refused with this debug message, no
        // signal and nothing stored.
        QTest::ignoreMessage(QtDebugMsg, "Montage 2 vs 1");
        const RizevuDataResult r = rig.core->addDataChannelWise({{1, 2, 3}});
        QVERIFY(r.data.isEmpty());
        QCOMPARE(spy.count(), 0);
        QVERIFY(rig.core->getRawDeviceData().at(0).isEmpty());
    }

    // The ECG generator leaves a channel one sample short now and then; such a
    // block must not be read past its end and the channels must stay aligned.
    void raggedBlocksStayAligned()
    {
        Rig rig;
        rig.core->setFilters(0, 0, 0, 0);
        // Montage channel A copies device channel 0, and D is device 0 minus device 1. D stays
        // zero while both channels carry the same index values.
        QVERIFY(rig.startGenerator({"A", "B"}, 250, {plainChannel("A", 0), plainChannel("D", 0, 1)}));
        // Channel k value = sample index; channel 1 lags one sample in the first block.
        QList<float> a{0, 1, 2, 3, 4};
        QList<float> b{0, 1, 2, 3};
        // Only the four samples both channels have go out; channel 0's fifth sample is held back.
        RizevuDataResult r = rig.core->addDataChannelWise({a, b});
        QCOMPARE(r.data.at(0), (QList<float>{0, 1, 2, 3}));
        QCOMPARE(r.data.at(1), (QList<float>{0, 0, 0, 0}));
        // The held sample 4 comes first, so channel 1's four new samples meet channel 0's 4 to 7.
        r = rig.core->addDataChannelWise({{5, 6, 7}, {4, 5, 6, 7}});
        QCOMPARE(r.data.at(0), (QList<float>{4, 5, 6, 7}));
        QCOMPARE(r.data.at(1), (QList<float>{0, 0, 0, 0}));
        // A longer second channel is not read past the first's end either.
        r = rig.core->addDataChannelWise({{8}, {8, 9, 10}});
        QCOMPARE(r.data.at(0), (QList<float>{8}));
        // Channel 1's held 9 and 10 meet channel 0's new 9 and 10, so D stays zero even though
        // channel 1 is empty in this block.
        r = rig.core->addDataChannelWise({{9, 10}, {}});
        QCOMPARE(r.data.at(0), (QList<float>{9, 10}));
        QCOMPARE(r.data.at(1), (QList<float>{0, 0}));
        // The device buffers of both channels end up equal, so no sample went to the wrong place.
        QCOMPARE(rig.core->getRawDeviceData().at(0), rig.core->getRawDeviceData().at(1));
    }

    void addDataSplitsFlatList()
    {
        Rig rig;
        rig.core->setFilters(0, 0, 0, 0);
        QVERIFY(rig.startGenerator({"A", "B", "C"}, 250, {}));
        // The flat list is cut into consecutive runs of 10 / 3 = 3 samples per channel, not
        // interleaved, and the tenth value is dropped.
        const RizevuDataResult r = rig.core->addData({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        QCOMPARE(r.data, (QList<QList<float>>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}));
    }

    void generatorThroughQueuedSignals()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"O1", "O2", "T3"}, 250, {}));
        QCOMPARE(rig.core->getCurrentDeviceFrequency(), 250.0f);
        QCOMPARE(rig.core->getCurrentMontageChannelNames(), (QStringList{"O1", "O2", "T3"}));
        QSignalSpy data(rig.core.get(), &RizevuCore::newDataByChannel);
        rig.tick(50); // the first tick only starts the clock
        for (int i = 0; i < 20; ++i)
            rig.tick(50);
        QVERIFY(data.count() >= 19);
        int samples = 0;
        for (const auto &args : data) {
            const auto block = args.at(0).value<QList<QList<float>>>();
            QCOMPARE(block.size(), 3);
            samples += int(block.at(0).size());
        }
        // Twenty 50 ms ticks make 1 s, about 250 samples at 250 Hz; the range allows for rounding.
        QVERIFY2(samples >= 240 && samples <= 251,
                 qPrintable(QString::number(samples) + " in " + QString::number(data.count())));
        QVERIFY(rig.core->isDeviceStarted());
        // All samples fit within the storage time, so the filtered buffer holds every one.
        QCOMPARE(rig.core->getFilteredData().at(2).size(), samples);
        rig.core->stopDevice();
        // Stopping clears the rate and the montage.
        QCOMPARE(rig.core->getCurrentDeviceFrequency(), 0.0f);
        QVERIFY(rig.core->getCurrentMontage().isEmpty());
    }

    void specialMontages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<double>>("lowPass");
        QTest::addColumn<QList<double>>("highPass");
        QTest::addColumn<QList<double>>("bandStop");
        // Each row gives a name and channel count, with the montage names and per-channel
        // low-pass, high-pass and band-stop values expected. Only "Ambrel-2" in upper case gets
        // ECG/Omega; the lower-case name and "Other" get the generic montage.
        QTest::newRow("two-lead belt") << "Ambrel-2 X" << 2 << QStringList{"ECG", "Omega"} << QList<double>{70, 1}
                                       << QList<double>{0.3, 0} << QList<double>{60, 60};
        QTest::newRow("belt name in lower case is generic")
            << "ambrel-2 X" << 2 << QStringList{"A", "B"} << QList<double>{30, 30} << QList<double>{1, 1}
            << QList<double>{60, 60};
        QTest::newRow("EMG sensor") << "EMG-TAVO 1" << 1 << QStringList{"ECG"} << QList<double>{100}
                                    << QList<double>{0.5} << QList<double>{50};
        QTest::newRow("generic") << "Other" << 2 << QStringList{"A", "B"} << QList<double>{30, 30}
                                 << QList<double>{1, 1} << QList<double>{60, 60};
    }
    void specialMontages()
    {
        QFETCH(QString, name);
        QFETCH(int, channels);
        QFETCH(QStringList, names);
        QFETCH(QList<double>, lowPass);
        QFETCH(QList<double>, highPass);
        QFETCH(QList<double>, bandStop);
        Rig rig;
        // The generator serves as the device object; the description carries the name.
        QStringList deviceNames;
        for (int i = 0; i < channels; ++i)
            deviceNames << QStringList{"A", "B"}.at(i);
        QVERIFY(rig.startGenerator(deviceNames, 250, {}));
        QList<MontageChannel> montage;
        for (int i = 0; i < channels; ++i)
            montage << plainChannel(deviceNames.at(i), i);
        // A copy of the running generator's info, with the name and channel count replaced.
        DeviceInfo info = rig.core->currentDeviceInfo();
        info.name = name;
        info.currentChannels = channels;
        // Re-applying the defaults for a device of that name and count.
        rig.core->stopDevice();
        rig.core->startDevice(info, montage, channels); // no device object of that name: fails after the set-up
        // setFilters runs after the start. The generic rows take the 30/1/60 given here, while
        // named montages keep their own values, such as 100/0.5/50 for the EMG sensor.
        rig.core->setFilters(30, 1, 60, 0);
        QCOMPARE(rig.core->getCurrentMontageChannelNames(), names);
        for (int i = 0; i < names.size(); ++i) {
            const MontageChannel ch = rig.core->montageChannel(i);
            QCOMPARE(ch.LP, lowPass.at(i));
            QCOMPARE(ch.HP, highPass.at(i));
            QCOMPARE(ch.BS, bandStop.at(i));
        }
    }

    void montageQueries()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"ECG", "Omega"}, 250, {}));
        // Name lookup ignores letter case.
        QCOMPARE(rig.core->getMontageChannelIndex("ecg"), 0);
        // The string is split at commas; empty and unknown names are skipped, and a name with a
        // leading space does not match.
        QCOMPARE(rig.core->channelIndexesFromNameString("ECG,,Omega,Foo"), (QList<int>{0, 1}));
        QCOMPARE(rig.core->channelIndexesFromNameString("ECG, Omega"), (QList<int>{0}));
        // Out-of-range montage queries give defaults: G1 of -1, scale 1, and 1.0 for the offset
        // query.
        QCOMPARE(rig.core->montageChannel(-1).G1, -1);
        QCOMPARE(rig.core->montageChannel(2).scale, 1.0);
        QCOMPARE(rig.core->getChannelOffset(99), 1.0);
        QSignalSpy scale(rig.core.get(), &RizevuCore::channelVisualScaleChanged);
        // Index 5 does not exist, so no change signal is sent.
        rig.core->setChannelVisualScale(5, 2.0, false);
        QCOMPARE(scale.count(), 0);
        rig.core->setChannelVisualScale(1, 2.0, false);
        QCOMPARE(scale.count(), 1);
        // The names are taken only when their count matches the montage.
        QVERIFY(!rig.core->setMontageChannelNames({"X"}));
        QVERIFY(rig.core->setMontageChannelNames({"X", "Y"}));
        QCOMPARE(rig.core->getCurrentMontageChannelNames(), (QStringList{"X", "Y"}));
    }

    void customAlgorithms()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250, {}));
        SumAlgorithm first("sum"), second("sum"), gated("gate");
        // A null algorithm is ignored.
        rig.core->addCustomBCIAlgorithm(nullptr);
        rig.core->addCustomBCIAlgorithm(&first);
        rig.core->addCustomBCIAlgorithm(&second);
        // Adding an algorithm hands it the montage channel names.
        QCOMPARE(first.names(), (QList<QString>{"A", "B"}));
        rig.core->addDataChannelWise(testBlock(2, 0, 17));
        QCOMPARE(first.calls, 1);
        QCOMPARE(second.calls, 1);
        // Both algorithms ran, but results are keyed by name, so a single "sum" entry holds 17,
        // the block length.
        QCOMPARE(rig.core->getCustomResults().value("sum"), 17.0);
        // Each remove takes one algorithm of that name, the first added; a third remove finds
        // none.
        QVERIFY(rig.core->removeCustomBCIAlgorithm("sum"));
        QCOMPARE(rig.core->getCustomAlgoritms(), (QList<CustomBCIAlgorithm *>{&second}));
        QVERIFY(rig.core->removeCustomBCIAlgorithm("sum"));
        QVERIFY(!rig.core->removeCustomBCIAlgorithm("sum"));
        QCOMPARE(rig.core->getCustomResults().size(), 1);
        rig.core->clearCustomBCIAlgorithms();
        QVERIFY(rig.core->getCustomResults().isEmpty());

        // Quality gate.
        QList<int> quality{90, 10};
        QList<int> good{7};
        // Channel qualities are 90 and 10. Using only channel 1 fails and empties good.
        gated.setUsed({1});
        QVERIFY(!gated.isQualityGood(quality, &good));
        QVERIFY(good.isEmpty());
        gated.setUsed({0, 1});
        // With channels 0 and 1 the check passes, and good lists only channel 0.
        QVERIFY(gated.isQualityGood(quality, &good));
        QCOMPARE(good, QList<int>{0});
        // A used channel beyond the quality list fails.
        gated.setUsed({5});
        QVERIFY(!gated.isQualityGood(quality, &good));
        // 50 fails and 51 passes, so a channel must be above 50.
        QList<int> borderline{50, 51};
        gated.setUsed({0});
        QVERIFY(!gated.isQualityGood(borderline, nullptr));
        gated.setUsed({1});
        QVERIFY(gated.isQualityGood(borderline, nullptr));
        QList<int> none;
        good = {3};
        // An empty quality list passes and leaves good as it was.
        QVERIFY(gated.isQualityGood(none, &good));
        QCOMPARE(good, QList<int>{3});
    }

    void constructionAndAcceptedNames()
    {
        // Cleared so the constructor fills it: a core built with an empty list sets the five
        // defaults below.
        RizevuCore::ALLOWED_DEVICES.clear();
        RizevuCore first;
        const QStringList initial{"ambrel", "cn8t (0030)", "cn8t (0035)", "emg-tavo", "lq2-eeg16"};
        QCOMPARE(RizevuCore::ALLOWED_DEVICES, initial);
        RizevuCore::ALLOWED_DEVICES << "lq2"
                                    << "corvane";
        // A list that is not empty is left as it is by the next core.
        RizevuCore second;
        QCOMPARE(RizevuCore::ALLOWED_DEVICES.size(), 7);
        RizevuCore::ALLOWED_DEVICES = initial;
        // Construction defaults of the filters: low-pass 40, high-pass 2, notch 50, and no second
        // notch.
        QCOMPARE(first.getLPF(), 40.0f);
        QCOMPARE(first.getHPF(), 2.0f);
        QCOMPARE(first.getBSF(), 50.0f);
        QCOMPARE(first.getBSF2(), 0.0f);
        first.setStorageTimeSeconds(7);
        QCOMPARE(first.getStorageTimeSeconds(), 7);
        // Both types are registered with the meta-type system, as queued signals and QVariant
        // need.
        QVERIFY(QMetaType::fromName("RizevuDataResult").isValid());
        QVERIFY(QMetaType::fromName("DeviceInfo").isValid());
    }

    void destructionSignals()
    {
        coretest::FakeAdapter::install();
        auto core = std::make_unique<RizevuCore>();
        QList<QByteArray> order;
        connect(core.get(), &RizevuCore::deviceSearchFinished, this, [&] { order << "finished"; });
        connect(core.get(), &RizevuCore::deviceStopped, this, [&] { order << "stopped"; });
        connect(core.get(), &RizevuCore::recordStopped, this, [&] { order << "recordStopped"; });
        // Destroying an idle core emits deviceSearchFinished only; with no device or record,
        // neither deviceStopped nor recordStopped is sent.
        core.reset();
        QCOMPARE(order, QList<QByteArray>{"finished"});
    }
};

KR_TEST_MAIN(TestCoreLive)
#include "tst_corelive.moc"
