/*
 * Drives the status-bar panel. The constructor starts with both lamps off, a clock timer ticking
 * about twice a second and an idle one-second progress timer. setMachineStatus records each
 * report's instrument-minus-PC offset, together with the wall and monotonic times it arrived at.
 * onTimeChanged re-derives the offset on every tick from those saved values, so a step of the PC's
 * clock is absorbed before the next report. startSampleProgress and onProgressOneSecondTimeOut
 * count ticks towards a total from sampleProgressTotal and show the count as a percentage.
 */
#include "mainwindow/Form_StatusBar.h"

#include "common/Clock.h"
#include "common/Global_Variables.h"
#include "mainwindow/StatusBarRules.h"
#include "ui_Form_StatusBar.h"

#include <QTimer>

namespace {

// Slightly shorter than half a second, so each change of the shown second appears at most about
// half a second late.
constexpr int clockIntervalMs = 499;
constexpr int progressIntervalMs = 1000;
constexpr int lampSize = 24;
const QString greenLamp = QStringLiteral(":/Icon/led_green.svg");
const QString blackLamp = QStringLiteral(":/Icon/led_black.svg");

} // namespace

Form_StatusBar::Form_StatusBar(QWidget *parent)
    : QWidget(parent), ui(new Ui_Form_StatusBar), clockTimer(new QTimer(this)), progressTimer(new QTimer(this))
{
    ui->setupUi(this);
    // Starts closed and disconnected, which also hides the instrument's labels and the progress
    // bar until a connection is reported.
    setProjectOpened(false);
    setNetworkConnected(false);
    ui->progressBar->setRange(0, 100);

    progressTimer->setInterval(progressIntervalMs);
    connect(progressTimer, &QTimer::timeout, this, &Form_StatusBar::onProgressOneSecondTimeOut);
    connect(clockTimer, &QTimer::timeout, this, &Form_StatusBar::onTimeChanged);
    clockTimer->start(clockIntervalMs);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMaximumHeight(26);
    for (QLabel *lamp : {ui->label_OpenProjectStatusValue, ui->label_ConnectStatus, ui->label_WorkStatus, ui->label_GPS}) {
        lamp->setMaximumSize(lampSize, lampSize);
        lamp->setScaledContents(true);
    }
    // Both are shown again by setNetworkConnected(true) together with the other instrument labels.
    ui->label_GPS->hide();
    ui->label_ForGPS->hide();
}

Form_StatusBar::~Form_StatusBar()
{
    delete ui;
}

void Form_StatusBar::setProjectOpened(bool opened)
{
    if (opened)
        showLamp(ui->label_OpenProjectStatusValue, greenLamp, tr("工程已打开"));
    else
        showLamp(ui->label_OpenProjectStatusValue, blackLamp, tr("工程已关闭"));
}

void Form_StatusBar::setNetworkConnected(bool connected)
{
    if (connected) {
        showLamp(ui->label_ConnectStatus, greenLamp, tr("网络已连接"));
    } else {
        showLamp(ui->label_ConnectStatus, blackLamp, tr("网络未连接"));
        ui->progressBar->hide();
    }
    const QList<QLabel *> instrumentLabels{
        ui->label_MachineStatus,      ui->label_WorkStatus,   ui->label_MachineVoltage, ui->label_BatteryVoltage,
        ui->label_MachineTemperature, ui->label_Temperature,  ui->label_MachineSpace,   ui->label_DiskSpace,
        ui->label_ForGPS,             ui->label_GPS,          ui->label_MachineTime,    ui->label_Time};
    for (QLabel *label : instrumentLabels)
        label->setVisible(connected);
}

void Form_StatusBar::setMachineStatus(MachineStatus status)
{
    if (const auto lamp = workStatusLamp(status.workStatus))
        showLamp(ui->label_WorkStatus, lamp->icon, lamp->toolTip);
    // Offset in whole seconds, instrument minus PC: a machineTime of 1000 reported at PC second
    // 990 gives +10, narrowed to qint32.
    reportedOffset = qint32(status.machineTime - Clock::currentSecsSinceEpoch());
    reportWallMs = Clock::now().toMSecsSinceEpoch();
    reportMonotonicMs = Clock::monotonicMs();
    reported = true;
    // Set at once so the clock label uses the new report on its next tick; later ticks recompute
    // it from the three saved values.
    machineTimeOffset = reportedOffset;

    const StatusValue voltage = batteryVoltageValue(status.batteryVoltage);
    showValue(ui->label_BatteryVoltage, voltage.text, voltage.alarm);
    const StatusValue space = diskSpaceValue(status.diskSpace);
    showValue(ui->label_DiskSpace, space.text, space.alarm);
    const StatusValue temperature = temperatureValue(status.temperature2);
    showValue(ui->label_Temperature, temperature.text, temperature.alarm);

    const StatusLamp gps = gpsLamp(status.gpsStatus);
    showLamp(ui->label_GPS, gps.icon, gps.toolTip);
}

void Form_StatusBar::startSampleProgress(qint64 seconds, bool show, int sampleRate)
{
    if (!show) {
        ui->progressBar->hide();
        return;
    }
    // A group without a positive length has nothing to count towards.
    if (seconds <= 0) {
        progressTimer->stop();
        return;
    }
    // The bar replaces %p with its percentage, e.g. a rate of 1000 at 40 % shows "1000Hz - 40%".
    ui->progressBar->setFormat(QStringLiteral("%1Hz - %p%").arg(sampleRate));
    ui->progressBar->show();
    progressCount = 0;
    progressTotal = sampleProgressTotal(seconds, sampleRate);
    ui->progressBar->setValue(0);
    progressTimer->start();
}

void Form_StatusBar::finishSampleProgress()
{
    ui->progressBar->setValue(100);
    progressTimer->stop();
}

void Form_StatusBar::onProgressOneSecondTimeOut()
{
    ++progressCount;
    // The timer stops on reaching the total, but this last tick still sets the value. A total of 0
    // or less stops it on the first tick.
    if (progressCount >= progressTotal)
        progressTimer->stop();
    ui->progressBar->setValue(sampleProgressPercent(progressCount, progressTotal));
}

void Form_StatusBar::onTimeChanged()
{
    // Runs first, so the label written in this tick already uses the corrected offset.
    followClockSteps();
    ui->label_Time->setText(instrumentTimeText(Clock::now().time(), machineTimeOffset));
    ui->label_Time->setToolTip(clockOffsetToolTip(machineTimeOffset));
}

// Reports pause while groups are transferred: a time sync of the PC meanwhile moves the offset by
// as much, so that the instrument's time shown does not move with the PC's.
void Form_StatusBar::followClockSteps()
{
    if (!reported)
        return;
    // Both spans since the report are handed over. Their difference, which only a step of the PC's
    // wall clock changes, is then available to offsetAfterClockSteps.
    machineTimeOffset = offsetAfterClockSteps(reportedOffset, Clock::now().toMSecsSinceEpoch() - reportWallMs,
                                              Clock::monotonicMs() - reportMonotonicMs);
}

void Form_StatusBar::showLamp(QLabel *lamp, const QString &icon, const QString &toolTip)
{
    lamp->setPixmap(QPixmap(icon));
    lamp->setToolTip(toolTip);
}

void Form_StatusBar::showValue(QLabel *label, const QString &text, bool alarm)
{
    label->setText(text);
    // Red marks a value the rule flags as an alarm, green any other. This replaces the label's
    // whole style sheet.
    label->setStyleSheet(alarm ? QStringLiteral("color:red") : QStringLiteral("color:green"));
}
