/*
 * Keeps a list of the operations running on the project, each tied to one station, a whole line or
 * the whole project. begin and beginLine first look for a running entry that shares stations with
 * the new one and is not compatible with it; they append the new one only when there is none.
 * beginProject appends without looking, and conflict runs the same check without registering
 * anything. Ids count up from 1, so 0 never names a registered operation and can stand for a
 * refusal.
 */
#include "projectdata/StationOperations.h"

#include "projectdata/StationNumberText.h"

#include <QCoreApplication>

namespace {

// The test is symmetric and decides by the first rule that matches. For example, ReadBack beside
// Export gives true, ReadBack beside Recording gives false, and two Recordings give true.
bool compatible(StationOperations::Kind a, StationOperations::Kind b)
{
    using K = StationOperations;
    // ReadBack is tested first, so a Recording or an Export paired with a ReadBack is settled here
    // rather than by the rules below.
    if (a == K::ReadBack || b == K::ReadBack) {
        const StationOperations::Kind other = a == K::ReadBack ? b : a;
        return other == K::Save || other == K::Export;
    }
    if (a == K::Recording || b == K::Recording)
        return (a == K::Recording ? b : a) != K::Rename;
    // An export only reads the channel files it listed when it started.
    if (a == K::Export || b == K::Export) {
        const StationOperations::Kind other = a == K::Export ? b : a;
        return other != K::Rename;
    }
    // Every other pairing conflicts, two operations of the same kind included (Save with Save,
    // Calculation with Calculation).
    return false;
}

QString kindText(StationOperations::Kind kind)
{
    // The texts are indexed by Kind, so their order must follow the enum; a Kind added without a
    // text would read past the array.
    static const char *const texts[] = {QT_TRANSLATE_NOOP("StationOperations", "计算阻抗图"),
                                        QT_TRANSLATE_NOOP("StationOperations", "导出浮点数"),
                                        QT_TRANSLATE_NOOP("StationOperations", "修改点线号"),
                                        QT_TRANSLATE_NOOP("StationOperations", "转换阻抗图方向"),
                                        QT_TRANSLATE_NOOP("StationOperations", "保存数据"),
                                        QT_TRANSLATE_NOOP("StationOperations", "采集数据"),
                                        QT_TRANSLATE_NOOP("StationOperations", "从仪器读回数据")};
    // QT_TRANSLATE_NOOP only marks the texts for extraction; they are translated here, each time,
    // in the same context.
    return QCoreApplication::translate("StationOperations", texts[kind]);
}

} // namespace

quint64 StationOperations::begin(Kind kind, int line, double station, QString *refusal)
{
    // The braces fill id, kind, line, wholeLine and station in that order; add replaces the id 0.
    return add({0, kind, line, false, station}, refusal);
}

quint64 StationOperations::beginLine(Kind kind, int line, QString *refusal)
{
    // The station is ignored because wholeLine makes every station of the line overlap.
    return add({0, kind, line, true, 0}, refusal);
}

quint64 StationOperations::beginProject(Kind kind)
{
    // This entry has wholeProject set, so any begin registered after it overlaps it and is
    // accepted only if compatible.
    Entry entry{nextId++, kind, 0, false, 0, true};
    running.append(entry);
    return entry.id;
}

QString StationOperations::conflict(Kind kind, int line, double station) const
{
    const Entry wanted{0, kind, line, false, station};
    const Entry *runs = conflicting(wanted);
    return runs ? refusalText(wanted, *runs) : QString();
}

quint64 StationOperations::add(const Entry &wanted, QString *refusal)
{
    if (const Entry *runs = conflicting(wanted)) {
        if (refusal)
            *refusal = refusalText(wanted, *runs);
        return 0;
    }
    Entry entry = wanted;
    entry.id = nextId++;
    running.append(entry);
    return entry.id;
}

const StationOperations::Entry *StationOperations::conflicting(const Entry &wanted) const
{
    for (const Entry &entry : running) {
        const bool sameStations =
            entry.wholeProject || wanted.wholeProject
            || (entry.line == wanted.line && (entry.wholeLine || wanted.wholeLine || entry.station == wanted.station));
        if (sameStations && !compatible(entry.kind, wanted.kind))
            return &entry;
    }
    return nullptr;
}

QString StationOperations::refusalText(const Entry &wanted, const Entry &runs) const
{
    // %1 and %2 describe the running operation (its place and kind), and %3 is the kind of
    // operation that was refused.
    return QCoreApplication::translate("StationOperations", "%1正在%2，现在不能%3，请稍后再试！")
        .arg(placeText(runs), kindText(runs.kind), kindText(wanted.kind));
}

QString StationOperations::placeText(const Entry &entry)
{
    if (entry.wholeProject)
        return QCoreApplication::translate("StationOperations", "工程");
    if (entry.wholeLine)
        return QCoreApplication::translate("StationOperations", "线%1").arg(entry.line);
    return QCoreApplication::translate("StationOperations", "线%1点%2")
        .arg(entry.line)
        .arg(StationNumberText::text(entry.station));
}

// Only the first entry with this id is removed. An id of 0, or one already ended, matches nothing,
// which is what lets a Guard hold a refused id.
void StationOperations::end(quint64 id)
{
    for (int i = 0; i < running.size(); ++i) {
        if (running.at(i).id == id) {
            running.removeAt(i);
            return;
        }
    }
}

void StationOperations::clear()
{
    // nextId is not reset, so an id handed out before the clear can never remove an entry
    // registered after it.
    running.clear();
}
