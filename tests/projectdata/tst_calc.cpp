/*
 * Tests the impedance calculation for recordings in the project tree. It covers which magnetic
 * channel each electric channel pairs with in each mode, real curves from synthetic int32 series
 * with flat calibration tables, and the notices for missing or unusable files and for channels
 * that measured nothing. It also covers recalculating stored stations. init gives each test row a
 * new RunFixture. Tests that set the tree's calculator to null write calibration tables and run
 * the real processing. The others rely on FakeCalculator, whose rho, maxCurves and hold/release
 * set the curves and the timing.
 */
#include "RunFixture.h"
#include "StoreTestSupport.h"
#include "TestFiles.h"

#include "common/Global_Variables.h"
#include "projectdata/ImpedanceCurve.h"
#include "store/LibHORM.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QByteArray flatTable(double amplitude)
{
    QByteArray text = "Frequency(Hz) Amplitude Phase(deg)\n";
    // Writes ten rows, 0.001 Hz up to 1e6 Hz, each ten times the last, because the next step would
    // reach 1e7, past 2e6. Each row carries the same amplitude and a zero phase, so the table
    // changes nothing across frequency.
    for (double f = 0.001; f < 2e6; f *= 10)
        text += QByteArray::number(f) + ' ' + QByteArray::number(amplitude) + " 0\n";
    return text;
}

// int32 counts by channel tag: noise on the magnetic channels, the electric ones proportional to
// their partner.
QMap<QString, QVector<qint32>> syntheticSeries(int samples)
{
    QVector<qint32> hx(samples), hy(samples), e0(samples), e1(samples);
    // The fixed seed 7 makes every call give the same series. Files written by writeSeries and
    // series built inside a test therefore match sample for sample.
    QRandomGenerator random(7);
    for (int i = 0; i < samples; ++i) {
        // Values run from -10000 to 9999, so even three times a value stays well inside int32.
        hx[i] = qint32(random.bounded(20000) - 10000);
        hy[i] = qint32(random.bounded(20000) - 10000);
        // Each electric channel is an exact multiple of one magnetic channel: E0 of Hy and E1 of
        // Hx.
        e0[i] = 3 * hy[i];
        e1[i] = -3 * hx[i];
    }
    return {{"Hx", hx}, {"Hy", hy}, {"E0", e0}, {"E1", e1}};
}

QByteArray bytesOf(const QVector<qint32> &counts)
{
    // Takes the counts as raw bytes, 4 per sample, in the machine's byte order, with no header.
    return QByteArray(reinterpret_cast<const char *>(counts.constData()), counts.size() * 4);
}

// The blocks of a recording in the mode by channel tag: noise on the magnetic channels, each
// electric channel proportional to the one the mode pairs it with, one count throughout on the
// channels in dead.
QMap<QString, QByteArray> pairedRecording(int mode, const QString &channels, const QString &dead, int samples)
{
    const QMap<QString, QVector<qint32>> noise = syntheticSeries(samples);
    const QVector<qint32> magnetic[2] = {noise.value("Hx"), noise.value("Hy")};
    QMap<QString, QVector<qint32>> series{{"Hx", magnetic[0]}, {"Hy", magnetic[1]}};
    for (int e = 0; e < 3; ++e) {
        // The partner is 0 for Hx, 1 for Hy, and any other value when there is none (see
        // partners).
        const int partner = ImpedanceCalculator::partnerOf(mode, e, channels.contains("Hx"), channels.contains("Hy"));
        // With no partner, qMax falls back to Hx, so every electric channel still gets a series.
        // Multiplying by e + 2 makes E0, E1 and E2 two, three and four times their partner.
        QVector<qint32> counts = magnetic[qMax(partner, 0)];
        for (qint32 &count : counts)
            count *= e + 2;
        series.insert(QString("E%1").arg(e), counts);
    }
    QMap<QString, QByteArray> blocks;
    for (auto c = series.cbegin(); c != series.cend(); ++c) {
        // Only channels named in the channels string get a block. A channel named in dead gets
        // -52000 in every sample instead of its series.
        if (channels.contains(c.key()))
            blocks.insert(c.key(), bytesOf(dead.contains(c.key()) ? QVector<qint32>(samples, -52000) : c.value()));
    }
    return blocks;
}

// The notice of a channel that measured nothing; lost: the electric channels a magnetic one leaves
// without a curve.
QString flatNotice(const QString &channel, const QString &sensor, const QString &lost = QString())
{
    // Picks one of two fixed texts depending on whether lost is empty, then fills in the channel,
    // the sensor and, in the second, lost.
    if (lost.isEmpty())
        return QString::fromUtf8("%1 道（传感器“%2”）整段记录没有变化，未测到信号，该道没有阻抗图").arg(channel, sensor);
    return QString::fromUtf8("%1 道（传感器“%2”）整段记录没有变化，未测到信号，与其配对的 %3 道没有阻抗图")
        .arg(channel, sensor, lost);
}

QStringList textsOf(const QSignalSpy &spy)
{
    QStringList texts;
    // Each emission's first argument, in the order the signal sent them.
    for (const QList<QVariant> &emission : spy)
        texts << emission.at(0).toString();
    return texts;
}

void writeSeries(const QString &folder, const QString &prefix, int samples)
{
    const QMap<QString, QVector<qint32>> series = syntheticSeries(samples);
    // For example, the prefix "123_Vector_Line5_Station100_" and Hx give
    // "123_Vector_Line5_Station100_Hx_4000Hz_1.ats", the name syntheticRecording opens.
    for (auto c = series.cbegin(); c != series.cend(); ++c)
        TestFiles::write(folder + "/" + prefix + c.key() + "_4000Hz_1.ats", bytesOf(c.value()));
}

} // namespace

// Each slot ending in _data supplies rows for the slot of the same name. init and cleanup run
// around every row, so no row sees another row's project.
class TestCalc : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void partners_data();
    void partners();
    void realCurvesOfASyntheticRecording();
    void flatStartGivesWayToTheMeasuredWindows_data();
    void flatStartGivesWayToTheMeasuredWindows();
    void unusableFilesAreNamed_data();
    void unusableFilesAreNamed();
    void sensorTablesStayInTheirFolder();
    void storedStationIsRecalculated();
    void recalculationOfAClosedProjectIsDropped();
    void fractionalStationsAreTheirOwn();
    void damagedStoredCurveIsOfferedForRecalculation_data();
    void damagedStoredCurveIsOfferedForRecalculation();
    void recalculationReadsTheRowsAgain();
    void recalculationShownOnlyWhileItsStationIsChosen();
    void recalculationKeepsTheLineConversion();
    void recalculationCutShortKeepsNothing();
    void recalculationOverDeadChannelsKeepsTheStoredCurves_data();
    void recalculationOverDeadChannelsKeepsTheStoredCurves();
    void deadChannelIsPassedOver_data();
    void deadChannelIsPassedOver();

private:
    // Saves one recording of the task's channels on line 5 at the station.
    void saveRecording(const QString &channels, double station, int rate = 4000, int group = 1);
    // Recalculates the station at row of line 5 through its menu and waits for the result.
    void recalculateThroughTheMenu(int row);
    void writeCalibrationTables();
    SampleInfo syntheticRecording(int mode);
    std::unique_ptr<RunFixture> f;
};

void TestCalc::init()
{
    // A new fixture means a new temporary folder and a new tree for every test row.
    f = std::make_unique<RunFixture>();
}

void TestCalc::cleanup()
{
    f.reset();
}

void TestCalc::partners_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hx");
    QTest::addColumn<bool>("hy");
    QTest::addColumn<QString>("partners"); // E0 E1 E2: x, y or - for none
    QTest::newRow("vector") << 1 << true << true << "yxy";
    QTest::newRow("vector without Hx") << 1 << false << true << "y-y";
    QTest::newRow("multipolarity") << 4 << true << true << "yxy";
    QTest::newRow("parallel") << 3 << true << true << "yyy";
    QTest::newRow("scalar with Hx") << 0 << true << false << "xxx";
    QTest::newRow("scalar with both") << 0 << true << true << "---";
    QTest::newRow("copoint with Hy") << 2 << false << true << "yyy";
    QTest::newRow("overwater with none") << 5 << false << false << "---";
    QTest::newRow("unknown mode") << 7 << true << true << "---";
}

void TestCalc::partners()
{
    QFETCH(int, mode);
    QFETCH(bool, hx);
    QFETCH(bool, hy);
    QFETCH(QString, partners);
    QString found;
    for (int e = 0; e < 3; ++e)
        found += QString("xy-").at(qBound(0, ImpedanceCalculator::partnerOf(mode, e, hx, hy) + 3, 5) % 3);
    QCOMPARE(found, partners);
}

void TestCalc::writeCalibrationTables()
{
    // Sensor tables go under InputCalibration and are named after the sensor names task() lists.
    // Gain tables go under GainCalibration/123/Low-H, one per channel and gain.
    const QString calibration = appDirPath + "/InputCalibration";
    const QString gains = appDirPath + "/GainCalibration/123/Low-H";
    QDir().mkpath(calibration);
    QDir().mkpath(gains);
    TestFiles::write(calibration + "/Coil-Hx.txt", flatTable(1));
    TestFiles::write(calibration + "/Coil-Hy.txt", flatTable(1));
    TestFiles::write(calibration + "/Electrode.TXT", flatTable(1)); // the extension in any case
    for (const char *table : {"Ex-40", "Ey-40", "Ex2-40", "Hx-1", "Hy-1"})
        TestFiles::write(gains + "/" + table + ".txt", flatTable(QByteArray(table).endsWith("40") ? 40 : 1));
}

SampleInfo TestCalc::syntheticRecording(int mode)
{
    writeCalibrationTables();
    // Writes 10 s at 4000 Hz, 40000 samples, per channel into the fixture's own folder.
    writeSeries(f->dir.path(), "123_Vector_Line5_Station100_", 4000 * 10);
    SampleInfo recording = RunFixture::task(mode, "Hx,Hy,E0,E1");
    recording.MachineID = 123;
    for (const QString &c : {"Hx", "Hy", "E0", "E1"})
        recording.channelFiles << new QFile(f->dir.path() + "/123_Vector_Line5_Station100_" + c + "_4000Hz_1.ats", f->tree.get());
    return recording;
}

void TestCalc::realCurvesOfASyntheticRecording()
{
    // A null calculator makes the tree run its real processing in place of FakeCalculator.
    f->tree->setImpedanceCalculator(nullptr);
    SampleInfo recording = syntheticRecording(1);
    QSignalSpy notices(f->tree.get(), &DataModel_Index::snackMessage);
    QSignalSpy series(f->tree.get(), &DataModel_Index::showTimeSeries);
    QVERIFY(f->tree->calcSampleImpedance(recording));
    // Vector mode with E0 and E1 recorded gives one curve each, for channels 0 and 1.
    QCOMPARE(recording.impedance.size(), 2);
    QCOMPARE(recording.impedance.at(0).channel, 0);
    QCOMPARE(recording.impedance.at(1).channel, 1);
    for (const ChannelImpedance &curve : recording.impedance) {
        QVERIFY(!curve.curve.isEmpty());
        for (const OneFreqImpedance &point : curve.curve)
            QVERIFY(std::isfinite(point.apparentResistivity) && point.apparentResistivity > 0);
    }
    QCOMPARE(notices.count(), 0);

    // Without the E1 gain table only E0 is computed, and the notice names the table.
    QFile::remove(appDirPath + "/GainCalibration/123/Low-H/Ey-40.txt");
    // The earlier curves are cleared so the count below holds only this run's result.
    recording.impedance.clear();
    QVERIFY(f->tree->calcSampleImpedance(recording));
    QCOMPARE(recording.impedance.size(), 1);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(),
             QString::fromUtf8("增益文件缺失!\n") + appDirPath + QString::fromUtf8("/GainCalibration/123/Low-H/Ey-40.txt 不存在\n"));

    // Scalar with both coils: no partner, a notice per channel, no curve, the time series instead.
    SampleInfo scalar = syntheticRecording(0);
    notices.clear();
    // Returns false: with no partner, no electric channel gets a curve.
    QVERIFY(!f->tree->calcSampleImpedance(scalar));
    QCOMPARE(notices.count(), 3);
    QCOMPARE(series.count(), 1);
    QVERIFY(scalar.impedance.isEmpty());
}

void TestCalc::flatStartGivesWayToTheMeasuredWindows_data()
{
    QTest::addColumn<QString>("flat"); // the channels whose first 30 windows hold one count
    QTest::addColumn<qint32>("count");
    QTest::newRow("electrodes settling") << "E0,E1" << qint32(-52000);
    QTest::newRow("coils connected late") << "Hx,Hy" << qint32(0);
    // Covers a flat start at the largest int32 value as well as at 0 and -52000.
    QTest::newRow("amplifiers pegged at the start") << "Hx,Hy,E0,E1" << std::numeric_limits<qint32>::max();
}

// A recording of 140 s at 4000 Hz holds 34 windows of 16384 samples: when the first 30, as many as
// the calculation uses, are flat, the curves come from the four measured windows after them.
void TestCalc::flatStartGivesWayToTheMeasuredWindows()
{
    QFETCH(QString, flat);
    QFETCH(qint32, count);
    f->tree->setImpedanceCalculator(nullptr);
    SampleInfo recording = syntheticRecording(1);
    // 140 s at 4000 Hz is 560000 samples per channel.
    recording.ctrlParam.SampleTimeSecond = 140;
    const QMap<QString, QVector<qint32>> series = syntheticSeries(4000 * 140);
    for (const QFile *file : recording.channelFiles) {
        for (auto c = series.cbegin(); c != series.cend(); ++c) {
            // A file is matched to a series when its name contains the series tag.
            if (!file->fileName().contains(c.key()))
                continue;
            QVector<qint32> counts = c.value();
            if (flat.contains(c.key()))
                std::fill(counts.begin(), counts.begin() + 30 * 16384, count);
            QVERIFY(TestFiles::write(file->fileName(), bytesOf(counts)));
        }
    }
    QSignalSpy notices(f->tree.get(), &DataModel_Index::snackMessage);
    QVERIFY(f->tree->calcSampleImpedance(recording));
    // No notice: the flat windows are passed over without any report.
    QCOMPARE(notices.count(), 0);
    QCOMPARE(recording.impedance.size(), 2);
    for (const ChannelImpedance &curve : recording.impedance) {
        QVERIFY(!curve.curve.isEmpty());
        for (const OneFreqImpedance &point : curve.curve)
            QVERIFY(std::isfinite(point.apparentResistivity) && point.apparentResistivity > 0);
    }
}

void TestCalc::unusableFilesAreNamed_data()
{
    QTest::addColumn<QString>("file"); // under the fixture's folder or the application folder
    QTest::addColumn<QByteArray>("bytes"); // "missing": the file is removed
    QTest::addColumn<QString>("notice");
    // <dir> and <app> stand for the fixture's folder and the application folder and are replaced
    // in the test body.
    const QString series = "<dir>/123_Vector_Line5_Station100_E0_4000Hz_1.ats";
    const QString magnetic = "<dir>/123_Vector_Line5_Station100_Hy_4000Hz_1.ats";
    QTest::newRow("electric channel file missing") << series << QByteArray("missing")
                                                   << "通道文件缺失!\n" + series + " 不存在\n";
    QTest::newRow("magnetic channel file missing") << magnetic << QByteArray("missing")
                                                   << "通道文件缺失!\n" + magnetic + " 不存在";
    QTest::newRow("sensor table of one row") << "<app>/InputCalibration/Coil-Hy.txt"
                                             << QByteArray("Frequency(Hz) Amplitude Phase(deg)\n1 1 0\n")
                                             << "校准文件无法使用：<app>/InputCalibration/Coil-Hy.txt";
    QTest::newRow("gain table of words") << "<app>/GainCalibration/123/Low-H/Ex-40.txt" << QByteArray("no numbers here\n")
                                         << "校准文件无法使用：<app>/GainCalibration/123/Low-H/Ex-40.txt";
}

// A missing channel file and a calibration table that gives no values are named in the notice
// that comes before the generic one.
void TestCalc::unusableFilesAreNamed()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, notice);
    f->tree->setImpedanceCalculator(nullptr);
    SampleInfo recording = syntheticRecording(1);
    for (QString *text : {&file, &notice})
        text->replace("<dir>", f->dir.path()).replace("<app>", appDirPath);
    if (bytes == "missing")
        QVERIFY(QFile::remove(file));
    else
        QVERIFY(TestFiles::write(file, bytes));
    QSignalSpy notices(f->tree.get(), &DataModel_Index::snackMessage);
    QVERIFY(!f->tree->calcSampleImpedance(recording));
    // Expects exactly two notices: the one naming the file first, then the fixed failure text.
    QCOMPARE(notices.count(), 2);
    QCOMPARE(notices.at(0).at(0).toString(), notice);
    QCOMPARE(notices.at(1).at(0).toString(), QString::fromUtf8("当前采样率阻抗图计算失败"));
}

// A sensor name from the settings that leads out of the calibration folder reads no table there,
// even one that exists.
void TestCalc::sensorTablesStayInTheirFolder()
{
    f->tree->setImpedanceCalculator(nullptr);
    SampleInfo recording = syntheticRecording(1);
    QDir().mkpath(appDirPath + "/outside");
    // The copy makes sure the target table exists, so the refusal cannot come from a missing file.
    QVERIFY(QFile::copy(appDirPath + "/InputCalibration/Coil-Hy.txt", appDirPath + "/outside/Coil-Hy.txt"));
    // This name climbs out of InputCalibration into the sibling folder that holds the copy.
    recording.inputs.HyInputNum = "../outside/Coil-Hy";
    QSignalSpy notices(f->tree.get(), &DataModel_Index::snackMessage);
    QVERIFY(!f->tree->calcSampleImpedance(recording));
    QCOMPARE(notices.count(), 2);
    QCOMPARE(notices.at(0).at(0).toString(), QString::fromUtf8("传感器名称“../outside/Coil-Hy”不是校准文件夹中的文件名"));
}

void TestCalc::storedStationIsRecalculated()
{
    // Two recordings of Hx, Hy, E0 and E1 are saved to station 100, the second at 2000 Hz. With
    // two curves each, that makes four stored process rows.
    QVERIFY(f->record(RunFixture::task(1, "Hx,Hy,E0,E1"), 1));
    StationSampleInfo record = f->station();
    QVERIFY(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    QVERIFY(f->record(RunFixture::task(1, "Hx,Hy,E0,E1", 2000), 2));
    QVERIFY(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));

    QSignalSpy curves(f->tree.get(), &DataModel_Index::showProcessData);
    QSignalSpy selected(f->tree.get(), &DataModel_Index::signalSelectStation);
    QSignalSpy notices(f->tree.get(), &DataModel_Index::snackMessage);
    const QModelIndex line = f->tree->model()->index(0, 0);
    // The double click shows the station's merged curves and emits signalSelectStation once.
    f->tree->onDoubleClicked(f->tree->model()->index(0, 0, line));
    QCOMPARE(curves.count(), 1);
    QCOMPARE(curves.at(0).at(0).value<QVector<OneFreqImpedance>>().at(0).apparentResistivity, 100.0);

    f->calculator.rho = 10000;
    f->tree->reCalcStationImpedanceData();
    // The second selection signal marks the recalculation's result arriving. The first came from
    // the double click.
    QTRY_COMPARE(selected.count(), 2);
    QCOMPARE(curves.count(), 2);
    QCOMPARE(curves.at(1).at(0).value<QVector<OneFreqImpedance>>().at(0).apparentResistivity, 10000.0);
    QCOMPARE(selected.last(), (QVariantList{0, 5, 100.0}));
    // Still four rows: the recalculation replaces the stored curves and adds none.
    QCOMPARE(f->sql("SELECT count(*) FROM Data_ProcessData"), QString("4"));

    // Fewer curves than stored rows: nothing is written or shown.
    f->calculator.maxCurves = 1;
    f->calculator.rho = 1;
    notices.clear();
    f->tree->reCalcStationImpedanceData();
    // The last of the two notices is the count mismatch.
    QTRY_VERIFY(notices.count() == 2);
    QCOMPARE(notices.last().at(0).toString(), QString::fromUtf8("阻抗数量不符"));
    f->tree->waitForCalculations();
    // Waiting and then processing events delivers any late result. Unchanged counts then show
    // nothing new was shown or selected.
    QCoreApplication::processEvents();
    QCOMPARE(curves.count(), 2);
    QCOMPARE(selected.count(), 2);
}

void TestCalc::recalculationOfAClosedProjectIsDropped()
{
    QVERIFY(f->record(RunFixture::task(1, "Hx,Hy,E0,E1"), 1));
    StationSampleInfo record = f->station();
    QVERIFY(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    const QModelIndex line = f->tree->model()->index(0, 0);
    f->tree->onDoubleClicked(f->tree->model()->index(0, 0, line));
    QSignalSpy curves(f->tree.get(), &DataModel_Index::showProcessData);
    QSignalSpy selected(f->tree.get(), &DataModel_Index::signalSelectStation);

    // The calculation started next blocks on the gate. The single release then lets it run while
    // closeProject waits for it.
    f->calculator.hold();
    f->tree->reCalcStationImpedanceData();
    f->calculator.release();
    f->tree->closeProject(); // waits for the task; its result comes back to a closed project
    QCoreApplication::processEvents();
    QCOMPARE(curves.count(), 0);
    QCOMPARE(selected.count(), 0);

    // A tree destroyed while a calculation runs waits for it first.
    f->receive(RunFixture::task(1, "Hy,E0"), 2);
    f->tree->showTempSampleData(5, 100, true);
    // One permit lets the new calculation finish, so resetting the tree, which waits for it,
    // returns.
    f->calculator.release();
    f->tree.reset();
    QCoreApplication::processEvents();
}

namespace {

double firstResistivity(const QSignalSpy &curves)
{
    // The last emission's first argument is the E0 curve. value(0) gives a default point when the
    // curve is empty.
    return curves.last().at(0).value<QVector<OneFreqImpedance>>().value(0).apparentResistivity;
}

} // namespace

// With a 12.5 m step, station 112.5 shows and recalculates its own curves, not station 112's.
void TestCalc::fractionalStationsAreTheirOwn()
{
    for (double station : {112.0, 112.5}) {
        // Station 112 gets 100 and station 112.5 gets 10000, so the first resistivity tells which
        // station's curves are shown.
        f->calculator.rho = station == 112.0 ? 100 : 10000;
        QVERIFY(f->record(RunFixture::task(1, "Hx,Hy,E0,E1"), 1, station));
        StationSampleInfo record = f->station(station);
        QVERIFY(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    }
    QSignalSpy curves(f->tree.get(), &DataModel_Index::showProcessData);
    QSignalSpy selected(f->tree.get(), &DataModel_Index::signalSelectStation);
    const QModelIndex line = f->tree->model()->index(0, 0);
    // The second child is labelled "112.5", the station the double click below opens.
    QCOMPARE(f->tree->topLevelItem(0)->child(1)->text(0), QString("112.5"));
    f->tree->onDoubleClicked(f->tree->model()->index(1, 0, line));
    QCOMPARE(curves.count(), 1);
    QCOMPARE(firstResistivity(curves), 10000.0);
    QCOMPARE(selected.last().at(2).toDouble(), 112.5);

    f->calculator.rho = 1;
    // Recalculates only the chosen 112.5 at rho 1. Station 112 still shows 100 afterwards.
    f->tree->reCalcStationImpedanceData();
    QTRY_COMPARE(selected.count(), 2);
    QCOMPARE(selected.last(), (QVariantList{0, 5, 112.5}));
    QCOMPARE(firstResistivity(curves), 1.0);
    f->tree->onDoubleClicked(f->tree->model()->index(0, 0, line));
    QCOMPARE(firstResistivity(curves), 100.0);
}

void TestCalc::damagedStoredCurveIsOfferedForRecalculation_data()
{
    QTest::addColumn<QString>("blob");
    // Cuts the stored blob to its first 50 bytes.
    QTest::newRow("ragged length") << "substr(Data_Impedance, 1, 50)";
    // 56 zero bytes, the stored length of a one-point curve (see the check at the end), but with
    // every value zero.
    QTest::newRow("zero frequency and resistivity") << "zeroblob(56)";
    // A one-point curve encoded and written as an SQL hex literal.
    QTest::newRow("negative frequency") << "X'" + QString::fromLatin1(ImpedanceCurve::encode({{0, -5, 0.9, 1e302, 45, 0, 0}}).toHex()) + "'";
}

// The damaged curve of the 2000 Hz recording is left out of the merge, and recalculation offered.
void TestCalc::damagedStoredCurveIsOfferedForRecalculation()
{
    QFETCH(QString, blob);
    QVERIFY(f->record(RunFixture::task(1, "Hx,Hy,E0,E1"), 1));
    StationSampleInfo record = f->station();
    QVERIFY(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    // The second recording is calculated at 400, the first at 100, so each recording's curve can
    // be told apart.
    f->calculator.rho = 400;
    QVERIFY(f->record(RunFixture::task(1, "Hx,Hy,E0,E1", 2000), 2));
    QVERIFY(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    f->tree->closeProject();
    {
        LibHORM store;
        QVERIFY(store.openSqlite(f->projectDir() + "/proj.HMT"));
        // Damages only E0 of the second recording, the row of sample data 2, channel 0.
        QVERIFY(execSql(store, "UPDATE Data_ProcessData SET Data_Impedance = " + blob
                                   + " WHERE Data_SampleDataID = 2 AND SampleChannel = 0"));
    }
    QVERIFY(f->reopen());
    QSignalSpy curves(f->tree.get(), &DataModel_Index::showProcessData);
    f->prompt.asked.clear();
    f->calculator.rho = 50;
    // Answers yes to the coming question, so the offered recalculation runs.
    f->prompt.expectYes();

    const QModelIndex line = f->tree->model()->index(0, 0);
    f->tree->onDoubleClicked(f->tree->model()->index(0, 0, line));
    QCOMPARE(f->prompt.count(), 1);
    QCOMPARE(f->prompt.last().kind, PromptRequest::Question);
    const QString text = f->prompt.last().text;
    QVERIFY2(text.contains(QString::fromUtf8("已损坏")) && text.contains(QString::fromUtf8("第2条记录（2000Hz）E0"))
                 && !text.contains("E1"),
             qPrintable(text));
    QCOMPARE(curves.count(), 1);
    const QVector<OneFreqImpedance> e0 = curves.at(0).at(0).value<QVector<OneFreqImpedance>>();
    QCOMPARE(e0.size(), 1);
    // E0 comes from the first recording alone, with its single point at 100.
    QCOMPARE(e0.first().apparentResistivity, 100.0);
    // E1 is merged from both recordings as before.
    QCOMPARE(curves.at(0).at(1).value<QVector<OneFreqImpedance>>().first().apparentResistivity, 200.0);

    // The recalculation that the yes answer started arrives as a second emission, with rho 50.
    QTRY_COMPARE(curves.count(), 2);
    QCOMPARE(curves.at(1).at(0).value<QVector<OneFreqImpedance>>().first().apparentResistivity, 50.0);
    // The damaged row is written again at the length of a one-point curve.
    QCOMPARE(f->sql("SELECT length(Data_Impedance) FROM Data_ProcessData WHERE Data_SampleDataID = 2 AND SampleChannel = 0;"),
             QString("56"));
}

void TestCalc::saveRecording(const QString &channels, double station, int rate, int group)
{
    QVERIFY(f->record(RunFixture::task(1, channels, rate), group, station));
    StationSampleInfo record = f->station(station);
    QVERIFY(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
}

void TestCalc::recalculateThroughTheMenu(int row)
{
    // Finds the recalculation action by its exact menu text on the station item.
    QAction *recalculate = f->menuAction(f->stationItem(row), QString::fromUtf8("重新计算阻抗图"));
    QVERIFY(recalculate);
    recalculate->trigger();
    // Waiting and then processing events delivers the result before the caller checks anything.
    f->tree->waitForCalculations();
    QCoreApplication::processEvents();
}

namespace {

// Every stored curve as "channel:hex of its blob", joined by commas, so any change shows up in the
// comparison.
const char storedCurves[] = "SELECT group_concat(SampleChannel || ':' || hex(Data_Impedance)) FROM Data_ProcessData";

} // namespace

// The rows of config.ini lost while the project is open: the recalculation reads them again and
// refuses with the reason instead of computing the files it read before.
void TestCalc::recalculationReadsTheRowsAgain()
{
    saveRecording("Hx,Hy,E0,E1", 100);
    QSignalSpy notices(f->tree.get(), &DataModel_Index::snackMessage);
    f->doubleClick(f->stationItem(0));
    const QString config = f->dataDir() + "/Line 5/Station 100/config.ini";
    const QList<QByteArray> lines = TestFiles::read(config).split('\n');
    // Keeps only the first three lines of config.ini, which folderMismatch treats as the header,
    // so no recording row is left.
    QVERIFY(TestFiles::write(config, lines.mid(0, 3).join('\n') + '\n'));
    const QString before = f->sql(storedCurves);

    f->calculator.rho = 10000;
    recalculateThroughTheMenu(0);
    // The stored curves are unchanged: the recalculation stopped before writing anything.
    QCOMPARE(f->sql(storedCurves), before);
    QVERIFY(!notices.isEmpty());
    const QString notice = notices.last().at(0).toString();
    QVERIFY2(notice.contains("config.ini") && notice.contains(QString::fromUtf8("没有编号1的记录")), qPrintable(notice));
}

// A recalculation that ends after another station was double-clicked is stored, but the view keeps
// the station chosen; the recalculated station shows its new curves when chosen again.
void TestCalc::recalculationShownOnlyWhileItsStationIsChosen()
{
    saveRecording("Hx,Hy,E0,E1", 100);
    f->calculator.rho = 300;
    saveRecording("Hx,Hy,E0,E1", 200);
    QSignalSpy curves(f->tree.get(), &DataModel_Index::showProcessData);
    QSignalSpy selected(f->tree.get(), &DataModel_Index::signalSelectStation);
    f->doubleClick(f->stationItem(0));
    QCOMPARE(firstResistivity(curves), 100.0);

    f->calculator.rho = 10000;
    // Holds the recalculation at the gate, so the second station can be chosen before it ends.
    f->calculator.hold();
    QAction *recalculate = f->menuAction(f->stationItem(0), QString::fromUtf8("重新计算阻抗图"));
    recalculate->trigger();
    // Choosing station 200 while station 100 recalculates shows station 200's curves at 300.
    f->doubleClick(f->stationItem(1));
    QCOMPARE(firstResistivity(curves), 300.0);
    const int shown = curves.count();
    f->calculator.release(100);
    f->tree->waitForCalculations();
    QCoreApplication::processEvents();
    // Still the same count: the finished recalculation of station 100 was stored but not shown.
    QCOMPARE(curves.count(), shown);
    QCOMPARE(firstResistivity(curves), 300.0);
    QCOMPARE(selected.last().at(2).toDouble(), 200.0);

    f->doubleClick(f->stationItem(0));
    QCOMPARE(firstResistivity(curves), 10000.0);
    // Recalculated while chosen: shown at once.
    f->calculator.rho = 20;
    recalculateThroughTheMenu(0);
    // Shown at once, because station 100 is chosen when the recalculation ends.
    QCOMPARE(firstResistivity(curves), 20.0);
    QCOMPARE(selected.last(), (QVariantList{0, 5, 100.0}));
}

// After the line's conversion to X direction every curve stays channel 0 through a recalculation;
// a line never converted keeps its channels.
void TestCalc::recalculationKeepsTheLineConversion()
{
    saveRecording("Hx,Hy,E0,E1", 100);
    saveRecording("Hx,Hy,E0,E1", 200);
    const QString channels = "SELECT group_concat(SampleChannel) FROM Data_ProcessData";
    recalculateThroughTheMenu(0);
    // Each of the two stations stores E0 and E1 as channels 0 and 1.
    QCOMPARE(f->sql(channels), QString("0,1,0,1"));

    // Called to show and expand the tree, so the line item has an on-screen rect for its menu.
    f->stationItem(0);
    QAction *convert = f->menuAction(f->tree->topLevelItem(0), QString::fromUtf8("阻抗图Y方向转X方向"));
    QVERIFY(convert);
    convert->trigger();
    // After the conversion every stored curve is channel 0.
    QCOMPARE(f->sql(channels), QString("0,0,0,0"));
    const QString converted = f->sql(storedCurves);
    f->calculator.rho = 10000;
    recalculateThroughTheMenu(0);
    // The curves change with rho 10000, while every channel stays 0.
    QVERIFY(f->sql(storedCurves) != converted);
    QCOMPARE(f->sql(channels), QString("0,0,0,0"));
}

// The second recording yields fewer curves than it has stored: the first one's new curves are not
// kept either, and the station shows what is stored.
void TestCalc::recalculationCutShortKeepsNothing()
{
    // The first recording has only E0 and so stores one curve. The second stores two, for E0 and
    // E1.
    saveRecording("Hx,Hy,E0", 100);
    saveRecording("Hx,Hy,E0,E1", 100, 2000, 2);
    const QString before = f->sql(storedCurves);
    QSignalSpy curves(f->tree.get(), &DataModel_Index::showProcessData);
    f->doubleClick(f->stationItem(0));
    QCOMPARE(firstResistivity(curves), 100.0);

    // With maxCurves 1, the first recording still matches its one stored curve, but the second
    // gives 1 of 2. Nothing is kept for either.
    f->calculator.maxCurves = 1;
    f->calculator.rho = 1;
    recalculateThroughTheMenu(0);
    QCOMPARE(f->sql(storedCurves), before);
    f->doubleClick(f->stationItem(0));
    QCOMPARE(firstResistivity(curves), 100.0);
}

void TestCalc::recalculationOverDeadChannelsKeepsTheStoredCurves_data()
{
    QTest::addColumn<QString>("dead"); // the channels whose counts are replaced by one value
    QTest::addColumn<qint32>("count");
    QTest::addColumn<QStringList>("notices"); // after "正在计算阻抗图"; none: the curves are stored
    const QStringList electrodes = {flatNotice("E0", "Electrode"), flatNotice("E1", "Electrode")};
    QTest::newRow("measured channels") << QString() << qint32(0) << QStringList();
    QTest::newRow("electrodes at a constant offset") << "E0,E1" << qint32(-52000) << electrodes;
    QTest::newRow("electric amplifiers pegged") << "E0,E1" << std::numeric_limits<qint32>::max() << electrodes;
    QTest::newRow("coils disconnected") << "Hx,Hy" << qint32(311)
                                        << QStringList{flatNotice("Hx", "Coil-Hx", "E1"), flatNotice("Hy", "Coil-Hy", "E0")};
}

// Recalculated from a station's own files with the real processing: channels that measured
// nothing give no curve, the operator is told which, and the stored curves stay.
void TestCalc::recalculationOverDeadChannelsKeepsTheStoredCurves()
{
    QFETCH(QString, dead);
    QFETCH(qint32, count);
    QFETCH(QStringList, notices);
    saveRecording("Hx,Hy,E0,E1", 100);
    writeCalibrationTables();
    const int samples = 4000 * 10;
    const QMap<QString, QVector<qint32>> series = syntheticSeries(samples);
    const QDir station(f->dataDir() + "/Line 5/Station 100");
    const QStringList files = station.entryList({"*.ats"}, QDir::Files);
    // The four channel files saveRecording stored hold FakeCalculator's made-up bytes. They are
    // replaced here with series the real processing can use.
    QCOMPARE(files.size(), 4);
    for (const QString &file : files) {
        for (auto c = series.cbegin(); c != series.cend(); ++c) {
            if (file.contains(c.key()))
                QVERIFY(TestFiles::write(station.filePath(file), bytesOf(dead.contains(c.key())
                                                                             ? QVector<qint32>(samples, count)
                                                                             : c.value())));
        }
    }
    const QString before = f->sql(storedCurves);
    QSignalSpy spy(f->tree.get(), &DataModel_Index::snackMessage);
    f->tree->setImpedanceCalculator(nullptr);
    recalculateThroughTheMenu(0);
    // The stored curves change exactly when the row expects no notice.
    QCOMPARE(f->sql(storedCurves) != before, notices.isEmpty());
    // The first notice is the fixed text sent when the calculation starts, followed by the row's
    // notices in order.
    QCOMPARE(textsOf(spy), QStringList{QString::fromUtf8("正在计算阻抗图")} + notices);
}

void TestCalc::deadChannelIsPassedOver_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("channels");
    QTest::addColumn<QString>("dead"); // the channels that hold one count throughout
    QTest::addColumn<QString>("curves"); // the electric channels shown with a curve
    QTest::addColumn<QString>("stations"); // StationNum:SampleChannel of its stored curves, - for none
    QTest::addColumn<QStringList>("notices");
    const QString all = "Hx,Hy,E0,E1,E2";
    // Scalar mode with only Hy. With the 25 step given to the save, the rows expect stations 100,
    // 125 and 150.
    QTest::newRow("scalar, E0 line broken") << 0 << "Hy,E0,E1,E2" << "E0" << "E1,E2" << "100.0:- 125.0:0 150.0:0"
                                            << QStringList{flatNotice("E0", "Electrode")};
    QTest::newRow("vector, E1 dead") << 1 << all << "E1" << "E0,E2" << "100.0:0,2"
                                     << QStringList{flatNotice("E1", "Electrode")};
    // Hy pairs with both E0 and E2 in vector mode, so only E1 keeps a curve, stored as channel 1.
    QTest::newRow("vector, coil of E0 off") << 1 << all << "Hy" << "E1" << "100.0:1"
                                            << QStringList{flatNotice("Hy", "Coil-Hy", "E0、E2")};
    QTest::newRow("multipolarity, coil of E1 off") << 4 << all << "Hx" << "E0,E2" << "100.0:0 125.0:0 150.0:-"
                                                   << QStringList{flatNotice("Hx", "Coil-Hx", "E1")};
    QTest::newRow("every channel dead") << 1 << all << all << "" << "100.0:-"
                                        << QStringList{flatNotice("Hx", "Coil-Hx", "E1"),
                                                       flatNotice("Hy", "Coil-Hy", "E0、E2"),
                                                       flatNotice("E0", "Electrode"), flatNotice("E1", "Electrode"),
                                                       flatNotice("E2", "Electrode")};
}

// A run whose recording has a channel that measured nothing, with the real processing: the other
// channels keep their curves, the notice names the dead channel and its sensor, the run saves whole
// (in the scalar and multipolarity modes over its stations), and its stations recalculate to what
// they hold.
void TestCalc::deadChannelIsPassedOver()
{
    QFETCH(int, mode);
    QFETCH(QString, channels);
    QFETCH(QString, dead);
    QFETCH(QString, curves);
    QFETCH(QString, stations);
    QFETCH(QStringList, notices);
    f->tree->setImpedanceCalculator(nullptr);
    writeCalibrationTables();
    QSignalSpy noticeSpy(f->tree.get(), &DataModel_Index::snackMessage);
    QSignalSpy shown(f->tree.get(), &DataModel_Index::showProcessData);
    // The given blocks replace receive's made-up bytes, so the real processing sees paired series
    // with the dead channels flat.
    QVERIFY(f->record(RunFixture::task(mode, channels), 1, 100, pairedRecording(mode, channels, dead, 4000 * 10)));
    QVERIFY(!shown.isEmpty());
    QString withCurves;
    for (int e = 0; e < 3; ++e) {
        // Builds a string like "E0,E2" from the three curve arguments of the last emission that
        // are not empty.
        if (!shown.last().at(e).value<QVector<OneFreqImpedance>>().isEmpty())
            withCurves += (withCurves.isEmpty() ? "E" : ",E") + QString::number(e);
    }
    QCOMPARE(withCurves, curves);
    QCOMPARE(textsOf(noticeSpy), notices);

    StationSampleInfo record = f->station();
    QString reason;
    // Saves with a station step of 25. On failure, reason explains why and is printed with the
    // failed check.
    QVERIFY2(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{25, false}, 0, &reason), qPrintable(reason));
    // Gives "station:channels" per station in station order, with "-" for a station without any
    // curve.
    const QString stationCurves = "SELECT s.StationNum || ':' || ifnull((SELECT group_concat(p.SampleChannel) FROM "
                                  "Data_ProcessData p JOIN Data_SampleData d ON p.Data_SampleDataID = d.ID WHERE "
                                  "d.Data_StationID = s.ID), '-') FROM Data_Station s ORDER BY s.StationNum";
    // Newlines become spaces to match the row's form, for example "100.0:- 125.0:0 150.0:0".
    QCOMPARE(f->sql(stationCurves).replace('\n', ' '), stations);
    QCOMPARE(f->folderMismatch(), QString());

    const QString stored = f->sql(storedCurves);
    noticeSpy.clear();
    // One recalculation per station, counted by colons: "100.0:0 125.0:0 150.0:-" has three.
    for (int row = 0; row < stations.count(':'); ++row)
        recalculateThroughTheMenu(row);
    // Recalculating from the saved files gives back exactly the stored blobs.
    QCOMPARE(f->sql(storedCurves), stored);
    for (const char *failure : {"阻抗数量不符", "当前采样率阻抗图计算失败"})
        QVERIFY2(!textsOf(noticeSpy).contains(QString::fromUtf8(failure)), qPrintable(textsOf(noticeSpy).join(" | ")));
}

QTEST_MAIN(TestCalc)
#include "tst_calc.moc"
