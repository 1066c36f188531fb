/*
 * Names a station text's copy in the temporary folder and writes text there whole, returning what
 * a read of the file gives back.
 */
#include "mainwindow/StationTextCopy.h"

#include "common/WholeFileReader.h"
#include "common/WholeFileWriter.h"

QString stationTextCopyPath(const QString &tempFolder, int lineNum, double stationNum)
{
    return tempFolder + QStringLiteral("/Line%1Station%2TempConfig.ini").arg(lineNum).arg(stationNum);
}

std::optional<QByteArray> writeStationTextCopy(const QString &path, const QByteArray &text, QString *error)
{
    if (!WholeFileWriter::writeWhole(path, text, error))
        return std::nullopt;
    const WholeFileReader copy = WholeFileReader::read(path);
    if (!copy.ok()) {
        if (error)
            *error = copy.whyNotRead();
        return std::nullopt;
    }
    // Read as text: every CR goes.
    QByteArray stored = copy.bytes();
    // Because every CR is dropped, a CRLF written comes back as LF, so the result can be shorter
    // than text.
    stored.replace("\r", "");
    return stored;
}
