#ifndef DATAMODEL_INDEX_H
#define DATAMODEL_INDEX_H

#include "common/GPSPosition.h"
#include "common/ProjectConfig.h"
#include "common/SampleInfo.h"
#include "common/StationNumAutoConfig.h"
#include "common/StationSampleInfo.h"
#include "projectdata/ChannelFileRegistry.h"
#include "projectdata/Data_Project.h"
#include "projectdata/ImpedanceCalculator.h"
#include "projectdata/ImpedanceTaskPool.h"
#include "projectdata/ProjectIdentity.h"
#include "projectdata/ProjectLock.h"
#include "projectdata/StoredRecordingIndex.h"
#include "projectdata/StoredRecordingReader.h"
#include "projectdata/StationOperations.h"
#include "projectdata/TempSampleList.h"

#include <QTreeWidget>

#include <functional>
#include <memory>

class Dialog_NewProject;
class FloatDataExporter;
class QMenu;
class StationFileRenamer;
class LibHORM;
class ProjectJournal;
class RunSaveJournal;
struct CopyFailure;
struct RunPiece;

// The project tree: lines, their stations and the stations' recordings of the open project, and
// the project folder. Items are tied to the stored entities by position: top-level row i is
// line i of the project, station row j under it station j of that line (ordered by number),
// recording row k recording k of that station. Used on the GUI thread only; impedance curves are
// computed on the global thread pool from copies and handed back to the GUI thread.
class DataModel_Index : public QTreeWidget
{
    Q_OBJECT

public:
    explicit DataModel_Index(QWidget *parent = nullptr);
    ~DataModel_Index() override;

    void setNewProjectDialog(Dialog_NewProject *dialog);
    void setProjectDir(const QString &dir);
    // Empty while no project directory is set.
    QString getProjectConfigFilePath();

    // What the operator is told of a read or write of the project file that failed while it was
    // opened: the system's error, and to try again once the medium answers.
    static QString mediumErrorText(const QString &error);
    // Opens the project of the store into the tree. On success the tree owns the store and holds
    // the project's lock until closeProject; on failure (another program holds the project, no
    // table, a database that is no project, a project already open) it keeps nothing and the
    // caller still owns the store. A save or rename that a crash cut off is undone first, under
    // the lock, and the operator told.
    bool loadProject(LibHORM *store);
    // Empties the tree, releases the entities and channel file objects, then deletes the store.
    void closeProject();
    // Why the open project cannot be changed (its medium cannot be written, or its database could
    // not be brought to this version's format): no run is saved, nothing renamed or recalculated.
    // Empty when it can, or when no project is open.
    QString writeRefusal() const;
    // True when the project has no line, or no project is open.
    bool isProjectEmpty();
    // What the station files say of every recording the project holds, in tree order; its read()
    // may run on any thread.
    StoredRecordingReader storedRecordingReader();
    // The lookup of every recording the project holds, as a read-back matches its groups: the
    // entities are walked here, each station's "config.ini" is read once on the thread pool, and
    // done receives the lookup on this thread, unless the project is closed first.
    void buildStoredRecordingIndex(std::function<void(const StoredRecordingIndex &)> done);

    HORM_CollectionItem<Data_Station> findStation(int lineRow, int stationRow, bool *found, int *lineName = nullptr);
    HORM_CollectionItem<Data_Station> findStationByNumber(int lineNumber, double stationNumber, bool *found);
    void selectItem(int lineRow, int stationRow, int recordingRow);

    // The station folder of a line and station number in the open project's data folder.
    QString stationFolder(int lineNum, double stationNum) const;
    // Appends the recording's row to its station's "config.ini" as row sampleDataNum; false when
    // the folders or the file cannot be made, read or written (error: the system's error), or the
    // file's next row has another number.
    bool writeStationConfigFile(int machineId, const QString &projectName, const SampleInfo &recording,
                                const GPSPosition &position, int sampleDataNum, QString *error = nullptr);

    // The station task text that starts a run on the instrument.
    QByteArray getStationConfigText(const StationSampleInfo &station, bool online, int existingGroups);

    // Temporary recordings of the station being sampled: one being filled block by block, and the
    // finished ones of the run. Files go to the running copy's temporary folder, appDirPath +
    // "/TempFile" unless set.
    void setTempFileDir(const QString &dir);
    // False, nothing written, when the block belongs to another recording or the folder cannot be made.
    bool saveTempChannelData(SampleInfo block, int groupIndex, const QString &channelName, const char *data,
                             unsigned length);
    // Writes exactly length bytes; false when the file cannot be opened or written whole.
    bool writeRawDataToFile(QFile *file, const char *data, unsigned length);
    void resetCurrentTempSample();
    // Drops the recording being received and deletes its files (its group did not arrive whole).
    void discardCurrentTempSample();
    void pushCurrentTempSample();
    void finishCurrentTempSample(int line, double station);
    void showTempSampleTimeSeries(int line, double station, int index);
    int getTempSampleCount(int machine, int line, double station);
    // Deletes the files of the listed recordings and empties list and current recording.
    void clearTempSampleData();
    QList<SampleInfo> getTempSamples() const;
    bool hasReadableTempFiles() const;
    const SampleInfo &getCurrentTempSample() const;

    // Impedance curves. The calculator is not owned; nullptr restores the built-in one.
    void setImpedanceCalculator(const ImpedanceCalculator *calculator);
    QString getInputCalibrationDir() const { return inputCalibrationDir; }
    // Computes on the calling thread; notices go out as snackMessage.
    bool calcSampleImpedance(SampleInfo &recording);
    void showTempSampleData(int line, double station, bool calculate);
    // source -1: merged curves of the temporary recordings; 1: those of the stored station.
    bool showStationProcessData(int line, double station, int source);
    static QVector<OneFreqImpedance> mergeTempImpedanceData(const QList<QVector<OneFreqImpedance>> &curves);
    bool reCalcSampleImpedance(int line, double station, int recordingIndex, SampleInfo *out);
    // Temporary recordings whose curves are still being computed; a save is refused meanwhile.
    int pendingCalculationCount() const;
    // Blocks until no calculation or temporary-file deletion of this tree runs; results of
    // calculations are delivered later (or dropped).
    void waitForCalculations();

    // Saves the temporary recordings of the run into the project, all or nothing, also across a
    // crash (see ProjectJournal). On false the store, the station files and every temporary file
    // are as before, and reason says why.
    bool saveStationTempSampleData(StationSampleInfo &record, StationNumAutoConfig step, int dropTasks,
                                   QString *reason = nullptr);
    // Why a run of the record (its tasks, line and station) could not be saved for a station
    // number the save would write; empty when every one names a folder of its own.
    QString runStationsRefusal(const StationSampleInfo &record, double step);
    // The stations a run of the record writes while it runs and waits for its save: a rename of
    // their line or of one of them is refused meanwhile. An empty record marks none.
    void markRecordedStations(const StationSampleInfo &record, double step);
    // A read-back saves into the project while it runs: renames, line conversions and
    // recalculations are refused meanwhile, anywhere in the project.
    void markReadBack(bool running);

    // Station and line numbers that a rename accepts.
    static constexpr int minimumNumber = -999999;
    static constexpr int maximumNumber = 999999;
    // Remembers the line, station and item at pos (view coordinates) for the menus; the menu to
    // open there, null on a recording.
    QMenu *rememberItemAt(const QPoint &pos);
    // Renames the remembered station or line: folder, channel files, "config.ini" and database row,
    // all or nothing. A station number may have a fraction, a line number may not. False, with the
    // operator told why, when nothing changed.
    bool renameLineOrStation(double newNumber);
    // Relabels every stored curve of the line's recordings as X direction; false when one had none.
    bool convertLineDirectionYToX(int lineRow);
    // Exports every channel file of the station as time and millivolt text into the project's
    // export folder (ProjectFolder::exportFolderPath).
    // False when nothing was started (no station, no recording, no folder, or an export still running).
    bool getStationFloatData(int lineRow, int stationRow);
    bool isExportRunning() const;

signals:
    void signalLoadProjectConfig(ProjectConfig config);
    void signalLoadLastLineStationNum(int line, double station);
    void signalModelChange();
    void signalSelectLine(int line);
    void signalSelectStation(int machineID, int line, double station);
    void showTimeSeries(SampleInfo info);
    void showProcessData(QVector<OneFreqImpedance> e0, QVector<OneFreqImpedance> e1, QVector<OneFreqImpedance> e2);
    void snackMessage(QString message);
    // The number of temporary recordings still being computed changed.
    void pendingCalculationsChanged(int count);
    // A finished temporary recording was listed, or the list was emptied.
    void tempSamplesChanged();
    // A line or station was renamed: the data views show files and numbers that no longer exist.
    void signalClearDataViews();
    // Every file of a floating-point export has been written.
    void floatDataExported();

public slots:
    void onDoubleClicked(const QModelIndex &index);
    // Recomputes and rewrites every recording of the station remembered by the tree.
    void reCalcStationImpedanceData();
    void onRightClicked(const QPoint &pos);
    void openRenameEditor();
    void convertDirectionYToX();
    void getStationRawDataToFloatData();

private:
    bool nameFitsFileSystem();
    bool lockProject();
    bool passesQuickCheck();
    static QString damagedFileText(const QString &cause);
    bool notInUse();
    static QString inUseText();
    void refuseUnreadable(const QString &reason);
    bool openTables();
    bool readTableNames(QStringList *tables);
    bool isNewProjectDatabase() const;
    bool readProjectHeader(ProjectConfig &config);
    bool createProjectRow(ProjectConfig &config);
    void restoreProjectConfigFile(const ProjectConfig &config);
    void refuseDatabase(const QString &reason) const;
    void recoverUnderLock();
    void recoverInterruptedChange();
    QString settleLeftChange();
    QString changeRefusal();
    bool fillTreeReadably();
    bool refusedForReadFailure();
    void emitLastLineStation();
    void reportReadFailure();
    static QString cutOffOnReadOnlyMedium();
    bool hotJournalLeft() const;
    void noteWhetherWritable();
    QStringList missingColumns() const;
    void tellReadOnlyOpening();
    QString unwritablePlaceText() const;
    bool takeIdentity();
    bool identityTaken();
    bool checkProjectFileAtPlace(QString *reason);
    QString placeRefusal() const;
    QString mediumSaveText(const QString &error) const;
    QString unlockableSaveText(const QString &error) const;
    QString inUseSaveText() const;
    QString mediumLostText() const;
    QString otherFileText(const QString &there) const;
    bool mediumWritable() const;
    bool reattachMedium(QString *reason);
    QTreeWidgetItem *lineItem(Data_Line *line, double &lastStation);
    QTreeWidgetItem *stationItem(int lineNum, Data_Station *station);
    Data_Project *projectRow();
    HORM_Collection<Data_Station> *stationsOfLine(int lineRow, int *lineName);
    void buildTreeItems(int &lastLine, double &lastStation);
    void reloadTree();

    QString tempFileDir() const;
    bool acceptTempBlock(const SampleInfo &block);
    bool isCurrentTempSample(int line, double station) const;
    void dropTempSamples();
    void removeTempFiles(const QList<SampleInfo> &recordings);

    const ImpedanceCalculator &calculator() const;
    ImpedanceCalculator::Input calculationInput(const SampleInfo &recording) const;
    bool applyImpedanceResult(SampleInfo &recording, const ImpedanceCalculator::Result &result);
    void onTempImpedanceDone(quint64 generation, quint64 id, int line, double station,
                             const ImpedanceCalculator::Result &result);
    bool showMergedTempCurves(int line, double station);
    bool showStoredStationCurves(int line, double station);
    bool emitStationCurves(Data_Station *station, QStringList *damaged = nullptr);
    void offerRecalculation(int line, double station, const QStringList &damaged);
    bool rebuildStoredSample(int line, double station, int recordingIndex, SampleInfo *out, int *rowId,
                             QString *damage);
    void startStationRecalculation(int line, double station);
    void applyStationRecalculation(quint64 generation, int line, double station, const QList<int> &rowIds,
                                   const QList<SampleInfo> &recordings,
                                   const QList<ImpedanceCalculator::Result> &results);
    void undoStationRecalculation(HORM_Collection<Data_SampleData> *rows);
    bool writeRecalculatedCurves(Data_SampleData *recording, SampleInfo info, bool *writeFailed);

    bool checkSaveable(const StationSampleInfo &record, QString *reason);
    bool saveTempSamplesToLine(StationSampleInfo &record, const QList<RunPiece> &pieces, QString *reason);
    bool prepareRun(const StationSampleInfo &record, const QList<RunPiece> &pieces, RunSaveJournal &journal,
                    QString *reason);
    bool saveSampleToStation(QTreeWidgetItem *lineItem, HORM_Collection<Data_Station> *stations, const RunPiece &piece,
                             const StationSampleInfo &record, RunSaveJournal &journal, QString *failure);
    QString journalWriteFailure() const;
    QString copyFailureText(const CopyFailure &failure) const;
    bool refuseSave(QString *reason, const QString &failure);
    Data_Project *projectWithId(const QString &projectId);
    Data_Line *findOrAddLine(Data_Project *project, int lineNum, QTreeWidgetItem **item);
    HORM_CollectionItem<Data_Station> findOrAddStation(QTreeWidgetItem *lineItem, HORM_Collection<Data_Station> *stations,
                                                       const RunPiece &piece, const StationSampleInfo &record,
                                                       QTreeWidgetItem **item);
    void askAboutUnsavedSamples(const QList<SampleInfo> &unsaved);

    // Checks made before an operation changes anything.
    bool checkPieceStations(const StationSampleInfo &record, const QList<RunPiece> &pieces, QString *reason);
    QString stationNumberRefusal(int line, double station, double leaving);
    QString sharedFolderRefusal(int line, double station, double leaving);
    QString stationRenameRefusal(int line, double oldNumber, double newNumber);
    QString lineRenameRefusal(Data_Line *line);
    HORM_Collection<Data_Station> *stationsOfLineNumber(int line);
    bool keepReadablePieces(QList<RunPiece> &pieces, QString *reason);
    QString tempFileRefusal(const QString &path) const;
    static QString tempFileMediumText(const QString &path, const QString &error);
    QString tempFilePath(const SampleInfo &block, const QString &channelName, int groupIndex) const;
    bool isListedTempFile(const QString &path) const;

    void initContextMenu();
    Data_Line *selectedLine(QTreeWidgetItem **item);
    bool refuseRename(QTreeWidgetItem *item, const QString &oldText, const QString &title, const QString &text);
    bool renameStation(Data_Line *line, double newNumber);
    bool renameLine(Data_Project *project, Data_Line *line, QTreeWidgetItem *item, int newNumber);
    bool refuseConversion(int lineName);
    void reportConversion(int lineName, int converted, const QStringList &withoutCurves);
    bool commitRename(HORM_BaseObject *row, StationFileRenamer &renamer, const QString &failure);
    bool beginRenameJournal(ProjectJournal &journal, HORM_BaseObject *row, StationFileRenamer &renamer, QString *error);
    void onFloatDataExported();

    LibHORM *store = nullptr;
    // Held from the opening of the project until it is closed (none on a read-only folder).
    ProjectLock projectLock;
    // See writeRefusal.
    QString readOnlyReason;
    // The opening already told that the project's place cannot be written.
    bool readOnlyTold = false;
    // A save failed because the project's medium went away or could not be written: the next
    // save opens the database again, when the file then there is the one opened.
    bool mediumLost = false;
    ProjectIdentity projectIdentity;
    HORM_Collection<Data_Project> *projectCollection = nullptr;
    Dialog_NewProject *newProjectDialog = nullptr;
    ChannelFileRegistry channelFiles;
    bool orderStationsByNumber = true;
    QString projectDir;
    QString dataDir;
    QString projectConfigFilePath;
    int selectedLineRow = -1;
    int selectedStationRow = -1;
    // The station whose curves the operator chose to see (double click, recalculation); 0: none.
    int chosenStationId = 0;
    QString inputCalibrationDir;
    int openedLastLine = -1;
    double openedLastStation = -1.0;

    QString tempDir;
    SampleInfo currentTempSample;
    TempSampleList tempSampleList;
    ChannelFileRegistry tempFiles;
    // Bumped whenever the results of running calculations no longer apply.
    quint64 tempGeneration = 0;
    quint64 projectGeneration = 0;
    ImpedanceCalculator defaultCalculator;
    const ImpedanceCalculator *injectedCalculator = nullptr;
    ImpedanceTaskPool taskPool;
    // Calculations, exports, renames, conversions and saves running on the stations.
    StationOperations operations;

    std::unique_ptr<QMenu> stationMenu;
    std::unique_ptr<QMenu> lineMenu;
    QTreeWidgetItem *clickedItem = nullptr;
    FloatDataExporter *floatExporter = nullptr;
    quint64 exportOperation = 0;
    QList<quint64> recordingOperations;
    quint64 readBackOperation = 0;
    QString exportPlace; // "线<line>点<station>" of the running export
    QString exportFolder;
};

#endif // DATAMODEL_INDEX_H
