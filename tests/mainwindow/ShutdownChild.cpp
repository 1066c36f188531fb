// The program as a field crew leaves it when the laptop shuts down: the main window run from the
// application folder given, against a simulator of its own on 127.0.0.1, with the project given
// open and settings changed in the session (the project among the recent ones, the station step
// 50), brought to the state named:
//   idle        nothing runs;
//   sampling    a run of line 1 station 100 has received its first group and samples the next;
//   savechoice  that run waits for its save;
//   question    the discard's question is open over that save choice (a real box).
// Three more arguments run the tasks in another observation mode (its key), from another station,
// recording other channels ("Hy E0 E1 E2").
// Prints "ready" then and runs the event loop, as the program does, until something ends it.
#include "E2eFixture.h"
#include "E2eSteps.h"

#include "common/Global_Constants.h"
#include "dialogs/SampleTaskRules.h"
#include "mainwindow/MainWindow.h"
#include "projectdata/DataModel_Index.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

void sayReady()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

struct Run
{
    int mode = 0;
    QString station = QStringLiteral("100");
    QList<CtrlParam> tasks{e2e::task(4000, 1, 1), e2e::task(1000, 1, 1)};
};

Run runOf(const QStringList &args)
{
    Run run;
    if (args.size() < 7)
        return run;
    run.mode = watchMachineModeList.indexOf(args.at(4));
    run.station = args.at(5);
    const QStringList on = args.at(6).split(' ');
    const ChannelFlags channels{on.contains("Hx"), on.contains("Hy"), on.contains("E0"), on.contains("E1"),
                                on.contains("E2")};
    for (CtrlParam &task : run.tasks)
        setChannels(task, channels);
    return run;
}

bool startStation(E2eFixture &fixture, MainWindow &window, const Run &run)
{
    window.findChild<QLineEdit *>("lineEdit_LineNum")->setText("1");
    window.findChild<QLineEdit *>("lineEdit_StationNum")->setText(run.station);
    return e2e::clickUntilStarted(fixture, e2e::button(window, "tbtnStartSample"));
}

bool firstGroupReceived(MainWindow &window)
{
    const DataModel_Index *tree = window.findChild<DataModel_Index *>();
    return E2eFixture::waitUntil([tree] { return !tree->getTempSamples().isEmpty(); }, 30000);
}

// "ready" once the question's box is up, from inside the box's own event loop.
void askDiscardWhenRunning(E2eFixture &fixture, MainWindow &window)
{
    fixture.prompt().realQuestions = true;
    auto *poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll->stop();
            sayReady();
        }
    });
    poll->start(20);
    QTimer::singleShot(0, &window, [&window] { e2e::button(window, "tbtnCancelSave")->click(); });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 7)
        return 2;
    const Run run = runOf(args);
    if (run.mode < 0)
        return 2;
    const QString state = args.at(3);
    E2eFixture fixture(args.at(1));
    if (!fixture.setUp())
        return 3;
    if (state == QLatin1String("sampling"))
        fixture.simulator().settings().sampleMs = 3000;
    MainWindow window;
    window.show();
    window.onSlotSetWatchMachineType(run.mode);
    window.onSlotTasksSettingSureClicked(run.tasks);
    if (!e2e::connectWithProject(window, args.at(2)))
        return 4;
    window.onSlotSetStationNumAutoConfig({50, false});
    if (state != QLatin1String("idle") && !startStation(fixture, window, run))
        return 5;
    if (state == QLatin1String("sampling") && !firstGroupReceived(window))
        return 6;
    if ((state == QLatin1String("savechoice") || state == QLatin1String("question")) && !e2e::waitForSaveChoice(window))
        return 7;
    if (state == QLatin1String("question"))
        askDiscardWhenRunning(fixture, window);
    else
        sayReady();
    return app.exec();
}
