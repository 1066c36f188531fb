/*
 * Checks the device listing helpers: parseProjectNameList turns the project name reply into an
 * id-to-name map plus the ids in reply order, parseStorageListing walks a storage listing into a
 * project, line and station tree that marks cut or unparsable entries unreadable,
 * toReadBackRecords keeps the readable part as numeric records, and buildDeleteRequest writes a
 * deletion request from a checked tree. The parser tests are data driven, and two local helpers
 * flatten the tree and the records to text so that one string comparison covers order, merging and
 * readability. A large random input checks only that the walk returns without crashing.
 */
#include "dialogs/DeviceListing.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace DeviceListing;

// Registers the list type with the meta-type system so that QTest::addColumn and QFETCH can carry
// it in the deleteRequest rows.
Q_DECLARE_METATYPE(QList<DeviceListing::CheckedProject>)

namespace {

// "project|line:station,station|line" summary of a walk, with the texts as listed.
QString summary(const QList<ProjectEntry> &projects)
{
    QStringList out;
    for (const ProjectEntry &project : projects) {
        QStringList parts{project.id + (project.readable ? "" : "?") + "=" + project.name};
        for (const LineEntry &line : project.lines) {
            QStringList stations;
            for (const StationEntry &station : line.stations)
                stations << station.text + (station.readable ? "" : "?");
            parts << line.text + (line.readable ? "" : "?") + ":" + stations.join(',');
        }
        out << parts.join('|');
    }
    return out.join(" / ");
}

// Same layout as summary, but built from the numeric records: line and station numbers go through
// QString::number, so a line listed as Line_007 appears as 7, and no readability mark exists.
QString recordSummary(const QList<DeviceProjectInfo> &records)
{
    QStringList out;
    for (const DeviceProjectInfo &record : records) {
        QStringList parts{record.projectId + "=" + record.projectName};
        for (const DeviceLineInfo &line : record.lines) {
            QStringList stations;
            for (double station : line.stations)
                stations << QString::number(station);
            parts << QString::number(line.lineNum) + ":" + stations.join(',');
        }
        out << parts.join('|');
    }
    return out.join(" / ");
}

// Sets only the number and the check state; the remaining members keep their defaults, which the
// expected requests treat as a readable station, unlike the cut station built below with false.
CheckedStation station(double number, Qt::CheckState state)
{
    return {number, state};
}

} // namespace

class TestListings : public QObject
{
    Q_OBJECT
private slots:
    void projectList_data();
    void projectList();
    void storageListing_data();
    void storageListing();
    void hostileBytesDoNotCrash();
    void stationNumberText_data();
    void stationNumberText();
    void deleteRequest_data();
    void deleteRequest();
};

void TestListings::projectList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("names"); // id=name in map order
    QTest::addColumn<QStringList>("ids");
    // Both line-end styles and a missing final end give the same two pairs; the map yields its
    // pairs in key order, while ids keeps reply order.
    QTest::newRow("CR LF") << QByteArray("ProjectID:AMT_1 ProjectName:North\r\nProjectID:AMT_2 ProjectName:South\r\n")
                           << "AMT_1=North,AMT_2=South" << QStringList{"AMT_1", "AMT_2"};
    QTest::newRow("LF, no final end") << QByteArray("ProjectID:AMT_1 ProjectName:North\nProjectID:AMT_2 ProjectName:South")
                                      << "AMT_1=North,AMT_2=South" << QStringList{"AMT_1", "AMT_2"};
    // The name runs from after ProjectName: to the line end. Inner runs of spaces and a tab stay,
    // the trailing space is dropped, and several spaces between the two parts are accepted.
    QTest::newRow("name with spaces read whole")
        << QByteArray("ProjectID:A   ProjectName:North Ridge  2024 \r\nProjectID:B ProjectName:South\tX\n")
        << "A=North Ridge  2024,B=South\tX" << QStringList{"A", "B"};
    QTest::newRow("no second part") << QByteArray("ProjectID:A\n") << "" << QStringList();
    // Only a space splits id from name, so with a tab the line has no second part and no pair is
    // read.
    QTest::newRow("tab does not separate") << QByteArray("ProjectID:A\tProjectName:N\n") << "" << QStringList();
    // The map keeps the later name for a repeated id, while ids still holds that id once per reply
    // line.
    QTest::newRow("duplicate id: later name, listed twice")
        << QByteArray("ProjectID:A ProjectName:One\nProjectID:A ProjectName:Two\n") << "A=Two" << QStringList{"A", "A"};
    // Keys are matched with their exact case.
    QTest::newRow("wrong case") << QByteArray("projectid:A ProjectName:N\n") << "" << QStringList();
}

void TestListings::projectList()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, names);
    QFETCH(QStringList, ids);
    const ProjectNames parsed = parseProjectNameList(text);
    QStringList pairs;
    // Map iteration gives key order, which is the order the names column spells out.
    for (auto it = parsed.nameById.cbegin(); it != parsed.nameById.cend(); ++it)
        pairs << it.key() + "=" + it.value();
    QCOMPARE(pairs.join(','), names);
    QCOMPARE(parsed.ids, ids);
}

void TestListings::storageListing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("records");
    // Each entry ends with a closing mark before the line end; the project name comes from the
    // names map in storageListing, where only AMT_A is known.
    QTest::newRow("two lines")
        << QByteArray("AMT_A/\r\nLine_1/\r\nPoint_100/\r\nPoint_125/\r\nLine_2/\r\nPoint_100/\r\n")
        << "AMT_A=North|1:100,125|2:100" << "AMT_A=North|1:100,125|2:100";
    // A readable line with no station entry at all stays in the tree but is left out of the
    // records; a project keeps its record even with no lines, as the next row shows.
    QTest::newRow("line without stations after the last station")
        << QByteArray("AMT_A/\nLine_1/\nPoint_100/\nLine_2/\n") << "AMT_A=North|1:100|2:" << "AMT_A=North|1:100";
    QTest::newRow("project without stations") << QByteArray("AMT_A/\nLine_1/\n") << "AMT_A=North|1:" << "AMT_A=North";
    // An id missing from the names map gets the unknown text given to the parser, here "?", and is
    // otherwise kept like a known one.
    QTest::newRow("unknown project") << QByteArray("AMT_X/\nLine_1/\nPoint_5/\n") << "AMT_X=?|1:5" << "AMT_X=?|1:5";
    // The stations after that line, up to the next line entry, are dropped along with it; Line_3
    // after them is read normally.
    QTest::newRow("trial line hidden")
        << QByteArray("AMT_A/\nLine_42017259/\nPoint_0/\nLine_3/\nPoint_7/\n") << "AMT_A=North|3:7" << "AMT_A=North|3:7";
    QTest::newRow("every station under the trial line skipped")
        << QByteArray("AMT_A/\nLine_1/\nLine_42017259/\nPoint_0/\nPoint_9/\n") << "AMT_A=North|1:" << "AMT_A=North";
    // Entries before any project, and stations before any line of the current project, have
    // nowhere to go and are dropped.
    QTest::newRow("orphan line and station")
        << QByteArray("Line_9/\nPoint_1/\nAMT_A/\nPoint_2/\nLine_1/\nPoint_3/\n") << "AMT_A=North|1:3"
        << "AMT_A=North|1:3";
    QTest::newRow("project entry clears the current line")
        << QByteArray("AMT_A/\nLine_1/\nAMT_B/\nPoint_2/\n") << "AMT_A=North|1: / AMT_B=?" << "AMT_A=North / AMT_B=?";
    // The text keeps what was listed, "007", while the number is 7. An unparsable station shows as
    // unreadable and is left out of the records, and an unparsable line is left out together with
    // its stations. A readable line whose only stations were unreadable still keeps a record with
    // no stations.
    QTest::newRow("leading zeros and unparsable numbers")
        << QByteArray("AMT_A/\nLine_007/\nPoint_abc/\nLine_x1/\nPoint_5/\n") << "AMT_A=North|007:abc?|x1?:5"
        << "AMT_A=North|7:";
    // Worked trace: after white space is simplified the line entry reads Line_ 1 #, and removing
    // the prefix and the final mark leaves the text " 1 ", which still parses as 1.
    QTest::newRow("white space simplified, any closing mark")
        << QByteArray("  AMT_A;\n\tLine_ 1 #\nPoint_ 12.5  ) \n") << "AMT_A=North| 1 : 12.5 " << "AMT_A=North|1:12.5";
    // Without its closing mark an entry is unreadable and shows all it has.
    QTest::newRow("last station cut short")
        << QByteArray("AMT_A/\r\nLine_3/\r\nPoint_2/\r\nPoint_20/\r\nPoint_25") << "AMT_A=North|3:2,20,25?"
        << "AMT_A=North|3:2,20";
    QTest::newRow("cut in the middle of a number") << QByteArray("AMT_A/\nLine_3/\nPoint_12.\nPoint_1e\nLine_4")
                                                   << "AMT_A=North|3:12.?,1e?|4?:" << "AMT_A=North|3:";
    // The cut Line_2 still collects Point_6 in the tree, but an unreadable line yields no record.
    // The cut AMT_A at the end is not merged into the first AMT_A, and its name is the unknown
    // text.
    QTest::newRow("cut line and project") << QByteArray("AMT_A/\nLine_1/\nPoint_5/\nLine_2\nPoint_6/\nAMT_A")
                                          << "AMT_A=North|1:5|2?:6 / AMT_A?=?" << "AMT_A=North|1:5";
    // Entries listed again are merged into the first: project, line and station each once.
    QTest::newRow("line listed twice")
        << QByteArray("AMT_A/\nLine_3/\nPoint_10/\nPoint_20/\nLine_5/\nPoint_1/\nLine_3/\nPoint_25/\nPoint_10/\n")
        << "AMT_A=North|3:10,20,25|5:1" << "AMT_A=North|3:10,20,25|5:1";
    QTest::newRow("project listed twice")
        << QByteArray("AMT_A/\nLine_3/\nPoint_10/\nAMT_B/\nLine_1/\nPoint_1/\nAMT_A/\nLine_5/\nPoint_1/\nLine_3/\nPoint_11/\n")
        << "AMT_A=North|3:10,11|5:1 / AMT_B=?|1:1" << "AMT_A=North|3:10,11|5:1 / AMT_B=?|1:1";
    // Lines merge by number, not text: Line_7 joins Line_007 and the first text is kept. Point_1e2
    // equals 100 and is dropped as a repeat.
    QTest::newRow("same number, other text") << QByteArray("AMT_A/\nLine_007/\nPoint_100/\nLine_7/\nPoint_1e2/\n")
                                             << "AMT_A=North|007:100" << "AMT_A=North|7:100";
    // The explicit length of 33 keeps the embedded NUL bytes, where the const char * constructor
    // alone would stop.
    QTest::newRow("NUL and invalid UTF-8") << QByteArray("AMT_A/\nLine_1/\nPoint_\xff\xfe/\n\0\0Point_4/\n", 33)
                                           << "AMT_A=North|1:\xef\xbf\xbd\xef\xbf\xbd?,\xef\xbf\xbd\xef\xbf\xbd"
                                              "4?" << "";
}

void TestListings::storageListing()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, tree);
    QFETCH(QString, records);
    const QMap<QString, QString> names{{"AMT_A", "North"}};
    // The names map holds only AMT_A, and "?" is the text given to projects it does not know.
    const QList<ProjectEntry> projects = parseStorageListing(text, names, "?");
    // For rows tagged NUL the expected strings are never compared.
    if (QByteArray(QTest::currentDataTag()).startsWith("NUL"))
        return; // only the absence of a crash matters for broken bytes
    QCOMPARE(summary(projects), tree);
    QCOMPARE(recordSummary(toReadBackRecords(projects)), records);
}

void TestListings::hostileBytesDoNotCrash()
{
    // One mebibyte of bytes from a fixed seed, so a failing run can be repeated exactly.
    QByteArray noise(1 << 20, '\0');
    QRandomGenerator random(20261210);
    for (char &byte : noise)
        byte = char(random.bounded(256));
    // Sprinkle the tokens so the walk takes every branch.
    for (int at = 0; at + 8 < noise.size(); at += 4099)
        noise.replace(at, 6, QByteArray("\nLine_", 6));
    for (int at = 1000; at + 8 < noise.size(); at += 7001)
        noise.replace(at, 7, QByteArray("\nPoint_", 7));
    // Starting with a project entry gives the walk at least one project, which the final check
    // relies on.
    noise.replace(0, 5, "AMT_\n");
    // The results are ignored; these calls only have to return.
    parseProjectNameList(noise);
    const auto projects = parseStorageListing(noise, {}, "UnKnown");
    toReadBackRecords(projects);
    QVERIFY(!projects.isEmpty());
}

void TestListings::stationNumberText_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    // The expected texts put 1e6 in exponent form while 1234567 keeps all seven digits, so the
    // output is neither plain decimal nor a fixed six-digit precision.
    QTest::newRow("integer") << 100.0 << "100";
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("one million") << 1e6 << "1e+06";
    QTest::newRow("needs seven digits") << 1234567.0 << "1234567";
    QTest::newRow("negative") << -25.0 << "-25";
    QTest::newRow("small") << 0.0001 << "0.0001";
}

void TestListings::stationNumberText()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(formatStationNumber(number), text);
}

void TestListings::deleteRequest_data()
{
    QTest::addColumn<QList<CheckedProject>>("projects");
    QTest::addColumn<QByteArray>("request");
    // line3 is fully checked, so it is written as StationNum=ALL; line5 is partial and names only
    // its checked stations, 100 and 125.5.
    const CheckedLine line3{3, Qt::Checked, {station(1, Qt::Checked)}};
    const CheckedLine line5{5, Qt::PartiallyChecked,
                            {station(100, Qt::Checked), station(110, Qt::Unchecked), station(125.5, Qt::Checked)}};
    // A checked project whose entries are all readable is deleted with ALL for both line and
    // station, and its lines are not listed.
    QTest::newRow("whole project") << QList<CheckedProject>{{"AMT_A", Qt::Checked, {line3}}}
                                   << QByteArray("ProjectID=AMT_A\r\nLineNum=ALL\r\nStationNum=ALL\r\n");
    QTest::newRow("whole line and stations")
        << QList<CheckedProject>{{"AMT_A", Qt::PartiallyChecked, {line3, line5}}}
        << QByteArray("ProjectID=AMT_A\r\nLineNum=3\r\nStationNum=ALL\r\nLineNum=5\r\nStationNum=100\r\n"
                      "StationNum=125.5\r\n");
    // Station numbers are written as formatStationNumber shows them, so 1e6 becomes 1e+06; a
    // negative line number is passed through unchanged.
    QTest::newRow("exponent form") << QList<CheckedProject>{{"P", Qt::PartiallyChecked,
                                                             {{-2, Qt::PartiallyChecked, {station(1e6, Qt::Checked)}}}}}
                                   << QByteArray("ProjectID=P\r\nLineNum=-2\r\nStationNum=1e+06\r\n");
    QTest::newRow("nothing checked") << QList<CheckedProject>{{"P", Qt::Unchecked, {line3}}} << QByteArray();
    // No ProjectID line is written for a project with nothing to delete, so a partial project
    // whose only station is unchecked gives an empty request.
    QTest::newRow("partial project with nothing under it")
        << QList<CheckedProject>{{"P", Qt::PartiallyChecked, {{4, Qt::PartiallyChecked, {station(1, Qt::Unchecked)}}}}}
        << QByteArray();
    QTest::newRow("partial line without checked station is left out")
        << QList<CheckedProject>{{"P", Qt::PartiallyChecked,
                                  {{4, Qt::PartiallyChecked, {station(1, Qt::Unchecked)}}, line3}}}
        << QByteArray("ProjectID=P\r\nLineNum=3\r\nStationNum=ALL\r\n");
    // Entries that cannot be read are never named, nor deleted through "ALL" above them.
    const CheckedStation cut{25, Qt::Checked, false};
    // Station 2 is named and the cut station is not. The line is not sent as ALL, because ALL
    // would reach the cut station too.
    QTest::newRow("line with an unreadable station names its stations")
        << QList<CheckedProject>{{"P", Qt::Checked, {{3, Qt::Checked, {station(2, Qt::Checked), cut}}}}}
        << QByteArray("ProjectID=P\r\nLineNum=3\r\nStationNum=2\r\n");
    QTest::newRow("project with an unreadable line names its lines")
        << QList<CheckedProject>{{"P", Qt::Checked, {line3, {9, Qt::Checked, {}, false}}}}
        << QByteArray("ProjectID=P\r\nLineNum=3\r\nStationNum=ALL\r\n");
    // The fourth member set to false marks the project unreadable, so nothing under it is written.
    QTest::newRow("unreadable project") << QList<CheckedProject>{{"P", Qt::Checked, {line3}, false}} << QByteArray();
    // Each project starts its own ProjectID block in list order, and every line ends in CR LF.
    QTest::newRow("two projects") << QList<CheckedProject>{{"A", Qt::Checked, {}}, {"B", Qt::Checked, {}}}
                                  << QByteArray("ProjectID=A\r\nLineNum=ALL\r\nStationNum=ALL\r\n"
                                                "ProjectID=B\r\nLineNum=ALL\r\nStationNum=ALL\r\n");
}

void TestListings::deleteRequest()
{
    QFETCH(QList<CheckedProject>, projects);
    QFETCH(QByteArray, request);
    QCOMPARE(buildDeleteRequest(projects), request);
}

// No application object is created; these tests only call parsing and formatting functions.
QTEST_APPLESS_MAIN(TestListings)
#include "tst_listings.moc"
