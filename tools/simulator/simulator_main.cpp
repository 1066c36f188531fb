// Command-line front of the instrument simulator, for manual runs and benchmarks.
#include "tools/simulator/AMTSimulator.h"
#include "tools/simulator/SimFault.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cmath>
#include <limits>

namespace {

// The help text is set as the application description, so --help prints it ahead of the option
// list.
const char *const helpText = R"(Plays the instrument's side of the link on 127.0.0.1: control on the base port,
data for Hx, Hy, E2, E1, E0 on base + 1 to base + 5, the log export on base + 6. One connection per
port; a new one replaces the old. Prints "base <port>" once it listens.

How it answers:
  PROJECT_CONFIG      keeps the file (given back on read-back), empty reply
  SAMPLE_START text   starts a run of the text's groups (GroupID blocks; CHnChannelIsUse picks the
                      data connections); notification 02, then after --sample-ms the reply (group
                      sampled). An empty SAMPLE_START starts the next group. An offline run
                      (OnLineSelect=0) replies after its first group and samples the rest alone.
                      A text without groups sets error bit 0x100 and gets no answer.
  SAMPLE_STOP         ends the run, reply
  ADJUST_TIME         sets the clock reported in the status (a stuck clock stays), reply
  TRANSFORM_DATA      notification 05; once the group's data connections are up, one data frame
                      per used channel (record: machine ID, the request's line and station, the
                      GroupID, the block size, the start time; samples: int32 counts, see
                      "Samples" below); the reply follows the host's end notice 5. Without a run:
                      all five channels.
  SELF_CHECK          reply of 16 zero bytes
  MACHINE_STATUS      48-byte status: busy while a run is on, error after a group the full
                      storage refused until ERROR_CODE, else idle; no free space while full
  DISK_SPACE_FILE     notification 09 with the project list, reply with the storage listing
                      (see "Storage texts" below)
  DATA_DELETE         deletes what the request names (see below), then the empty reply
  EXPORT_DATA         notifications 0B (1,0) project file and 0B (0,1) station text of the
                      selected station's stored groups; once all five data connections are up,
                      group 1's frames, five of them (unused channels without samples); each end
                      notice 11 sends the next group, after the last (or when nothing was sent)
                      the reply. A station without stored groups gets the SAMPLE_STOP reply.
  RESTART             reply, run and error word reset; the connections stay to the host
  ERROR_CODE          reply with the error word (0x10 after a command it could not read,
                      0x88 after a group the full storage refused)
  UNSAVE_DATA         drops the last run's groups, reply
  SAMPLE_GROUPS_NUM   reply with the number of stored groups of the station
  ERROR_FLAG_CLEAR    clears the error word, reply
  SYSTEM_INFO         firmware 1.02, hardware 1.011
  STRING              empty reply
  SDCARD_FORMAT       notification 13, after --sample-ms storage cleared and the reply
  EXPORT_LOG          notification 14; when the log connection is up, the log message
                      (--log-bytes of text); the reply follows when the host closes the log
                      connection or sends end notice 20, or 500 ms after the log has left
  POWER_OFF           no answer; every connection is closed, the ports keep listening
Station numbers are kept whole. Unknown commands set error bit 0x10 and get no answer.

Storage texts (CR LF after every line; both empty while nothing is stored):
  storage listing     the projects that hold a stored group, by ID; under each its lines, under
                      each line its stations, in ascending order, each station once:
                        <project ID>/   Line_<n>/   Point_<n>/
                      Every entry ends in "/", the one character after the value. IDs are written
                      as stored; the host takes an entry for a project only when it holds "AMT_",
                      as the program's project IDs do. A stored trial run is listed as line
                      42017259, station 0 (the host hides it). Tests may set both texts instead
                      (SimStorage::setListingTexts).
  project list        ProjectID:<id> ProjectName:<name>, for each listed project that has a
                      name: the one a test set, else "ProjectName=" of the project file the run
                      was started under. Projects without a name are left out of it. Names are
                      written as they are, spaces included.
  deletion request    ProjectID=<id>, LineNum=<n>|ALL, StationNum=<n>|ALL lines (LF or CR LF).
                      A StationNum line deletes what it completes: the whole project after
                      LineNum=ALL (its project file too), the whole line after StationNum=ALL,
                      else the station of that number. A line that does not read (no ProjectID
                      before it, a number that does not parse, a station after LineNum=ALL)
                      deletes nothing; the reply comes all the same.

Samples: the response of a uniform half-space of --rho Ohm m to a natural source. Hx and Hy have
a random-phase spectrum (seeded by --seed and the block's line, station and group, so a run repeats);
E0, E1 and E2 are the half-space impedance times the magnetic channel the program pairs them with
under the task's WatchMachineMode (Ex = Z Hy, Ey = -Z Hx), over the task's dipole lengths
(PoleDistance1..3). Both go through the demo sensors (flat coil of 100 mV/nT, flat electrode pair)
and the task's gains (CHnGain codes of the current hardware) to counts, the loudest channel at about
2^18 counts RMS, plus 1 % white noise per channel. Without a task, the electric channels are zero.
The tables that match are in the build's InputCalibration ("Demo-IMFS-Coil", "Demo-Electrode") and
GainCalibration/1001. --byte-exact sends deterministic blocks instead, which a test rebuilds with
SimChannelData and compares byte for byte (the simulator inside the tests starts that way).
--flat Hy,E0 makes the channels named hold one count throughout, as a dead, disconnected or pegged
sensor gives.

Instrument faults: --stuck-clock keeps the clock at 2000-01-01 00:00:00 UTC, its reset value,
whatever ADJUST_TIME sets, so that every group is stamped with that second. --storage-groups N
lets the storage card hold N groups (those stored before included): a group beyond them is not
started, without a start notification; the instrument reports its error state, storage full and
sampling stopped (0x8 | 0x80).

Fault script (--script): one rule a line, '#' starts a comment:
  msg=<NAME|0xID> [sub=<code>] [on=control|data|data0..data4|log|any] [nth=<n>|all]
  fault=<kind> [arg=<a,b,...>]
NAME is NOTIFY, MACHINE_STATUS, TRANSFORM_DATA, ... (the command names without AMT_CMD_);
nth counts the frames the rule matches (default 1). Kinds:
  drop                  not sent
  delay arg=ms          held back (default 200); later frames of the connection wait behind it
  lag arg=ms            sent ms after it was queued (default 200), in order; on every frame
                        (nth=all) the link's replies are all that late
  duplicate             sent twice
  garbage arg=n         n noise bytes ending in a lone AA before the frame (default 7)
  badchecksum           wrong non-zero checksum
  badheader             wrong header check
  split arg=o1,o2,...   cut at the offsets (default 1, right after the first sync byte),
                        pieces 20 ms apart
  glue                  written together with the next frame of the connection (or alone
                        after 100 ms)
  short arg=n           payload cut to n bytes (default 0), header consistent
  absurd arg=n          header announces n payload bytes (default 0x7FFFFFF0)
  disconnect arg=n      the first n bytes (default half the frame), then the connection closes
  reset arg=n,ms        the first n bytes, then the network drops the connection: the host's
                        end is reset, the simulator takes its own for open until the host
                        connects anew; the port takes no connection for ms (default 0)
  refuse                no frame: the port of on= stops listening (connections are refused)
Example:  msg=MACHINE_STATUS nth=1 fault=drop
          msg=TRANSFORM_DATA on=data2 fault=disconnect arg=100)";

// Reads the whole script and leaves parsing to the simulator's fault plan. A file that cannot be
// opened is reported with its path; the plan's own message comes back in error.
bool loadScript(const QString &path, AMTSimulator *sim, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QString("cannot open %1").arg(path);
        return false;
    }
    // The file is decoded as UTF-8 before the plan reads it line by line.
    return sim->faults().load(QString::fromUtf8(file.readAll()), error);
}

// A message never carries more than this; larger blocks or logs would not fit a byte array.
constexpr qint64 MaxMessageBytes = 256 * 1024 * 1024;

// Reads an optional whole-number option into value. An option that is not given leaves value at
// its default and counts as valid. For example, --base 70000 fails the cap, and --base -1 fails
// the sign check.
bool readCount(const QCommandLineParser &parser, const char *name, qint64 *value, qint64 max)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *value = parser.value(name).toLongLong(&ok);
    // Text that does not parse fails here, after value has been overwritten with 0; main then
    // exits, so the lost default is never used.
    return ok && *value >= 0 && *value <= max;
}

bool readEarth(const QCommandLineParser &parser, SimSettings *settings)
{
    // rho and seed both carry default values ("100" and "1"), so parsing always has text to read.
    bool rhoOk = false, seedOk = false;
    const double rho = parser.value("rho").toDouble(&rhoOk);
    const uint seed = parser.value("seed").toUInt(&seedOk);
    // rho must be finite and above zero; the seed must fit an unsigned int, so negative or
    // fractional text is rejected.
    if (!rhoOk || !std::isfinite(rho) || rho <= 0 || !seedOk)
        return false;
    // SimSettings defaults to byte-exact samples, so this line turns the earth model on unless
    // --byte-exact is given.
    settings->byteExactSamples = parser.isSet("byte-exact");
    settings->earthResistivity = rho;
    settings->earthSeed = seed;
    return true;
}

// "Hx,E0" and the like: bits of the channels in data-connection order.
bool readFlatChannels(const QCommandLineParser &parser, SimSettings *settings)
{
    // The list is in data-connection order, so a name's index is its bit. For example, --flat
    // Hy,E0 gives 1<<1 | 1<<4 = 0x12.
    static const QStringList names = {"Hx", "Hy", "E2", "E1", "E0"};
    // The mask is cleared first, so the option replaces any earlier setting instead of adding to
    // it.
    settings->flatChannels = 0;
    if (!parser.isSet("flat"))
        return true;
    for (const QString &name : parser.value("flat").split(',')) {
        const int channel = names.indexOf(name.trimmed());
        // Names are compared exactly after trimming, so case matters: "hx" is rejected, and so is
        // the empty item in "Hx,,Hy".
        if (channel < 0)
            return false;
        settings->flatChannels |= 1u << channel;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(helpText);
    parser.addHelpOption();
    // The default "0" leads SimServer to choose seven free consecutive ports.
    parser.addOption({"base", "Base port; 0 picks free ports (default 0).", "PORT", "0"});
    parser.addOption({"script", "Fault script.", "FILE"});
    parser.addOption({"block-bytes", "Sample bytes per channel block (default: rate x seconds x 4 of the group, "
                                     "at most 80 MiB; 4096 without a task).",
                      "N"});
    parser.addOption({"sample-ms", "Time a group's sampling takes (default 50).", "MS"});
    parser.addOption({"log-bytes", "Length of the exported log (default 4096).", "N"});
    parser.addOption({"full-subcodes", "Notifications carry 0xAA5500nn instead of nn."});
    parser.addOption({"rho", "Resistivity of the half-space in Ohm m (default 100).", "OHM_M", "100"});
    parser.addOption({"seed", "Seed of the natural source (default 1).", "N", "1"});
    parser.addOption({"byte-exact", "Deterministic sample bytes instead of the earth's response."});
    parser.addOption({"flat", "Channels whose counts never change (a comma list of Hx, Hy, E0, E1, E2).", "CHANNELS"});
    parser.addOption({"stuck-clock", "The clock stands at 2000-01-01 00:00:00 UTC and takes no setting."});
    parser.addOption({"storage-groups", "Groups the storage card holds; one beyond them is refused (storage full).",
                      "N"});
    parser.addOption({"verbose", "Print one line per frame received and sent."});
    // process handles --help itself and exits on an unknown option or a missing option value.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    AMTSimulator sim;
    SimSettings &settings = sim.settings();
    // These values are ints in SimSettings; they are read as qint64 here, range-checked, and
    // narrowed below.
    qint64 base = 0;
    qint64 sampleMs = settings.sampleMs;
    qint64 storageGroups = settings.storageGroups;
    // 65529 keeps base + 6 within 65535. storage-groups and sample-ms are capped at the int
    // maximum so the casts below keep their values. Because negative counts are refused, the
    // no-limit value -1 for storage-groups only comes from the default.
    if (!readCount(parser, "base", &base, 65529) ||
        !readCount(parser, "storage-groups", &storageGroups, std::numeric_limits<int>::max()) ||
        !readCount(parser, "block-bytes", &settings.blockBytes, MaxMessageBytes - 32) ||
        !readCount(parser, "sample-ms", &sampleMs, std::numeric_limits<int>::max()) ||
        !readCount(parser, "log-bytes", &settings.logBytes, MaxMessageBytes)) {
        // Option errors exit with 2; a failure to listen exits with 1.
        err << "amt-simulator: a number option is out of range\n";
        return 2;
    }
    settings.sampleMs = int(sampleMs);
    settings.storageGroups = int(storageGroups);
    // With --stuck-clock every group is stamped with the clock's reset value; 0 lets the clock
    // run.
    settings.stuckClock = parser.isSet("stuck-clock") ? SimSettings::clockResetValue : 0;
    // SDCARD_FORMAT waits as long as a group's sampling, because --sample-ms sets both.
    settings.formatMs = int(sampleMs);
    settings.fullSubCodes = parser.isSet("full-subcodes");
    if (!readEarth(parser, &settings)) {
        err << "amt-simulator: --rho must be a positive number and --seed a whole number from 0 to 4294967295\n";
        return 2;
    }
    if (!readFlatChannels(parser, &settings)) {
        err << "amt-simulator: --flat takes channel names from Hx, Hy, E0, E1, E2, separated by commas\n";
        return 2;
    }
    QString error;
    // The script is loaded before the server starts, so its rules, refuse rules included, are in
    // place for the first connection.
    if (parser.isSet("script") && !loadScript(parser.value("script"), &sim, &error)) {
        err << "amt-simulator: " << error << "\n";
        return 2;
    }
    // Prints one line for each frame the server receives: its port offset, message name and
    // payload size. The line is flushed at once so a reader on a pipe sees it immediately.
    if (parser.isSet("verbose")) {
        QObject::connect(&sim.server(), &SimServer::frameReceived, [&out](int port, const SimFrame &f) {
            out << "recv port+" << port << ' ' << SimFault::nameForId(f.id) << ' ' << f.payload.size() << "\n";
            out.flush();
        });
    }
    // With base 0 the server chooses the ports; the base is reported only once listening succeeds.
    if (!sim.start(quint16(base))) {
        err << "amt-simulator: cannot listen on 127.0.0.1 from port " << base << "\n";
        return 1;
    }
    // basePort() gives the base actually chosen, so a caller that asked for 0 learns the seven
    // ports from this line.
    out << "base " << sim.basePort() << "\n";
    out.flush();
    // From here everything runs in the event loop: connections, frames, fault timers and refusals.
    return app.exec();
}
