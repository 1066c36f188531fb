#ifndef INIFILELOCK_H
#define INIFILELOCK_H

#include <QLockFile>
#include <QString>

// The lock every copy of the program takes on one of its ini files while it reads, merges and
// writes it, so that two copies saving at once take turns: the toolkit's lock file beside the
// file, named as the toolkit's settings class names the one it takes around its own writes
// ("<file>.lock"), so that a version that saved through that class takes turns as well. A lock
// whose holder no longer runs is taken over by the toolkit's rule. Released when this goes.
class IniFileLock
{
public:
    explicit IniFileLock(const QString &iniPath);
    IniFileLock(const IniFileLock &) = delete;
    IniFileLock &operator=(const IniFileLock &) = delete;

    // Waits a few seconds at most while another copy holds it; false, error saying why, when it
    // cannot be had.
    bool lock(QString *error);

private:
    QString refusal() const;

    QString lockPath;
    QLockFile file;
};

#endif // INIFILELOCK_H
