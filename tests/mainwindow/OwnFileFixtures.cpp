/*
 * Sets the global appDirPath to a fresh "app" folder inside a temporary folder and restores the
 * previous value on destruction. The free functions give the settings text a session leaves,
 * recordings on disk, matching run records, and counts of prompt boxes.
 */
#include "OwnFileFixtures.h"

#include "TestFiles.h"

#include "common/Global_Variables.h"

#include <QDir>

AppRoot::AppRoot()
    : previous(appDirPath)
{
    // The folder is created before the global is switched to it.
    QDir().mkpath(app() + "/InputCalibration");
    appDirPath = app();
}

AppRoot::~AppRoot()
{
    appDirPath = previous;
}

QByteArray sessionSettings()
{
    return "[General]\nRecentOpenProjectPath1=\nRecentOpenProjectPath10=\nRecentOpenProjectPath2=\n"
           "RecentOpenProjectPath3=\nRecentOpenProjectPath4=\nRecentOpenProjectPath5=\nRecentOpenProjectPath6=\n"
           "RecentOpenProjectPath7=\nRecentOpenProjectPath8=\nRecentOpenProjectPath9=\n\n[SystemConfig]\nE0InputNum=E0\nE1InputNum=E1\nE2InputNum=E2\n"
           "HxInputNum=Hx\nHyInputNum=Hy\nIPAddress=127.0.0.1\nPortNumber=8010\nSampleOnLineSelect=1\n"
           "StationNumAutoEnable=false\nStationNumAutoStepSize=25\nWatchMachineMode=Scalar\n";
}

bool wholeSettings(const QByteArray &text, const QByteArray &step)
{
    // Every key=value line except the StationNumAuto and RecentOpen keys must appear whole,
    // newline included. After that only the step is checked, for example
    // "StationNumAutoStepSize=25".
    for (const QByteArray &line : sessionSettings().split('\n')) {
        if (line.contains('=') && !line.startsWith("StationNumAuto") && !line.startsWith("RecentOpen")
            && !text.contains(line + '\n'))
            return false;
    }
    return text.contains("StationNumAutoStepSize=" + step + '\n');
}

bool recordingsIn(const QString &folder, int groups)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 1; i <= groups; ++i) {
        // Files are numbered _1 to _groups, and each holds "1234".
        if (!TestFiles::write(folder + QString("/123_Scalar_Line5_Station100_E0_4000Hz_%1.ats").arg(i), "1234"))
            return false;
    }
    return true;
}

UnsavedRunRecord::Run runOf(int groups)
{
    UnsavedRunRecord::Run run;
    run.projectFile = "/survey/P1/P1.HMT";
    run.lineNum = 5;
    run.stationNum = 100;
    run.stationStep = 25;
    // Start times follow one another by a second, from 1700000000.
    for (int i = 0; i < groups; ++i)
        run.groups.append({4000, 1700000000 + i, 0, {true, false, true, false, false}});
    return run;
}

int told(const ScriptedPrompt &prompt, const QString &text)
{
    int count = 0;
    // Counts boxes, not occurrences: a box holding the text twice counts once.
    for (const PromptRequest &request : prompt.asked)
        count += request.text.contains(text) ? 1 : 0;
    return count;
}
