/*
 * Decides, by the recording's observation mode, which station pieces a temporary recording is
 * saved as. Modes 1, 2, 3 and 5 keep the whole recording, but only at a record of the same
 * machine, line and station. Modes 0 and 4 turn the used channels into a bit mask and split it
 * into channel sets. The k-th set becomes a piece at station S + k·step that keeps only its
 * channel files and impedance curves. Any other mode saves nothing. runStations gathers the
 * distinct stations of all of a record's recordings.
 */
#include "projectdata/RunSplitter.h"

#include "projectdata/ChannelFileName.h"

#include <QFileInfo>

namespace {

// Channel bits in the order of ChannelFileName::channelTag.
enum : unsigned { Hx = 1, Hy = 2, E0 = 4, E1 = 8, E2 = 16, Magnetic = Hx | Hy };

unsigned recordedChannels(const CtrlParam &p)
{
    // For example Hx, Hy and E1 in use gives 1|2|8 = 11.
    return (p.HxChannelIsUse ? Hx : 0u) | (p.HyChannelIsUse ? Hy : 0u) | (p.E0ChannelIsUse ? E0 : 0u)
           | (p.E1ChannelIsUse ? E1 : 0u) | (p.E2ChannelIsUse ? E2 : 0u);
}

// The channel sets of the pieces, station by station.
QList<unsigned> scalarPieces(unsigned recorded)
{
    QList<unsigned> pieces;
    // One piece per electric channel, each carrying every recorded magnetic channel. Hx|Hy|E0|E2
    // gives {Hx|Hy|E0, Hx|Hy|E2}, and a recording with no electric channel gives none.
    for (unsigned electric : {E0, E1, E2}) {
        if (recorded & electric)
            pieces << ((recorded & Magnetic) | electric);
    }
    return pieces;
}

QList<unsigned> multipolarityPieces(unsigned recorded)
{
    // Only these exact masks are split; any other, such as Hx|Hy|E0, yields nothing. The order of
    // each list fixes the station order: with all five channels, Hy|E0 goes at S, Hy|E2 at S+step
    // and Hx|E1 at S+2·step.
    switch (recorded) {
    case Hx | E1:
    case Hy | E0:
    case Hy | E2:
        return {recorded};
    case Hx | Hy | E0 | E1:
        return {Hy | E0, Hx | E1};
    case Hx | Hy | E1 | E2:
        return {Hx | E1, Hy | E2};
    case Hx | Hy | E0 | E1 | E2:
        return {Hy | E0, Hy | E2, Hx | E1};
    default:
        return {};
    }
}

unsigned curveBit(int channel)
{
    // Curve channels 0, 1 and 2 map to E0, E1 and E2. Any other channel gets 0 and so falls into
    // no piece.
    return channel >= 0 && channel < 3 ? E0 << channel : 0u;
}

unsigned fileBit(const QFile *file)
{
    const int tag = file ? ChannelFileName::channelTag(QFileInfo(file->fileName()).completeBaseName()) : -1;
    // A null file or an unrecognised name gives 0, so that file is left out of every piece.
    return tag < 0 ? 0u : 1u << tag;
}

RunPiece pieceOf(const SampleInfo &recording, unsigned channels, double station)
{
    // The use flags are cleared and set again only from the files kept. A channel flagged as used
    // but with no file stays unused in the piece.
    RunPiece piece{recording, true};
    SampleInfo &info = piece.info;
    info.StationNum = station;
    info.channelFiles.clear();
    info.impedance.clear();
    CtrlParam &p = info.ctrlParam;
    p.HxChannelIsUse = p.HyChannelIsUse = p.E0ChannelIsUse = p.E1ChannelIsUse = p.E2ChannelIsUse = false;
    for (QFile *file : recording.channelFiles) {
        const unsigned bit = fileBit(file);
        if (!(bit & channels))
            continue;
        info.channelFiles.append(file);
        p.HxChannelIsUse |= bit == Hx;
        p.HyChannelIsUse |= bit == Hy;
        p.E0ChannelIsUse |= bit == E0;
        p.E1ChannelIsUse |= bit == E1;
        p.E2ChannelIsUse |= bit == E2;
    }
    for (const ChannelImpedance &curve : recording.impedance) {
        if (curveBit(curve.channel) & channels)
            info.impedance.append(curve);
    }
    return piece;
}

bool sameStation(const SampleInfo &recording, const StationSampleInfo &record)
{
    // Station numbers are compared as doubles with exact equality.
    return recording.MachineID == record.MachineID && recording.LineNum == record.LineNum
           && recording.StationNum == record.StationNum;
}

} // namespace

namespace RunSplitter {

QList<RunPiece> split(const SampleInfo &recording, const StationSampleInfo &record, double step)
{
    const int mode = recording.WatchMachineMode;
    if (mode == 1 || mode == 2 || mode == 3 || mode == 5) {
        if (!sameStation(recording, record))
            return {};
        RunPiece whole{recording, false};
        whole.info.StationNum = record.StationNum;
        return {whole};
    }
    if (mode != 0 && mode != 4)
        return {};
    const unsigned recorded = recordedChannels(recording.ctrlParam);
    const QList<unsigned> sets = mode == 0 ? scalarPieces(recorded) : multipolarityPieces(recorded);
    QList<RunPiece> pieces;
    // For example, S = 100, step = 5 and three sets give stations 100, 105 and 110.
    for (int k = 0; k < sets.size(); ++k)
        pieces << pieceOf(recording, sets.at(k), record.StationNum + k * step);
    return pieces;
}

QList<double> stationsOf(const StationSampleInfo &record, const QList<RunPiece> &pieces)
{
    // The record's station comes first even when there are no pieces. Later stations are
    // deduplicated by exact double equality.
    QList<double> stations{record.StationNum};
    for (const RunPiece &piece : pieces) {
        if (!stations.contains(piece.info.StationNum))
            stations.append(piece.info.StationNum);
    }
    return stations;
}

QList<double> runStations(const StationSampleInfo &record, double step)
{
    QList<RunPiece> pieces;
    // Pieces from different recordings can land on the same station; stationsOf lists each station
    // once.
    for (const SampleInfo &recording : record.sampleInfoList)
        pieces += split(recording, record, step);
    return stationsOf(record, pieces);
}

} // namespace RunSplitter
