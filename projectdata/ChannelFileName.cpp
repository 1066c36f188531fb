/*
 * Builds and takes apart the "_"-separated names of ".ats" channel files. tempName composes a
 * temporary name from a block's fields, machineId reads back its leading number, withStation
 * rewrites its station part, and savedName cuts off folder, extension and group index. channelTag
 * and pathSlot map a channel name to its place in tagOrder, and from there to its index in
 * channelNameList.
 */
#include "projectdata/ChannelFileName.h"

#include "common/Global_Constants.h"
#include "projectdata/StationNumberText.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// channelTag searches in this order, so a name holding two tags gets the one listed first here.
const QStringList tagOrder = {QStringLiteral("Hx"), QStringLiteral("Hy"), QStringLiteral("E0"), QStringLiteral("E1"),
                              QStringLiteral("E2")};

QString modeText(int mode)
{
    // A mode outside watchMachineModeList's range is written as its plain number rather than being
    // looked up.
    return mode >= 0 && mode < watchMachineModeList.size() ? watchMachineModeList.at(mode) : QString::number(mode);
}

} // namespace

namespace ChannelFileName {

QString tempName(const SampleInfo &block, const QString &channelName, int groupIndex, int copy)
{
    // Copy 2 of group 3 gives "3-2"; copy 0 gives just "3".
    const QString group = copy > 0 ? QStringLiteral("%1-%2").arg(groupIndex).arg(copy) : QString::number(groupIndex);
    return QStringLiteral("%1_%2_Line%3_Station%4_%5_%6Hz_%7.ats")
        .arg(block.MachineID)
        .arg(modeText(block.WatchMachineMode))
        .arg(block.LineNum)
        .arg(StationNumberText::text(block.StationNum), channelName)
        .arg(block.ctrlParam.SampleRate)
        .arg(group);
}

int channelTag(const QString &name)
{
    for (int i = 0; i < tagOrder.size(); ++i) {
        if (name.contains(tagOrder.at(i)))
            return i;
    }
    return -1;
}

int pathSlot(int tag)
{
    // The slot is the tag's text looked up in channelNameList, so it is -1 as well when that list
    // does not hold it.
    return tag < 0 || tag >= tagOrder.size() ? -1 : channelNameList.indexOf(tagOrder.at(tag));
}

std::optional<int> machineId(const QString &fileName)
{
    const int cut = fileName.indexOf(QLatin1Char('_'));
    // At most 9 digits, so toInt below cannot overflow an int; for example "-12_E0..." gives -12.
    static const QRegularExpression digits(QStringLiteral("^-?\\d{1,9}$"));
    const QString head = fileName.left(cut);
    // A cut of -1 (no "_") or 0 (a leading "_") means there is no number to read.
    if (cut <= 0 || !digits.match(head).hasMatch())
        return std::nullopt;
    return head.toInt();
}

QString withStation(const QString &fileName, double stationNum)
{
    QStringList parts = fileName.split(QLatin1Char('_'));
    for (QString &part : parts) {
        if (part.contains(QLatin1String("Station")))
            part = QStringLiteral("Station") + StationNumberText::text(stationNum);
    }
    return parts.join(QLatin1Char('_'));
}

QString savedName(const QString &tempFileName, int n)
{
    const QString name = QFileInfo(tempFileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    // For "5_m_Line1_Station2_Hx_1024Hz_3-2.ats" the last "_" part "3-2" goes, leaving
    // "5_m_Line1_Station2_Hx_1024Hz"; n = 2 then adds "_2.ats". A stem without "_" leaves an empty
    // base.
    const int cut = stem.lastIndexOf(QLatin1Char('_'));
    const QString base = cut < 0 ? QString() : stem.left(cut);
    return n > 0 ? base + QStringLiteral("_%1.ats").arg(n) : base + QStringLiteral(".ats");
}

} // namespace ChannelFileName
