/*
 * Converts raw channel files into text exports. start hands each Task to the pool, whose worker
 * runs exportChannel: it reads the channel file in blocks of little-endian 32-bit counts and
 * writes one "time,millivolts" line per sample through a WholeFileWriter that is committed only
 * after every line is in. Each worker posts its outcome through the pool to taskDone, which
 * tallies written, failed and short files and emits finished once the last task reports. remaining
 * serves both as the running flag and as the count of tasks yet to report.
 */
#include "projectdata/FloatDataExporter.h"

#include "common/CtrlParam.h"
#include "common/WholeFileWriter.h"
#include "projectdata/DiskSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr int countBytes = 4;
// At most 65536 samples (256 KiB) are read and turned to text per block, which bounds memory for
// long recordings.
constexpr qint64 samplesPerBlock = 65536;

QByteArray line(qint64 k, int sampleRate, qint32 count, double scale)
{
    // Time is the one-based sample number over the rate, so sample 1 at 1000 Hz gives "0.001",
    // padded to 10 characters.
    const QString time = QString::number(double(k) / sampleRate, 'g', 10).leftJustified(10, ' ');
    return (time + ',' + QString::number(count * scale, 'g', 10) + '\n').toLatin1();
}

// Why the output could not be written: a full disk is said with its figures.
QString writeFailure(const WholeFileWriter &output, const QString &folder)
{
    const QString reason = DiskSpace::failedWriteReason(folder);
    return reason.isEmpty() ? output.errorString() : reason;
}

} // namespace

FloatDataExporter::FloatDataExporter(QObject *parent)
    : QObject(parent)
{
}

FloatDataExporter::~FloatDataExporter()
{
    pool.waitForAll();
}

void FloatDataExporter::waitForTasks()
{
    pool.waitForAll();
}

FloatDataExporter::Task FloatDataExporter::task(const QString &channelFile, const QString &outputFolder,
                                                const CtrlParam &param)
{
    // Counts are widened to qint64, so the product of a high rate and a long duration cannot
    // overflow int.
    const qint64 seconds =
        qint64(param.SampleTimeHour) * 3600 + qint64(param.SampleTimeMinute) * 60 + param.SampleTimeSecond;
    return {channelFile, outputFolder, param.SampleRate, qint64(param.SampleRate) * seconds};
}

QString FloatDataExporter::outputPath(const QString &folder, const QString &channelFile)
{
    const QString name = QFileInfo(channelFile).fileName();
    const int dot = name.lastIndexOf('.');
    return folder + '/' + (dot < 0 ? name : name.left(dot)) + QStringLiteral("_FloatData.txt");
}

double FloatDataExporter::scale(int sampleRate)
{
    // Rates up to 10001 map the full signed 32-bit range onto 2500 mV, and higher rates map 2^23
    // onto 3000 mV.
    return sampleRate <= 10001 ? 2500.0 / 2147483647.0 : 3000.0 / 8388608.0;
}

qint64 FloatDataExporter::exportChannel(const Task &task, QString *error)
{
    const QString path = outputPath(task.outputFolder, task.channelFile);
    QString why;
    const qint64 lines = writeOutput(task, path, &why);
    if (lines > 0)
        return lines;
    // An earlier export of the channel must not pass for this one.
    QFile::remove(path);
    if (error)
        *error = why;
    return lines;
}

qint64 FloatDataExporter::writeOutput(const Task &task, const QString &path, QString *error)
{
    QFile input(task.channelFile);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = input.errorString();
        return -1;
    }
    // Checked after the input opens, so a missing channel file reports -1 ahead of a zero rate's
    // 0.
    if (task.samples <= 0 || task.sampleRate <= 0) {
        *error = tr("记录的采样率或采样时间为0");
        return 0;
    }
    WholeFileWriter output(path);
    if (!output.open()) {
        *error = writeFailure(output, task.outputFolder);
        return -1;
    }
    const qint64 lines = writeLines(task, input, output, error);
    // On -1 or 0 the writer is never committed.
    if (lines <= 0)
        return lines;
    if (output.commit())
        return lines;
    *error = writeFailure(output, task.outputFolder);
    return -1;
}

qint64 FloatDataExporter::writeLines(const Task &task, QFile &input, WholeFileWriter &output, QString *error)
{
    const double mv = scale(task.sampleRate);
    qint64 written = 0;
    while (written < task.samples) {
        // The last block asks only for what remains of the duration, so bytes past it are never
        // read.
        const QByteArray block = input.read(qMin(samplesPerBlock, task.samples - written) * countBytes);
        const qint64 counts = block.size() / countBytes;
        if (input.error() != QFileDevice::NoError) {
            *error = input.errorString();
            return -1;
        }
        // A channel file that ends early stops the loop with fewer samples than expected, which
        // taskDone reports as cut short.
        if (counts == 0)
            break;
        QByteArray text;
        for (qint64 i = 0; i < counts; ++i, ++written)
            text += line(written + 1, task.sampleRate, qFromLittleEndian<qint32>(block.constData() + i * countBytes), mv);
        if (!output.write(text)) {
            *error = writeFailure(output, task.outputFolder);
            return -1;
        }
    }
    // The reason is set only when nothing was written, since the caller treats 0 as a failure.
    if (written == 0)
        *error = tr("通道文件中没有采样");
    return written;
}

bool FloatDataExporter::start(const QList<Task> &tasks)
{
    if (isRunning() || tasks.isEmpty())
        return false;
    // Set before any task starts, so isRunning is true at once and an early finisher cannot count
    // remaining down to zero.
    remaining = tasks.size();
    written = 0;
    failed.clear();
    cutShort.clear();
    for (const Task &t : tasks) {
        // The task is captured by value, so each worker owns its copy of the paths.
        pool.start([this, t]() {
            QString error;
            const qint64 lines = exportChannel(t, &error);
            pool.post([this, t, lines, error]() { taskDone(t, lines, error); });
        });
    }
    return true;
}

// A file that got no sample is no export of its channel.
void FloatDataExporter::taskDone(const Task &task, qint64 lines, const QString &error)
{
    const QString name = QDir::toNativeSeparators(task.channelFile);
    if (lines <= 0)
        failed.append(tr("%1（%2）").arg(name, error));
    else
        ++written;
    if (lines > 0 && lines < task.samples)
        cutShort.append(tr("%1（%2个采样，应有%3个）").arg(name).arg(lines).arg(task.samples));
    // Tasks finish in any order; the lists are sorted only once the last one has reported.
    if (--remaining > 0)
        return;
    failed.sort();
    cutShort.sort();
    emit finished();
}
