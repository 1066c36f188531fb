/*
 * Times turning one page of 262144 samples on five channels, first in Form_TimeSeriesGraph by
 * moving its scroll bar, then in a PlotMatrix of plain QwtPlotCurves that are handed each page's
 * samples directly, as a reference. Both read the same five little-endian 32-bit channel files,
 * which recording() writes into a temporary folder once, on first use, before any timing starts.
 * main runs both offscreen and prints their medians when both have figures.
 */
#include "bench/BenchRun.h"
#include "views/Form_TimeSeriesGraph.h"
#include "views/PlotMatrix.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtEndian>
#include <QtMath>
#include <cstdio>
#include <memory>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <vector>

namespace {

const int pageSamples = 262144;
const int sampleRate = 4000;
// Integer division: 1048576 / 4000 gives 262 seconds, so each channel holds 4000 * 262 = 1,048,000
// samples.
const int seconds = 4 * pageSamples / sampleRate; // four pages and a bit
const int channelCount = 5;
const QStringList channelNames = {"Hx", "Hy", "E0", "E1", "E2"};

// Five channel files of noisy sines, written once for all benchmarks.
class Recording
{
public:
    Recording()
    {
        const int total = sampleRate * seconds;
        for (int channel = 0; channel < channelCount; ++channel) {
            auto file = std::make_unique<QFile>(dir.filePath(QString("B_%1.ats").arg(channelNames.at(channel))));
            QByteArray bytes(total * 4, Qt::Uninitialized);
            for (int k = 0; k < total; ++k) {
                // A sine of up to 4e8 plus a sawtooth of up to 999 * 2e5 stays under 6e8, inside
                // qint32's range, so the cast never wraps; each channel's sine has its own rate.
                const double wave = qSin(k * 0.001 * (channel + 1)) * 4.0e8 + ((qint64(k) * 7919) % 1000) * 2.0e5;
                qToLittleEndian<qint32>(qint32(wave), bytes.data() + 4 * k);
            }
            // A file that fails to open is still kept in the list, empty.
            if (file->open(QIODevice::WriteOnly)) {
                file->write(bytes);
                file->close();
            }
            files.push_back(std::move(file));
        }
    }

    QList<QFile *> list() const
    {
        QList<QFile *> result;
        for (const auto &file : files)
            result << file.get();
        return result;
    }

    int totalSamples() const { return sampleRate * seconds; }

private:
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QFile>> files;
};

Recording &recording()
{
    // Built on the first call and kept for the program's run; main calls it before benchmarking,
    // so writing the files is never timed.
    static Recording instance;
    return instance;
}

// The next page's first sample, wrapping round at the end of the recording.
int nextPage(int first)
{
    first += pageSamples;
    // With 1,048,000 samples the firsts visited are 262144, 524288, then 0 again, because 786432 +
    // 262144 would pass the end; a page never runs past the recording.
    return first + pageSamples > recording().totalSamples() ? 0 : first;
}

void BM_ViewPageFlip(benchmark::State &state)
{
    Form_TimeSeriesGraph view;
    view.resize(1200, 680);
    view.show();
    view.setTimeSeriesData(sampleRate, seconds, 0, recording().list(), pageSamples, false, 0, 2500, -2500);
    // Lets the first layout and paint happen before timing starts.
    QApplication::processEvents();
    auto *scrollBar = view.findChild<QScrollBar *>();
    int first = 0;
    for (auto _ : state) {
        first = nextPage(first);
        // The view's first scroll bar takes the page's first sample as its value; processEvents
        // then lets the view react and repaint inside the timed loop.
        scrollBar->setValue(first);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ViewPageFlip)->Unit(benchmark::kMillisecond)->Repetitions(bench::sized(5, 1))->DisplayAggregatesOnly(true);

QVector<double> readWindow(QFile *file, int first)
{
    QVector<double> values(pageSamples);
    // A QFile of its own, so the shared files' positions and open state are left alone. A failed
    // open or seek returns a page of zeros, and a short read leaves the tail zero.
    QFile own(file->fileName());
    if (!own.open(QIODevice::ReadOnly) || !own.seek(qint64(first) * 4))
        return values;
    const QByteArray bytes = own.read(qint64(pageSamples) * 4);
    const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
    for (int k = 0; k < bytes.size() / 4; ++k)
        values[k] = qFromLittleEndian<qint32>(raw + 4 * k) * (2500.0 / 2147483647.0);
    return values;
}

// Reference: the same grid and page with plain curves that hand every point to the painter.
void BM_PlainCurvePageFlip(benchmark::State &state)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new PlotMatrix(channelCount, 1);
    layout->addWidget(grid);
    std::vector<QwtPlotCurve *> curves;
    for (int row = 0; row < channelCount; ++row) {
        curves.push_back(new QwtPlotCurve);
        curves.back()->setPen(Qt::blue, 0, Qt::SolidLine);
        curves.back()->attach(grid->cellPlot(row, 0));
    }
    window.resize(1200, 680);
    window.show();
    QApplication::processEvents();
    const QList<QFile *> files = recording().list();
    QVector<double> x(pageSamples);
    int first = 0;
    for (auto _ : state) {
        first = nextPage(first);
        for (int k = 0; k < pageSamples; ++k)
            x[k] = double(first + k) / sampleRate;
        for (int row = 0; row < channelCount; ++row) {
            QwtPlot *plot = grid->cellPlot(row, 0);
            curves[row]->setSamples(x, readWindow(files.at(row), first));
            plot->setAxisScale(QwtPlot::xBottom, x.first(), x.last());
            plot->replot();
        }
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PlainCurvePageFlip)->Unit(benchmark::kMillisecond)->Repetitions(bench::sized(5, 1))->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, which reads it to choose its platform, so no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    recording();
    MedianReporter reporter;
    const bool ran = bench::runAll(argc, argv, reporter);
    const double view = reporter.at("BM_ViewPageFlip");
    const double plain = reporter.at("BM_PlainCurvePageFlip");
    // Skipped when either benchmark reported no positive figure, for example when it was filtered
    // out.
    if (view > 0 && plain > 0)
        std::printf("Page flip, 5 x %d samples at 1200 x 680 (median CPU time): view %.1f ms (target 50 ms), "
                    "plain curves %.1f ms\n",
                    pageSamples, view * 1e3, plain * 1e3);
    return ran ? 0 : 1;
}
