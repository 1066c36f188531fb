#ifndef STATIONOPERATIONS_H
#define STATIONOPERATIONS_H

#include <QList>
#include <QString>

// What runs on the stations of the open project. Every operation asks here before it starts and
// is refused while a conflicting one runs on the same station or line; only readers of the
// channel files (an export, a calculation) and an export beside a save or conversion may overlap.
class StationOperations
{
public:
    // Recording: a run samples for the station, or waits for its save; it only keeps renames out.
    // ReadBack: a read-back saves what the instrument holds into the project; only its own saves and
    // the readers of the channel files go on beside it.
    enum Kind { Calculation, Export, Rename, Conversion, Save, Recording, ReadBack };

    // Registers the operation on one station, or on every station of the line when wholeLine; its
    // id, or 0 with refusal set to the operator's message when a conflicting one runs.
    quint64 begin(Kind kind, int line, double station, QString *refusal);
    quint64 beginLine(Kind kind, int line, QString *refusal);
    // Registers the operation on every station of the project, whatever runs already: it keeps out
    // only what would begin after it.
    quint64 beginProject(Kind kind);
    // The operator's message when the operation could not begin now, empty when it could.
    QString conflict(Kind kind, int line, double station) const;
    void end(quint64 id);
    void clear();

    // Ends the operation when it leaves scope; an id of 0 ends nothing.
    class Guard
    {
    public:
        Guard(StationOperations &operations, quint64 id) : operations(operations), id(id) {}
        ~Guard() { operations.end(id); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        StationOperations &operations;
        quint64 id;
    };

private:
    struct Entry
    {
        quint64 id = 0;
        Kind kind = Calculation;
        int line = 0;
        bool wholeLine = false;
        double station = 0;
        bool wholeProject = false;
    };

    const Entry *conflicting(const Entry &wanted) const;
    QString refusalText(const Entry &wanted, const Entry &runs) const;
    // "工程", "线<line>" or "线<line>点<station>": where the operation runs.
    static QString placeText(const Entry &entry);
    quint64 add(const Entry &wanted, QString *refusal);

    QList<Entry> running;
    quint64 nextId = 1;
};

#endif // STATIONOPERATIONS_H
