/*
 * Builds the steps that the main window's end-to-end tests share. It makes project databases
 * together with the configuration file the instrument is sent, and it builds task parameters. It
 * clicks the window's tool buttons and fills in the read-back dialog, and it reads what landed in
 * the project database. Every project comes from one builder that opens an SQLite store, sets the
 * project's ID and name, optionally adds one line and station, and then writes the config beside
 * the store. Dialog steps register their handler through actWhenShown before clicking the button
 * that opens the dialog.
 */
#include "E2eSteps.h"

#include "ConnectedWindow.h"
#include "E2eFixture.h"
#include "ProjectBuilder.h"

#include "common/AMTMessageIds.h"
#include "dialogs/Dialog_ExportData.h"
#include "link/LibCom.h"
#include "mainwindow/MainWindow.h"
#include "projectdata/DataModel_Index.h"
#include "projectdata/ProjectFolder.h"
#include "store/LibHORM.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace e2e {

namespace {

// The folder is always "<root>/survey", so two calls under the same root end up on the same ".HMT"
// path.
QString makeSurvey(const QString &root, int line, double station, const QString &projectId, const QString &name)
{
    const QString folder = root + "/survey";
    QDir().mkpath(folder);
    const QString path = folder + "/survey.HMT";
    LibHORM store;
    store.openSqlite(path);
    ProjectBuilder builder(store);
    builder.project()->setProjectId(projectId);
    builder.project()->setProjectName(name);
    builder.project()->updateRow();
    // A line of 0 or below adds nothing, so makeProjectWithId's projects start with no line or
    // station.
    if (line > 0)
        builder.addStation(builder.addLine(line), station);
    // Written after updateRow, so the config carries the ID and name just set.
    ProjectFolder::writeProjectConfigFile(folder + "/projectConfig.ini", builder.project()->getProjectConfig());
    return path;
}

} // namespace

QString makeProject(const QString &root, int line, double station)
{
    return makeSurvey(root, line, station, projectId, QStringLiteral("survey"));
}

QString makeProjectWithId(const QString &root, const QString &projectId, const QString &name)
{
    // An empty name falls back to the ID: makeProjectWithId(root, "P7") names the project "P7".
    return makeSurvey(root, 0, 0, projectId, name.isEmpty() ? projectId : name);
}

CtrlParam task(int rate, int seconds, int gain)
{
    CtrlParam p;
    p.HxChannelIsUse = p.HyChannelIsUse = true;
    p.E0ChannelIsUse = p.E1ChannelIsUse = true;
    p.EGain = gain;
    p.HGain = gain;
    p.E0PoleDistance = p.E1PoleDistance = p.E2PoleDistance = 100;
    p.SampleRate = rate;
    p.SampleTimeSecond = seconds;
    return p;
}

QToolButton *button(MainWindow &window, const char *name)
{
    return window.findChild<QToolButton *>(name);
}

QString taskField(const QByteArray &text, const QString &key)
{
    // The first matching line wins, which is why a per-group field yields the first group's value.
    // The '=' appended to the key keeps "Sample" from matching "SampleRate=". For example,
    // "SampleRate=4000\r" gives "4000" once trimmed.
    for (const QString &line : QString::fromUtf8(text).split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1).trimmed();
    }
    // A key that is absent gives a null string.
    return QString();
}

void readBack(MainWindow &window, const QString &line, const QString &station)
{
    // The handler is in place before the click at the end of this function, because the dialog may
    // be shown while that click is still being handled. An entry findText does not find selects
    // -1, which leaves the box empty.
    actWhenShown<Dialog_ExportData>(&window, [line, station](Dialog_ExportData *dialog) {
        auto *lines = dialog->findChild<QComboBox *>("comboBox_SelectLine");
        lines->setCurrentIndex(lines->findText(line));
        auto *stations = dialog->findChild<QComboBox *>("comboBox_SelectStation");
        stations->setCurrentIndex(stations->findText(station));
        dialog->findChild<QPushButton *>("pushButton_ExportDara")->click();
    });
    button(window, "tbtnExportData")->click();
}

bool connectWithProject(MainWindow &window, const QString &projectPath, int pollMs)
{
    window.setTimerIntervals(pollMs, 2000);
    QCoreApplication::processEvents(); // the tool-bar states start
    window.openProject(projectPath);
    // The spy exists before the connect click, so a confirmation emitted while the click is
    // handled is still counted.
    QSignalSpy configured(window.findChild<LibCom *>(), &LibCom::AMTMachineProjectConfigSuccess);
    button(window, "tbtnConnectNetwork")->click();
    // False when the confirmation has not come within 10 s.
    return configured.wait(10000);
}

bool clickUntilStarted(E2eFixture &fixture, QToolButton *button)
{
    // A click counts as taken when it adds no prompt box. Otherwise the loop waits until the
    // simulator receives the next status command, then retries, up to 10 clicks.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int boxes = fixture.prompt().count();
        button->click();
        if (fixture.prompt().count() == boxes)
            return true;
        if (!fixture.waitForCommand(AMT_CMD_MACHINE_STATUS))
            return false;
    }
    return false;
}

QList<int> tempRates(MainWindow &window)
{
    QList<int> rates;
    // In the order getTempSamples holds them.
    for (const SampleInfo &info : window.findChild<DataModel_Index *>()->getTempSamples())
        rates << info.ctrlParam.SampleRate;
    return rates;
}

bool waitForSaveChoice(MainWindow &window)
{
    QToolButton *save = button(window, "tbtnSave");
    // Save must be both visible and enabled; the wait gives up after 30 s.
    return E2eFixture::waitUntil([save] { return !save->isHidden() && save->isEnabled(); }, 30000);
}

void addFault(E2eFixture &fixture, const QString &rule)
{
    SimFault fault;
    QString error;
    // On a parse failure QVERIFY2 returns from this function, so nothing is added to the
    // simulator.
    QVERIFY2(SimFault::parse(rule, &fault, &error), qPrintable(error));
    fixture.simulator().faults().add(fault);
}

QList<QByteArray> filesUnder(const QString &folder, const QString &pattern)
{
    QList<QByteArray> files;
    // Searches subfolders too. A file that cannot be opened reads as empty but still adds an
    // entry.
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files << file.readAll();
    }
    return files;
}

namespace {

// Each row of the query on the database, read through a connection of its own, as format gives it.
QStringList databaseRows(const QString &path, const QString &sql, const std::function<QString(const QSqlQuery &)> &format)
{
    QStringList rows;
    {
        // The inner scope destroys db and query before removeDatabase runs, because removing a
        // connection that is still in use is refused with a warning. The fixed name means only one
        // such check can be open at a time.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "e2e-check");
        db.setDatabaseName(path);
        if (!db.open())
            return {db.lastError().text()};
        QSqlQuery query(db);
        // A query that fails to run yields no rows.
        query.exec(sql);
        while (query.next())
            rows << format(query);
    }
    QSqlDatabase::removeDatabase("e2e-check");
    return rows;
}

} // namespace

QStringList databaseStations(const QString &path)
{
    return databaseRows(path,
                        "SELECT l.LineName, s.StationNum, s.SampleNumbers, group_concat(d.SampleDataNum || ' ' || "
                        "d.SampleRate, ', ') FROM Data_SampleData d JOIN Data_Station s ON d.Data_StationID = s.ID "
                        "JOIN Data_Line l ON s.Data_LineID = l.ID GROUP BY s.ID ORDER BY s.StationNum",
                        [](const QSqlQuery &query) {
                            return QString("%1 %2 %3: %4")
                                .arg(query.value(0).toInt())
                                .arg(query.value(1).toDouble())
                                .arg(query.value(2).toInt())
                                .arg(query.value(3).toString());
                        });
}

QStringList databaseCurves(const QString &path)
{
    // The left joins keep stations without data. group_concat over no rows is NULL, so ifnull
    // turns it into "-", giving for example "100: -". Channels are joined with ','.
    const QString sql = "SELECT s.StationNum, ifnull(group_concat(p.SampleChannel), '-') FROM Data_Station s LEFT JOIN "
                        "Data_SampleData d ON d.Data_StationID = s.ID LEFT JOIN Data_ProcessData p ON "
                        "p.Data_SampleDataID = d.ID GROUP BY s.ID ORDER BY s.StationNum";
    return databaseRows(path, sql, [](const QSqlQuery &row) {
        return QString("%1: %2").arg(row.value(0).toDouble()).arg(row.value(1).toString());
    });
}

SimStoredGroup storedGroup(const SimStationKey &key, int startTime, int mode, const GroupSize &size)
{
    SimStoredGroup group;
    group.key = key;
    group.task.sampleRate = size.rate;
    group.task.sampleTime = size.seconds;
    group.blockBytes = size.blockBytes;
    group.startTime = startTime;
    // The fixed channel, sensor, gain and pole lines are the same for every group; only the rate,
    // time and mode vary.
    const char *const lines[] = {
        "CH1ChannelIsUse=1", "CH2ChannelIsUse=1", "CH3ChannelIsUse=1", "CH4ChannelIsUse=1", "CH5ChannelIsUse=1",
        "CH1InputNum=Demo-IMFS-Coil", "CH2InputNum=Demo-IMFS-Coil", "CH3InputNum=Demo-Electrode",
        "CH4InputNum=Demo-Electrode", "CH5InputNum=Demo-Electrode", "CH1Gain=257", "CH2Gain=257", "CH3Gain=1025",
        "CH4Gain=1025", "CH5Gain=1025", "PoleDistance1=50", "PoleDistance2=50", "PoleDistance3=50"};
    for (const char *text : lines)
        group.task.lines.append(text);
    // The rate and time are appended after the fixed lines, and the mode goes in as
    // WatchMachineMode.
    group.task.lines << "SampleRate=" + QByteArray::number(size.rate) << "SampleTime=" + QByteArray::number(size.seconds)
                     << "SampleStartTime=0" << "ElectrodeType=0" << "Chopper=0"
                     << "WatchMachineMode=" + QByteArray::number(mode);
    return group;
}

void chooseInExportDialog(QObject *owner, const QString &lineEntry)
{
    // Chooses the line by its entry text and the station box's first entry, then starts the
    // export.
    actWhenShown<Dialog_ExportData>(owner, [lineEntry](Dialog_ExportData *dialog) {
        auto *lines = dialog->findChild<QComboBox *>("comboBox_SelectLine");
        lines->setCurrentIndex(lines->findText(lineEntry));
        dialog->findChild<QComboBox *>("comboBox_SelectStation")->setCurrentIndex(0);
        dialog->findChild<QPushButton *>("pushButton_ExportDara")->click();
    });
}

} // namespace e2e
