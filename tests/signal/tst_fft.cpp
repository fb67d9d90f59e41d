/*
 * Checks SpectrumAnalyzer::fft in three ways: bit for bit against a recursive reference transform,
 * against numpy through a Python helper within an energy-relative tolerance, and against
 * transforms known in closed form. Inputs are seeded random complex vectors, so each size always
 * gets the same data. It also checks that lengths that are not powers of two are refused without
 * writing output, that make_w returns the turn fraction k / n with its twiddle factor, and that
 * ConvertDataForFFt zero-pads real samples.
 */
#include "KrTest.h"
#include "signal/spectrum/SpectrumAnalyzer.h"

#include "ReferenceFft.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <random>
#include <vector>

using Complex = SpectrumAnalyzer::Complex;

namespace {

// The same (n, seed) always yields the same vector; real and imaginary parts are each drawn
// uniformly from [-1, 1).
std::vector<Complex> randomSignal(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<Complex> v(n);
    for (auto &c : v)
        c = Complex(dist(gen), dist(gen));
    return v;
}

// Doubles from `from` while not past `to`, so powersOfTwo(1, 65536) gives the 17 sizes 1, 2, 4 up
// to 65536.
QList<int> powersOfTwo(int from, int to)
{
    QList<int> sizes;
    for (int n = from; n <= to; n *= 2)
        sizes << n;
    return sizes;
}

} // namespace

class TestFft : public QObject
{
    Q_OBJECT
private slots:
    void equalsRecursiveTransform()
    {
        // Seed 7 + n gives each size its own data. The fast result must equal the recursive one
        // exactly under operator !=, both out of place and with input and output as the same
        // buffer.
        for (int n : powersOfTwo(1, 65536)) {
            const std::vector<Complex> in = randomSignal(n, 7u + n);
            std::vector<Complex> expected(n), out(n);
            fftref::recursiveFft(n, in.data(), expected.data());
            QVERIFY(SpectrumAnalyzer::fft(n, in.data(), out.data()));
            std::vector<Complex> inPlace = in;
            QVERIFY(SpectrumAnalyzer::fft(n, inPlace.data(), inPlace.data()));
            for (int k = 0; k < n; ++k) {
                if (out[k] != expected[k] || inPlace[k] != expected[k])
                    QFAIL(qPrintable(QString("n=%1 bin %2: (%3, %4), recursive (%5, %6)")
                                         .arg(n)
                                         .arg(k)
                                         .arg(out[k].real(), 0, 'g', 9)
                                         .arg(out[k].imag(), 0, 'g', 9)
                                         .arg(expected[k].real(), 0, 'g', 9)
                                         .arg(expected[k].imag(), 0, 'g', 9)));
            }
        }
    }

    void matchesNumpy()
    {
        if (!krtest::havePython())
            QSKIP("python3 with numpy is not available");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QList<int> sizes = powersOfTwo(2, 65536);
        QList<std::vector<Complex>> inputs;
        // Input layout: for each size, a native qint32 length followed by n Complex values. The
        // output is read back as complex<double> transforms laid end to end in the same order as
        // the sizes, walked with a running offset.
        QFile in(dir.filePath("in.bin"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        for (int n : sizes) {
            inputs << randomSignal(n, 1000u + n);
            const qint32 len = n;
            in.write(reinterpret_cast<const char *>(&len), sizeof len);
            in.write(reinterpret_cast<const char *>(inputs.last().data()), qint64(sizeof(Complex)) * n);
        }
        in.close();
        krtest::runPython("tools/ref_spectrum.py", {"fft", in.fileName(), dir.filePath("out.bin")});
        QFile out(dir.filePath("out.bin"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray raw = out.readAll();
        const auto *ref = reinterpret_cast<const std::complex<double> *>(raw.constData());
        qint64 offset = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            const int n = sizes[i];
            // Guards every read of ref[offset + k] for this size against a short output file
            // before any bin is touched.
            QVERIFY2(raw.size() >= qint64(sizeof(std::complex<double>)) * (offset + n), "reference output too short");
            std::vector<Complex> got(n);
            QVERIFY(SpectrumAnalyzer::fft(n, inputs[i].data(), got.data()));
            // Error measured against the signal's energy: uniform noise has
            // bins near zero where a relative test per bin means nothing.
            double errSq = 0, refSq = 0, worst = 0, peak = 0;
            for (int k = 0; k < n; ++k) {
                const std::complex<double> r = ref[offset + k];
                const std::complex<double> g(got[k].real(), got[k].imag());
                errSq += std::norm(g - r);
                refSq += std::norm(r);
                worst = std::max(worst, std::abs(g - r));
                peak = std::max(peak, std::abs(r));
            }
            // Two limits: the rms error over the whole transform must stay below 5e-7 of the
            // reference energy, and no single bin may be off by more than 1e-6 of the largest
            // reference magnitude.
            const double rms = std::sqrt(errSq / refSq);
            if (rms > 5e-7 || worst > 1e-6 * peak)
                QFAIL(qPrintable(QString("n=%1: relative rms error %2, worst bin error %3 of peak %4")
                                     .arg(n)
                                     .arg(rms)
                                     .arg(worst)
                                     .arg(peak)));
            offset += n;
        }
    }

    void knownTransforms_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("signal");
        for (int n : {2, 8, 1024})
            for (const char *s : {"impulse", "constant", "tone"})
                QTest::addRow("%s %d", s, n) << n << QString(s);
    }

    void knownTransforms()
    {
        QFETCH(int, n);
        QFETCH(QString, signal);
        std::vector<Complex> x(n), expected(n);
        // The tone bin is n / 4, or 1 when that is 0. For n = 2 the tone is cos(pi k) = 1, -1, and
        // since bin and n - bin are both 1, the expected value there is 1 + 1 = 2, the DFT of [1,
        // -1]. For n = 8 the tone sits at bins 2 and 6 with 4 each.
        const int bin = n / 4 > 0 ? n / 4 : 1;
        for (int k = 0; k < n; ++k) {
            // An impulse at 0 transforms to all ones; a constant 2 puts 2n in bin 0 and zero
            // everywhere else.
            if (signal == "impulse") {
                x[k] = k == 0 ? 1.0f : 0.0f;
                expected[k] = 1.0f;
            } else if (signal == "constant") {
                x[k] = 2.0f;
                expected[k] = k == 0 ? 2.0f * n : 0.0f;
            } else {
                x[k] = float(std::cos(2.0 * M_PI * bin * k / n));
                expected[k] = (k == bin ? n / 2.0f : 0.0f) + (k == n - bin ? n / 2.0f : 0.0f);
            }
        }
        std::vector<Complex> out(n);
        QVERIFY(SpectrumAnalyzer::fft(n, x.data(), out.data()));
        for (int k = 0; k < n; ++k)
            QVERIFY2(std::abs(out[k] - expected[k]) <= 1e-5f * n, qPrintable(QString("bin %1").arg(k)));
    }

    void rejectsLengthsThatAreNotPowersOfTwo()
    {
        for (int n : {0, -4, 3, 6, 1000}) {
            // Both buffers hold at least one element, so n = 0 and n = -4 still pass valid
            // pointers. out is filled with 7 + 7i so that any write shows.
            std::vector<Complex> in(std::max(n, 1), Complex(1.0f, 0.0f)), out(std::max(n, 1), Complex(7.0f, 7.0f));
            QVERIFY(!SpectrumAnalyzer::fft(n, in.data(), out.data()));
            QCOMPARE(out[0], Complex(7.0f, 7.0f)); // untouched
        }
    }

    void twiddleFactors()
    {
        Complex w;
        // make_w returns k / n as a fraction of a turn and sets w to that fraction's twiddle. 2 of
        // 8 is a quarter turn giving -i, so the angle is negative; 16 of 8 is two whole turns.
        QCOMPARE(SpectrumAnalyzer::make_w(0, 8, w), 0.0);
        QCOMPARE(w, Complex(1.0f, 0.0f));
        QCOMPARE(SpectrumAnalyzer::make_w(16, 8, w), 2.0);
        QCOMPARE(w, Complex(1.0f, 0.0f)); // exactly one for whole turns
        QCOMPARE(SpectrumAnalyzer::make_w(2, 8, w), 0.25);
        QVERIFY(std::abs(w - Complex(0.0f, -1.0f)) < 1e-6f);
        SpectrumAnalyzer::make_w(1, 8, w);
        QVERIFY(std::abs(w - Complex(float(M_SQRT1_2), -float(M_SQRT1_2))) < 1e-6f);
    }

    void convertPadsWithZeros()
    {
        QList<Complex> out{Complex(9, 9)};
        // The output list is replaced, not appended to: the earlier 9 + 9i is gone, and the two
        // samples are padded with zeros up to length 4.
        SpectrumAnalyzer::ConvertDataForFFt(4, {1.5f, -2.0f}, out);
        QCOMPARE(out, (QList<Complex>{Complex(1.5f, 0), Complex(-2.0f, 0), Complex(0, 0), Complex(0, 0)}));
        SpectrumAnalyzer::ConvertDataForFFt(1, {1.0f, 2.0f, 3.0f}, out); // never shorter than the samples
        QCOMPARE(out, (QList<Complex>{Complex(1, 0), Complex(2, 0), Complex(3, 0)}));
    }
};

KR_TEST_MAIN(TestFft)
#include "tst_fft.moc"
