#ifndef FAILEDPROJECTCREATION_H
#define FAILEDPROJECTCREATION_H

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// What a new project's creation that failed had made in the project folder, removed so that
// nothing of it keeps the project from being created again under its name: the database with
// its journal and lock, "projectConfig.ini" with the new file it is written through, the "data"
// folder and, when the creation made it, the project folder. The creation checked that none of
// these files was there before it. What a failing medium keeps is removed at a later try, unless
// it has changed since (someone put another file at its name), or its status cannot be read (it
// stays listed). A folder goes only when empty: one holding anything the creation did not make
// stays as it is.
class FailedProjectCreation
{
public:
    // A file's size and time as left; empty when nothing is there, none when they could not be read.
    using Stamp = std::optional<QString>;

    FailedProjectCreation(const QString &databasePath, bool projectFolderMade);

    // True once nothing of it is left.
    bool removeLeftovers();
    // What is left of it.
    QStringList left() const;

private:
    QStringList files;
    QStringList folders; // innermost first
    QHash<QString, Stamp> leftFiles; // what is left of the files: path, and its stamp as left
    QStringList leftFolders;
    bool tried = false;
};

#endif // FAILEDPROJECTCREATION_H
