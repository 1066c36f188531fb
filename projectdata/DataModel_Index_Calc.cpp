// Impedance curves of recordings, computed on the global thread pool and shown on the GUI thread.
#include "projectdata/DataModel_Index.h"

#include "common/Global_Variables.h"
#include "projectdata/DiskSpace.h"
#include "projectdata/ImpedanceCurve.h"
#include "projectdata/StationNumberText.h"
#include "shell/OperatorPrompt.h"
#include "store/LibHORM.h"

#include <QFile>
#include <memory>

namespace {

// The results of one station's recalculation as they come back, one task per recording.
struct StationRecalculation
{
    // Holds one slot per recording, in the order the recordings were rebuilt, so each task writes
    // its result to its own index whatever order the tasks finish in.
    QList<ImpedanceCalculator::Result> results;
    // The number of tasks that have not come back yet; the callback that brings it to zero writes
    // the station.
    int remaining = 0;
};

} // namespace

void DataModel_Index::setImpedanceCalculator(const ImpedanceCalculator *calculator)
{
    // Passing null brings back the default calculator. The pointer is captured by pool tasks, so
    // the calculator it names has to outlive any calculation started with it.
    injectedCalculator = calculator;
}

const ImpedanceCalculator &DataModel_Index::calculator() const
{
    // Without an injected calculator, the model's own default is used.
    return injectedCalculator ? *injectedCalculator : defaultCalculator;
}

ImpedanceCalculator::Input DataModel_Index::calculationInput(const SampleInfo &recording) const
{
    return ImpedanceCalculator::inputOf(recording, inputCalibrationDir, appDirPath);
}

int DataModel_Index::pendingCalculationCount() const
{
    // Counts the listed temporary recordings that were appended as pending and have not been
    // finished yet.
    return tempSampleList.pendingCount();
}

void DataModel_Index::waitForCalculations()
{
    // Blocks the calling thread until the tasks started on the pool have run.
    taskPool.waitForAll();
}

bool DataModel_Index::calcSampleImpedance(SampleInfo &recording)
{
    // Calculates on the calling thread, unlike the temporary and station paths, which hand the
    // work to the pool.
    return applyImpedanceResult(recording, calculator().calculate(calculationInput(recording)));
}

// The GUI-thread half of a calculation: notices, then the curves or the time series instead.
bool DataModel_Index::applyImpedanceResult(SampleInfo &recording, const ImpedanceCalculator::Result &result)
{
    // Notices are emitted whether or not any curves came out.
    for (const QString &notice : result.notices)
        emit snackMessage(notice);
    if (result.curves.isEmpty()) {
        // When nothing was measured, no failure message is shown; only the time series is.
        if (!result.nothingMeasured)
            emit snackMessage(tr("当前采样率阻抗图计算失败"));
        emit showTimeSeries(recording);
        // On failure, recording.impedance is left as it was.
        return false;
    }
    recording.impedance = result.curves;
    return true;
}

void DataModel_Index::showTempSampleData(int line, double station, bool calculate)
{
    // A call that does not name the current temporary recording does nothing.
    if (!isCurrentTempSample(line, station))
        return;
    if (!calculate) {
        // Without calculation, the recording is shown as a time series and listed as it is.
        emit showTimeSeries(currentTempSample);
        pushCurrentTempSample();
        return;
    }
    // The recording leaves the current slot at once, so the next group's blocks are taken.
    const ImpedanceCalculator::Input input = calculationInput(currentTempSample);
    // The input has to be built before resetCurrentTempSample clears the slot. The recording is
    // listed as pending, and its id finds it again later even if the list changes meanwhile.
    const quint64 id = tempSampleList.append(currentTempSample, true);
    resetCurrentTempSample();
    emit tempSamplesChanged();
    emit pendingCalculationsChanged(tempSampleList.pendingCount());
    // If tempGeneration changes before the result comes back, onTempImpedanceDone drops the
    // result.
    const quint64 generation = tempGeneration;
    const ImpedanceCalculator *calc = &calculator();
    taskPool.start([this, calc, input, generation, id, line, station]() {
        // Runs on the pool and touches only the prepared input and the calculator, not the model.
        const ImpedanceCalculator::Result result = calc->calculate(input);
        // The result goes back to the GUI thread, where the list and the signals are used.
        taskPool.post([this, generation, id, line, station, result]() {
            onTempImpedanceDone(generation, id, line, station, result);
        });
    });
}

void DataModel_Index::onTempImpedanceDone(quint64 generation, quint64 id, int line, double station,
                                          const ImpedanceCalculator::Result &result)
{
    const SampleInfo *entry = tempSampleList.find(id);
    // Drops a result from an older generation, or one whose entry has left the list.
    if (generation != tempGeneration || !entry)
        return;
    SampleInfo recording = *entry;
    // The entry is finished even when the calculation failed, so it stops counting as pending.
    applyImpedanceResult(recording, result);
    tempSampleList.finish(id, recording.impedance);
    emit pendingCalculationsChanged(tempSampleList.pendingCount());
    // Source -1 redraws the merged temporary curves of the station that was just calculated.
    showStationProcessData(line, station, -1);
}

bool DataModel_Index::showStationProcessData(int line, double station, int source)
{
    // -1 selects the temporary recordings and 1 the stored station; any other source shows nothing
    // and returns true.
    if (source == -1)
        return showMergedTempCurves(line, station);
    if (source == 1)
        return showStoredStationCurves(line, station);
    return true;
}

// The newest finished recording of each rate of the station counts.
bool DataModel_Index::showMergedTempCurves(int line, double station)
{
    // Clearing the chosen station means a stored recalculation that finishes later will not
    // replace this view.
    chosenStationId = 0;
    QList<QVector<OneFreqImpedance>> byChannel[3];
    QList<int> rates;
    // Walks from the newest entry back, and the rates list lets only the first match per rate
    // count. For example, with recordings at 24000, 2400 and again at 24000, the later 24000 and
    // the 2400 are merged.
    for (int i = tempSampleList.size() - 1; i >= 0; --i) {
        const SampleInfo &entry = tempSampleList.at(i);
        // A pending entry is skipped, so an older finished recording at that rate is used in its
        // place.
        if (tempSampleList.isPending(i) || entry.LineNum != line || entry.StationNum != station
            || rates.contains(entry.ctrlParam.SampleRate))
            continue;
        rates.append(entry.ctrlParam.SampleRate);
        for (const ChannelImpedance &curve : entry.impedance) {
            // Curves whose channel falls outside 0..2 are not shown.
            if (curve.channel >= 0 && curve.channel < 3)
                byChannel[curve.channel].append(curve.curve);
        }
    }
    // Emitted even when every channel is empty, which clears the view.
    emit showProcessData(mergeTempImpedanceData(byChannel[0]), mergeTempImpedanceData(byChannel[1]),
                         mergeTempImpedanceData(byChannel[2]));
    return true;
}

bool DataModel_Index::showStoredStationCurves(int line, double station)
{
    bool found = false;
    HORM_CollectionItem<Data_Station> item = findStationByNumber(line, station, &found);
    // No station, or a station with no recordings, gives false and shows nothing.
    if (!found)
        return false;
    HORM_Collection<Data_SampleData> *recordings = item.object->getREF_Data_SampleData();
    if (!recordings || recordings->count() == 0)
        return false;
    QStringList damaged;
    const bool shown = emitStationCurves(item.object, &damaged);
    // Damaged rows lead to a question to the operator. Stored rows that gave no curves at all
    // start a recalculation without asking.
    if (!damaged.isEmpty())
        offerRecalculation(line, station, damaged);
    else if (!shown)
        startStationRecalculation(line, station);
    return true;
}

// Emits the station's merged curves, also when all three are empty (the curves of another station
// are not left on show then); false when they are.
bool DataModel_Index::emitStationCurves(Data_Station *station, QStringList *damaged)
{
    QVector<OneFreqImpedance> e0, e1, e2;
    station->getProcessData(e0, e1, e2, damaged);
    emit showProcessData(e0, e1, e2);
    // Example: e0 empty, e1 with 20 points and e2 empty gives true.
    return !e0.isEmpty() || !e1.isEmpty() || !e2.isEmpty();
}

void DataModel_Index::offerRecalculation(int line, double station, const QStringList &damaged)
{
    const QString text = tr("线%1点%2存储的阻抗数据已损坏，未显示：\n%3\n\n是否重新计算该测点的阻抗数据？")
                             .arg(line)
                             .arg(StationNumberText::text(station), damaged.join(QLatin1Char('\n')));
    // The station is recalculated only when the operator answers yes.
    if (OperatorPrompt::question(nullptr, tr("提示"), text, DefaultAnswer::Yes))
        startStationRecalculation(line, station);
}

QVector<OneFreqImpedance> DataModel_Index::mergeTempImpedanceData(const QList<QVector<OneFreqImpedance>> &curves)
{
    return ImpedanceCurve::merge(curves);
}

// False past the last recording and for a recording whose "config.ini" row is damaged (damage
// then says why).
bool DataModel_Index::rebuildStoredSample(int line, double station, int recordingIndex, SampleInfo *out, int *rowId,
                                          QString *damage)
{
    bool found = false;
    HORM_CollectionItem<Data_Station> item = findStationByNumber(line, station, &found);
    HORM_Collection<Data_SampleData> *recordings = found ? item.object->getREF_Data_SampleData() : nullptr;
    // These false returns leave damage untouched, which tells a caller that the end was reached
    // and no row is damaged.
    if (!recordings || recordings->count() == 0 || !out)
        return false;
    // An index past the last recording gives a null item; this is how the rebuild loop in
    // startStationRecalculation stops.
    HORM_CollectionItem<Data_SampleData> recording = recordings->at(recordingIndex);
    if (recording.isNull())
        return false;
    *out = recording.object->getSampleInfo();
    *damage = recording.object->rowDamage();
    // *out has already been overwritten here, but without line and station.
    if (!damage->isEmpty())
        return false;
    // Line and station come from the arguments, not from the stored sample info.
    out->LineNum = line;
    out->StationNum = station;
    if (rowId)
        *rowId = recording.object->getID();
    return true;
}

bool DataModel_Index::reCalcSampleImpedance(int line, double station, int recordingIndex, SampleInfo *out)
{
    QString damage;
    if (rebuildStoredSample(line, station, recordingIndex, out, nullptr, &damage))
        return calcSampleImpedance(*out);
    // A false return with empty damage shows no message.
    if (!damage.isEmpty())
        emit snackMessage(damage);
    return false;
}

void DataModel_Index::reCalcStationImpedanceData()
{
    bool found = false;
    int lineName = 0;
    HORM_CollectionItem<Data_Station> station = findStation(selectedLineRow, selectedStationRow, &found, &lineName);
    if (!found) {
        // With no station found, only this message is shown and nothing is calculated.
        emit snackMessage(tr("正在计算阻抗图"));
        return;
    }
    // Records the station so that applyStationRecalculation shows its result once the calculation
    // ends.
    chosenStationId = station.object->getID();
    startStationRecalculation(lineName, station.object->getStationNum());
}

// Rebuilds the station's recordings here, computes them on the pool, one task per recording, and
// writes the curves back here once all have come back.
void DataModel_Index::startStationRecalculation(int line, double station)
{
    // A nonempty changeRefusal stops the recalculation before anything runs.
    QString refusal = changeRefusal();
    if (!refusal.isEmpty()) {
        OperatorPrompt::warning(nullptr, tr("提示"), refusal);
        return;
    }
    // Returns 0, with the reason in refusal, when another operation holds the station. Every later
    // exit has to end this operation.
    const quint64 operation = operations.begin(StationOperations::Calculation, line, station, &refusal);
    if (!operation) {
        emit snackMessage(refusal);
        return;
    }
    emit snackMessage(tr("正在计算阻抗图"));
    QList<int> rowIds;
    QList<SampleInfo> recordings;
    // Rebuilds recordings 0, 1, 2 and so on until a rebuild fails without damage, which marks the
    // end.
    for (int e = 0;; ++e) {
        SampleInfo info;
        int rowId = 0;
        QString damage;
        if (!rebuildStoredSample(line, station, e, &info, &rowId, &damage)) {
            // One damaged recording stops the whole station before any task starts.
            if (damage.isEmpty())
                break;
            // The stored curves stay as they are.
            operations.end(operation);
            emit snackMessage(damage);
            return;
        }
        rowIds.append(rowId);
        recordings.append(info);
    }
    // A project change before the results come back makes applyStationRecalculation write nothing.
    const quint64 generation = projectGeneration;
    // With no recordings, the apply step still runs at once, with empty results.
    if (recordings.isEmpty()) {
        operations.end(operation);
        applyStationRecalculation(generation, line, station, rowIds, recordings, {});
        return;
    }
    // Shared by all the posted callbacks; the shared pointer keeps it alive until the last of them
    // has run.
    auto state = std::make_shared<StationRecalculation>();
    for (int e = 0; e < recordings.size(); ++e)
        state->results.append(ImpedanceCalculator::Result());
    state->remaining = recordings.size();
    const ImpedanceCalculator *calc = &calculator();
    for (int e = 0; e < recordings.size(); ++e) {
        const ImpedanceCalculator::Input input = calculationInput(recordings.at(e));
        // Each task copies its own e and input, together with state, rowIds, recordings, operation
        // and generation.
        taskPool.start([=]() {
            const ImpedanceCalculator::Result result = calc->calculate(input);
            taskPool.post([=]() {
                state->results[e] = result;
                // Example: with three recordings, remaining goes 3, 2, 1, 0, and only the third
                // callback to arrive goes on.
                if (--state->remaining > 0)
                    return;
                // The operation ends before writing, in every outcome of the apply step.
                operations.end(operation);
                applyStationRecalculation(generation, line, station, rowIds, recordings, state->results);
            });
        });
    }
}

// The curves of every recording are written in one transaction: a write that fails or a count
// that does not match leaves the station's stored curves as they were. The result is shown only
// while the station is the one chosen in the tree.
void DataModel_Index::applyStationRecalculation(quint64 generation, int line, double station, const QList<int> &rowIds,
                                                const QList<SampleInfo> &recordings,
                                                const QList<ImpedanceCalculator::Result> &results)
{
    bool found = false;
    HORM_CollectionItem<Data_Station> item = findStationByNumber(line, station, &found);
    // A stale generation or a station that has since been removed means nothing is written or
    // shown.
    if (generation != projectGeneration || !found)
        return;
    HORM_Collection<Data_SampleData> *rows = item.object->getREF_Data_SampleData();
    // A transaction that cannot start counts as a write failure, and the loop is skipped.
    bool writeFailed = !store->transaction();
    bool complete = !writeFailed;
    for (int e = 0; rows && e < recordings.size() && complete; ++e) {
        HORM_CollectionItem<Data_SampleData> row = rows->at(e);
        SampleInfo info = recordings.at(e);
        // Stops at a row whose id no longer matches the one recorded at rebuild time, or at a
        // result that gave no curves.
        if (row.isNull() || row.object->getID() != rowIds.at(e) || !applyImpedanceResult(info, results.at(e)))
            break;
        // False with writeFailed still unset means the curve count did not match.
        complete = writeRecalculatedCurves(row.object, info, &writeFailed);
    }
    const bool committed = complete && store->commit();
    // Taken before undoing, for the warning text.
    const QString why = store->engineError();
    if (!committed) {
        // A complete run whose commit failed is a write failure; an incomplete run keeps the flag
        // the write set.
        writeFailed = writeFailed || complete;
        // Rollback and reload keep the in-memory curves the same as the stored ones.
        undoStationRecalculation(rows);
    }
    // Compared with chosenStationId, which reCalcStationImpedanceData sets and
    // showMergedTempCurves clears.
    const bool chosen = item.object->getID() == chosenStationId;
    if (writeFailed) {
        OperatorPrompt::warning(nullptr, tr("提示"),
                                tr("线%1点%2重新计算的阻抗图无法写入工程数据库，没有保存任何结果，存储的阻抗图保持原样：\n%3")
                                    .arg(line)
                                    .arg(StationNumberText::text(station), DiskSpace::withReason(why, projectDir)));
        // Shows the kept curves again when this station is on show.
        if (chosen)
            emitStationCurves(item.object);
        return;
    }
    // A count mismatch was already reported by a message, so nothing is shown again.
    if (!complete || !chosen)
        return;
    emitStationCurves(item.object);
    emit signalSelectStation(0, line, station);
}

void DataModel_Index::undoStationRecalculation(HORM_Collection<Data_SampleData> *rows)
{
    store->rollback();
    // Every row is reloaded, not only the ones written before the failure.
    for (int e = 0; rows && e < rows->count(); ++e) {
        if (!rows->at(e).isNull())
            rows->at(e).object->reloadProcessData();
    }
}

// Rewrites the recording's curve rows in order and stores the curves beyond them as new rows;
// false, nothing written, when fewer curves came out than rows are stored, and false with
// writeFailed set when a write fails. Curves the line's conversion relabelled as X direction
// stay so: a row stored as channel 0 whose curve comes out under another channel was converted.
bool DataModel_Index::writeRecalculatedCurves(Data_SampleData *recording, SampleInfo info, bool *writeFailed)
{
    // In modes 0 and 4 the first curve is always stored as channel 0.
    if ((info.WatchMachineMode == 0 || info.WatchMachineMode == 4) && !info.impedance.isEmpty())
        info.impedance[0].channel = 0;
    HORM_Collection<Data_ProcessData> *rows = recording->getREF_Data_ProcessData();
    const int stored = rows ? rows->count() : 0;
    // Returns false with nothing written and writeFailed untouched, so the caller treats it as
    // incomplete, not as a failed write.
    if (info.impedance.size() < stored) {
        emit snackMessage(QStringLiteral("阻抗数量不符"));
        return false;
    }
    bool converted = false;
    for (int i = 0; i < stored; ++i) {
        HORM_CollectionItem<Data_ProcessData> row = rows->at(i);
        // Example: a row stored as channel 0 whose new curve at that index has channel 1 marks the
        // recording as converted, and every curve in 0..2 is then stored as 0.
        converted = converted || (!row.isNull() && row.object->getSampleChannel() == 0 && info.impedance.at(i).channel != 0);
    }
    for (ChannelImpedance &curve : info.impedance)
        curve.channel = converted && curve.channel >= 0 && curve.channel <= 2 ? 0 : curve.channel;
    for (int i = 0; i < stored; ++i) {
        HORM_CollectionItem<Data_ProcessData> row = rows->at(i);
        // The curve at a null row's index is skipped; it is not added as a new row.
        if (row.isNull())
            continue;
        row.object->setSampleChannel(info.impedance.at(i).channel);
        row.object->setData_Impedance(ImpedanceCurve::encode(info.impedance.at(i).curve));
        // The first update that fails stops the write; earlier updates in the transaction are
        // undone by the caller's rollback.
        if (!row.object->updateRow()) {
            *writeFailed = true;
            return false;
        }
    }
    // The curves past the stored count become new rows.
    const QList<ChannelImpedance> added = info.impedance.mid(stored);
    // The recording row itself is updated even when no curves were added.
    if ((!added.isEmpty() && !recording->addProcessData(added)) || !recording->updateRow()) {
        *writeFailed = true;
        return false;
    }
    return true;
}
