// Times opening a project of 50 lines x 20 stations x 10 recordings (three curves of 40 points
// each) into the project tree, and closing it again.

#include "ProjectBuilder.h"
#include "bench/BenchRun.h"
#include "dialogs/Dialog_NewProject.h"
#include "projectdata/DataModel_Index.h"
#include "store/LibHORM.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const int lines = bench::sized(50, 2);
constexpr int stationsPerLine = 20;
constexpr int recordingsPerStation = 10;
constexpr int pointsPerCurve = 40;

// Each curve has pointsPerCurve points whose second field falls as 10000/(i+1), so 10000, 5000,
// 3333.3 for the first three. The channel shifts only the fourth field, which keeps the three
// curves distinct.
QVector<OneFreqImpedance> curve(int channel)
{
    QVector<OneFreqImpedance> points;
    for (int i = 0; i < pointsPerCurve; ++i)
        points.append({0.0, 10000.0 / (i + 1), 0.9, 100.0 + channel, 45.0, 100.0, 356.0 * i});
    return points;
}

// The whole project is written inside one transaction, and the run aborts if the file cannot be
// opened or the commit fails. Every recording gets the same three curves.
void fillProject(const QString &file)
{
    LibHORM store;
    if (!store.openSqlite(file))
        std::abort();
    ProjectBuilder builder(store);
    const QList<ChannelImpedance> curves{{0, curve(0)}, {1, curve(1)}, {2, curve(2)}};
    store.transaction();
    for (int l = 1; l <= lines; ++l) {
        Data_Line *line = builder.addLine(l);
        for (int s = 0; s < stationsPerLine; ++s) {
            // Station positions descend: s = 0 gives 20 × 25 = 500, and s = 19 gives 25.
            Data_Station *station = builder.addStation(line, (stationsPerLine - s) * 25.0);
            // Recording r gets 250 << (r % 5), so ten recordings cycle twice through 250, 500,
            // 1000, 2000 and 4000.
            for (int r = 0; r < recordingsPerStation; ++r)
                builder.addRecording(station, 250 << (r % 5))->addProcessData(curves);
        }
    }
    if (!store.commit())
        std::abort();
}

struct Project
{
    // dir must stay declared before file, since file is initialised from dir's path.
    QTemporaryDir dir;
    QString file = dir.filePath("Season.HMT");
    Dialog_NewProject dialog;
    DataModel_Index tree;

    // The database is filled before the tree is given the dialog and the folder.
    Project()
    {
        fillProject(file);
        tree.setNewProjectDialog(&dialog);
        tree.setProjectDir(dir.path());
    }

    void open()
    {
        auto store = std::make_unique<LibHORM>();
        // release() only stops the unique_ptr from deleting the store once loadProject has
        // succeeded. On failure the run aborts first.
        if (!store->openSqlite(file) || !tree.loadProject(store.get()))
            std::abort();
        store.release();
        // The whole tree is built: the last station of the last line holds every recording.
        QTreeWidgetItem *last = tree.topLevelItem(lines - 1);
        if (tree.topLevelItemCount() != lines || !last || last->childCount() != stationsPerLine
            || last->child(stationsPerLine - 1)->childCount() != recordingsPerStation)
            std::abort();
    }
};

// Made by the first benchmark that needs it; its widgets go before the application (main).
std::unique_ptr<Project> filled;

// Building lazily means the Project is made after QApplication exists in main.
Project &project()
{
    if (!filled)
        filled = std::make_unique<Project>();
    return *filled;
}

void BM_OpenProjectAndTree(benchmark::State &state)
{
    Project &p = project();
    for (auto _ : state) {
        p.open();
        // Only the open is timed. The close is still needed so that each open starts from an empty
        // tree.
        state.PauseTiming();
        p.tree.closeProject();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProjectAndTree)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::sized(3, 1))
    ->Repetitions(bench::sized(5, 1))
    ->DisplayAggregatesOnly(true);

void BM_CloseProject(benchmark::State &state)
{
    Project &p = project();
    for (auto _ : state) {
        // This mirrors the benchmark above: here the open is untimed and only closeProject is
        // measured.
        state.PauseTiming();
        p.open();
        state.ResumeTiming();
        p.tree.closeProject();
    }
}
BENCHMARK(BM_CloseProject)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::sized(3, 1))
    ->Repetitions(bench::sized(5, 1))
    ->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the widgets run without a display, unless the caller already
    // chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MedianReporter reporter;
    const bool ran = bench::runAll(argc, argv, reporter);
    // The Project's widgets must be destroyed while the QApplication still exists.
    filled.reset();
    const double open = reporter.at("BM_OpenProjectAndTree");
    const double close = reporter.at("BM_CloseProject");
    // With 50 lines the printed count is 50 × 20 × 10 = 10000 recordings. Nothing is printed
    // unless both figures are above zero.
    if (open > 0 && close > 0)
        std::printf("%d recordings: open and tree %.1f ms (target under 1000 ms), close %.1f ms\n",
                    lines * stationsPerLine * recordingsPerStation, open * 1e3, close * 1e3);
    return ran ? 0 : 1;
}
