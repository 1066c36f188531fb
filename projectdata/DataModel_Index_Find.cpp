// Finding the stored entities behind tree positions and numbers.
#include "projectdata/DataModel_Index.h"

Data_Project *DataModel_Index::projectRow()
{
    if (!projectCollection)
        return nullptr;
    HORM_CollectionItem<Data_Project> item = projectCollection->at(0);
    return item.isNull() ? nullptr : item.object;
}

bool DataModel_Index::isProjectEmpty()
{
    Data_Project *project = projectRow();
    HORM_Collection<Data_Line> *lines = project ? project->getREF_Data_Line() : nullptr;
    return !lines || lines->count() == 0;
}

StoredRecordingReader DataModel_Index::storedRecordingReader()
{
    StoredRecordingReader reader;
    Data_Project *project = projectRow();
    HORM_Collection<Data_Line> *lines = project ? project->getREF_Data_Line() : nullptr;
    for (int i = 0; lines && i < lines->count(); ++i) {
        Data_Line *line = lines->at(i).object;
        HORM_Collection<Data_Station> *stations = line ? line->getREF_Data_Station() : nullptr;
        for (int j = 0; stations && j < stations->count(); ++j) {
            Data_Station *station = stations->at(j).object;
            HORM_Collection<Data_SampleData> *recordings = station ? station->getREF_Data_SampleData() : nullptr;
            for (int k = 0; recordings && k < recordings->count(); ++k) {
                const Data_SampleData *recording = recordings->at(k).object;
                if (recording && recording->hasSampleFolder())
                    reader.add(stationFolder(line->getLineName(), station->getStationNum()), line->getLineName(),
                               station->getStationNum(), recording->getSampleDataNum(),
                               recording->getSampleStartTime());
            }
        }
    }
    return reader;
}

// The entities are walked here, in memory; only the files are read on the pool. The read-back
// matches against the project as the database has it: a change left unsettled is settled first,
// or, when it cannot be now, refuses the read-back's first save.
void DataModel_Index::buildStoredRecordingIndex(std::function<void(const StoredRecordingIndex &)> done)
{
    changeRefusal();
    const StoredRecordingReader reader = storedRecordingReader();
    const quint64 generation = projectGeneration;
    taskPool.start([this, reader, generation, done]() {
        StoredRecordingIndex index;
        index.add(reader.read());
        taskPool.post([this, generation, index, done]() {
            if (generation == projectGeneration)
                done(index);
        });
    });
}

// The stations of the line at the row, setting lineName when given; null when there is none.
HORM_Collection<Data_Station> *DataModel_Index::stationsOfLine(int lineRow, int *lineName)
{
    Data_Project *project = projectRow();
    HORM_Collection<Data_Line> *lines = project ? project->getREF_Data_Line() : nullptr;
    if (!lines || lineRow < 0 || lineRow >= lines->count())
        return nullptr;
    HORM_CollectionItem<Data_Line> line = lines->at(lineRow);
    if (line.isNull())
        return nullptr;
    if (lineName)
        *lineName = line.object->getLineName();
    return line.object->getREF_Data_Station();
}

HORM_CollectionItem<Data_Station> DataModel_Index::findStation(int lineRow, int stationRow, bool *found, int *lineName)
{
    *found = false;
    if (lineRow == -1 && stationRow == -1)
        return {};
    HORM_Collection<Data_Station> *stations = stationsOfLine(lineRow, lineName);
    if (!stations || stationRow < 0 || stationRow >= stations->count())
        return {};
    HORM_CollectionItem<Data_Station> station = stations->at(stationRow);
    *found = !station.isNull();
    return station;
}

// The stations of the first line with the number; null when there is none.
HORM_Collection<Data_Station> *DataModel_Index::stationsOfLineNumber(int lineNumber)
{
    Data_Project *project = projectRow();
    HORM_Collection<Data_Line> *lines = project ? project->getREF_Data_Line() : nullptr;
    for (int i = 0; lines && i < lines->count(); ++i) {
        HORM_CollectionItem<Data_Line> line = lines->at(i);
        if (!line.isNull() && line.object->getLineName() == lineNumber)
            return line.object->getREF_Data_Station();
    }
    return nullptr;
}

// Station numbers are compared exactly: 112.5 is not station 112.
HORM_CollectionItem<Data_Station> DataModel_Index::findStationByNumber(int lineNumber, double stationNumber, bool *found)
{
    *found = false;
    HORM_Collection<Data_Station> *stations = stationsOfLineNumber(lineNumber);
    for (int j = 0; stations && j < stations->count(); ++j) {
        HORM_CollectionItem<Data_Station> station = stations->at(j);
        if (!station.isNull() && station.object->getStationNum() == stationNumber) {
            *found = true;
            return station;
        }
    }
    return {};
}
