#include "mainwindow/CloseQuestionText.h"

namespace {

QString runWarning(RunPhase::Phase phase)
{
    switch (phase) {
    case RunPhase::Sampling:
        // Each next group is started from here: without the program the run ends with the group
        // being sampled.
        return QStringLiteral("仪器正在采集，关闭程序后仪器只采完当前这一组，本站其余各组不再采集；"
                              "已采集的各组数据仍保存在仪器中，可通过数据导出读回，本站已传回的数据将被删除。");
    case RunPhase::TrialRun:
        return QStringLiteral("仪器正在试采，关闭程序后试采数据将不会保存。");
    case RunPhase::Offline:
    case RunPhase::OverWater:
        return QStringLiteral("仪器正在离线采集，关闭程序后仪器将继续采集，数据保存在仪器中，"
                              "可通过数据导出读回。");
    default:
        return QString();
    }
}

} // namespace

QString closeQuestionText(RunPhase::Phase phase, bool unsavedRun)
{
    const QString question = QStringLiteral("请确认是否要关闭程序?");
    const QString warning = runWarning(phase);
    if (!warning.isEmpty())
        return warning + QLatin1Char('\n') + question;
    // The groups stay on the instrument until a discard drops them there; only this computer's
    // temporary copy goes with the close.
    if (unsavedRun)
        return QStringLiteral("本站采集的数据尚未保存，关闭程序将删除本机上已传回的数据；"
                              "各组数据仍保存在仪器中，可通过数据导出读回。\n")
               + question;
    return question;
}
