// The end of the program with nobody there to answer (a shutdown, a logout, Ctrl+C, the display
// server gone), and the run it may leave unsaved.
#include "mainwindow/MainWindow.h"

#include "mainwindow/UnsavedRunRecord.h"
#include "projectdata/DataModel_Index.h"
#include "shell/OperatorPrompt.h"
#include "shell/TerminationSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <utility>

// A signal that came while the window was being built (its boxes closed unanswered) closes it as
// soon as the event loop runs.
void MainWindow::followTerminationSignals()
{
    TerminationSignals *termination = TerminationSignals::instance();
    connect(termination, &TerminationSignals::received, this, &MainWindow::closeUnattended);
    if (termination->wasReceived())
        QTimer::singleShot(0, this, &MainWindow::closeUnattended);
}

// The slot under way (one whose box the signal closed, a save, a read-back's station) ends first:
// closing the window ends every event loop once it has returned. The temporary folder is emptied
// only after that, as the close button empties it, unless a run waits for its save: the next
// start tells of that run.
void MainWindow::closeUnattended()
{
    if (std::exchange(closingUnattended, true))
        return;
    saveSystemConfig();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!hasUnsavedRun())
            tempFolder->emptyOwnAndAbandoned();
    });
    closeConfirmed = true;
    close();
}

// Only file work: no box can be shown and no event loop runs again. The temporary folder stays
// as it is.
void MainWindow::closeOnLostDisplay()
{
    OperatorPrompt::stopAsking();
    closingUnattended = true;
    saveSystemConfig();
    dataModelIndex->closeProject();
}

// The groups of a real run received and not yet saved are on the disk as long as the run lasts
// and waits for its save. Only the record this window wrote is removed here: one left by a
// program that ended goes once it has been told.
void MainWindow::updateUnsavedRunRecord()
{
    if (!dataModelIndex)
        return;
    const RunPhase::Phase phase = runPhase.phase();
    const QList<SampleInfo> groups = dataModelIndex->getTempSamples();
    const bool ofRun = phase == RunPhase::Sampling || phase == RunPhase::SaveChoice;
    const int count = ofRun ? groups.size() : 0;
    if (count == recordedUnsavedGroups)
        return;
    recordedUnsavedGroups = count;
    if (count == 0) {
        UnsavedRunRecord::remove(tempFolder->path());
        return;
    }
    UnsavedRunRecord::Run run;
    run.projectFile = projectFilePath;
    run.lineNum = groups.first().LineNum;
    run.stationNum = groups.first().StationNum;
    run.stationStep = stationNumAutoConfig.StationNumAutoStepSize;
    for (const SampleInfo &group : groups)
        run.groups.append(
            {group.ctrlParam.SampleRate, group.SampleStartTime, group.WatchMachineMode, channelsOf(group.ctrlParam)});
    QString error;
    if (!UnsavedRunRecord::write(tempFolder->path(), run, &error))
        qWarning().noquote() << "the record of the unsaved run could not be written into" << tempFolder->path()
                             << ":" << error;
}

// A run that a program started from this folder left unsaved is told at the next start, before
// anything of it is deleted. A box closed unanswered by a shutdown told nothing, and a record the
// medium failed to read told only that: the record stays for the next start.
void MainWindow::tellUnsavedRuns()
{
    tempFolder->visitOwnAndAbandoned([](const QString &folder) {
        if (!UnsavedRunRecord::isIn(folder))
            return;
        const UnsavedRunRecord::Run run = UnsavedRunRecord::read(folder);
        if (!run.readable())
            qWarning().noquote() << "the record of a run left unsaved in" << folder << "cannot be read:"
                                 << (run.readFailed() ? run.readFailure : run.fault);
        OperatorPrompt::warning(nullptr, tr("提醒"), UnsavedRunRecord::notice(run, folder));
        if (!run.readFailed() && !OperatorPrompt::stoppedAsking())
            UnsavedRunRecord::remove(folder);
    });
}
