#include "RunFixture.h"
#include "TestFiles.h"

#include "common/CtrlParam.h"
#include "projectdata/FloatDataExporter.h"

#include <QMenu>
#include <QtEndian>
#include <QtTest>

namespace {

// Packs each value as four little-endian bytes in order, so {1, -1} gives 01 00 00 00 FF FF FF FF;
// the exporter reads one sample per four bytes.
QByteArray counts(const QVector<qint32> &values)
{
    QByteArray bytes(values.size() * 4, '\0');
    for (int i = 0; i < values.size(); ++i)
        qToLittleEndian<qint32>(values.at(i), bytes.data() + i * 4);
    return bytes;
}

// An exporter setting of only rate and seconds; their product caps the lines of an export, e.g.
// 250 Hz × 1 s allows at most 250.
CtrlParam duration(int rate, int seconds)
{
    CtrlParam param;
    param.SampleRate = rate;
    param.SampleTimeSecond = seconds;
    return param;
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// stem.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void linesAndTimes_data();
    void linesAndTimes();
    void stationExport();
    void lostChannelFileIsNamed();
    void recordingWithoutItsConfigRowIsRefused();
    void filesWithoutSamplesAreFailures_data();
    void filesWithoutSamplesAreFailures();
    void menuAfterAFailedSaveActsOnNoStation();

private:
    // Line 5, station 100: recordings at 4000 Hz and 2000 Hz, each with Hx and E0.
    static void saveTwoRecordings(RunFixture &f);

private:
    // One folder for every row of values and linesAndTimes; each row writes its channel under the
    // same name, so the output read back must be the one that row wrote over the last.
    QTemporaryDir dir;
};

void TestExport::values_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint32>("count");
    QTest::addColumn<QByteArray>("line");
    // The time is that of the first sample, 1/4000 s, padded to ten characters; 2147483647 counts
    // give 2500 once printed to ten significant digits.
    QTest::newRow("full scale at 4000 Hz") << 4000 << 2147483647 << QByteArray("0.00025   ,2500\n");
    QTest::newRow("negative at 4000 Hz") << 4000 << -2147483647 << QByteArray("0.00025   ,-2500\n");
    // A time longer than ten characters is not cut.
    QTest::newRow("one count at 10001 Hz") << 10001 << 1 << QByteArray("9.9990001e-05,1.164153219e-06\n");
    // Taken together the rows show the scale changing with the rate: up to 10001 Hz a count is
    // 2500/2^31 (1 count gives 1.164153219e-06), from 10002 Hz it is 3000/2^23, so 2^23 counts
    // give 3000.
    QTest::newRow("2^23 at 57800 Hz") << 57800 << 8388608 << QByteArray("1.730103806e-05,3000\n");
    QTest::newRow("one count at 10002 Hz") << 10002 << 1 << QByteArray("9.9980004e-05,0.0003576278687\n");
}

void TestExport::values()
{
    QFETCH(int, rate);
    QFETCH(qint32, count);
    QFETCH(QByteArray, line);
    const QString channel = dir.filePath("L1_S2_Hx.ats");
    QVERIFY(TestFiles::write(channel, counts({count})));
    // A one-second task at the row's rate; the return value is the number of lines written, here
    // the single sample.
    QCOMPARE(FloatDataExporter::exportChannel(FloatDataExporter::task(channel, dir.path(), duration(rate, 1))), 1);
    // The output lands in the given folder, named as the channel with .ats replaced by
    // _FloatData.txt.
    QCOMPARE(TestFiles::read(dir.filePath("L1_S2_Hx_FloatData.txt")), line);
}

void TestExport::linesAndTimes_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<int>("lines");
    QTest::newRow("exactly one second") << 250 << QByteArray() << 250;
    // 300 samples against 250 Hz × 1 s: only the first 250 are exported.
    QTest::newRow("longer file") << 300 << QByteArray() << 250;
    // The two trailing bytes are not a whole sample and are dropped, leaving 100 lines.
    QTest::newRow("short file with a torn sample") << 100 << QByteArray("\x01\x02", 2) << 100;
    QTest::newRow("empty file") << 0 << QByteArray() << 0;
}

void TestExport::linesAndTimes()
{
    QFETCH(int, samples);
    QFETCH(QByteArray, extra);
    QFETCH(int, lines);
    // Only the final .ats is stripped; the dot in a.b stays in the output name a.b_FloatData.txt.
    const QString channel = dir.filePath("a.b.ats");
    QVERIFY(TestFiles::write(channel, counts(QVector<qint32>(samples, 0)) + extra));
    QCOMPARE(FloatDataExporter::exportChannel(FloatDataExporter::task(channel, dir.path(), duration(250, 1))),
             qint64(lines));
    // No sample, no output.
    QCOMPARE(QFileInfo::exists(dir.filePath("a.b_FloatData.txt")), lines > 0);
    if (lines == 0)
        return;
    const QList<QByteArray> rows = TestFiles::read(dir.filePath("a.b_FloatData.txt")).split('\n');
    // Every line ends with a newline, so splitting leaves one empty piece after the last line.
    QCOMPARE(rows.size(), lines + 1);
    QVERIFY(rows.last().isEmpty());
    // Sample times start at 1/rate, not 0: the first at 250 Hz is 0.004, padded to ten characters.
    QCOMPARE(rows.first(), QByteArray("0.004     ,0"));
    // The last line's time is lines/250 s, e.g. 100 samples end at 0.4 and 250 at 1.
    QCOMPARE(rows.at(lines - 1), (QString::number(lines / 250.0, 'g', 10).leftJustified(10) + ",0").toLatin1());
}

// Through the station menu: the files go to the project's export folder, which the box names,
// and stay there after the project is closed; channel files shorter than the recording's duration
// are named as such.
void TestExport::stationExport()
{
    RunFixture f;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0"), 1));
    StationSampleInfo record = f.station();
    QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    // Drops the prompts of the recording and the save so the counts below begin with the export.
    f.prompt.asked.clear();
    QSignalSpy done(f.tree.get(), &DataModel_Index::floatDataExported);

    // Only one station is saved, so index 1 is refused.
    QVERIFY(!f.tree->getStationFloatData(0, 1));
    QAction *exportAction = f.menuAction(f.stationItem(0), QString::fromUtf8("导出浮点数"));
    QVERIFY(exportAction);
    exportAction->trigger();
    // The export runs in the background: the trigger returns while it runs, and another request
    // for the station is refused until it ends.
    QVERIFY(f.tree->isExportRunning());
    QVERIFY(!f.tree->getStationFloatData(0, 0));
    QCOMPARE(f.prompt.count(), 1);
    // The signal comes once all files are written; by then the result has been shown as the second
    // prompt.
    QVERIFY(done.wait(10000));
    QVERIFY(!f.tree->isExportRunning());
    QCOMPARE(f.prompt.count(), 2);
    const QString folder = QDir::toNativeSeparators(f.exportDir());
    const QString station = f.dataDir() + "/Line 5/Station 100/";
    const QString hx = "123_Vector_Line5_Station100_Hx_4000Hz";
    const QString e0 = "123_Vector_Line5_Station100_E0_4000Hz";
    // The recorded files hold a few samples, not the task's ten seconds: one line per sample.
    QCOMPARE(f.prompt.last().kind, PromptRequest::Warning);
    const QString nativeStation = QDir::toNativeSeparators(station);
    // Short files are listed E0 before Hx, each with its sample count against 4000 Hz × 10 s =
    // 40000.
    QCOMPARE(f.prompt.last().text,
             QString::fromUtf8("线5点100浮点数据已经导出！\n共写出2个文件，保存在：\n%1\n\n"
                               "以下2个通道文件比记录的采样时间短，只导出了其中的采样：\n"
                               "%2.ats（15个采样，应有40000个）\n%3.ats（3个采样，应有40000个）")
                 .arg(folder, nativeStation + e0, nativeStation + hx));
    for (const QString &name : {hx, e0}) {
        const QByteArray text = TestFiles::read(f.exportDir() + "/" + name + "_FloatData.txt");
        // Each output has one line per four-byte sample of its channel file.
        QCOMPARE(text.count('\n'), TestFiles::read(station + name + ".ats").size() / 4);
        QVERIFY(text.startsWith("0.00025   ,"));
    }

    // Files of the recording's full duration: no word of short files.
    for (const QString &name : {hx, e0})
        QVERIFY(TestFiles::write(station + name + ".ats", counts(QVector<qint32>(40000, 7))));
    // The same action, triggered again, exports the files now holding all 40000 samples.
    exportAction->trigger();
    QVERIFY(done.wait(10000));
    QCOMPARE(f.prompt.last().kind, PromptRequest::Information);
    QCOMPARE(f.prompt.last().text,
             QString::fromUtf8("线5点100浮点数据已经导出！\n共写出2个文件，保存在：\n%1").arg(folder));
    const QStringList exported{e0 + "_FloatData.txt", hx + "_FloatData.txt"};
    // Sorted by name, E0 before Hx; nothing else lands in the export folder.
    QCOMPARE(QDir(f.exportDir()).entryList(QDir::Files), exported);
    // No output is left in the temporary folder.
    QVERIFY(QDir(f.tempDir()).entryList({"*_FloatData.txt"}).isEmpty());

    f.tree->closeProject();
    f.tree->clearTempSampleData();
    // The exported file stays whole after the project is closed and its temporary samples cleared.
    QCOMPARE(TestFiles::read(f.exportDir() + "/" + hx + "_FloatData.txt").count('\n'), 40000);
}

// Both recordings go into one station, and config.ini gets a row for each, the 2000 Hz one last.
void TestExport::saveTwoRecordings(RunFixture &f)
{
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0"), 1));
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0", 2000), 2));
    StationSampleInfo record = f.station();
    QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
}

// A channel file gone from the station folder: the others are written, the lost one is named.
void TestExport::lostChannelFileIsNamed()
{
    RunFixture f;
    saveTwoRecordings(f);
    QSignalSpy done(f.tree.get(), &DataModel_Index::floatDataExported);
    // The file goes after the save, so the project still names it.
    QVERIFY(QFile::remove(f.dataDir() + "/Line 5/Station 100/123_Vector_Line5_Station100_E0_2000Hz.ats"));
    QVERIFY(f.tree->getStationFloatData(0, 0));
    QVERIFY(done.wait(10000));
    const QString text = f.prompt.last().text;
    // Three of the four channel files are written and the missing one is named in the result.
    QVERIFY2(text.contains(QString::fromUtf8("写出3个文件")) && text.contains("E0_2000Hz.ats"), qPrintable(text));
    QVERIFY(!QFileInfo::exists(f.exportDir() + "/123_Vector_Line5_Station100_E0_2000Hz_FloatData.txt"));
}

// A recording whose "config.ini" row is missing names no file: nothing is exported.
void TestExport::recordingWithoutItsConfigRowIsRefused()
{
    RunFixture f;
    saveTwoRecordings(f);
    const QString station = f.dataDir() + "/Line 5/Station 100/";
    QStringList rows = QString::fromUtf8(TestFiles::read(station + "config.ini")).split("\r\n", QString::SkipEmptyParts);
    // Drops the last row, the 2000 Hz recording's; SkipEmptyParts keeps the trailing CRLF from
    // leaving an empty row to remove instead.
    rows.removeLast();
    QVERIFY(TestFiles::write(station + "config.ini", (rows.join("\r\n") + "\r\n").toUtf8()));
    QVERIFY(f.reopen());
    // The whole export is refused before any file is written, and the prompt names config.ini and
    // the recording.
    QVERIFY(!f.tree->getStationFloatData(0, 0));
    const QString text = f.prompt.count() > 0 ? f.prompt.last().text : QString();
    QVERIFY2(text.contains("config.ini") && text.contains("2000Hz"), qPrintable(text));
    // A recording without a row would give an empty stem; no output of that name appears.
    QVERIFY(!QFileInfo::exists(f.exportDir() + "/_FloatData.txt"));
    QVERIFY(!f.tree->isExportRunning());
}

void TestExport::filesWithoutSamplesAreFailures_data()
{
    // What is done to the 2000 Hz recording (the second row of config.ini); the channels of its
    // files that cannot be exported.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("failed");
    QTest::addColumn<int>("written");
    // Rate 0 or a negative rate leaves both 2000 Hz channels without samples, so only the two 4000
    // Hz files are written.
    QTest::newRow("rate 0") << "rate 0" << QStringList{"Hx", "E0"} << 2;
    QTest::newRow("negative rate") << "rate -2000" << QStringList{"Hx", "E0"} << 2;
    QTest::newRow("duration 0") << "duration 0时0分0秒" << QStringList{"Hx", "E0"} << 2;
    QTest::newRow("negative duration") << "duration 0时0分-10秒" << QStringList{"Hx", "E0"} << 2;
    // The cells after it move up one place: the row names no Hx file any more.
    QTest::newRow("duration cell missing") << "drop duration" << QStringList{"E0"} << 2;
    // Only E0's file is empty; Hx at 2000 Hz is still written, making three.
    QTest::newRow("empty channel file") << "empty E0" << QStringList{"E0"} << 3;
    // A config.ini saved in GBK is still read: all four files are written and none fails.
    QTest::newRow("saved as GBK") << "GBK" << QStringList{} << 4;
}

// A channel file that gets no sample is named as failed, never counted as written.
void TestExport::filesWithoutSamplesAreFailures()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, failed);
    QFETCH(int, written);
    RunFixture f;
    saveTwoRecordings(f);
    const QString station = f.dataDir() + "/Line 5/Station 100/";
    const QString config = station + "config.ini";
    QStringList lines = QString::fromUtf8(TestFiles::read(config)).split("\r\n");
    // Row 4 of the split text is the 2000 Hz recording's; simplified collapses its runs of spaces
    // so that each cell is one list entry.
    QStringList cells = lines.at(4).simplified().split(' ');
    // In that row, cell 16 holds the rate and cell 17 the duration.
    constexpr int rateCell = 16;
    constexpr int durationCell = 17;
    if (damage.startsWith("rate "))
        cells[rateCell] = damage.mid(5);
    else if (damage.startsWith("duration "))
        cells[durationCell] = damage.mid(9);
    else if (damage == "drop duration")
        cells.removeAt(durationCell);
    else if (damage == "empty E0")
        QVERIFY(TestFiles::write(station + "123_Vector_Line5_Station100_E0_2000Hz.ats", QByteArray()));
    // The row is rejoined with four spaces in every case, the cases that change no cell included.
    lines[4] = cells.join("    ");
    const QString text = lines.join("\r\n");
    QVERIFY(TestFiles::write(config, damage == "GBK" ? TestFiles::gbk(text) : text.toUtf8()));
    // Reopening makes the project read the changed config.ini.
    QVERIFY(f.reopen());
    QSignalSpy done(f.tree.get(), &DataModel_Index::floatDataExported);

    QVERIFY(f.tree->getStationFloatData(0, 0));
    QVERIFY(done.wait(10000));
    const QString message = f.prompt.last().text;
    // The files recorded are shorter than the recording's duration: they are named after the failures.
    const QString failures = message.section(QString::fromUtf8("比记录的采样时间短"), 0, 0);
    // The unfinished wording appears exactly when some channel failed.
    QCOMPARE(message.contains(QString::fromUtf8("导出未完成")), !failed.isEmpty());
    QVERIFY2(message.contains(QString::fromUtf8("写出%1个文件").arg(written)), qPrintable(message));
    for (const QString &channel : {"Hx", "E0"}) {
        const QString name = QString("123_Vector_Line5_Station100_%1_2000Hz").arg(channel);
        QCOMPARE(failures.contains(name + ".ats"), failed.contains(channel));
        // With the duration cell dropped, Hx at 2000 Hz is neither exported nor named as failed.
        const bool exported = !failed.contains(channel) && (channel != "Hx" || damage != "drop duration");
        QCOMPARE(QFileInfo(f.exportDir() + "/" + name + "_FloatData.txt").size() > 0, exported);
    }
}

// The tree lists stations as they were saved; a failed save reloads it in order. The station menu
// remembered before then exports no station, never the one now in its row.
void TestExport::menuAfterAFailedSaveActsOnNoStation()
{
    RunFixture f;
    // Saved in the order 100, 200, 150, and the tree lists them in that order.
    for (double station : {100.0, 200.0, 150.0}) {
        QVERIFY(f.record(RunFixture::task(1, "Hx,E0"), 1, station));
        StationSampleInfo record = f.station(station);
        QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    }
    f.tree->resize(400, 400);
    f.tree->show();
    f.tree->expandAll();
    QTreeWidgetItem *station150 = f.tree->topLevelItem(0)->child(2);
    QCOMPARE(station150->text(0), QString("150"));
    // The menu is built for station 150's row and kept for later use.
    QMenu *menu = f.tree->rememberItemAt(f.tree->visualItemRect(station150).center());
    QVERIFY(menu);

    QVERIFY(f.record(RunFixture::task(1, "Hx,E0"), 1, 300));
    // A folder at config.ini's path makes writing that file fail, so the save of station 300
    // fails.
    QVERIFY(QDir().mkpath(f.dataDir() + "/Line 5/Station 300/config.ini")); // cannot be written
    StationSampleInfo failing = f.station(300);
    QVERIFY(!f.tree->saveStationTempSampleData(failing, StationNumAutoConfig{}, 0));
    // The failed save reloads the tree in order, so row 2 now holds 200, not 150.
    QCOMPARE(f.tree->topLevelItem(0)->child(2)->text(0), QString("200"));

    f.prompt.asked.clear();
    QAction *exportAction = menu->actions().first();
    QCOMPARE(exportAction->text(), QString::fromUtf8("导出浮点数"));
    // The kept action exports nothing: no export starts, no prompt is shown and no file is
    // written.
    exportAction->trigger();
    QVERIFY(!f.tree->isExportRunning());
    QCOMPARE(f.prompt.count(), 0);
    QVERIFY(QDir(f.exportDir()).entryList({"*_FloatData.txt"}).isEmpty());
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
