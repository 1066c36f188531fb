#ifndef SYSTEMCONFIGFILE_H
#define SYSTEMCONFIGFILE_H

#include <QString>

class SettingsFileCopy;

// Opening and checking "systemConfig.ini", the settings file an operator may edit by hand.
namespace SystemConfigFile {

// The settings file at path, read as UTF-8 into a copy whose changes a save writes over the file.
// Every key the settings class reads is used; lines it passes over are told in notice. A file read
// whole of which nothing can be used is moved to path + ".bad" (or ".bad2", ... beside an earlier
// one, which is never replaced) and the settings start empty, so that the defaults written later
// never replace it; notice then says so and why. A file the medium fails to read stays where it
// is: the settings start empty, every save of the copy fails, and notice says so. The caller owns
// the result.
SettingsFileCopy *open(const QString &path, QString *notice);

// Why the address texts cannot be the instrument's, or an empty text when they can: the address
// must be an IPv4 address in dotted decimal (no name to look up) and the base port a whole number
// from 1 to 65530, so that the five data ports after it exist too.
QString addressRefusal(const QString &ip, const QString &port);

} // namespace SystemConfigFile

#endif // SYSTEMCONFIGFILE_H
