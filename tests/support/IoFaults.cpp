/*
 * Thin Qt wrappers over IoFaultsState: the folder is put in the file system's local 8-bit encoding
 * so it matches the paths the C library calls see, a null operation becomes an empty list that
 * means every disk-changing kind, and failed lines come back as QStrings.
 */
#include "IoFaults.h"

#include "IoFaultsState.h"

#include <QFile>

namespace IoFaults {

void arm(const QString &folder, int failAt, Mode mode, const char *operation, int error)
{
    IoFaultsState::arm(QFile::encodeName(folder).toStdString(), failAt, mode == Mode::Persist,
                       operation ? operation : "", error);
}

void armAlso(const QString &folder, int failAt, Mode mode, const char *operation, int error)
{
    IoFaultsState::armAlso(QFile::encodeName(folder).toStdString(), failAt, mode == Mode::Persist,
                           operation ? operation : "", error);
}

int disarm()
{
    return IoFaultsState::disarm();
}

bool armed()
{
    return IoFaultsState::armed();
}

QStringList failed()
{
    QStringList list;
    for (const std::string &line : IoFaultsState::failed())
        list << QString::fromLocal8Bit(line.c_str());
    return list;
}

} // namespace IoFaults
