// Reads one line of 200 stations (three groups each) back from the simulated instrument into a
// project of 1 and of 20 such lines, through the main window: the time per station and the
// window's longest stall, the largest gap between the ticks of a 10 ms timer on the window's
// thread. "held": the line is one the project holds already (every group is received and found
// held by its samples, nothing is stored), which leaves the transfer and the match against the
// project as the station's work; "new": the line is stored. The projects are filled through the
// program's own receive and save path with the instrument's own samples; the instrument runs on a
// thread of its own, so that the window's thread carries only the window.

#include "E2eFixture.h"
#include "NoticeLog.h"
#include "ProjectBuilder.h"
#include "ScriptedPrompt.h"
#include "WhenShown.h"
#include "bench/BenchRun.h"
#include "common/DiskSync.h"
#include "common/Global_Constants.h"
#include "common/Global_Variables.h"
#include "dialogs/Dialog_ExportData.h"
#include "dialogs/Dialog_NewProject.h"
#include "link/LibCom.h"
#include "mainwindow/MainWindow.h"
#include "projectdata/DataModel_Index.h"
#include "store/LibHORM.h"
#include "tools/simulator/AMTSimulator.h"
#include "tools/simulator/SimChannelData.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace {

const int stationsPerLine = bench::sized(200, 3);
const int seasonLines = bench::sized(20, 2);
const int rates[] = {4000, 1000, 500}; // one second each
constexpr int machineId = 1001;        // the simulator's
constexpr int newLine = 900;
const QString projectId = QStringLiteral("AMT_RB");
constexpr int tickMs = 10;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_readback: %s\n", what);
        std::abort();
    }
}

double stationNumber(int index)
{
    return (index + 1) * 10.0;
}

int startTime(int line, int station, int group)
{
    return 1700000000 + line * 100000 + station * 10 + group;
}

// A group of line, station (by index) and position as both the instrument and the project know it:
// every channel, vector mode (saved whole at its station).
SampleInfo group(int line, int station, int position)
{
    SampleInfo info;
    info.MachineID = machineId;
    info.LineNum = line;
    info.StationNum = stationNumber(station);
    info.WatchMachineMode = 1;
    info.SampleStartTime = startTime(line, station, position);
    info.inputs = {"Demo-IMFS-Coil", "Demo-IMFS-Coil", "Demo-Electrode", "Demo-Electrode", "Demo-Electrode"};
    CtrlParam &task = info.ctrlParam;
    task.HxChannelIsUse = task.HyChannelIsUse = task.E0ChannelIsUse = task.E1ChannelIsUse = task.E2ChannelIsUse = true;
    task.SampleRate = rates[position];
    task.SampleTimeSecond = 1;
    task.HGain = 40;
    task.EGain = 160;
    task.E0PoleDistance = task.E1PoleDistance = task.E2PoleDistance = 50;
    return info;
}

SimStoredGroup storedGroup(int line, int station, int position)
{
    const SampleInfo info = group(line, station, position);
    SimStoredGroup stored;
    stored.key = {projectId, line, int(info.StationNum)};
    stored.task.sampleRate = info.ctrlParam.SampleRate;
    stored.task.sampleTime = 1;
    stored.task.watchMode = 1;
    stored.blockBytes = qint64(info.ctrlParam.SampleRate) * 4;
    stored.startTime = info.SampleStartTime;
    for (const char *text : {"CH1ChannelIsUse=1", "CH2ChannelIsUse=1", "CH3ChannelIsUse=1", "CH4ChannelIsUse=1",
                             "CH5ChannelIsUse=1", "CH1InputNum=Demo-IMFS-Coil", "CH2InputNum=Demo-IMFS-Coil",
                             "CH3InputNum=Demo-Electrode", "CH4InputNum=Demo-Electrode", "CH5InputNum=Demo-Electrode",
                             "CH1Gain=257", "CH2Gain=257", "CH3Gain=1025", "CH4Gain=1025", "CH5Gain=1025",
                             "PoleDistance1=50", "PoleDistance2=50", "PoleDistance3=50"})
        stored.task.lines.append(text);
    stored.task.lines << "SampleRate=" + QByteArray::number(stored.task.sampleRate) << "SampleTime=1"
                      << "SampleStartTime=0" << "ElectrodeType=0" << "Chopper=0" << "WatchMachineMode=1";
    return stored;
}

// A season's project: lines 1 to `lines` of the stations, each station's three groups received
// block by block and saved as a run is. The waits for the disk are left out while it is filled.
class SeasonProject
{
public:
    explicit SeasonProject(int lines)
    {
        check(dir.isValid(), "no temporary folder");
        QDir().mkpath(folder());
        {
            LibHORM store;
            check(store.openSqlite(path()), "cannot make the database");
            ProjectBuilder builder(store);
            builder.project()->setProjectId(projectId);
            builder.project()->setProjectName("RB");
            builder.project()->updateRow();
        }
        Dialog_NewProject dialog;
        DataModel_Index tree;
        tree.setNewProjectDialog(&dialog);
        tree.setProjectDir(folder());
        tree.setTempFileDir(dir.path() + "/TempFile");
        auto store = std::make_unique<LibHORM>();
        check(store->openSqlite(path()) && tree.loadProject(store.get()), "cannot open the project");
        store.release();
        DiskSync::setEnabled(false);
        for (int line = 1; line <= lines; ++line) {
            for (int station = 0; station < stationsPerLine; ++station)
                saveStation(tree, line, station);
        }
        tree.waitForCalculations();
        tree.closeProject();
        DiskSync::setEnabled(true);
    }

    QString folder() const { return dir.path() + "/season"; }
    QString path() const { return folder() + "/season.HMT"; }

private:
    static void saveStation(DataModel_Index &tree, int line, int station)
    {
        StationSampleInfo record;
        record.MachineID = machineId;
        record.ProjectName = "RB";
        record.ProjectId = projectId;
        record.LineNum = line;
        record.StationNum = stationNumber(station);
        for (int position = 0; position < 3; ++position) {
            const SampleInfo block = group(line, station, position);
            SampleDataControlParam sent; // as the instrument sends the group
            sent.lineNum = line;
            sent.stationNum = int(block.StationNum);
            sent.dataIndexNum = position + 1;
            sent.dataLength = block.ctrlParam.SampleRate * 4;
            for (int channel = 0; channel < channelNameList.size(); ++channel) {
                const QByteArray samples = SimChannelData::samples(sent, channel);
                check(tree.saveTempChannelData(block, position + 1, channelNameList.at(channel), samples.constData(),
                                               unsigned(samples.size())),
                      "a block was not taken");
            }
            tree.finishCurrentTempSample(line, record.StationNum);
            record.sampleInfoList << block;
        }
        QString reason;
        check(tree.saveStationTempSampleData(record, StationNumAutoConfig(), 0, &reason), qPrintable(reason));
    }

    QTemporaryDir dir;
};

// The simulated instrument on a thread of its own, holding the line given and the project's
// line 1 as the project holds it.
class InstrumentThread : public QThread
{
public:
    InstrumentThread()
    {
        start();
        started.acquire();
        check(port != 0, "the simulator found no free ports");
    }
    ~InstrumentThread() override
    {
        quit();
        wait();
    }
    quint16 basePort() const { return port; }

protected:
    void run() override
    {
        AMTSimulator sim;
        sim.settings().byteExactSamples = true;
        SimStorage &storage = sim.storage();
        for (int line : {1, newLine}) {
            for (int station = 0; station < stationsPerLine; ++station) {
                for (int position = 0; position < 3; ++position)
                    storage.add(storedGroup(line, station, position));
            }
        }
        storage.setProjectConfig(projectId, "ProjectID=AMT_RB\r\nProjectName=RB\r\n");
        storage.setProjectName(projectId, "RB");
        port = sim.start(0) ? sim.basePort() : 0;
        started.release();
        exec();
        sim.stop();
    }

private:
    QSemaphore started;
    quint16 port = 0;
};

// The window connected to the instrument with the project open; the longest gap between ticks of
// its thread's timer while a read-back runs.
class ReadBackWindow
{
public:
    explicit ReadBackWindow(const QString &projectPath)
    {
        check(appDir.isValid() && E2eFixture::copyDemoCalibration(appDir.path())
                  && E2eFixture::writeSystemConfig(appDir.path() + "/systemConfig.ini", instrument.basePort()),
              "cannot fill the program's folder");
        appDirPath = appDir.path();
        MainWindow::setApplicationDirOverride(appDir.path());
        window = std::make_unique<MainWindow>();
        // Every notice of a read-back is logged, to be counted at its end.
        noticeLog.attach(window.get());
        window->setTimerIntervals(8000, 20000);
        window->openProject(projectPath);
        auto *com = window->findChild<LibCom *>();
        bool up = false;
        const QMetaObject::Connection connected =
            QObject::connect(com, &LibCom::AMTMachineNetWorkConnected, [&up] { up = true; });
        com->openControlCom({QStringLiteral("127.0.0.1"), instrument.basePort()});
        com->connectCom(COM_SELECT_CONTROL);
        check(E2eFixture::waitUntil([&up] { return up; }, 30000), "no control connection");
        QObject::disconnect(connected);
        window->refreshNetworkState();
        QObject::connect(&ticks, &QTimer::timeout, &ticks, [this] { longest = qMax(longest, sinceTick.restart()); });
        ticks.setTimerType(Qt::PreciseTimer);
    }

    // Reads the line back, from the choice in the dialog to the notice of success; the seconds it
    // took. The stalls count from the choice too, not the dialog's first showing.
    double readBack(int line)
    {
        noticeLog.clear();
        QElapsedTimer clock;
        actWhenShown<Dialog_ExportData>(window.get(), [this, line, &clock](Dialog_ExportData *dialog) {
            auto *lines = dialog->findChild<QComboBox *>("comboBox_SelectLine");
            lines->setCurrentIndex(lines->findText(QString::number(line)));
            dialog->findChild<QComboBox *>("comboBox_SelectStation")->setCurrentIndex(0);
            clock.start();
            longest = 0;
            sinceTick.start();
            ticks.start(tickMs);
            dialog->findChild<QPushButton *>("pushButton_ExportDara")->click();
        });
        window->onSlotExportDataAction();
        const bool done = E2eFixture::waitUntil(
            [&] { return noticeLog.notices().contains("数据导出成功！") || prompt.count() > 0; }, 3600 * 1000);
        ticks.stop();
        if (prompt.count() > 0)
            std::fprintf(stderr, "bench_readback: %s\n", qPrintable(prompt.last().text));
        check(done && prompt.count() == 0, "the read-back did not end with success");
        return clock.nsecsElapsed() * 1e-9;
    }

    double longestStallMs() const { return qMax<qint64>(0, longest - tickMs); }
    // The stations the last read-back found held whole.
    int heldStations() const
    {
        return noticeLog.notices().filter("无新增数据").size();
    }

private:
    ScriptedPrompt prompt;
    InstrumentThread instrument;
    QTemporaryDir appDir;
    std::unique_ptr<MainWindow> window;
    NoticeLog noticeLog;
    QTimer ticks;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
};

// Made once per size; a "new" read-back stores its line, so it runs after the "held" one.
std::map<int, std::unique_ptr<SeasonProject>> projects;

SeasonProject &project(int lines)
{
    std::unique_ptr<SeasonProject> &made = projects[lines];
    if (!made)
        made = std::make_unique<SeasonProject>(lines);
    return *made;
}

struct Figures
{
    double msPerStation = 0;
    double stallMs = 0;
};
std::map<std::pair<int, bool>, Figures> figures;

// Arguments: the project's lines, and 1 when the line read back is held already.
void BM_ReadBackLine(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const bool held = state.range(1) == 1;
    SeasonProject &season = project(lines);
    for (auto _ : state) {
        ReadBackWindow w(season.path());
        const double seconds = w.readBack(held ? 1 : newLine);
        check(w.heldStations() == (held ? stationsPerLine : 0), "the line was not found held, or found held when new");
        state.SetIterationTime(seconds);
        Figures &f = figures[{lines, held}];
        f.msPerStation = seconds * 1e3 / stationsPerLine;
        f.stallMs = w.longestStallMs();
        state.counters["ms_per_station"] = f.msPerStation;
        state.counters["longest_stall_ms"] = f.stallMs;
    }
}
BENCHMARK(BM_ReadBackLine)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({seasonLines, 1})
    ->Args({seasonLines, 0})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MedianReporter reporter;
    const bool ran = bench::runAll(argc, argv, reporter);
    projects.clear();
    for (const auto &entry : figures)
        std::printf("%d stations, 3 groups each, %s into a project of %d lines: %.1f ms per station, "
                    "window's longest stall %.0f ms\n",
                    stationsPerLine, entry.first.second ? "held" : "new", entry.first.first, entry.second.msPerStation,
                    entry.second.stallMs);
    return ran ? 0 : 1;
}
