/*
 * Checks how calibration tables are read from text files and how they are resampled onto FFT bins.
 * The reader tests write small files into one temporary folder and compare the rows that are kept.
 * They cover separators, row order and validity, the ICMS scaling rule, and missing or empty
 * files. The resampling tests pass tables straight to LibCagniard::resampleCalibration and check
 * the bin frequencies, the linear interpolation and the held end rows. They also check rejected
 * inputs, after which the table must be empty.
 */
#include "LibCagniard/CalibrationTable.h"
#include "LibCagniard/LibCagniard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// Lets QList<SpectrumPoint> serve as a data column in unusableTablesAndArgumentsFail_data.
Q_DECLARE_METATYPE(SpectrumPoint)

namespace
{
// The 8-digit pi differs from the true one by about 1.7e-8 relative, far more than QCOMPARE's
// tolerance for doubles, so expected phases are built from this same value.
const double degree = 3.1415926 / 180;

// Creates the folders on the way, so nested names such as "InputCalibration/ICMS-05.txt" can be
// written. It returns an empty path when the file cannot be opened, and the reader then fails
// instead of reading an older file.
QString writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// Reduces a table to its frequency column, the part rowOrderAndValidity compares.
QList<double> frequencies(const QList<SpectrumPoint> &table)
{
    QList<double> result;
    for (const SpectrumPoint &row : table)
        result.append(row.frequency);
    return result;
}
} // namespace

class TestCalibration : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function; all of them share the one temporary folder, and each data
    // row overwrites the file of the row before.
    void init() { QVERIFY(dir.isValid()); }
    void separatorsGiveTheSameRow_data();
    void separatorsGiveTheSameRow();
    void rowOrderAndValidity_data();
    void rowOrderAndValidity();
    void icmsRuleLooksAtTheFileNameOnly_data();
    void icmsRuleLooksAtTheFileNameOnly();
    void missingUnreadableAndEmptyFiles();
    void resamplesOntoTheBins();
    void narrowTableHoldsItsEndRows();
    void unusableTablesAndArgumentsFail_data();
    void unusableTablesAndArgumentsFail();

private:
    QTemporaryDir dir;
};

void TestCalibration::separatorsGiveTheSameRow_data()
{
    // Every case must yield exactly one row: 10 Hz, amplitude 0.5, phase 90 degrees.
    QTest::addColumn<QByteArray>("content");
    // The header is itself a row of numbers and must not become one.
    QTest::newRow("commas") << QByteArray("1,2,3\n10,0.5,90\n");
    QTest::newRow("semicolon and spaces") << QByteArray("1,2,3\n10 ; 0.5 ;  90\n");
    QTest::newRow("vertical bars") << QByteArray("1,2,3\n10|0.5|90\n");
    // Two separators side by side count as one, as the doubled tabs show.
    QTest::newRow("two tabs") << QByteArray("1,2,3\n10\t\t0.5\t\t90\n");
    QTest::newRow("asterisks") << QByteArray("1,2,3\n10*0.5*90\n");
    // Empty fields are skipped and fields after the third are ignored: ",10,,0.5,90,7,x," reads as
    // 10, 0.5, 90.
    QTest::newRow("leading, trailing and extra fields") << QByteArray("1,2,3\n,10,,0.5,90,7,x,\n");
    QTest::newRow("CR LF line ends") << QByteArray("1,2,3\r\n10,0.5,90\r\n");
    // A header of words, space-separated fields and a last line with no line end still give the
    // row.
    QTest::newRow("no final line end") << QByteArray("Freq Amp Phase\n10 0.5 90");
}

void TestCalibration::separatorsGiveTheSameRow()
{
    QFETCH(QByteArray, content);
    QList<SpectrumPoint> table;
    QVERIFY(readCalibrationTable(table, writeFile(dir.filePath("sep.txt"), content)));
    QCOMPARE(table.size(), 1);
    QCOMPARE(table[0].frequency, 10.0);
    QCOMPARE(table[0].amplitude, 0.5);
    // The file holds the phase in degrees; it comes back in radians.
    QCOMPARE(table[0].phase, 90 * 3.1415926 / 180);
}

void TestCalibration::rowOrderAndValidity_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QList<double>>("kept");
    // Each row must lie above the last one kept: 15 after 20 is dropped, and 30 still follows
    // because 20 stays the last kept.
    QTest::newRow("a step back is dropped")
        << QByteArray("10,1,0\n20,1,0\n15,1,0\n30,1,0\n") << QList<double>{10, 20, 30};
    // The second 10 Hz row is not above the last kept frequency, so it goes.
    QTest::newRow("a repeat is dropped") << QByteArray("10,1,0\n10,2,0\n20,1,0\n") << QList<double>{10, 20};
    // 20 and 10 both lie below 30, the first row kept, so a falling table shrinks to its first
    // row.
    QTest::newRow("decreasing keeps the first") << QByteArray("30,1,0\n20,1,0\n10,1,0\n") << QList<double>{30};
    // Only frequencies above 0 are kept.
    QTest::newRow("zero and negative frequencies")
        << QByteArray("0,1,0\n-5,1,0\n10,1,0\n") << QList<double>{10};
    // A line of text, a blank line and "10,1" with only two fields give no row; "10,1,0" is the
    // first one kept.
    QTest::newRow("text, blank and short lines")
        << QByteArray("abc,1,2\n\n10,1\n10,1,0\n") << QList<double>{10};
    // A row with any non-finite field goes. In the next case, 10 and 11 at amplitudes 0 and -2 go,
    // and 11 at 0.5 is kept since nothing was kept before it. Then -0 and a text amplitude go, and
    // 14 at 1e-300, still above 0, is the second row kept.
    QTest::newRow("non-finite fields") << QByteArray("10,nan,0\n11,1,inf\ninf,1,0\n12,1,0\n") << QList<double>{12};
    // The spectrum is divided by the amplitude; a row skipped leaves the last kept frequency as it was.
    QTest::newRow("amplitude 0 or below") << QByteArray("10,0,0\n11,-2,0\n11,0.5,0\n12,-0,0\n13,abc,0\n14,1e-300,0\n")
                                          << QList<double>{11, 14};
}

void TestCalibration::rowOrderAndValidity()
{
    QFETCH(QByteArray, rows);
    QFETCH(QList<double>, kept);
    QList<SpectrumPoint> table;
    // The first line is taken as the header, so each case gets one before its rows.
    QVERIFY(readCalibrationTable(table, writeFile(dir.filePath("order.txt"), "f a p\n" + rows)));
    QCOMPARE(frequencies(table), kept);
}

void TestCalibration::icmsRuleLooksAtTheFileNameOnly_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("sensorReader");
    QTest::addColumn<double>("amplitude");
    // The sensor reader multiplies the amplitude by 100000 when the file name holds upper-case
    // ICMS: 0.002 becomes 200.
    QTest::newRow("sensor table named ICMS") << "InputCalibration/ICMS-05.txt" << true << 200.0;
    // The name rule is case-sensitive: a lower-case name keeps 0.002.
    QTest::newRow("lower-case icms") << "InputCalibration/icms-05.txt" << true << 0.002;
    // Only the file name counts; ICMS in a folder name changes nothing.
    QTest::newRow("ICMS only in a folder") << "ICMS-install/InputCalibration/coil.txt" << true << 0.002;
    // The gain reader never applies the rule, whatever the name.
    QTest::newRow("gain table named ICMS") << "GainCalibration/ICMS-05.txt" << false << 0.002;
}

void TestCalibration::icmsRuleLooksAtTheFileNameOnly()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, sensorReader);
    QFETCH(double, amplitude);
    const QString path = writeFile(dir.filePath(relativePath), "f a p\n100,0.002,45\n");
    QList<SpectrumPoint> table;
    QVERIFY(sensorReader ? readCalibrationTableIcms(table, path) : readCalibrationTable(table, path));
    QCOMPARE(table.size(), 1);
    QCOMPARE(table[0].amplitude, amplitude);
    // Both readers convert the phase to radians in the same way.
    QCOMPARE(table[0].phase, 45 * degree);
}

void TestCalibration::missingUnreadableAndEmptyFiles()
{
    // The table starts with a row, so the test shows that the reader clears it on failure.
    QList<SpectrumPoint> table{{1, 1, 1}};
    QVERIFY(!readCalibrationTableIcms(table, dir.filePath("missing.txt")));
    QVERIFY(table.isEmpty());

    table = {{1, 1, 1}};
    QVERIFY(!readCalibrationTable(table, dir.path())); // a folder cannot be read as a file
    QVERIFY(table.isEmpty());

    table = {{1, 1, 1}};
    // An empty file is no failure: the reader succeeds with no rows.
    QVERIFY(readCalibrationTable(table, writeFile(dir.filePath("empty.txt"), "")));
    QVERIFY(table.isEmpty());
}

void TestCalibration::resamplesOntoTheBins()
{
    // One bin is 4000 / 16384 = 0.244140625 Hz wide.
    const double step = 4000.0 / 16384;
    // The middle row lies exactly on bin 10 and the last exactly on the last bin.
    QList<SpectrumPoint> table{{0.1, 1.0, 0.0}, {10 * step, 7.25, 0.3}, {1000, 3.0, -0.2}, {2000, 2.5, 0.1}};
    // The table is rebuilt in place with one row per bin, from bin 1 up to the Nyquist frequency.
    // That gives 16384 / 2 = 8192 rows, the last at 8192 × 0.244140625 = 2000 Hz.
    QVERIFY(LibCagniard::resampleCalibration(table, 16384, 4000));
    QCOMPARE(table.size(), 8192);
    // The first row lies on bin 1, not on 0 Hz; the 0.1 Hz table row lies below it.
    QCOMPARE(table.first().frequency, 0.244140625);
    QCOMPARE(table.last().frequency, 2000.0);
    for (int i = 0; i < table.size(); ++i)
        QCOMPARE(table[i].frequency, (i + 1) * 4000.0 / 16384);

    // Index 9 is bin 10, which falls exactly on a table row, so its values come through unchanged.
    QCOMPARE(table[9].amplitude, 7.25);
    QCOMPARE(table[9].phase, 0.3);
    QCOMPARE(table.last().amplitude, 2.5);
    QCOMPARE(table.last().phase, 0.1);

    // Bin 2048 (500 Hz) lies between the 10 * step and 1000 Hz rows.
    const double t = (500 - 10 * step) / (1000 - 10 * step);
    // Amplitude and phase are interpolated linearly in frequency between neighbouring rows. Bin
    // 2048 is at 500 Hz, so t = 497.56 / 997.56, about 0.499.
    QVERIFY(std::fabs(table[2047].amplitude - (7.25 + t * (3.0 - 7.25))) < 1e-12);
    QVERIFY(std::fabs(table[2047].phase - (0.3 + t * (-0.2 - 0.3))) < 1e-12);
}

void TestCalibration::narrowTableHoldsItsEndRows()
{
    // The rows span only 100 to 500 Hz, far narrower than the bins, which reach 2000 Hz.
    QList<SpectrumPoint> table{{100, 4.0, 0.5}, {200, 6.0, 0.7}, {500, 1.0, -0.5}};
    QVERIFY(LibCagniard::resampleCalibration(table, 16384, 4000));
    QCOMPARE(table.size(), 8192);
    for (const SpectrumPoint &row : qAsConst(table)) {
        // Below the first row and above the last, each bin takes that end row's values unchanged,
        // with no extrapolation.
        if (row.frequency <= 100) {
            QCOMPARE(row.amplitude, 4.0);
            QCOMPARE(row.phase, 0.5);
        } else if (row.frequency >= 500) {
            QCOMPARE(row.amplitude, 1.0);
            QCOMPARE(row.phase, -0.5);
        }
    }
    const SpectrumPoint &inside = table[613]; // bin 614, about 150 Hz
    // Between 100 and 200 Hz the amplitude rises linearly from 4 to 6; at 614 × 0.244140625 ≈
    // 149.90 Hz it is about 4.998.
    QVERIFY(std::fabs(inside.amplitude - (4.0 + (inside.frequency - 100) / 100 * 2.0)) < 1e-12);
}

void TestCalibration::unusableTablesAndArgumentsFail_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two rows that span all bins at 4000 Hz, so in the later cases only the length or the rate
    // can cause the failure.
    const QList<SpectrumPoint> good{{1, 1, 0}, {3000, 1, 0}};
    QTest::addColumn<QList<SpectrumPoint>>("table");
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("rate");
    // At least two rows are needed, and their frequencies must rise strictly.
    QTest::newRow("one row") << QList<SpectrumPoint>{{100, 1, 0}} << 16384 << 4000.0;
    QTest::newRow("no rows") << QList<SpectrumPoint>{} << 16384 << 4000.0;
    QTest::newRow("frequencies out of order") << QList<SpectrumPoint>{{200, 1, 0}, {100, 1, 0}} << 16384 << 4000.0;
    QTest::newRow("repeated frequency") << QList<SpectrumPoint>{{100, 1, 0}, {100, 2, 0}} << 16384 << 4000.0;
    QTest::newRow("not-a-number amplitude") << QList<SpectrumPoint>{{100, nan, 0}, {200, 1, 0}} << 16384 << 4000.0;
    // A length of 1000 is refused, and so is 4, though it is a power of two.
    QTest::newRow("length 1000") << good << 1000 << 4000.0;
    QTest::newRow("length 4") << good << 4 << 4000.0;
    QTest::newRow("length 0") << good << 0 << 4000.0;
    // The rate must be finite and above 0.
    QTest::newRow("rate 0") << good << 16384 << 0.0;
    QTest::newRow("rate not a number") << good << 16384 << nan;
    QTest::newRow("rate infinite") << good << 16384 << std::numeric_limits<double>::infinity();
}

// Every case would abort the program inside GSL if it got there.
void TestCalibration::unusableTablesAndArgumentsFail()
{
    QFETCH(QList<SpectrumPoint>, table);
    QFETCH(int, length);
    QFETCH(double, rate);
    // Every refusal also empties the table, so a caller cannot go on with the rows that were not
    // resampled.
    QVERIFY(!LibCagniard::resampleCalibration(table, length, rate));
    QVERIFY(table.isEmpty());
}

// Runs the tests without constructing a QApplication.
QTEST_APPLESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
