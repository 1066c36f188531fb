// Selecting lines, stations and recordings by double click.
#include "projectdata/DataModel_Index.h"

#include "projectdata/StationNumberText.h"
#include "shell/OperatorPrompt.h"

namespace {

// A recording whose "config.ini" row gave it a rate and a duration.
bool hasReadableRow(const SampleInfo &info)
{
    // The duration is summed in seconds as 64-bit values, so 0 h 2 min 5 s gives 125; a row counts
    // as readable only when both this sum and the rate are above zero.
    const CtrlParam &c = info.ctrlParam;
    const qint64 seconds = qint64(c.SampleTimeHour) * 3600 + qint64(c.SampleTimeMinute) * 60 + c.SampleTimeSecond;
    return c.SampleRate > 0 && seconds > 0;
}

} // namespace

void DataModel_Index::onDoubleClicked(const QModelIndex &index)
{
    // Both remembered rows are cleared first, so an invalid index leaves no line or station
    // selected.
    selectedLineRow = -1;
    selectedStationRow = -1;
    if (!index.isValid())
        return;
    const QModelIndex parent = index.parent();
    // The depth of the index picks the level: a top-level row is a line, which toggles its
    // expansion and is selected as a whole.
    if (!parent.isValid()) {
        setExpanded(index, !isExpanded(index));
        selectedLineRow = index.row();
        selectItem(index.row(), -1, -1);
        return;
    }
    const QModelIndex grandparent = parent.parent();
    // The parent is top-level, so this is a station under the line in the parent's row.
    if (!grandparent.isValid()) {
        selectedLineRow = parent.row();
        selectedStationRow = index.row();
        selectItem(parent.row(), index.row(), -1);
        return;
    }
    // At the third level the index is a recording, so its grandparent is the line and its parent
    // the station.
    selectedLineRow = grandparent.row();
    selectedStationRow = parent.row();
    selectItem(grandparent.row(), parent.row(), index.row());
}

void DataModel_Index::selectItem(int lineRow, int stationRow, int recordingRow)
{
    bool found = false;
    int lineName = 0;
    // A station row of -1 means a line: findStation is called only to fill in the line's name for
    // the signal.
    if (stationRow == -1) {
        findStation(lineRow, -1, &found, &lineName);
        emit signalSelectLine(lineName);
        return;
    }
    HORM_CollectionItem<Data_Station> station = findStation(lineRow, stationRow, &found, &lineName);
    if (!found)
        return;
    // The station id is kept before the recordings are looked up, so it stays set even when the
    // station has none.
    chosenStationId = station.object->getID();
    HORM_Collection<Data_SampleData> *recordings = station.object->getREF_Data_SampleData();
    if (!recordings)
        return;
    // A station without recordings shows nothing, nor the curves of the station shown before.
    HORM_CollectionItem<Data_SampleData> recording = recordings->at(recordingRow == -1 ? 0 : recordingRow);
    if (recording.isNull()) {
        if (recordingRow == -1)
            emit showProcessData({}, {}, {});
        return;
    }
    const SampleInfo info = recording.object->getSampleInfo();
    if (!recording.object->rowDamage().isEmpty())
        emit snackMessage(recording.object->rowDamage());
    // A recording row was clicked: its time series is shown, and the warning numbers recordings
    // from 1 (row 0 is "第1条").
    if (recordingRow != -1) {
        emit showTimeSeries(info);
        if (!hasReadableRow(info))
            OperatorPrompt::warning(nullptr, tr("提示"),
                                    tr("线%1点%2第%3条记录（%4Hz）在config.ini中的行无法读取（采样率或采样时间缺失），"
                                       "无法显示时间序列。")
                                        .arg(lineName)
                                        .arg(StationNumberText::text(station.object->getStationNum()))
                                        .arg(recordingRow + 1)
                                        .arg(recording.object->getSampleRate()));
        return;
    }
    // A station was clicked: the first recording's info supplies the MachineID sent with the
    // station's selection.
    const double stationNum = station.object->getStationNum();
    showStationProcessData(lineName, stationNum, 1);
    emit signalSelectStation(info.MachineID, lineName, stationNum);
}
