#include "IoFaults.h"

#include "IoFaultsState.h"

#include <QFile>

namespace {

QStringList texts(const std::vector<std::string> &lines)
{
    QStringList list;
    for (const std::string &line : lines)
        list << QString::fromLocal8Bit(line.c_str());
    return list;
}

} // namespace

namespace IoFaults {

void arm(const QString &folder, int failAt, Mode mode, const char *operation)
{
    IoFaultsState::arm(QFile::encodeName(folder).toStdString(), failAt, mode == Mode::Persist,
                       operation ? operation : "");
}

int disarm()
{
    return IoFaultsState::disarm();
}

QStringList failed()
{
    return texts(IoFaultsState::failed());
}

QStringList counted()
{
    return texts(IoFaultsState::counted());
}

} // namespace IoFaults
