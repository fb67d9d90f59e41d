/*
 * Qt Test cases for CorvaneDataGrabber, which turns 20-byte notifications into blocks of
 * per-channel float samples. Each notification carries a counter in byte 0, an ignored byte 1 and
 * 18 payload bytes of big-endian 24-bit samples. The helpers build such packets, or four-packet
 * default frames of known slot values, and push them through addData while recording which calls
 * returned a block. The tests cover sample scaling, channel layout per channel count, counter gaps
 * and the wrap after 255, and the two loss reports. They also show that wrong-length input is
 * dropped without touching state, and they check shape and range invariants on seeded random
 * streams.
 */
#include "BleTestSupport.h"
#include "HeadsetPacketEncoder.h"
#include "KrTest.h"
#include "devices/headset/CorvaneDataGrabber.h"

#include <QRandomGenerator>
#include <cmath>

namespace {

using Block = QList<QList<float>>;

// A packet with the given counter and 18 payload bytes (zero-filled when short).
QByteArray packet(quint8 counter, const QByteArray &payload = {})
{
    // Every helper packet is exactly 20 bytes, the only length the grabber accepts; payload bytes
    // past 18 are dropped by the loop bound below.
    QByteArray p(20, '\0');
    p[0] = char(counter);
    p[1] = char(0x5A); // unused byte: must not matter
    for (int i = 0; i < payload.size() && i < 18; ++i)
        p[2 + i] = payload.at(i);
    return p;
}

// Four packets (counters first..first+3) whose 72-byte payload holds, in slot s
// (0..23), the 24-bit count (s + 1) * 1000.
QList<QByteArray> slotFrame(quint8 first)
{
    QByteArray payload;
    // Slot s is written at payload offset 3*s, so the 72 bytes split into four 18-byte packet
    // payloads; slot 23 sits at offsets 69..71, the last three bytes of the fourth packet.
    for (int s = 0; s < 24; ++s) {
        const quint32 v = quint32((s + 1) * 1000);
        payload.append(char((v >> 16) & 0xFF)).append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
    }
    QList<QByteArray> packets;
    for (int p = 0; p < 4; ++p)
        packets.append(packet(quint8(first + p), payload.mid(p * 18, 18)));
    return packets;
}

// Expected float for a slotFrame slot, mirroring the decoding rule the vectors below pin down: the
// 24-bit count times 256 times the scale, e.g. slot 0 gives 1000*256*scale = 47.6837158203125.
float slotValue(int slot)
{
    return float((slot + 1) * 1000 * 256 * CorvaneDataGrabber::defaultSampleScale());
}

// Returns only the last non-empty block, and optionally the indices of every call that produced
// one, so tests can check exactly when a frame completes.
Block feed(CorvaneDataGrabber &g, const QList<QByteArray> &packets, QList<int> *nonEmptyAt = nullptr)
{
    Block last;
    for (int i = 0; i < packets.size(); ++i) {
        const Block b = g.addData(packets.at(i));
        if (!b.isEmpty()) {
            last = b;
            if (nonEmptyAt)
                nonEmptyAt->append(i);
        }
    }
    return last;
}

} // namespace

class TestGrabber : public QObject
{
    Q_OBJECT
private slots:
    void sampleVectors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<float>("expected");
        // 0x0003E8 is 1000; shifted up by eight bits and scaled it becomes 47.68..., matching
        // slotValue(0).
        QTest::newRow("00 03 E8") << QByteArray::fromHex("0003E8") << 47.6837158203125f;
        // The top bit is the sign, so all ones is -1 count, the negative of the single-count row
        // below.
        QTest::newRow("FF FF FF") << QByteArray::fromHex("FFFFFF") << -0.0476837158203125f;
        // The largest positive count lands just below 400000 once rounded to float.
        QTest::newRow("7F FF FF") << QByteArray::fromHex("7FFFFF") << 399999.9375f;
        QTest::newRow("80 00 00") << QByteArray::fromHex("800000") << -400000.0f;
        QTest::newRow("00 00 01") << QByteArray::fromHex("000001") << 0.0476837158203125f;
        QTest::newRow("zero") << QByteArray::fromHex("000000") << 0.0f;
    }
    void sampleVectors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(float, expected);
        // The same expected value must come out of the static decoder and out of both frame
        // layouts.
        QCOMPARE(CorvaneDataGrabber::decodeSample(bytes.constData()), expected);

        // The same bytes in the last slot of a one-channel frame (that slot spans
        // the third and fourth packets' payloads) and in the 6x3 layout.
        QList<QByteArray> frame = slotFrame(0);
        // Packet bytes 17..19 of the fourth packet are payload offsets 69..71, i.e. slot 23.
        frame[3][17] = bytes.at(0);
        frame[3][18] = bytes.at(1);
        frame[3][19] = bytes.at(2);
        CorvaneDataGrabber one(1, enumCorvaneFrameFormat::Default);
        const Block block = feed(one, frame);
        QCOMPARE(block.size(), 1);
        QCOMPARE(block.at(0).size(), 24);
        QCOMPARE(block.at(0).at(23), expected);

        CorvaneDataGrabber six(6, enumCorvaneFrameFormat::Format6x3);
        // In 6x3 mode the first packet only sets the counter, so a second, consecutive packet is
        // needed to get a block.
        six.addData(packet(0));
        QByteArray p = packet(1);
        // In the 6x3 layout channel k occupies packet bytes 2+3k..4+3k; k = 5 is the last channel.
        p.replace(2 + 3 * 5, 3, bytes);
        QCOMPARE(six.addData(p).at(5).at(0), expected);
    }

    void scaleIsOneUlpBelowFullScale()
    {
        const double s = CorvaneDataGrabber::defaultSampleScale();
        // The scale must stay strictly below 400000 / 2^31 and be the adjacent double, so a
        // full-scale negative count maps to at most 400000 in magnitude.
        QVERIFY(s < 400000.0 / 2147483648.0);
        QCOMPARE(std::nextafter(s, 1.0), 400000.0 / 2147483648.0);
    }

    // Channel layout of a default frame, by channel count: the positions within
    // each group of eight samples that feed every channel.
    void defaultLayout_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QList<QList<int>>>("positions");
        QTest::newRow("1") << 1 << QList<QList<int>>{{0, 1, 2, 3, 4, 5, 6, 7}};
        QTest::newRow("2") << 2 << QList<QList<int>>{{0, 2, 4, 6}, {1, 3, 5, 7}};
        QTest::newRow("4") << 4 << QList<QList<int>>{{0}, {3}, {4}, {7}};
        QTest::newRow("6") << 6 << QList<QList<int>>{{0}, {2}, {3}, {4}, {5}, {7}};
        QTest::newRow("8") << 8 << QList<QList<int>>{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
        // Unsupported counts still yield one entry per channel, but every entry is empty.
        QTest::newRow("5 (unsupported)") << 5 << QList<QList<int>>{{}, {}, {}, {}, {}};
        QTest::newRow("3 (unsupported)") << 3 << QList<QList<int>>{{}, {}, {}};
    }
    void defaultLayout()
    {
        QFETCH(int, channels);
        QFETCH(QList<QList<int>>, positions);
        // Counters 4..7 start a frame; the block must appear on the fourth packet and hold three
        // groups of eight slots.
        CorvaneDataGrabber g(channels, enumCorvaneFrameFormat::Default);
        QList<int> at;
        const Block block = feed(g, slotFrame(4), &at);
        // Each channel's expected list is built group by group, e.g. with four channels channel 1
        // takes slots 3, 11 and 19.
        QCOMPARE(at, QList<int>{3}); // empty blocks until the fourth packet
        QCOMPARE(block.size(), channels);
        for (int ch = 0; ch < channels; ++ch) {
            QList<float> expected;
            for (int group = 0; group < 3; ++group)
                for (int pos : positions.at(ch))
                    expected.append(slotValue(group * 8 + pos));
            QCOMPARE(block.at(ch), expected);
        }
        // A decoded frame leaves nothing queued and counts no loss.
        QCOMPARE(g.queuedPackets(), 0);
        QCOMPARE(g.lostPacketCount(), 0);
    }

    void misalignedRunSlidesOnePacketPerCall()
    {
        // Counters 5..11: 8, 9 and 10 each drop the oldest packet, 11 completes 8..11.
        bletest::ConsoleCapture console;
        bletest::DebugCapture debug;
        CorvaneDataGrabber g(8, enumCorvaneFrameFormat::Default);
        g.setName(QStringLiteral("Corvane-8 (7)"));
        QList<QByteArray> packets;
        // Counters 5, 6 and 7 come before the frame at 8, so the queue first holds 5..8 at index
        // 3.
        for (int c = 5; c <= 7; ++c)
            packets.append(packet(quint8(c)));
        packets.append(slotFrame(8));
        QList<int> at;
        const Block block = feed(g, packets, &at);
        // The runs starting at 5, 6 and 7 are each rejected, dropping one packet and counting one
        // loss per call, until 8..11 completes at index 6.
        QCOMPARE(at, QList<int>{6});
        QCOMPARE(block.size(), 8);
        QCOMPARE(block.at(1), (QList<float>{slotValue(1), slotValue(9), slotValue(17)}));
        QCOMPARE(g.lostPacketCount(), 3);
        // Each console line lists the four counters queued when a packet was dropped.
        QCOMPARE(console.lines, (QStringList{"Lost packet [8] Corvane-8 (7) 1:5 2:6 3:7 4:8",
                                             "Lost packet [8] Corvane-8 (7) 1:6 2:7 3:8 4:9",
                                             "Lost packet [8] Corvane-8 (7) 1:7 2:8 3:9 4:10"}));
        QVERIFY(debug.contains(QStringLiteral("Data grabber lost packet \"Corvane-8 (7)\" 5 6 7 8")));
        QVERIFY(g.queuedPackets() <= 4);
    }

    void counterWrapsInsideAFrame()
    {
        CorvaneDataGrabber g(2, enumCorvaneFrameFormat::Default);
        QList<int> at;
        const Block block = feed(g, slotFrame(252), &at);
        QCOMPARE(at, QList<int>{3});
        // Two channels take four of every eight slots, so three groups give 12 samples per
        // channel.
        QCOMPARE(block.at(0).size(), 12);
        // The next frame starts at 0 after 255.
        at.clear();
        feed(g, slotFrame(0), &at);
        QCOMPARE(at, QList<int>{3});
        QCOMPARE(g.lostPacketCount(), 0);
    }

    void sixByThreeCounters()
    {
        bletest::ConsoleCapture console;
        bletest::DebugCapture debug;
        CorvaneDataGrabber g(6, enumCorvaneFrameFormat::Format6x3);
        g.setName(QStringLiteral("Corvane-6R (0001)"));
        int lost = 0;
        // Counter 10 then 12 skips 11, so the second call reports exactly one lost packet.
        QVERIFY(g.addData(packet(10), &lost).isEmpty()); // first packet only sets the counter
        QByteArray p = packet(12);
        for (int k = 0; k < 6; ++k)
            p.replace(2 + 3 * k, 3, QByteArray::fromHex("0003E8").repeated(1));
        // Channel 4 carries the most negative count, so the check below tells channels apart.
        p.replace(2 + 3 * 4, 3, QByteArray::fromHex("800000"));
        const Block b = g.addData(p, &lost);
        QCOMPARE(lost, 1);
        QCOMPARE(b.size(), 6);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(b.at(k), QList<float>{k == 4 ? -400000.0f : 47.6837158203125f});
        QCOMPARE(g.lostPacketCount(), 1);
        QCOMPARE(console.lines, QStringList{"Lost packet [6 ch] Corvane-6R (0001) n12 o10"});
        QVERIFY(debug.contains(QStringLiteral("LOST PACKETS from \"Corvane-6R (0001)\" 12 11")));

        // 255 followed by 0 is no gap.
        lost = 0;
        // Every consecutive 6x3 packet yields one sample for each of the six channels.
        for (int c = 13; c <= 255; ++c)
            QCOMPARE(g.addData(packet(quint8(c)), &lost).size(), 6);
        // Counter 0 right after 255 counts as the next in sequence, so no loss is added.
        QCOMPARE(g.addData(packet(0), &lost).size(), 6);
        QCOMPARE(lost, 0);
        QCOMPARE(g.lostPacketCount(), 1);
    }

    void wrongLengthIsIgnored_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("length");
        for (int format : {int(enumCorvaneFrameFormat::Default), int(enumCorvaneFrameFormat::Format6x3)})
            for (int length : {0, 1, 19, 21, 40}) {
                const QByteArray name =
                    (enumCorvaneFrameFormat(format) == enumCorvaneFrameFormat::Default ? "default " : "6x3 ") +
                    QByteArray::number(length);
                QTest::newRow(name.constData()) << format << length;
            }
    }
    void wrongLengthIsIgnored()
    {
        QFETCH(int, format);
        QFETCH(int, length);
        // The format picks the channel count: six for the 6x3 layout, one for the default layout.
        CorvaneDataGrabber g(enumCorvaneFrameFormat(format) == enumCorvaneFrameFormat::Format6x3 ? 6 : 1,
                             enumCorvaneFrameFormat(format));
        const QList<QByteArray> frame = slotFrame(0);
        g.addData(frame.at(0));
        g.addData(frame.at(1));
        // The odd notification reuses the real third packet's leading bytes, padded with 0x11 when
        // longer than 20, so only its length is wrong.
        QByteArray odd = frame.at(2).left(qMin(length, 20));
        odd.append(QByteArray(qMax(0, length - 20), '\x11'));
        int lost = 0;
        QVERIFY(g.addData(odd, &lost).isEmpty());
        QCOMPARE(lost, 0);
        // Default mode keeps the two earlier packets queued; 6x3 mode has already consumed its
        // packets and queues none.
        QCOMPARE(g.queuedPackets(), enumCorvaneFrameFormat(format) == enumCorvaneFrameFormat::Default ? 2 : 0);
        // The stream goes on as if the odd notification had never come.
        QVERIFY(!g.addData(frame.at(2)).isEmpty() || enumCorvaneFrameFormat(format) == enumCorvaneFrameFormat::Default);
        const Block b = g.addData(frame.at(3));
        QVERIFY(!b.isEmpty());
        QCOMPARE(g.lostPacketCount(), 0);
    }

    void lostPacketBlocksAndShortQueues()
    {
        CorvaneDataGrabber g(4, enumCorvaneFrameFormat::Default);
        // A loss of three packets gives one zero sample per lost packet on each of the four
        // channels; zero or negative counts give an empty block.
        QCOMPARE(g.addLostPackets(3), (Block(4, QList<float>{0.0f, 0.0f, 0.0f})));
        QVERIFY(g.addLostPackets(0).isEmpty());
        QVERIFY(g.addLostPackets(-2).isEmpty());
        // Decoding with fewer than four queued packets yields nothing and keeps the queue.
        g.addData(packet(0));
        QVERIFY(g.doFrameAsDefault().isEmpty());
        QVERIFY(g.doFrameAs6x3().isEmpty());
        QCOMPARE(g.queuedPackets(), 1);
    }

    // Arbitrary notifications never crash the grabber, never grow its queue past
    // four packets and never yield blocks of the wrong shape or values outside
    // the 24-bit range.
    void randomPacketsKeepInvariants_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("format");
        for (int ch : {1, 2, 4, 5, 6, 8})
            QTest::newRow(qPrintable(QString("default %1").arg(ch))) << ch << int(enumCorvaneFrameFormat::Default);
        QTest::newRow("6x3") << 6 << int(enumCorvaneFrameFormat::Format6x3);
        QTest::newRow("6x3 on 8 channels") << 8 << int(enumCorvaneFrameFormat::Format6x3);
    }
    void randomPacketsKeepInvariants()
    {
        QFETCH(int, channels);
        QFETCH(int, format);
        bletest::DebugCapture quiet; // thousands of loss reports
        // The seed depends on the row, so every row replays the same stream on each run.
        QRandomGenerator rng(0xC0FFEEu + quint32(channels * 31 + format));
        CorvaneDataGrabber g(channels, enumCorvaneFrameFormat(format));
        const int perFrame = HeadsetPacketEncoder::samplesPerFrame(channels);
        quint8 counter = 0;
        int frames = 0;
        for (int i = 0; i < 20000; ++i) {
            const int kind = rng.bounded(10);
            QByteArray p;
            if (kind < 7) { // well formed, counter mostly in sequence
                p = QByteArray(20, '\0');
                for (char &c : p)
                    c = char(rng.bounded(256));
                // One in eight well-formed packets jumps to a random counter, which forces gaps,
                // loss reports and misaligned default queues.
                counter = rng.bounded(8) == 0 ? quint8(rng.bounded(256)) : quint8(counter + 1);
                p[0] = char(counter);
            } else { // any length, any bytes
                // Lengths 0..63 sometimes hit 20 by chance; those are then checked like any
                // well-formed packet.
                p = QByteArray(rng.bounded(64), '\0');
                for (char &c : p)
                    c = char(rng.bounded(256));
            }
            const int queuedBefore = g.queuedPackets();
            const int lostBefore = g.lostPacketCount();
            const Block b = g.addData(p);
            QVERIFY(g.queuedPackets() <= 4);
            // Any other length must return an empty block and leave the queue and the loss count
            // untouched.
            if (p.size() != 20) {
                QVERIFY(b.isEmpty());
                QCOMPARE(g.queuedPackets(), queuedBefore);
                QCOMPARE(g.lostPacketCount(), lostBefore);
                continue;
            }
            if (b.isEmpty())
                continue;
            ++frames;
            // The 6x3 layout gives six channels of one sample each, even when the grabber was
            // built for eight.
            if (enumCorvaneFrameFormat(format) == enumCorvaneFrameFormat::Format6x3) {
                QCOMPARE(b.size(), 6);
            } else {
                QCOMPARE(b.size(), channels);
            }
            for (const QList<float> &channel : b) {
                QCOMPARE(channel.size(),
                         enumCorvaneFrameFormat(format) == enumCorvaneFrameFormat::Format6x3 ? 1 : perFrame);
                for (float v : channel)
                    QVERIFY(std::isfinite(v) && v >= -400000.0f && v <= 399999.9375f);
            }
        }
        // At least one block must have been checked, or the shape checks above would never have
        // run.
        QVERIFY(frames > 0);
    }

    // Notifications of a wrong length, wherever they fall in a stream, leave the
    // decoded samples exactly as without them.
    void garbageBetweenPacketsChangesNothing_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("sixByThree");
        QTest::newRow("1") << 1 << false;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("8") << 8 << false;
        QTest::newRow("6x3") << 6 << true;
    }
    void garbageBetweenPacketsChangesNothing()
    {
        QFETCH(int, channels);
        QFETCH(bool, sixByThree);
        QRandomGenerator rng(42);
        const int perFrame = sixByThree ? 1 : HeadsetPacketEncoder::samplesPerFrame(channels);
        // Fifty frames' worth of samples per channel, drawn from the full signed 24-bit range (the
        // upper bound is exclusive).
        const int n = perFrame * 50;
        QList<QList<qint32>> counts(sixByThree ? 6 : channels);
        for (auto &ch : counts)
            for (int i = 0; i < n; ++i)
                ch.append(qint32(rng.bounded(-8388608, 8388608)));
        HeadsetPacketEncoder encoder(sixByThree, 0);
        const QList<QByteArray> packets = encoder.encode(counts);

        CorvaneDataGrabber g(channels,
                             sixByThree ? enumCorvaneFrameFormat::Format6x3 : enumCorvaneFrameFormat::Default);
        QList<QList<float>> decoded(counts.size());
        int lost = 0;
        for (const QByteArray &p : packets) {
            for (int j = rng.bounded(3); j > 0; --j) {
                QByteArray junk(rng.bounded(40), '\0');
                // A 20-byte junk notification would be taken as a real packet, so it is stretched
                // to 21 bytes.
                if (junk.size() == 20)
                    junk.append('x');
                for (char &c : junk)
                    c = char(rng.bounded(256));
                QVERIFY(g.addData(junk, &lost).isEmpty());
            }
            const Block b = g.addData(p, &lost);
            // Empty blocks add nothing; each non-empty block appends one frame's samples to every
            // channel.
            for (int ch = 0; ch < b.size(); ++ch)
                decoded[ch].append(b.at(ch));
        }
        QCOMPARE(lost, 0);
        QCOMPARE(g.lostPacketCount(), 0);
        for (int ch = 0; ch < counts.size(); ++ch) {
            // The 6x3 layout gives up its first packet to set the counter.
            const QList<qint32> sent = sixByThree ? counts.at(ch).mid(1) : counts.at(ch);
            QCOMPARE(decoded.at(ch).size(), sent.size());
            for (int i = 0; i < sent.size(); ++i)
                QCOMPARE(HeadsetPacketEncoder::countsFor(decoded.at(ch).at(i)), sent.at(i));
        }
    }
};

KR_TEST_MAIN(TestGrabber)
#include "tst_grabber.moc"
