/*
 * Compares the project database's stations with the station folders on disk and returns each
 * difference as a translated message for the operator. mismatches asks the database for every
 * station's line, number and count of sample rows, builds each station's folder path, and strikes
 * that path from the folders found under the data folder. For each station it then reports a
 * missing folder, an unreadable config.ini, or a config.ini whose recording rows differ from the
 * database's count. Folders never struck are reported as stations the database lacks.
 */
#include "projectdata/ProjectFilesCheck.h"

#include "common/FileStatus.h"
#include "common/WholeFileReader.h"
#include "projectdata/ProjectFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QVariant>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("ProjectFilesCheck", source);
}

// The recording rows of a config.ini read whole: the lines after its two headers and the station row.
int recordingRows(const QByteArray &bytes)
{
    // Blank or whitespace-only lines are not counted, so a trailing newline adds no row.
    int lines = 0;
    for (const QByteArray &line : bytes.split('\n'))
        lines += line.trimmed().isEmpty() ? 0 : 1;
    // Example: five non-blank lines give 2 rows; a file of three or fewer gives 0, never a
    // negative count.
    return qMax(0, lines - 3);
}

QStringList stationFoldersOnDisk(const QString &dataDir)
{
    QStringList folders;
    // Only folders whose names begin with "Line " are scanned, but every folder inside one counts
    // as a station, whatever its name.
    for (const QString &line : QDir(dataDir).entryList({QStringLiteral("Line *")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString lineFolder = dataDir + QLatin1Char('/') + line;
        for (const QString &station : QDir(lineFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << lineFolder + QLatin1Char('/') + station;
    }
    return folders;
}

} // namespace

namespace ProjectFilesCheck {

QStringList mismatches(QSqlDatabase &db, const QString &dataDir)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT l.LineName, s.StationNum,"
                                   " (SELECT count(*) FROM Data_SampleData d WHERE d.Data_StationID = s.ID)"
                                   " FROM Data_Station s JOIN Data_Line l ON s.Data_LineID = l.ID")))
        return {text("工程数据库无法读取")};
    QStringList problems;
    QStringList unlisted = stationFoldersOnDisk(dataDir);
    while (query.next()) {
        const QString folder = ProjectFolder::stationFolderPath(dataDir, query.value(0).toInt(), query.value(1).toDouble());
        // The match is by exact string, so the built path must be spelled as the directory listing
        // spells it, or the station is reported twice.
        unlisted.removeAll(folder);
        const WholeFileReader config = WholeFileReader::read(folder + QStringLiteral("/config.ini"));
        // -1 stands for a config.ini that could not be read, kept apart from a real count of 0.
        const int rows = config.ok() ? recordingRows(config.bytes()) : -1;
        // A missing folder is tested first, so its unreadable config.ini is not reported a second
        // time.
        if (FileStatus::of(folder).missing())
            problems << text("%1：文件夹不存在").arg(folder);
        else if (rows < 0)
            problems << text("%1：config.ini无法读取（%2）").arg(folder, config.whyNotRead());
        else if (rows != query.value(2).toInt())
            problems << text("%1：config.ini有%2行采样记录，工程数据库有%3条").arg(folder).arg(rows).arg(query.value(2).toInt());
    }
    for (const QString &folder : qAsConst(unlisted))
        problems << text("%1：工程数据库中没有这个测点").arg(folder);
    return problems;
}

} // namespace ProjectFilesCheck
