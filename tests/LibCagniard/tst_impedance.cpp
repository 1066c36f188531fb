/*
 * Checks LibCagniard's impedance calculation, first through the single helpers: band weights and
 * averages, the point made from cross powers, substitute filling, field conversion, calibration
 * and stacking. It then runs whole calcImpedance calls on synthetic recordings. halfSpaceRecording
 * makes counts for a uniform half-space of known resistivity, and writeCounts stores them as
 * little-endian 32-bit files in a temporary folder. Most whole-run tests compare the curve of an
 * altered recording byte for byte with the curve of the recording cut down to the windows that
 * should be used. The half-space and single-step tests check absolute values and agreement with
 * the library's own helpers.
 */
#include "LibCagniard/AmplitudeSpectrum.h"
#include "LibCagniard/CalibrationTable.h"
#include "LibCagniard/CrossSpectrum.h"
#include "LibCagniard/ImpedancePoint.h"
#include "LibCagniard/LibCagniard.h"
#include "LibCagniard/TargetFrequencies.h"
#include "LibCagniard/TimeSeriesReader.h"
#include "LibCagniard/WindowFunctions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <gsl/gsl_fft_halfcomplex.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using Complex = std::complex<double>;

namespace
{

// Full double precision, unlike the 8-digit pi of the band-weight and phase expectations.
constexpr double pi = 3.141592653589793;

// Builds one bin from a window's E and H, with the four powers in the order E·E*, E·H*, H·E*,
// H·H*.
CrossSpectrumPoint powersOf(double f, Complex E, Complex H)
{
    const auto gsl = [](Complex z) { return gsl_complex{{z.real(), z.imag()}}; };
    return {f, {gsl(E * std::conj(E)), gsl(E * std::conj(H)), gsl(H * std::conj(E)), gsl(H * std::conj(H))}};
}

// Reads one of the four powers back as a std::complex, by an index such as CrossSpectrumPoint::EE.
Complex powerOf(const CrossSpectrumPoint &point, int which)
{
    return {GSL_REAL(point.powers[which]), GSL_IMAG(point.powers[which])};
}

// The raw bytes of a curve, so two curves compare equal only when every field of every point is
// the same double, bit for bit.
QByteArray bytesOf(const QVector<OneFreqImpedance> &curve)
{
    return QByteArray(reinterpret_cast<const char *>(curve.constData()), curve.size() * int(sizeof(OneFreqImpedance)));
}

// Writes each count as four bytes, lowest first, whatever the host's byte order. A file that
// cannot be opened ends the whole run.
void writeCounts(const QString &path, const QVector<qint32> &counts)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    for (qint32 count : counts) {
        // Through quint32 the shifts act on the two's-complement bits, so negative counts keep
        // their pattern.
        const quint32 u = quint32(count);
        const char bytes[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char(u >> 24)};
        file.write(bytes, 4);
    }
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
}

// Amplitude 1 and phase 0 from far below the first bin to far above the highest rate's Nyquist.
const QByteArray flatTable = "Frequency Amplitude Phase\n0.001 1 0\n1000000 1 0\n";

// The counts of the electric and the magnetic channel, of equal length.
struct Recording
{
    QVector<qint32> e;
    QVector<qint32> h;
};

// Counts of a uniform half-space of resistivity rho under a natural field whose magnetic power falls
// as 1 / sqrt(f). Per frequency E = Z H, E in mV/km and H in nT, with Z = sqrt(5 f rho) e^(i pi / 4): the
// plane-wave impedance sqrt(i omega mu0 rho) in these units (|Z|^2 / (5 f) = rho, phase 45 degrees).
// Each window is synthesised whole, so within it E is exactly the response to H.
// Unit chain: H in nT is mV through a flat sensor table; E in mV/km times the dipole length in km is
// mV at the electrodes; mV over the converter's mV per count are counts.
Recording halfSpaceRecording(double rho, double rate, double dipoleLength, int windows, int n)
{
    // A fixed seed: every call with the same arguments gives the same counts. The tests rely on
    // this when they build a recording twice and compare the runs.
    std::mt19937 random(20240607);
    std::uniform_real_distribution<double> angle(0, 2 * pi);
    std::vector<double> eMillivolts, hMillivolts;
    for (int w = 0; w < windows; ++w) {
        // Bin 0 and the Nyquist bin n / 2 stay 0, so each window has no mean.
        std::vector<double> e(size_t(n), 0.0), h(size_t(n), 0.0); // half-complex: Re at k, Im at n - k
        for (int k = 1; k < n / 2; ++k) {
            const double f = k * rate / n;
            // |H| = f^-0.25 makes the magnetic power fall as 1 / sqrt(f); the phase is random for
            // each bin and window.
            const Complex H = std::polar(std::pow(f, -0.25), angle(random));
            // E differs from H only by Z: at rho 100 and 1 Hz, |Z|^2 = 500, and 500 / 5 gives back
            // 100.
            const Complex E = std::polar(std::sqrt(5 * f * rho), pi / 4) * H;
            h[size_t(k)] = H.real();
            h[size_t(n - k)] = H.imag();
            e[size_t(k)] = E.real();
            e[size_t(n - k)] = E.imag();
        }
        // GSL's inverse of the half-complex layout turns each window into n real samples; the
        // radix-2 routine needs n to be a power of two.
        gsl_fft_halfcomplex_radix2_inverse(h.data(), 1, size_t(n));
        gsl_fft_halfcomplex_radix2_inverse(e.data(), 1, size_t(n));
        hMillivolts.insert(hMillivolts.end(), h.begin(), h.end());
        // Dividing by 1000 takes the dipole length from metres to kilometres: with 50 m, 1 mV/km
        // becomes 0.05 mV.
        for (double field : e)
            eMillivolts.push_back(field * dipoleLength / 1000);
    }
    // The field strength is free: one for both channels, filling about half the converter's range.
    double peak = 0;
    // The peak is taken over both channels, so one factor scales E and H alike and leaves their
    // ratio, the impedance, unchanged.
    for (double v : eMillivolts)
        peak = std::max(peak, std::fabs(v));
    for (double v : hMillivolts)
        peak = std::max(peak, std::fabs(v));
    // The largest sample becomes 1e9 counts, under half of qint32's 2147483647, so the rounded
    // counts cannot overflow.
    const double countsPerUnit = 1e9 / peak;
    Recording recording;
    for (double v : eMillivolts)
        recording.e.append(qint32(std::lround(v * countsPerUnit)));
    for (double v : hMillivolts)
        recording.h.append(qint32(std::lround(v * countsPerUnit)));
    return recording;
}

// A small recording for the failure cases: rate 1000 Hz, windows of 1024, four of them.
constexpr int smallN = 1024;
// Four windows of 1024 samples at 1000 Hz: 4096 samples in all.
constexpr int smallWindows = 4;

} // namespace

// The test functions write their files into one shared temporary folder; several reuse names such
// as e.ats and write them again before use.
class TestImpedance : public QObject
{
    Q_OBJECT

private slots:
    // Writes the two tables the later tests share: flat.txt, with amplitude 1 across all bins, and
    // oneRow.txt, with a single row.
    void initTestCase();

    void bandWeight_data();
    void bandWeight();
    void bandAverageWeighsTheBinsInsideTheBand();
    void singleCoherentBinServesEveryTargetItReaches();
    void pointFromPowers_data();
    void pointFromPowers();
    void substitutePointsInterpolatedOverLogFrequency();
    void spectrumSteps();

    void failures_data();
    void failures();
    void commonWindowCount();
    void cutShortRecordingUsesCompleteWindowsOnly_data();
    void cutShortRecordingUsesCompleteWindowsOnly();
    void peggedHalfIsLeftOut_data();
    void peggedHalfIsLeftOut();
    void flatWindowsGiveWayToLaterMeasuredOnes_data();
    void flatWindowsGiveWayToLaterMeasuredOnes();
    void calibrationRowsWithoutAmplitudeAreSkipped_data();
    void calibrationRowsWithoutAmplitudeAreSkipped();
    void halfSpace_data();
    void halfSpace();
    void curveFollowsTheSingleSteps();
    void concurrentCalculationsAgree();

private:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    // The curve of files of the small recording (see Call), the tables flat unless named.
    bool calculateSmall(LibCagniard &lib, const QString &eFile, const QString &hFile,
                        const QString &eSensor = "flat.txt", const QString &eGain = "flat.txt") const;
};

// Fixes everything but the channel files and two tables: rate 1000 Hz, four windows planned, a 50
// m dipole, windows of 1024, at most 30 of them, and no detrending. The magnetic sensor and the
// magnetic gain always get the flat table.
bool TestImpedance::calculateSmall(LibCagniard &lib, const QString &eFile, const QString &hFile,
                                   const QString &eSensor, const QString &eGain) const
{
    const QString flat = path("flat.txt");
    return lib.calcImpedance(path(eFile), path(hFile), 1000, smallN * smallWindows, 50, path(eSensor), flat,
                             path(eGain), flat, smallN, 30, false, 0, 0);
}

void TestImpedance::initTestCase()
{
    QVERIFY(dir.isValid());
    writeText(path("flat.txt"), flatTable);
    // One row cannot be resampled, so any run given this table must fail.
    writeText(path("oneRow.txt"), "Frequency Amplitude Phase\n10 1 0\n");
}

void TestImpedance::bandWeight_data()
{
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("expected");

    // Centre 100 Hz, half width 0.3: the band is 70 to 130 Hz. Halfway to its edge x = pi / 2.
    const double halfway = std::pow(2 / 3.1415926, 4);
    // Expected weights are 1 at the centre, (2 / pi)^4 ≈ 0.164 halfway to either edge, and 0 at
    // the edges and beyond. Computed with the true pi, halfway would shift by about 1.1e-8, more
    // than the 1e-9 tolerance.
    QTest::newRow("centre") << 100.0 << 1.0;
    QTest::newRow("halfway below") << 85.0 << halfway;
    QTest::newRow("halfway above") << 115.0 << halfway;
    QTest::newRow("edge") << 130.0 << 0.0;
    QTest::newRow("lower edge") << 70.0 << 0.0;
    QTest::newRow("outside") << 200.0 << 0.0;
}

void TestImpedance::bandWeight()
{
    QFETCH(double, f);
    QFETCH(double, expected);
    QVERIFY(std::fabs(::bandWeight(100, f, 0.3) - expected) < 1e-9);
}

void TestImpedance::bandAverageWeighsTheBinsInsideTheBand()
{
    // Only the 85 and 100 Hz bins lie strictly inside 70 to 130 Hz. The {9, 9} bins at 60, 70 and
    // 130 Hz would show in the mean if they got any weight.
    const CrossSpectrumPoint atCentre = powersOf(100, {2, 1}, {1, 0});
    const CrossSpectrumPoint halfway = powersOf(85, {0, 3}, {1, 1});
    const QVector<CrossSpectrumPoint> bins = {powersOf(60, {9, 9}, {1, 0}), powersOf(70, {9, 9}, {1, 0}), halfway,
                                              atCentre, powersOf(130, {9, 9}, {1, 0})};
    // The average takes the band's centre as its frequency, not the frequency of any bin.
    const CrossSpectrumPoint average = bandAverage(100, bins, 0.3);
    QCOMPARE(average.frequency, 100.0);
    const double w = ::bandWeight(100, 85, 0.3);
    for (int p = 0; p < CrossSpectrumPoint::PowerCount; ++p) {
        // Each power is a weighted mean: the weighted sum divided by the sum of the weights, w +
        // 1.
        const Complex expected = (w * powerOf(halfway, p) + powerOf(atCentre, p)) / (w + 1);
        QVERIFY(std::abs(powerOf(average, p) - expected) < 1e-12);
    }
    // No bin inside: not a number, which makes a substitute point.
    const CrossSpectrumPoint empty = bandAverage(1000, bins, 0.3);
    QVERIFY(std::isnan(GSL_REAL(empty.powers[CrossSpectrumPoint::EE])));
    QCOMPARE(toOneFreqImpedance(empty, 0).coherence, substituteCoherence);
}

void TestImpedance::singleCoherentBinServesEveryTargetItReaches()
{
    // A bin at 48 Hz lies in the bands of 39.8 (27.86 to 51.74), 50.1 and 63.1 Hz (44.17 to 82.03) only.
    const QVector<CrossSpectrumPoint> bins = {powersOf(48, std::polar(3.0, 0.5), std::polar(0.5, 0.2))};
    // 31.6 and 79.4 Hz are the neighbours whose bands, 22.12 to 41.08 and 55.58 to 103.22 Hz, miss
    // 48 Hz.
    for (double fc : {31.6, 39.8, 50.1, 63.1, 79.4}) {
        const OneFreqImpedance point = toOneFreqImpedance(bandAverage(fc, bins, 0.3), 0);
        QCOMPARE(point.frequency, fc);
        if (fc == 31.6 || fc == 79.4) {
            QCOMPARE(point.coherence, substituteCoherence);
            continue;
        }
        // A single bin is its own mean whatever its weight, so the coherence is 1.
        QVERIFY(qFuzzyCompare(point.coherence, 1.0));
        // |E|^2 / |H|^2 = 9 / 0.25 = 36, divided by 5 times the target frequency, not by the bin's
        // 48 Hz.
        QVERIFY(qFuzzyCompare(point.apparentResistivity, 9 / 0.25 / (5 * fc)));
        // The phase is the difference of the arguments, 0.5 - 0.2 = 0.3 rad, about 17.19 degrees.
        QVERIFY(std::fabs(point.phase - 0.3 * 180 / pi) < 1e-4);
    }
}

void TestImpedance::pointFromPowers_data()
{
    QTest::addColumn<double>("argument"); // of E / H, degrees
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("trueResistivity");

    // rho = 100 ohm-m at 1 Hz throughout: true resistivity rho (90 / phase - 1).
    QTest::newRow("45") << 45.0 << 45.0 << 100.0;
    QTest::newRow("30") << 30.0 << 30.0 << 200.0;
    // Arguments outside 0 to 90 degrees fold back: 120 becomes 180 - 120 = 60, giving 100 × (90 /
    // 60 - 1) = 50.
    QTest::newRow("120 folds to 60") << 120.0 << 60.0 << 50.0;
    // -30 folds to 30, and -150 folds to -150 + 180 = 30; both give 100 × (90 / 30 - 1) = 200.
    QTest::newRow("-30 folds to 30") << -30.0 << 30.0 << 200.0;
    QTest::newRow("-150 folds to 30") << -150.0 << 30.0 << 200.0;
    // At 90 degrees, 90 / 90 - 1 = 0.
    QTest::newRow("90") << 90.0 << 90.0 << 0.0;
    // The 8-digit pi makes 180 degrees fold to a hair below 0: clamped, and the infinite true
    // resistivity of phase 0 is stored as 0.
    QTest::newRow("180 folds to 0") << 180.0 << 0.0 << 0.0;
    // Phase 0 would make the true resistivity infinite; it is stored as 0 instead.
    QTest::newRow("0") << 0.0 << 0.0 << 0.0;
}

void TestImpedance::pointFromPowers()
{
    QFETCH(double, argument);
    QFETCH(double, phase);
    QFETCH(double, trueResistivity);

    // |E|^2 / |H|^2 / (5 f) = 500 / 1 / 5 = 100 at 1 Hz.
    const OneFreqImpedance point = toOneFreqImpedance(
        powersOf(1, std::polar(std::sqrt(500.0), argument * pi / 180), std::polar(1.0, 0.0)), 0);
    QCOMPARE(point.reserved, 0.0);
    QCOMPARE(point.frequency, 1.0);
    QVERIFY(qFuzzyCompare(point.coherence, 1.0));
    QVERIFY(qFuzzyCompare(point.apparentResistivity, 100.0));
    QVERIFY(point.phase >= 0 && point.phase <= 90);
    QVERIFY2(std::fabs(point.phase - phase) < 1e-4, qPrintable(QString::number(point.phase)));
    QVERIFY(std::fabs(point.trueResistivity - trueResistivity) < 1e-3);
    // 356 × sqrt(100 / 1) = 3560, the half-space depth rule that halfSpace also checks.
    QVERIFY(qFuzzyCompare(point.inversionDepth, 3560.0));
}

void TestImpedance::substitutePointsInterpolatedOverLogFrequency()
{
    // storeImpedance fills the derived fields from rho and phase, so the expected points follow
    // the same rules as the filled ones.
    const auto pointAt = [](double f, double rho, double phase, double coherence) {
        OneFreqImpedance point;
        point.frequency = f;
        point.coherence = coherence;
        storeImpedance(point, rho, phase);
        return point;
    };
    // All powers zero give a point that the fill treats as a substitute.
    const OneFreqImpedance substitute = toOneFreqImpedance(CrossSpectrumPoint{1, {}}, 0);
    QVector<OneFreqImpedance> curve;
    for (double f : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
        curve.append(substitute);
        curve.last().frequency = f;
    }
    QVector<OneFreqImpedance> allSubstitutes = curve;
    // With no measured point to take values from, the fill reports false and changes no byte.
    QVERIFY(!fillSubstitutePoints(allSubstitutes));
    QCOMPARE(bytesOf(allSubstitutes), bytesOf(curve));

    // Two measured points, at 10 and 1000 Hz; the other three stay substitutes.
    curve[1] = pointAt(10, 100, 40, 0.9);
    curve[3] = pointAt(1000, 300, 60, 0.8);
    QVERIFY(fillSubstitutePoints(curve));
    // The end points take the values of the nearest measured point. 100 Hz lies halfway between 10
    // and 1000 Hz on a log scale, so it gets 200 and 50: the resistivity is interpolated as a
    // value, not as its logarithm. The filled points keep coherence 0.05.
    const QVector<OneFreqImpedance> expected = {pointAt(1, 100, 40, 0.05), pointAt(10, 100, 40, 0.9),
                                                pointAt(100, 200, 50, 0.05), pointAt(1000, 300, 60, 0.8),
                                                pointAt(10000, 300, 60, 0.05)};
    for (int i = 0; i < curve.size(); ++i) {
        QCOMPARE(curve[i].coherence, expected[i].coherence);
        QVERIFY(qFuzzyCompare(curve[i].apparentResistivity, expected[i].apparentResistivity));
        QVERIFY(qFuzzyCompare(curve[i].phase, expected[i].phase));
        QVERIFY(qFuzzyCompare(curve[i].trueResistivity, expected[i].trueResistivity));
        QVERIFY(qFuzzyCompare(curve[i].inversionDepth, expected[i].inversionDepth));
    }
}

void TestImpedance::spectrumSteps()
{
    // The field is the value times 1000 over the dipole length: 1 × 1000 / 50 = 20, and -2.5 gives
    // -50.
    QCOMPARE(LibCagniard::toElectricField({1, -2.5}, 50), (QVector<double>{20, -50}));

    const QList<SpectrumPoint> spectrum = {{1, 8, 1.0}, {2, 6, 0.5}};
    const QList<SpectrumPoint> sensor = {{1, 2, 0.25}, {2, 3, 0.125}};
    const QList<SpectrumPoint> gain = {{1, 4, 0.5}, {2, 0.5, 0.25}};
    // Amplitudes are divided by sensor and gain, and both phases are subtracted. Bin 1 gives 8 /
    // (2 × 4) = 1 and 1.0 - 0.25 - 0.5 = 0.25. Bin 2 gives 6 / (3 × 0.5) = 4 and 0.5 - 0.125 -
    // 0.25 = 0.125.
    const QList<SpectrumPoint> both = LibCagniard::applyCalibration(spectrum, sensor, gain, true);
    QCOMPARE(both.size(), 2);
    QCOMPARE(both[0].amplitude, 1.0);
    QCOMPARE(both[0].phase, 0.25);
    QCOMPARE(both[1].amplitude, 4.0);
    QCOMPARE(both[1].phase, 0.125);
    // With false the sensor table is not used, here left empty: 6 / 0.5 = 12.
    QCOMPARE(LibCagniard::applyCalibration(spectrum, {}, gain, false)[1].amplitude, 12.0);
    // A table with fewer rows than the spectrum has bins gives an empty result.
    QVERIFY(LibCagniard::applyCalibration(spectrum, sensor, gain.mid(0, 1), true).isEmpty());

    // Two windows of two bins: the mean, power by power.
    const QList<SpectrumPoint> e1 = {{1, 2, 0}, {2, 1, 1}}, h1 = {{1, 1, 0}, {2, 1, 0}};
    // In bin 1, E amplitudes 2 and 4 give EE powers 4 and 16, mean 10. In bin 2, E at phases 1 and
    // -1 against H at 0 makes EH equal e^i and e^-i, whose mean is the real number cos 1.
    const QList<SpectrumPoint> e2 = {{1, 4, 0}, {2, 1, -1}}, h2 = {{1, 1, 0}, {2, 1, 0}};
    const QVector<CrossSpectrumPoint> stacked =
        LibCagniard::stackCrossSpectra({crossSpectrum(e1, h1), crossSpectrum(e2, h2)});
    QCOMPARE(stacked.size(), 2);
    QVERIFY(std::abs(powerOf(stacked[0], CrossSpectrumPoint::EE) - Complex(10, 0)) < 1e-12);
    QVERIFY(std::abs(powerOf(stacked[1], CrossSpectrumPoint::EH) - Complex(std::cos(1.0), 0)) < 1e-12);
    // With mean EE and HH both 1, the coherence is cos 1, about 0.54, which still counts as
    // coherent.
    QVERIFY(qFuzzyCompare(coherenceValue(stacked[1]), std::cos(1.0)));
    QVERIFY(isCoherent(stacked[1]));
    // A bin with no electric field is not coherent.
    QVERIFY(!isCoherent(powersOf(1, {0, 0}, {1, 0})));

    // Points whose frequencies differ, even by 1e-7 Hz, have no cross powers.
    QVERIFY(crossPowers({1, 1, 0}, {1.0000001, 1, 0}).isEmpty());
    // Spectra of unequal length, windows of unequal bin counts and an empty list of windows all
    // give empty results.
    QVERIFY(crossSpectrum(e1, h1.mid(0, 1)).isEmpty());
    QVERIFY(LibCagniard::stackCrossSpectra({crossSpectrum(e1, h1), crossSpectrum(e1.mid(0, 1), h1.mid(0, 1))})
                .isEmpty());
    QVERIFY(LibCagniard::stackCrossSpectra({}).isEmpty());
}

namespace
{

// The arguments of one calcImpedance call in failures. The defaults repeat those of
// calculateSmall, so each row names only what it changes.
struct Call
{
    QString eFile = "e.ats";
    QString hFile = "h.ats";
    double rate = 1000;
    double sampleCount = smallN * smallWindows;
    double dipoleLength = 50;
    QString eSensor = "flat.txt";
    QString hGain = "flat.txt";
    int windowLength = smallN;
    int maxWindows = 30;
    bool detrend = false;
    // The last argument of calcImpedance. Value 4 is unknown to it: the call succeeds with no
    // target frequencies and an empty curve.
    int tableType = 0;
};

} // namespace

// Lets Call be a QTest data column.
Q_DECLARE_METATYPE(Call)

void TestImpedance::failures_data()
{
    // The small recording and the broken channels are written once here; failures reads them for
    // every row.
    const Recording small = halfSpaceRecording(100, 1000, 50, smallWindows, smallN);
    writeCounts(path("e.ats"), small.e);
    writeCounts(path("h.ats"), small.h);
    // Each broken file has as many samples as the recording, so only its content can make the run
    // fail.
    writeCounts(path("zero.ats"), QVector<qint32>(small.h.size(), 0));
    writeCounts(path("offset.ats"), QVector<qint32>(small.h.size(), 123457));
    // Full scale in both directions: qint32's maximum here, its minimum below.
    writeCounts(path("pegged.ats"), QVector<qint32>(small.h.size(), std::numeric_limits<qint32>::max()));
    writeCounts(path("peggedLow.ats"), QVector<qint32>(small.h.size(), std::numeric_limits<qint32>::min()));

    QTest::addColumn<Call>("call");
    QTest::addColumn<bool>("result");

    const Call valid;
    QTest::newRow("valid") << valid << true;
    // Copies the valid call and applies one change to it.
    const auto with = [valid](auto change) {
        Call call = valid;
        change(call);
        return call;
    };
    QTest::newRow("detrended") << with([](Call &c) { c.detrend = true; }) << true;
    QTest::newRow("unknown table type: no targets") << with([](Call &c) { c.tableType = 4; }) << true;
    QTest::newRow("missing electric file") << with([](Call &c) { c.eFile = "none.ats"; }) << false;
    QTest::newRow("missing magnetic file") << with([](Call &c) { c.hFile = "none.ats"; }) << false;
    QTest::newRow("missing sensor table") << with([](Call &c) { c.eSensor = "none.txt"; }) << false;
    QTest::newRow("missing gain table") << with([](Call &c) { c.hGain = "none.txt"; }) << false;
    // A one-row table cannot be resampled.
    QTest::newRow("one-row table") << with([](Call &c) { c.hGain = "oneRow.txt"; }) << false;
    // 1023 samples: not one complete window.
    QTest::newRow("too few samples") << with([](Call &c) { c.sampleCount = smallN - 1; }) << false;
    QTest::newRow("all-zero electric channel") << with([](Call &c) { c.eFile = "zero.ats"; }) << false;
    QTest::newRow("all-zero magnetic channel") << with([](Call &c) { c.hFile = "zero.ats"; }) << false;
    // A dead sensor at a constant offset or a pegged one measures nothing.
    QTest::newRow("constant electric channel") << with([](Call &c) { c.eFile = "offset.ats"; }) << false;
    QTest::newRow("constant magnetic channel") << with([](Call &c) { c.hFile = "offset.ats"; }) << false;
    QTest::newRow("electric channel pegged at full scale") << with([](Call &c) { c.eFile = "pegged.ats"; })
                                                           << false;
    QTest::newRow("magnetic channel pegged at negative full scale")
        << with([](Call &c) { c.hFile = "peggedLow.ats"; }) << false;
    QTest::newRow("rate 0") << with([](Call &c) { c.rate = 0; }) << false;
    QTest::newRow("rate not a number") << with([](Call &c) { c.rate = qQNaN(); }) << false;
    QTest::newRow("sample count infinite") << with([](Call &c) { c.sampleCount = qInf(); }) << false;
    QTest::newRow("dipole length 0") << with([](Call &c) { c.dipoleLength = 0; }) << false;
    QTest::newRow("dipole length negative") << with([](Call &c) { c.dipoleLength = -50; }) << false;
    // The dipole length passes through single precision: 1e-50 becomes 0 there, and 1e300 exceeds
    // the float range.
    QTest::newRow("dipole length 0 in single precision") << with([](Call &c) { c.dipoleLength = 1e-50; }) << false;
    QTest::newRow("dipole length beyond single precision") << with([](Call &c) { c.dipoleLength = 1e300; })
                                                           << false;
    // 1000 is not a power of two; 4 fails too.
    QTest::newRow("FFT length 1000") << with([](Call &c) { c.windowLength = 1000; }) << false;
    QTest::newRow("FFT length 4") << with([](Call &c) { c.windowLength = 4; }) << false;
    QTest::newRow("no window allowed") << with([](Call &c) { c.maxWindows = 0; }) << false;
}

void TestImpedance::failures()
{
    QFETCH(Call, call);
    QFETCH(bool, result);

    LibCagniard lib;
    QCOMPARE(lib.calcImpedance(path(call.eFile), path(call.hFile), call.rate, call.sampleCount, call.dipoleLength,
                               path(call.eSensor), path("flat.txt"), path("flat.txt"), path(call.hGain),
                               call.windowLength, call.maxWindows, call.detrend, 0, call.tableType),
             result);
    // The curve is filled exactly when the call succeeds with a known table type.
    QCOMPARE(lib.resultCurve.isEmpty(), !result || call.tableType == 4);
}

void TestImpedance::commonWindowCount()
{
    // The magnetic file holds two windows, the electric four: both use the first two.
    const Recording small = halfSpaceRecording(100, 1000, 50, smallWindows, smallN);
    // The electric file keeps all four windows and the magnetic only two; e2.ats is the same
    // recording cut to two.
    writeCounts(path("e4.ats"), small.e);
    writeCounts(path("h2.ats"), small.h.mid(0, 2 * smallN));
    writeCounts(path("e2.ats"), small.e.mid(0, 2 * smallN));
    const QString flat = path("flat.txt");
    LibCagniard uneven, even;
    // Both runs plan four windows; the shorter file decides how many are used.
    QVERIFY(uneven.calcImpedance(path("e4.ats"), path("h2.ats"), 1000, smallN * smallWindows, 50, flat, flat, flat,
                                 flat, smallN, 30, false, 0, 0));
    QVERIFY(even.calcImpedance(path("e2.ats"), path("h2.ats"), 1000, smallN * smallWindows, 50, flat, flat, flat,
                               flat, smallN, 30, false, 0, 0));
    QVERIFY(!uneven.resultCurve.isEmpty());
    QCOMPARE(bytesOf(uneven.resultCurve), bytesOf(even.resultCurve));
}

void TestImpedance::cutShortRecordingUsesCompleteWindowsOnly_data()
{
    QTest::addColumn<double>("eWindows");
    QTest::addColumn<double>("hWindows");
    QTest::addColumn<bool>("result");

    // Recordings planned at four windows; a successful one must give the curve of both files cut
    // after their second window.
    QTest::newRow("electric cut inside the third window") << 2.5 << 4.0 << true;
    // 2.5 windows is 2560 samples: two complete windows and half of a third, which is left out.
    QTest::newRow("magnetic cut inside the third window") << 4.0 << 2.5 << true;
    QTest::newRow("both cut inside the third window") << 2.5 << 2.75 << true;
    // 0.1 windows is 102 samples, less than one window, so nothing can be used.
    QTest::newRow("both cut inside the first window") << 0.1 << 0.1 << false;
    QTest::newRow("electric cut inside the first window") << 0.1 << 4.0 << false;
    // 1023 samples, one short of a window.
    QTest::newRow("one sample short of a window") << (smallN - 1.0) / smallN << 1.0 << false;
}

void TestImpedance::cutShortRecordingUsesCompleteWindowsOnly()
{
    QFETCH(double, eWindows);
    QFETCH(double, hWindows);
    QFETCH(bool, result);

    const Recording small = halfSpaceRecording(100, 1000, 50, smallWindows, smallN);
    const auto cut = [&](const QString &name, const QVector<qint32> &counts, double windows) {
        // int() truncates the sample count: 2.75 × 1024 = 2816.
        writeCounts(path(name), counts.mid(0, int(windows * smallN)));
        return name;
    };

    LibCagniard cutShort, whole;
    QCOMPARE(calculateSmall(cutShort, cut("eCut.ats", small.e, eWindows), cut("hCut.ats", small.h, hWindows)),
             result);
    if (!result) {
        QVERIFY(cutShort.resultCurve.isEmpty());
        return;
    }
    // The reference run gets both files cut to exactly two windows.
    QVERIFY(calculateSmall(whole, cut("e2.ats", small.e, 2), cut("h2.ats", small.h, 2)));
    QVERIFY(!whole.resultCurve.isEmpty());
    QCOMPARE(bytesOf(cutShort.resultCurve), bytesOf(whole.resultCurve));
}

void TestImpedance::peggedHalfIsLeftOut_data()
{
    QTest::addColumn<bool>("electricPegged");
    QTest::addColumn<bool>("magneticPegged");
    QTest::addColumn<qint32>("count");
    QTest::newRow("electric amplifier saturated") << true << false << std::numeric_limits<qint32>::max();
    QTest::newRow("magnetic amplifier saturated") << false << true << std::numeric_limits<qint32>::min();
    QTest::newRow("both stuck at an offset") << true << true << qint32(-4000);
}

// A recording whose second half is pegged: the measured first half decides the curve.
void TestImpedance::peggedHalfIsLeftOut()
{
    QFETCH(bool, electricPegged);
    QFETCH(bool, magneticPegged);
    QFETCH(qint32, count);

    const Recording small = halfSpaceRecording(100, 1000, 50, smallWindows, smallN);
    // 4 / 2 × 1024 = 2048 samples, the first two windows.
    const int half = smallWindows / 2 * smallN;
    const auto write = [&](const QString &name, const QVector<qint32> &counts, bool pegged) {
        // A pegged channel keeps its first 2048 counts; the rest are replaced by the row's count.
        writeCounts(path(name), pegged ? counts.mid(0, half) + QVector<qint32>(counts.size() - half, count) : counts);
        return name;
    };

    LibCagniard pegged, firstHalf;
    // All four windows are planned, but only the first two vary in both channels.
    QVERIFY(calculateSmall(pegged, write("ePegged.ats", small.e, electricPegged),
                           write("hPegged.ats", small.h, magneticPegged)));
    // The reference run has only the first two windows of each channel.
    QVERIFY(calculateSmall(firstHalf, write("eHalf.ats", small.e.mid(0, half), false),
                           write("hHalf.ats", small.h.mid(0, half), false)));
    QVERIFY(!firstHalf.resultCurve.isEmpty());
    QCOMPARE(bytesOf(pegged.resultCurve), bytesOf(firstHalf.resultCurve));
}

namespace
{

// A channel file made window by window from a layout: 'm' the recording's window at that place,
// 'z' zeros, 'f' a constant offset, 'p' the converter's full scale, 'q' the recording's window
// scaled down to a peak of four counts, 'l' to the levels -1, 0 and 1.
QVector<qint32> countsOfLayout(const QString &layout, const QVector<qint32> &measured)
{
    // The recording holds one window per layout letter, taken at the same place whatever the
    // letter.
    QVector<qint32> counts;
    for (int w = 0; w < layout.size(); ++w) {
        const QVector<qint32> window = measured.mid(w * smallN, smallN);
        const auto scaledTo = [&window](double peak) {
            // Starting at 1 keeps an all-zero window from dividing by 0. qint64 lets the magnitude
            // of qint32's minimum be taken without overflow.
            qint64 windowPeak = 1;
            for (qint32 count : window)
                windowPeak = std::max(windowPeak, std::abs(qint64(count)));
            QVector<qint32> scaled;
            for (qint32 count : window)
                scaled.append(qint32(std::lround(count * peak / double(windowPeak))));
            return scaled;
        };
        switch (layout.at(w).toLatin1()) {
        case 'm': counts += window; break;
        case 'z': counts += QVector<qint32>(smallN, 0); break;
        case 'f': counts += QVector<qint32>(smallN, 123457); break;
        case 'p': counts += QVector<qint32>(smallN, std::numeric_limits<qint32>::max()); break;
        case 'q': counts += scaledTo(4); break;
        case 'l': counts += scaledTo(1); break;
        // Any other letter ends the run.
        default: qFatal("unknown window kind");
        }
    }
    return counts;
}

// Joins the windows at the given indices, in the given order, into one channel.
QVector<qint32> windowsAt(const QVector<qint32> &counts, const QList<int> &windows)
{
    QVector<qint32> chosen;
    for (int w : windows)
        chosen += counts.mid(w * smallN, smallN);
    return chosen;
}

} // namespace

void TestImpedance::flatWindowsGiveWayToLaterMeasuredOnes_data()
{
    QTest::addColumn<QString>("eLayout");
    QTest::addColumn<QString>("hLayout");
    QTest::addColumn<int>("maxWindows");
    QTest::addColumn<int>("plannedWindows"); // 0: as many as the files hold
    QTest::addColumn<QList<int>>("used"); // the windows the curve must come from; none: no curve

    // 30 windows at full scale followed by four measured ones.
    const QString settled = QString(30, 'p') + "mmmm";
    // Windows 0 and 1 are flat in both channels, so the four wanted are taken from windows 2 to 5.
    QTest::newRow("flat start in both channels") << "ffmmmm" << "ffmmmm" << 4 << 0 << QList<int>{2, 3, 4, 5};
    // A window counts as flat when either channel is flat. The electric zeros push the start to
    // window 3, windows 3 to 6 fill maxWindows 4, and window 7 stays unused.
    QTest::newRow("electrodes settling") << "zzzmmmmm" << "mmmmmmmm" << 4 << 0 << QList<int>{3, 4, 5, 6};
    // The magnetic channel is flat for three windows; with maxWindows 2, windows 3 and 4 are used.
    QTest::newRow("coil connected late") << "mmmmmm" << "fffmmm" << 2 << 0 << QList<int>{3, 4};
    // The number of pegged windows equals maxWindows, and the four measured windows after them are
    // still found.
    QTest::newRow("first 30 windows pegged") << settled << QString(34, 'm') << 30 << 0 << QList<int>{30, 31, 32, 33};
    // Only windows 1 and 3 are measured, so two are used although 30 are allowed.
    QTest::newRow("fewer measured windows than wanted") << "fmfmf" << "mmmmm" << 30 << 0 << QList<int>{1, 3};
    // Flat windows in the middle are passed over too: windows 0, 1 and then 4 make three.
    QTest::newRow("flat stretch inside") << "mmffmm" << "mmmmmm" << 3 << 0 << QList<int>{0, 1, 4};
    // Planning two windows caps their number although the files hold six; the two flat planned
    // windows give way to windows 2 and 3.
    QTest::newRow("planned shorter than the files") << "ffmmmm" << "mmmmmm" << 30 << 2 << QList<int>{2, 3};
    // A peak of four counts still varies, so the quiet windows are used.
    QTest::newRow("quiet electric channel") << "qqmmmm" << "mmmmmm" << 4 << 0 << QList<int>{0, 1, 2, 3};
    // Three levels are enough for a window to count as measured.
    QTest::newRow("magnetic channel of three levels") << "mmmmmm" << "llmmmm" << 4 << 0 << QList<int>{0, 1, 2, 3};
    // No electric window is measured, so the run fails.
    QTest::newRow("every window flat") << "ffff" << "mmmm" << 30 << 0 << QList<int>{};
    // Every window is flat in one channel or the other: the electric in windows 0 and 2, the
    // magnetic in 1 and 3.
    QTest::newRow("each window flat in one channel") << "fmfm" << "mzmz" << 30 << 0 << QList<int>{};
}

// Windows in which a channel does not vary are replaced by the next measured windows of the files:
// the curve is that of the files cut down to the windows used.
void TestImpedance::flatWindowsGiveWayToLaterMeasuredOnes()
{
    QFETCH(QString, eLayout);
    QFETCH(QString, hLayout);
    QFETCH(int, maxWindows);
    QFETCH(int, plannedWindows);
    QFETCH(QList<int>, used);

    // One recording window per layout letter; both layouts of a row have the same length.
    const Recording measured = halfSpaceRecording(100, 1000, 50, eLayout.size(), smallN);
    const QVector<qint32> e = countsOfLayout(eLayout, measured.e), h = countsOfLayout(hLayout, measured.h);
    writeCounts(path("eLayout.ats"), e);
    writeCounts(path("hLayout.ats"), h);
    // The planned sample count is whole windows: 6 × 1024 for the first row.
    const double planned = double(plannedWindows ? plannedWindows : eLayout.size()) * smallN;
    const QString flat = path("flat.txt");
    LibCagniard lib;
    const bool result = lib.calcImpedance(path("eLayout.ats"), path("hLayout.ats"), 1000, planned, 50, flat, flat,
                                          flat, flat, smallN, maxWindows, false, 0, 0);
    if (used.isEmpty()) {
        QVERIFY(!result);
        QVERIFY(lib.resultCurve.isEmpty());
        return;
    }
    QVERIFY(result);

    // The reference files hold just the windows the curve must come from, planned and allowed
    // exactly that many.
    writeCounts(path("eUsed.ats"), windowsAt(e, used));
    writeCounts(path("hUsed.ats"), windowsAt(h, used));
    LibCagniard expected;
    QVERIFY(expected.calcImpedance(path("eUsed.ats"), path("hUsed.ats"), 1000, double(used.size()) * smallN, 50, flat,
                                   flat, flat, flat, smallN, used.size(), false, 0, 0));
    QVERIFY(!expected.resultCurve.isEmpty());
    QCOMPARE(bytesOf(lib.resultCurve), bytesOf(expected.resultCurve));
}

void TestImpedance::calibrationRowsWithoutAmplitudeAreSkipped_data()
{
    QTest::addColumn<bool>("gainTable");
    QTest::addColumn<QByteArray>("row");
    // Each table is flat apart from one row at 100 Hz, which must be dropped.
    QTest::newRow("gain row of amplitude 0") << true << QByteArray("100 0 0");
    QTest::newRow("gain row of negative amplitude") << true << QByteArray("100 -1 0");
    QTest::newRow("sensor row of amplitude 0") << false << QByteArray("100 0 0");
    // "-0" parses as negative zero, which is still not above 0.
    QTest::newRow("sensor row of amplitude -0") << false << QByteArray("100 -0 0");
}

// A row that would divide the spectrum by 0 or turn it over is no calibration: the table without it
// gives the curve.
void TestImpedance::calibrationRowsWithoutAmplitudeAreSkipped()
{
    QFETCH(bool, gainTable);
    QFETCH(QByteArray, row);

    const Recording small = halfSpaceRecording(100, 1000, 50, smallWindows, smallN);
    writeCounts(path("e.ats"), small.e);
    writeCounts(path("h.ats"), small.h);
    // The added row sits between the flat table's two end rows.
    writeText(path("withRow.txt"), "Frequency Amplitude Phase\n0.001 1 0\n" + row + "\n1000000 1 0\n");

    LibCagniard skipped, clean;
    // A bad gain row goes into the electric gain table, a bad sensor row into the electric sensor
    // table.
    QVERIFY(gainTable ? calculateSmall(skipped, "e.ats", "h.ats", "flat.txt", "withRow.txt")
                      : calculateSmall(skipped, "e.ats", "h.ats", "withRow.txt"));
    QVERIFY(calculateSmall(clean, "e.ats", "h.ats"));
    QVERIFY(!clean.resultCurve.isEmpty());
    // The row must leave no trace: the curve equals the one from flat tables.
    QCOMPARE(bytesOf(skipped.resultCurve), bytesOf(clean.resultCurve));
}

void TestImpedance::halfSpace_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("dipoleLength");

    // Each rate gives a different analysis band and so a different set of target frequencies.
    QTest::newRow("250 Hz") << 250.0 << 50.0;
    QTest::newRow("1000 Hz") << 1000.0 << 100.0;
    QTest::newRow("4000 Hz") << 4000.0 << 50.0;
    QTest::newRow("57800 Hz") << 57800.0 << 20.0;
}

void TestImpedance::halfSpace()
{
    QFETCH(double, rate);
    QFETCH(double, dipoleLength);
    const double rho = 100;
    const int n = 16384;
    const int windows = 30;

    // 30 windows of 16384 samples over a half-space of 100.
    const Recording recording = halfSpaceRecording(rho, rate, dipoleLength, windows, n);
    writeCounts(path("halfSpaceE.ats"), recording.e);
    writeCounts(path("halfSpaceH.ats"), recording.h);
    const QString flat = path("flat.txt");
    const auto calculate = [&](LibCagniard &lib) {
        return lib.calcImpedance(path("halfSpaceE.ats"), path("halfSpaceH.ats"), rate, double(windows) * n,
                                 dipoleLength, flat, flat, flat, flat, n, windows, false, 0, 0);
    };
    const auto checkCurve = [&](const QVector<OneFreqImpedance> &curve) {
        const FrequencyBand band = analysisBand(rate, n);
        // One point per fixed target frequency in the analysis band of this rate and window
        // length.
        QCOMPARE(curve.size(), LibCagniard::fixedTargetFrequencies(band.fmin, band.fmax).size());
        for (const OneFreqImpedance &point : curve) {
            const QByteArray at = QByteArray::number(point.frequency) + " Hz: rho " +
                                  QByteArray::number(point.apparentResistivity) + ", phase " +
                                  QByteArray::number(point.phase) + ", coherence " +
                                  QByteArray::number(point.coherence);
            // Since E is made exactly from H, the coherence is near 1; rho must lie within 3 % and
            // the phase within 1 degree of 45.
            QVERIFY2(point.coherence > 0.9, at);
            QVERIFY2(std::fabs(point.apparentResistivity / rho - 1) < 0.03, at);
            QVERIFY2(std::fabs(point.phase - 45) < 1, at);
            // A half-space's depth of investigation: the skin depth 503 sqrt(rho / f) over sqrt(2).
            QVERIFY2(std::fabs(point.inversionDepth / (356 * std::sqrt(rho / point.frequency)) - 1) < 0.02, at);
        }
    };

    // Two runs on the same files must give the same bytes.
    LibCagniard first, second;
    QVERIFY(calculate(first));
    checkCurve(first.resultCurve);
    QVERIFY(calculate(second));
    QCOMPARE(bytesOf(second.resultCurve), bytesOf(first.resultCurve));
    // The smoothed curve must meet the same tolerances.
    checkCurve(first.smoothImpedance());
}

namespace
{

// Paths of the four calibration tables, in the order calcImpedance takes them.
struct TablePaths
{
    QString eSensor, hSensor, eGain, hGain;
};

// The curve of a recording above 4096 Hz (no power-line repair) whose every target band holds a
// coherent bin, put together from the single steps: the spectrum of each tapered window, its
// calibration, the window cross spectra, their mean, the coherent bins and the band averages.
QVector<OneFreqImpedance> curveFromSingleSteps(const QString &eFile, const QString &hFile, double rate, int n,
                                               int windows, float dipoleLength, const TablePaths &paths)
{
    // One count scale for the rate serves both channels.
    const double scale = LibCagniard::countScale(rate);
    TimeSeriesReader eReader, hReader;
    // Both channels are read as the same planned number of windows of n samples.
    eReader.readWindows(eFile, scale, double(windows) * n, n, windows);
    hReader.readWindows(hFile, scale, double(windows) * n, n, windows);
    QList<SpectrumPoint> eSensor, hSensor, eGain, hGain;
    // Sensor tables go through the ICMS reader, gain tables through the plain one.
    readCalibrationTableIcms(eSensor, paths.eSensor);
    readCalibrationTableIcms(hSensor, paths.hSensor);
    readCalibrationTable(eGain, paths.eGain);
    readCalibrationTable(hGain, paths.hGain);
    // Each table is resampled onto the n / 2 bins of the window length.
    for (QList<SpectrumPoint> *table : {&eSensor, &hSensor, &eGain, &hGain})
        LibCagniard::resampleCalibration(*table, n, rate);

    QList<QVector<CrossSpectrumPoint>> spectra;
    for (int w = 0; w < windows; ++w) {
        // The electric window is turned into a field by the dipole length before both channels are
        // tapered.
        const QVector<double> e =
            applyWindow(LibCagniard::toElectricField(eReader.windows()[w], dipoleLength), fallingCosineTaper, n);
        const QVector<double> h = applyWindow(hReader.windows()[w], fallingCosineTaper, n);
        const QList<SpectrumPoint> se = amplitudeSpectrum(e, n, rate), sh = amplitudeSpectrum(h, n, rate);
        // true: both sensor and gain tables are applied.
        spectra.append(crossSpectrum(LibCagniard::applyCalibration(se, eSensor, eGain, true),
                                     LibCagniard::applyCalibration(sh, hSensor, hGain, true)));
    }
    QVector<CrossSpectrumPoint> coherent;
    // Only the coherent bins of the mean spectrum go on to the band averages.
    for (const CrossSpectrumPoint &bin : LibCagniard::stackCrossSpectra(spectra)) {
        if (isCoherent(bin))
            coherent.append(bin);
    }
    const FrequencyBand band = analysisBand(rate, n);
    QVector<OneFreqImpedance> curve;
    // One point per target frequency, each from the band of half width 0.3 around it.
    for (double fc : LibCagniard::fixedTargetFrequencies(band.fmin, band.fmax))
        curve.append(toOneFreqImpedance(bandAverage(fc, coherent, 0.3), 0));
    return curve;
}

bool agrees(double a, double b)
{
    // A relative tolerance of 1e-9 of the larger magnitude; two zeros agree.
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

void TestImpedance::curveFollowsTheSingleSteps()
{
    // Tables whose amplitudes and phases change with frequency, different for every channel and
    // stage, and narrower than the bins (the ends hold), so that a calibration applied to the wrong
    // channel, stage or sign shows.
    const TablePaths paths = {path("eSensor.txt"), path("hSensor.txt"), path("eGain.txt"), path("hGain.txt")};
    // The separators vary between tables: commas, spaces, semicolons and bars.
    writeText(paths.eSensor, "f a p\n5,2,10\n100,1.5,-20\n1000,0.8,35\n3000,0.5,60\n");
    writeText(paths.hSensor, "f a p\n1 0.3 -45\n50 0.6 -10\n800 1.2 25\n");
    writeText(paths.eGain, "f a p\n1;10;0\n4000;9;-30\n");
    writeText(paths.hGain, "f a p\n1|20|5\n3000|25|-15\n");
    // At 8000 Hz and 1024 samples a bin is 7.8125 Hz wide.
    const double rate = 8000;
    const int n = 1024;
    const int windows = 6;
    const float dipoleLength = 75;
    // A half-space of 30 under a 75 m dipole, six windows long.
    const Recording recording = halfSpaceRecording(30, rate, dipoleLength, windows, n);
    writeCounts(path("stepsE.ats"), recording.e);
    writeCounts(path("stepsH.ats"), recording.h);

    LibCagniard lib;
    QVERIFY(lib.calcImpedance(path("stepsE.ats"), path("stepsH.ats"), rate, double(windows) * n, dipoleLength,
                              paths.eSensor, paths.hSensor, paths.eGain, paths.hGain, n, windows, false, 0, 0));
    const QVector<OneFreqImpedance> expected =
        curveFromSingleSteps(path("stepsE.ats"), path("stepsH.ats"), rate, n, windows, dipoleLength, paths);
    QCOMPARE(lib.resultCurve.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const OneFreqImpedance &got = lib.resultCurve[i], &want = expected[i];
        const QByteArray at = QByteArray::number(want.frequency) + " Hz";
        // Every point must come from coherent bins, so the comparison checks measured values, not
        // substitutes.
        QVERIFY2(want.coherence != substituteCoherence, at);
        QCOMPARE(got.frequency, want.frequency);
        // Both curves must agree to within 1e-9 relative, not bit for bit.
        QVERIFY2(agrees(got.coherence, want.coherence), at);
        QVERIFY2(agrees(got.apparentResistivity, want.apparentResistivity), at);
        QVERIFY2(agrees(got.phase, want.phase), at);
        QVERIFY2(agrees(got.trueResistivity, want.trueResistivity), at);
        QVERIFY2(agrees(got.inversionDepth, want.inversionDepth), at);
    }
}

void TestImpedance::concurrentCalculationsAgree()
{
    // Windows of a length no earlier test uses: the shared taper and transform tables are built
    // while the calculations run.
    const int n = 2048;
    // Four windows of 2048 samples at 2000 Hz.
    const int windows = 4;
    const Recording recording = halfSpaceRecording(100, 2000, 50, windows, n);
    writeCounts(path("concurrentE.ats"), recording.e);
    writeCounts(path("concurrentH.ats"), recording.h);
    const QString flat = path("flat.txt");
    // Each call builds its own LibCagniard; an empty result marks a failed run.
    const auto calculate = [&]() {
        LibCagniard lib;
        if (!lib.calcImpedance(path("concurrentE.ats"), path("concurrentH.ats"), 2000, double(windows) * n, 50, flat,
                               flat, flat, flat, n, windows, false, 0, 0))
            return QByteArray();
        return bytesOf(lib.resultCurve);
    };

    // curves is sized before any thread starts, so the references the threads hold stay valid.
    std::vector<QByteArray> curves(4);
    std::vector<std::thread> threads;
    // Four calculations run at once, each writing only its own entry.
    for (QByteArray &curve : curves)
        threads.emplace_back([&curve, &calculate] { curve = calculate(); });
    for (std::thread &thread : threads)
        thread.join();
    // A run alone after the joins gives the reference. It must not be empty, or four failed runs
    // would compare equal to it.
    const QByteArray alone = calculate();
    QVERIFY(!alone.isEmpty());
    for (const QByteArray &curve : curves)
        QCOMPARE(curve, alone);
}

// Runs the tests without constructing a QApplication.
QTEST_APPLESS_MAIN(TestImpedance)
#include "tst_impedance.moc"
