// Runs zelmor-teams as a user does: a copy of the program in a scratch bin folder beside the real
// compression tool (or the stand-in), on a game file in a folder of its own.

#include "batch_apply.h"
#include "edits.h"
#include "game_file_bytes.h"
#include "platform.h"
#include "programs.h"
#include "replace_targets.h"
#include "tables/team_lists.h"
#include "team_table.h"
#include "test_files.h"
#include "wesys_fixture.h"
#include "working_copy.h"
#include "working_copy_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <csignal>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;
using zelmor::test::writeFile;

namespace {

const QString kGame = QStringLiteral("unnamed_1165.bin");

// The teams of the game file: the builder's, with names that a table must quote or that only
// Windows-1252 holds, so that every form of the list is put to the test.
WorkingCopyBuilder teams()
{
    WorkingCopyBuilder builder;
    builder.name(1, "Quote\"s, comma")
        .name(2, "\xC6r\xF8")
        .name(3, " padded ")
        .name(4, "two\r\nlines")
        .name(5, "\x81\x9D undefined bytes")
        .shortName(6, QByteArray("AB\0", 3))
        .name(7, QByteArray(64, 'L'))
        .name(8, "")
        .name(9, "back\\slash \"q\"");
    return builder;
}

// The teams of another game file, the source of the changes: the game file's, with a name, a
// short name and a slot changed in teams of their own, and all three in one.
WorkingCopyBuilder sourceTeams()
{
    return teams()
        .name(10, "Other Ten")
        .shortName(11, "O11")
        .slot(12, 200)
        .name(13, "\xC6r\xF8 Thirteen")
        .shortName(13, "\xC6"
                       "13")
        .slot(13, 0);
}

// What a dry run lists for sourceTeams(), every kind of field.
const QStringList kSourceChanges{
    "team 10 name: \"Team 10\" → \"Other Ten\"",
    "team 11 short name: \"011\" → \"O11\"",
    "team 12 slot: 36 → 200",
    "team 13 name: \"Team 13\" → \"Ærø Thirteen\"",
    "team 13 short name: \"013\" → \"Æ13\"",
    "team 13 slot: 39 → 0",
};

// A name field as a name write leaves it: the name, then zeros up to record byte 67.
QByteArray nameField(const QByteArray &name)
{
    return name + QByteArray(68 - name.size(), '\0');
}

// The teams() working copy with edits (WorkingCopyBuilder::edited).
QByteArray editedTeams(const QStringList &edits)
{
    return teams().edited(edits).bytes();
}

zelmor::tables::TeamChange renameOf(int team, const QString &name)
{
    zelmor::tables::TeamChange change;
    change.line = 2;
    change.team = team;
    change.name = name;
    return change;
}

// The last line of a run's output, which says what was done: after the lines of the changes.
QString closingLine(const QString &out)
{
    return out.trimmed().split('\n').last();
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes; // exactly as written: QString::fromUtf8() drops a byte order mark
};

} // namespace

class TestBatchProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void applyWritesExactlyTheTable_data();
    void applyWritesExactlyTheTable();
    void spreadsheetFormsApplyTheSameBytes_data();
    void spreadsheetFormsApplyTheSameBytes();
    void badTableLeavesTheGameFileUntouched_data();
    void badTableLeavesTheGameFileUntouched();
    void listedTableChangesNothing();
    void listForms();
    void controlCharactersReachNoTerminalRaw();
    void failingToolLeavesTheGameFileUntouched_data();
    void failingToolLeavesTheGameFileUntouched();
    void editorHoldingTheFileNeedsForce_data();
    void editorHoldingTheFileNeedsForce();
    void secondRunIsRefusedEvenWithForce_data();
    void secondRunIsRefusedEvenWithForce();
    void unreadableLockFile_data();
    void unreadableLockFile();
    void privateCopyOnAFullDisk();
    void dryRunShowsAndWritesNothing();
    void commandLine_data();
    void commandLine();
    void unwritableOutputFails_data();
    void unwritableOutputFails();
    void sameBytesAsTheWindow();
    void toolOverItsTimeIsStopped();
    void signalEndsTheRunCleanly_data();
    void signalEndsTheRunCleanly();
    void floodedErrorOutputKeepsOnlyItsTail();
    void readOnlyGameFolder_data();
    void readOnlyGameFolder();
    void cleanUpThatCannotDeleteItsFile_data();
    void cleanUpThatCannotDeleteItsFile();
    void symbolicLinkToTheGameFile();
    void dryRunWhileTheEditorHoldsTheFile();
    void readOnlyGameFileIsRefused();
    void inputThatIsNoFileIsRefused_data();
    void inputThatIsNoFileIsRefused();
    void gameFileSourceMakesTheChangesOfItsList_data();
    void gameFileSourceMakesTheChangesOfItsList();
    void sourceNamingTheGameFileChangesNothing_data();
    void sourceNamingTheGameFileChangesNothing();
    void sourceIsToldByItsContent_data();
    void sourceIsToldByItsContent();
    void sourceIsOnlyRead_data();
    void sourceIsOnlyRead();
    void nothingToChangeSaysWhatAgrees_data();
    void nothingToChangeSaysWhatAgrees();
    void sourceMustHoldTeams_data();
    void sourceMustHoldTeams();
    void restoreGivesBackTheSourcesBytes_data();
    void restoreGivesBackTheSourcesBytes();
    void gameFileIsCheckedFirst_data();
    void gameFileIsCheckedFirst();
    void closedPipeIsOutputLost_data();
    void closedPipeIsOutputLost();
    void killedRunsPrivateFilesAreRemovedNextTime_data();
    void killedRunsPrivateFilesAreRemovedNextTime();
    void percentSignsInNamesStayAsTheyAre_data();
    void percentSignsInNamesStayAsTheyAre();
    void baseTakesOnlyWhatTheSourceChanged_data();
    void baseTakesOnlyWhatTheSourceChanged();
    void baseIsRefusedBeforeAnyChange_data();
    void baseIsRefusedBeforeAnyChange();
    void untouchedCopyIsKeptByTheFirstChangeOnly();
    void untouchedCopyThatCannotBeKeptIsSaid_data();
    void untouchedCopyThatCannotBeKeptIsSaid();
    void untouchedCopyIsNeededWhereItIsNamed_data();
    void untouchedCopyIsNeededWhereItIsNamed();
    void tableIsMergedFromABase_data();
    void tableIsMergedFromABase();
    void friendsFullExportChangesOnlyWhatTheFriendChanged_data();
    void friendsFullExportChangesOnlyWhatTheFriendChanged();
    void changesSinceABaseRoundTrip_data();
    void changesSinceABaseRoundTrip();
    void onlyTakesTheWindowsWords_data();
    void onlyTakesTheWindowsWords();

private:
    Run run(const QStringList &arguments);
    Run apply(const QByteArray &csv, const QStringList &options = {});
    QStringList gameFolderFiles() const;
    QStringList temporaryFiles() const;
    QStringList sourceFolderFiles() const;
    // Writes sourceTeams(), packed, as the source game file m_source.
    void writeSource();
    // The source as writeSource() left it, and nothing beside it but extra (its folder's files).
    void checkSourceUntouched(const QStringList &extra = {});
    // Writes unpacked, packed, as the base m_base (an untouched copy of the game file).
    void writeBase(const QByteArray &unpacked);
    // The base as writeBase() left it, alone in its folder.
    void checkBaseUntouched();
    QProcessEnvironment programEnvironment() const;
    // The untouched copy of the game file that `zelmor-teams untouched` names; empty when it
    // says that none is kept.
    QString keptCopy();
    // Writes unpacked, packed, as the game file, and keeps it as its untouched copy (untouched
    // --keep-now), as a program's first change would have.
    void keepAsUntouched(const QByteArray &unpacked);
    void writeStandIn(const QStringList &unpack, const QStringList &pack);
    bool toolIsGone() const;
    // The arguments of a table's row, its placeholders GAME and TABLE replaced by the files.
    QStringList withPaths(QStringList arguments) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    QString m_program;
    QString m_gameFolder;
    QString m_game;
    QString m_table;
    QString m_sourceFolder;
    QString m_source; // another game file, a source of changes, in a folder of its own
    QByteArray m_sourcePacked;
    zelmor::test::FileIdentity m_sourceIdentity;
    QString m_baseFolder;
    QString m_base; // the source's base, an untouched copy of the game file, in a folder of its own
    QByteArray m_basePacked;
    zelmor::test::FileIdentity m_baseIdentity;
    QString m_temp;     // the programs' temporary folder (TMPDIR, TMP)
    QString m_dataHome; // the programs' data folder (XDG_DATA_HOME), where untouched copies go
    QByteArray m_teams;
    QByteArray m_packed;
    zelmor::test::FileIdentity m_identity; // the game file's, as init() wrote it
};

void TestBatchProgram::init()
{
    // A space in every path shows any argument that goes through a shell or gets split.
    m_dir = zelmor::test::makeScratchDir("zelmor batch XXXXXX");
    QVERIFY(m_dir->isValid());
    m_bin = m_dir->filePath("bin");
    m_gameFolder = m_dir->filePath("game folder");
    QVERIFY(QDir().mkpath(m_bin) && QDir().mkpath(m_gameFolder));
    // The build's own name, which on Windows ends in .exe.
    m_program = m_bin + "/" + QFileInfo(QStringLiteral(ZELMOR_TEAMS_PROGRAM)).fileName();
    QVERIFY(QFile::copy(QStringLiteral(ZELMOR_TEAMS_PROGRAM), m_program));
    QVERIFY(QFile::copy(QStringLiteral(ZLIB2_TOOL), m_bin + "/zlib2.dll"));
    m_game = m_gameFolder + "/" + kGame;
    m_table = m_dir->filePath("my changes.csv");
    m_sourceFolder = m_dir->filePath("source folder");
    QVERIFY(QDir().mkpath(m_sourceFolder));
    m_source = m_sourceFolder + "/other patch.bin";
    m_baseFolder = m_dir->filePath("base folder");
    QVERIFY(QDir().mkpath(m_baseFolder));
    m_base = m_baseFolder + "/untouched copy.bin";
    m_basePacked.clear(); // no base until writeBase()
    m_temp = m_dir->filePath("temp");
    QVERIFY(QDir().mkpath(m_temp));
    m_dataHome = m_dir->filePath("user data");
    m_teams = teams().bytes();
    // At the fastest level, which the tool never packs at: a game file packed again, even with
    // the same teams, has other bytes.
    m_packed = wesys_fixture::fastContainer(m_teams);
    QVERIFY(writeFile(m_game, m_packed));
    m_identity = zelmor::test::identityOf(m_game);
}

Run TestBatchProgram::run(const QStringList &arguments)
{
    zelmor::test::RunOptions options;
    options.folder = m_dir->path();
    options.environment = programEnvironment();
    const zelmor::test::ProgramRun ran = zelmor::test::runProgram(m_program, arguments, options);
    return {ran.exitCode, QString::fromUtf8(ran.out), QString::fromUtf8(ran.errors), ran.out};
}

Run TestBatchProgram::apply(const QByteArray &csv, const QStringList &options)
{
    if (!writeFile(m_table, csv))
        qFatal("cannot write the table");
    return run(QStringList{"apply", m_game, m_table} + options);
}

// Every file in the game's folder, hidden ones too: a private file left behind shows here.
QStringList TestBatchProgram::gameFolderFiles() const
{
    return QDir(m_gameFolder)
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The test's environment, with m_temp as the temporary folder (TMPDIR; TMP and TEMP on Windows).
QProcessEnvironment TestBatchProgram::programEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        environment.insert(name, m_temp);
    // A data folder of this test's own: no copy that another test kept is found here. (On
    // Windows the data folder is the test prefix's %APPDATA%, and the game file a new path.)
    environment.insert("XDG_DATA_HOME", m_dataHome);
    return environment;
}

QString TestBatchProgram::keptCopy()
{
    const Run result = run({"untouched", m_game});
    if (result.exitCode != 0)
        return QString();
    return QDir::fromNativeSeparators(result.out.trimmed());
}

void TestBatchProgram::keepAsUntouched(const QByteArray &unpacked)
{
    QVERIFY(writeFile(m_game, wesys_fixture::fastContainer(unpacked)));
    const Run kept = run({"untouched", m_game, "--keep-now"});
    QVERIFY2(kept.exitCode == 0, qPrintable(kept.err));
}

// Everything in the programs' temporary folder: a private folder left behind shows here.
QStringList TestBatchProgram::temporaryFiles() const
{
    QStringList found;
    QDirIterator it(m_temp, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(m_temp).relativeFilePath(it.next()));
    return found;
}

QStringList TestBatchProgram::sourceFolderFiles() const
{
    return QDir(m_sourceFolder)
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                   QDir::Name);
}

void TestBatchProgram::writeSource()
{
    m_sourcePacked = wesys_fixture::fastContainer(sourceTeams().bytes());
    QVERIFY(writeFile(m_source, m_sourcePacked));
    m_sourceIdentity = zelmor::test::identityOf(m_source);
}

void TestBatchProgram::checkSourceUntouched(const QStringList &extra)
{
    QCOMPARE(readFile(m_source), m_sourcePacked);
    QCOMPARE(zelmor::test::identityOf(m_source), m_sourceIdentity);
    QStringList expected = extra;
    expected.append(QFileInfo(m_source).fileName());
    expected.sort();
    QCOMPARE(sourceFolderFiles(), expected);
    // Its private copy went into a folder of its own there, and went with it.
    QCOMPARE(temporaryFiles(), QStringList());
}

void TestBatchProgram::writeBase(const QByteArray &unpacked)
{
    m_basePacked = wesys_fixture::fastContainer(unpacked);
    QVERIFY(writeFile(m_base, m_basePacked));
    m_baseIdentity = zelmor::test::identityOf(m_base);
}

void TestBatchProgram::checkBaseUntouched()
{
    QCOMPARE(readFile(m_base), m_basePacked);
    QCOMPARE(zelmor::test::identityOf(m_base), m_baseIdentity);
    QCOMPARE(QDir(m_baseFolder)
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(m_base).fileName()});
    QCOMPARE(temporaryFiles(), QStringList());
}

void TestBatchProgram::applyWritesExactlyTheTable_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("renames with quotes, commas and Windows-1252 letters")
        << QByteArray("index,name\n10,\"Real Madrid, C.F.\"\n200,\"Atlético \"\"Aleti\"\"\"\n"
                      "324,Zürich €\n")
        << teams()
               .rawRecord(10, nameField("Real Madrid, C.F."))
               .rawRecord(200, nameField("Atl\xE9tico \"Aleti\""))
               .rawRecord(324, nameField("Z\xFCrich \x80"))
               .bytes();
    QTest::newRow("header cells with blanks around their names")
        << QByteArray(" index , name \n10,Spaced\n")
        << teams().rawRecord(10, nameField("Spaced")).bytes();
    QTest::newRow("short names and slots, columns in another order")
        << QByteArray("slot,short,index\n9,ABC,0\n,XY,5\n255,,6\n")
        << teams()
               .shortName(0, "ABC")
               .slot(0, 9)
               .shortName(5, QByteArray("XY\0", 3))
               .slot(6, 255)
               .bytes();
    QTest::newRow("name and short name together, quoted")
        << QByteArray("index,name,short,slot\r\n20,\"Two, Words\",TL,\r\n")
        << teams()
               .rawRecord(20, nameField("Two, Words"))
               .shortName(20, QByteArray("TL\0", 3))
               .bytes();
    QTest::newRow("a name of 64 characters, over a longer one")
        << QByteArray("index,name\n7,") + QByteArray(64, 'x') + "\n30," + QByteArray(64, 'y') + "\n"
        << teams()
               .rawRecord(7, nameField(QByteArray(64, 'x')))
               .rawRecord(30, nameField(QByteArray(64, 'y')))
               .bytes();
    // Team 11 already has that name and slot: its name field keeps the bytes after the name.
    QTest::newRow("values the file holds are not written again")
        << QByteArray("index,name,slot\n11,Team 11,33\n12,New,\n")
        << teams().rawRecord(12, nameField("New")).bytes();
}

void TestBatchProgram::applyWritesExactlyTheTable()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, expected);
    const Run result = apply(csv);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // The run says what it changed, a line each, as a dry run does, then its closing line.
    const QStringList lines = result.out.split('\n');
    QVERIFY2(lines.size() >= 3 && lines.last().isEmpty(), qPrintable(result.out));
    for (const QString &line : lines.mid(0, lines.size() - 2))
        QVERIFY2(line.startsWith("team "), qPrintable(result.out));
    QVERIFY2(closingLine(result.out).startsWith("Changed ") && result.out.contains(kGame),
             qPrintable(result.out));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::spreadsheetFormsApplyTheSameBytes_data()
{
    // One table as a spreadsheet saves it; every form must write what the plain UTF-8 one does.
    QTest::addColumn<QByteArray>("csv");

    QTest::newRow("UTF-8") << QByteArray("index,name,short,slot\n12,\"Kraków, KS\",KRÓ,7\n"
                                         "13,Zürich €,ZÜR,\n");
    QTest::newRow("UTF-8 with a byte order mark, semicolons")
        << QByteArray("\xEF\xBB\xBFindex;name;short;slot\r\n12;Kraków, KS;KRÓ;7\r\n"
                      "13;Zürich €;ZÜR;\r\n");
    QTest::newRow("Windows-1252, commas")
        << QByteArray("index,name,short,slot\r\n12,\"Krak\xF3w, KS\",KR\xD3,7\r\n"
                      "13,Z\xFCrich \x80,Z\xDCR,\r\n");
    QTest::newRow("Windows-1252, semicolons")
        << QByteArray("index;name;short;slot\r\n12;Krak\xF3w, KS;KR\xD3;7\r\n"
                      "13;Z\xFCrich \x80;Z\xDCR;\r\n");
}

void TestBatchProgram::spreadsheetFormsApplyTheSameBytes()
{
    QFETCH(QByteArray, csv);
    const Run result = apply(csv);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), teams()
                                                       .rawRecord(12, nameField("Krak\xF3w, KS"))
                                                       .shortName(12, "KR\xD3")
                                                       .slot(12, 7)
                                                       .rawRecord(13, nameField("Z\xFCrich \x80"))
                                                       .shortName(13, "Z\xDCR")
                                                       .bytes());
}

void TestBatchProgram::badTableLeavesTheGameFileUntouched_data()
{
    // What stderr must say under the summary that names the table: the line, the team (by name
    // once the game file has been read) and the field at fault.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("message");

    QTest::newRow("no such team") << QByteArray("index,name\n1,A\n325,B\n")
                                  << "\nline 3: \"325\" is not a team";
    QTest::newRow("name too long") << QByteArray("index,name\n1,") + QByteArray(65, 'n') + "\n"
                                   << "\nline 2 (team 1, Quote\"s, comma): the name";
    QTest::newRow("not in Windows-1252")
        << QByteArray("index,name\n1,Ωmega\n")
        << "\nline 2 (team 1, Quote\"s, comma): the name \"Ωmega\" holds the character \"Ω\" "
           "(U+03A9), "
           "which cannot be stored in the game file: it holds Windows-1252 text only. Replace it "
           "and try again\n";
    QTest::newRow("letters with marks outside Windows-1252")
        << QByteArray("index,name\n1,ŁKS Łódź\n")
        << "\nline 2 (team 1, Quote\"s, comma): the name \"ŁKS Łódź\" holds the character \"Ł\" "
           "(U+0141), which cannot be stored in the game file: it holds Windows-1252 text only. "
           "Replace it and try again. The nearest spelling that it can hold is \"LKS Lódz\"\n";
    // Without its marks the name is still too long: no spelling is offered, both reasons are.
    const QString stroked = "Ł" + QString(65, 'n');
    const QString quotedStroked = "\"Ł" + QString(39, 'n') + "…\" (66 characters)";
    QTest::newRow("too long, and a letter outside Windows-1252")
        << "index,name\n1," + stroked.toUtf8() + "\n"
        << "\nline 2 (team 1, Quote\"s, comma): the name " + quotedStroked +
               " is too long: at most 64 characters fit\nline 2 (team 1, Quote\"s, comma): the "
               "name " +
               quotedStroked +
               " holds the character \"Ł\" (U+0141), which cannot be stored in the game file: it "
               "holds Windows-1252 text only. Replace it and try again\n";
    QTest::newRow("a short name too long, and a letter outside Windows-1252")
        << QByteArray("index,short\n49,ŁÓDŹ\n")
        << "\nline 2 (team 49, Team 49): the short name \"ŁÓDŹ\" is too long: at most 3 "
           "characters fit\nline 2 (team 49, Team 49): the short name \"ŁÓDŹ\" holds the "
           "character \"Ł\" (U+0141), which cannot be stored in the game file: it holds "
           "Windows-1252 text only. Replace it and try again\n";
    QTest::newRow("short name too long")
        << QByteArray("index,short\n49,LIVE\n")
        << "\nline 2 (team 49, Team 49): the short name \"LIVE\" is too long: at most 3 "
           "characters fit\n";
    QTest::newRow("slot too large")
        << QByteArray("index,slot\n1,256\n") << "\nline 2 (team 1): \"256\" is not a slot";
    QTest::newRow("slot not whole")
        << QByteArray("index,slot\n1,1.5\n") << "\nline 2 (team 1): \"1.5\" is not a slot";
    // One run tells them all: the table's own and its values', in line order.
    QTest::newRow("a slot, a letter and a short name at once")
        << QByteArray("index,name,short,slot\n1,,,300\n2,ŁKS,,\n49,,LOKO,\n")
        << "\nline 2 (team 1): \"300\" is not a slot: a slot is a whole number from 0 to 255"
           "\nline 3 (team 2, Ærø): the name \"ŁKS\" holds the character \"Ł\" (U+0141), which "
           "cannot be stored in the game file: it holds Windows-1252 text only. Replace it and try "
           "again. The nearest spelling that it can hold is \"LKS\""
           "\nline 4 (team 49, Team 49): the short name \"LOKO\" is too long";
    QTest::newRow("team twice") << QByteArray("index,slot\n4,1\n4,2\n")
                                << "\nline 3: team 4 has a row on line 2 already";
    QTest::newRow("misspelt column")
        << QByteArray("index,shrot\n1,AB\n") << "\nline 1: \"shrot\" is not a column";
    QTest::newRow("line after a quoted line break")
        << QByteArray("index,name\n1,\"a\nb\"\n2,") + QByteArray(65, 'n') + "\n"
        << "\nline 4 (team 2, Ærø): the name";
    QTest::newRow("good rows around a bad one")
        << QByteArray("index,name\n1,Good\n2,Ωmega\n3,Also good\n")
        << "\nline 3 (team 2, Ærø): the name";
    QTest::newRow("broken quotes")
        << QByteArray("index,name\n1,ab\"c\n") << "\nline 2: the quotes are broken";
    QTest::newRow("UTF-8 and Windows-1252 mixed")
        << QByteArray("index,name\n1,Kraków\n2,Z\xFCrich\n")
        << "\nline 3: this line holds a byte that is not UTF-8";
    // A quoted line break, as a spreadsheet's Alt+Enter makes it, and an escape: new to the file.
    QTest::newRow("a new line break in a name")
        << QByteArray("index,name\n1,\"Two\nLines\"\n")
        << "\nline 2 (team 1, Quote\"s, comma): the name \"Two\\x0ALines\" holds the control "
           "character "
           "\\x0A at character 4";
    QTest::newRow("a new escape in a short name")
        << QByteArray("index,short\n1,\x1B\n")
        << "\nline 2 (team 1, Quote\"s, comma): the short name \"\\x1B\" holds the control "
           "character "
           "\\x1B";
    // Quoted whole, the cell went to standard error: a megabyte of it.
    QTest::newRow("a megabyte in a name")
        << QByteArray("index,name\n1,") + QByteArray(1024 * 1024, 'n') + "\n"
        << "\nline 2 (team 1, Quote\"s, comma): the name \"" + QString(40, 'n') +
               "…\" (1048576 characters) is too long";
    QTest::newRow("a hundred thousand bad rows")
        << QByteArray("index\n") + QByteArray("x\n").repeated(100000)
        << "has 100000 problems; nothing was written to";
    QTest::newRow("a hundred thousand bad rows, those not listed counted")
        << QByteArray("index\n") + QByteArray("x\n").repeated(100000)
        << "\n... and 99980 more problems";
}

void TestBatchProgram::badTableLeavesTheGameFileUntouched()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, message);
    const Run result = apply(csv);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(message) && result.err.contains("nothing was written"),
             qPrintable(result.err.left(4000)));
    // The table is named once, by the summary.
    QCOMPARE(result.err.count("my changes.csv"), 1);
    // At most the first problems, each quoting a short part of its cell.
    QVERIFY2(result.err.size() < 6000, qPrintable(result.err.left(4000)));
    QCOMPARE(result.out, QString());
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::inputThatIsNoFileIsRefused_data()
{
    // Which path is no file, what it is, the command; what standard error must say.
    QTest::addColumn<QString>("which"); // "table" or "game file"
    QTest::addColumn<QString>("entry"); // "fifo", "/dev/zero" (a link to it) or "folder"
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");

    // The apply hung for good on the FIFO, and ran out of memory on /dev/zero.
    QTest::newRow("table: a named pipe") << "table"
                                         << "fifo"
                                         << "apply"
                                         << "is a named pipe (FIFO), not a file";
    QTest::newRow("table: a link to /dev/zero") << "table"
                                                << "/dev/zero"
                                                << "apply"
                                                << "is a device, not a file";
    QTest::newRow("table: a folder") << "table"
                                     << "folder"
                                     << "apply"
                                     << "is a folder, not a file";
    QTest::newRow("game file: a named pipe, apply") << "game file"
                                                    << "fifo"
                                                    << "apply"
                                                    << "is a named pipe (FIFO), not a file";
    QTest::newRow("game file: a named pipe, list") << "game file"
                                                   << "fifo"
                                                   << "list"
                                                   << "is a named pipe (FIFO), not a file";
    QTest::newRow("game file: a link to /dev/zero") << "game file"
                                                    << "/dev/zero"
                                                    << "list"
                                                    << "is a device, not a file";
    QTest::newRow("game file: a folder") << "game file"
                                         << "folder"
                                         << "apply"
                                         << "is a folder, not a file";
}

void TestBatchProgram::inputThatIsNoFileIsRefused()
{
    QFETCH(QString, which);
    QFETCH(QString, entry);
    QFETCH(QString, command);
    QFETCH(QString, message);
    if (const char *why = zelmor::test::cannotMakeNonFile(entry))
        QSKIP(why);
    const QString path = which == "table" ? m_table : m_game;
    QVERIFY(writeFile(m_table, "index,slot\n1,2\n"));
    QFile::remove(path);
    QVERIFY(zelmor::test::makeNonFile(entry, path));
    zelmor::test::RunOptions options;
    options.folder = m_dir->path();
    // A hang is the fault: well before the default minute.
    options.timeoutMs = 20000;
    const QStringList arguments =
        command == "list" ? QStringList{"list", m_game} : QStringList{"apply", m_game, m_table};
    const zelmor::test::ProgramRun ran = zelmor::test::runProgram(m_program, arguments, options);
    const QString err = QString::fromUtf8(ran.errors);
    QCOMPARE(ran.exitCode, 1);
    QVERIFY2(err.contains(QDir::toNativeSeparators(path) + " " + message), qPrintable(err));
    QCOMPARE(ran.out, QByteArray());
    if (which == "table")
        QCOMPARE(readFile(m_game), m_packed);
    // No lock and no private copy left behind.
    QCOMPARE(QDir(m_gameFolder)
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{kGame});
}

void TestBatchProgram::listedTableChangesNothing()
{
    // Names the game file holds that a new name may not be: longer than 64 characters, with
    // control characters. Listed, they are applied back unchanged.
    m_teams = teams().name(3, QByteArray(66, 'L')).name(4, "Bell\x07 \x1B[1m").bytes();
    m_packed = wesys_fixture::fastContainer(m_teams);
    QVERIFY(writeFile(m_game, m_packed));
    m_identity = zelmor::test::identityOf(m_game);
    const Run listed = run({"list", m_game, "--format", "csv"});
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    const Run applied = apply(listed.outBytes);
    QVERIFY2(applied.exitCode == 0, qPrintable(applied.err));
    QVERIFY2(applied.out.startsWith("Nothing to change"), qPrintable(applied.out));
    // Not even rewritten with the same content: the packed bytes and the file are the old ones.
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::listForms()
{
    // A byte order mark first, or Excel would read "Ærø" in the ANSI code page.
    const Run csv = run({"list", m_game, "--format=csv"});
    QVERIFY2(csv.exitCode == 0, qPrintable(csv.err));
    QVERIFY(csv.outBytes.startsWith(
        "\xEF\xBB\xBFindex,name,short,slot\r\n0,\"Team 0\",\"000\",0\r\n"
        "1,\"Quote\"\"s, comma\",\"001\",3\r\n2,\"\xC3\x86r\xC3\xB8\",\"002\",6\r\n"));
    QVERIFY(csv.out.endsWith("\r\n324,\"Team 324\",\"324\",204\r\n"));

    const Run json = run({"list", m_game, "--format", "json"});
    QVERIFY2(json.exitCode == 0, qPrintable(json.err));
    QJsonParseError error;
    const QJsonArray teams = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(teams.size(), 325);
    QCOMPARE(teams.at(2).toObject(),
             QJsonObject({{"index", 2}, {"name", "Ærø"}, {"short", "002"}, {"slot", 6}}));
    QCOMPARE(teams.at(5).toObject().value("name").toString(),
             QStringLiteral("\u0081\u009D undefined bytes"));
    QCOMPARE(teams.at(6).toObject().value("short").toString(), QStringLiteral("AB"));
    QCOMPARE(teams.at(1).toObject().value("name").toString(), QStringLiteral("Quote\"s, comma"));
    QCOMPARE(teams.at(9).toObject().value("name").toString(), QStringLiteral("back\\slash \"q\""));
    QCOMPARE(teams.at(324).toObject(),
             QJsonObject({{"index", 324}, {"name", "Team 324"}, {"short", "324"}, {"slot", 204}}));

    // The table lines up in characters, not bytes: "Ærø" takes 5 bytes, but 3 places.
    const Run table = run({"list", m_game});
    QVERIFY2(table.exitCode == 0, qPrintable(table.err));
    const QStringList lines = table.out.split('\n');
    QVERIFY2(lines.value(0).startsWith("index  name  ") && lines.value(0).endsWith("  short  slot"),
             qPrintable(lines.value(0)));
    QCOMPARE(lines.value(1).indexOf("000"), lines.value(0).indexOf("short"));
    QCOMPARE(lines.value(3).indexOf("002"), lines.value(0).indexOf("short"));
    QCOMPARE(lines.value(3).size(), lines.value(0).size());
    QVERIFY(lines.value(3).startsWith("    2  Ærø  "));
}

namespace {

// Whether UTF-8 text holds a control character other than the line ends (LF; CR LF on the
// standard error of Windows, which is in text mode).
bool holdsControls(const QByteArray &bytes)
{
    const QString text =
        QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c != u'\n' && (c < u' ' || (c >= u'\x7F' && c <= u'\x9F'));
    });
}

} // namespace

// A shared game file may hold anything in a name: the readable forms, the dry run and the
// messages show control characters as \xHH, while CSV and JSON keep every byte.
void TestBatchProgram::controlCharactersReachNoTerminalRaw()
{
    const QByteArray evil("Evil\x1B[2J\x1B]0;owned\x07 \x7F\x9D");
    const QByteArray packed =
        wesys_fixture::container(teams().name(20, evil).shortName(20, "\x1B\x07\x7F").bytes());
    QVERIFY(writeFile(m_game, packed));
    const QString shown = QStringLiteral("Evil\\x1B[2J\\x1B]0;owned\\x07 \\x7F\\x9D");

    const Run table = run({"list", m_game});
    QVERIFY2(table.exitCode == 0, qPrintable(table.err));
    QVERIFY(!holdsControls(table.outBytes));
    const QStringList lines = table.out.split('\n');
    QVERIFY2(lines.value(21).startsWith("   20  " + shown + "  "), qPrintable(lines.value(21)));
    QVERIFY2(lines.value(21).contains("\\x1B\\x07\\x7F"), qPrintable(lines.value(21)));
    // The other names' line breaks show too, and every line still has its place.
    QVERIFY2(lines.value(5).contains("two\\x0D\\x0Alines"), qPrintable(lines.value(5)));
    QCOMPARE(lines.size(), 1 + 325 + 1);

    const Run csv = run({"list", m_game, "--format", "csv"});
    QVERIFY(csv.outBytes.contains("\r\n20,\"Evil\x1B[2J\x1B]0;owned\x07 \x7F\xC2\x9D\","
                                  "\"\x1B\x07\x7F\","));
    const Run json = run({"list", m_game, "--format", "json"});
    const QJsonObject team = QJsonDocument::fromJson(json.outBytes).array().at(20).toObject();
    QCOMPARE(team.value("name").toString(),
             QStringLiteral("Evil\x1B[2J\x1B]0;owned\x07 \x7F\u009D"));
    QCOMPARE(team.value("short").toString(), QStringLiteral("\x1B\x07\x7F"));

    const Run dryRun =
        apply(QByteArray("index,name,short\n20,Calm,\"") + '\x07' + "AB\"\n", {"--dry-run"});
    QVERIFY2(dryRun.exitCode == 0, qPrintable(dryRun.err));
    QVERIFY(!holdsControls(dryRun.outBytes) && !holdsControls(dryRun.err.toUtf8()));
    QVERIFY2(dryRun.out.startsWith("team 20 name: \"" + shown +
                                   "\" → \"Calm\"\n"
                                   "team 20 short name: \"\\x1B\\x07\\x7F\" → \"\\x07AB\"\n"),
             qPrintable(dryRun.out));

    // A cell's text quoted in a message.
    const Run refused = apply(QByteArray("index,name,slot\n20,,\x1B[2J\n\x07,x,\n"));
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(!holdsControls(refused.err.toUtf8()));
    QVERIFY2(refused.err.contains("\"\\x1B[2J\" is not a slot") &&
                 refused.err.contains("\"\\x07\" is not a team"),
             qPrintable(refused.err));
    // A new name is checked against the game file: too long, and new control characters.
    const Run refusedName =
        apply(QByteArray("index,name\n21,\x1B]0;t\x07") + QByteArray(60, 'n') + "\n");
    QCOMPARE(refusedName.exitCode, 1);
    QVERIFY(!holdsControls(refusedName.err.toUtf8()));
    QVERIFY2(refusedName.err.contains("\nline 2 (team 21, Team 21): the name "
                                      "\"\\x1B]0;t\\x07nnn") &&
                 refusedName.err.contains("(66 characters) is too long") &&
                 refusedName.err.contains("control character \\x1B at character 1"),
             qPrintable(refusedName.err));
    QCOMPARE(readFile(m_game), packed);
}

void TestBatchProgram::failingToolLeavesTheGameFileUntouched_data()
{
    // unpack, pack: the stand-in tool's steps (none: the real tool); GAME stands for the game file.
    // A tool that cannot start is a file that is not a program.
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("startable");
    QTest::addColumn<QStringList>("unpack");
    QTest::addColumn<QStringList>("pack");
    QTest::addColumn<QString>("message");

    const QStringList real;
    QTest::newRow("cannot start") << "apply" << false << real << real << "could not be started";
    // The tool's last words, without a full stop, end a sentence before the next one begins.
    QTest::newRow("unpack fails after writing")
        << "apply" << true << QStringList{"real", "say the header is bad, then try again", "exit 3"}
        << real << "The tool said: the header is bad, then try again. The game file ";
    QTest::newRow("unpack crashes")
        << "apply" << true << QStringList{"crash"} << real << "stopped abnormally";
    QTest::newRow("unpack leaves nothing")
        << "apply" << true << QStringList{"exit 0"} << real << "ended without writing";
    QTest::newRow("pack fails after writing")
        << "apply" << true << real << QStringList{"real", "exit 1"} << "failed with exit code 1";
    // A clean exit with a valid container of the old bytes: only the check can tell.
    QTest::newRow("packed result holds other bytes")
        << "apply" << true << real << QStringList{"copy GAME"}
        << "does not unpack to the working copy's bytes";
    QTest::newRow("list: unpack fails after writing")
        << "list" << true << QStringList{"real", "exit 4"} << real << "failed with exit code 4";
}

void TestBatchProgram::failingToolLeavesTheGameFileUntouched()
{
    QFETCH(QString, command);
    QFETCH(bool, startable);
    QFETCH(QStringList, unpack);
    QFETCH(QStringList, pack);
    QFETCH(QString, message);
    if (startable) {
        writeStandIn(unpack, pack.replaceInStrings("GAME", m_game));
    } else {
        zelmor::test::writeNotAProgram(m_bin + "/zlib2.dll");
    }
    QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
    const Run result = command == "list" ? run({"list", m_game}) : run({"apply", m_game, m_table});
    QCOMPARE(result.exitCode, 1);
    // The message names the tool's command, which names the folder of the game file.
    QVERIFY2(result.err.contains(message) &&
                 result.err.contains(QDir::toNativeSeparators(m_bin + "/zlib2.dll")) &&
                 result.err.contains(QDir::toNativeSeparators(m_gameFolder)),
             qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::editorHoldingTheFileNeedsForce_data()
{
    // What the editor leaves beside a game file: its lock (held here by the test's own process,
    // which is alive, as an editor would be), and its working copy. Only a live lock means an
    // open editor; a working copy alone is left over (an editor that opened another file since)
    // and is left alone, with a note.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("refused");
    QTest::newRow("working copy") << ".unzlib"
                                  << QDir::toNativeSeparators("/" + kGame) +
                                         ".unzlib exists, but no editor holds"
                                  << false;
    QTest::newRow("lock") << ".lock"
                          << QStringLiteral("is open in the editor (process %1)")
                                 .arg(QCoreApplication::applicationPid())
                          << true;
}

void TestBatchProgram::editorHoldingTheFileNeedsForce()
{
    QFETCH(QString, suffix);
    QFETCH(QString, message);
    QFETCH(bool, refused);
    const QString editorFile = m_game + suffix;
    QLockFile lock(editorFile);
    if (suffix == ".lock")
        QVERIFY(lock.tryLock(0));
    else
        QVERIFY(writeFile(editorFile, "the editor's unpacked bytes"));
    const QByteArray held = readFile(editorFile);
    const QByteArray csv("index,slot\n3,99\n");

    const Run first = apply(csv);
    if (refused) {
        QCOMPARE(first.exitCode, 1);
        QVERIFY2(first.err.contains(message) && first.err.contains("next Save") &&
                     first.err.contains("--force"),
                 qPrintable(first.err));
        QCOMPARE(readFile(m_game), m_packed);
    } else {
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        // One line says so.
        QVERIFY2(first.err.contains(message) && first.err.count('\n') == 1, qPrintable(first.err));
        QVERIFY(writeFile(m_game, m_packed));
    }

    const Run forced = apply(csv, {"--force"});
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));
    QVERIFY2(forced.err.contains(message), qPrintable(forced.err));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), teams().slot(3, 99).bytes());
    // The tool unpacked a private copy, never into the editor's file.
    QCOMPARE(readFile(editorFile), held);
    QCOMPARE(gameFolderFiles(), QStringList({kGame, kGame + suffix}));
}

void TestBatchProgram::secondRunIsRefusedEvenWithForce_data()
{
    QTest::addColumn<bool>("editorOpen");
    QTest::newRow("no editor") << false;
    // --force goes past the editor's lock, for both runs; each would start from the old file,
    // and the one that ended last would undo the other while both said "Changed 1 team".
    QTest::newRow("an editor holds the file, both runs forced") << true;
}

void TestBatchProgram::secondRunIsRefusedEvenWithForce()
{
    QFETCH(bool, editorOpen);
    // An editor's lock, held by the test's own process, which is alive.
    QLockFile editor(m_game + ".lock");
    if (editorOpen)
        QVERIFY(editor.tryLock(0));
    // The first run holds its locks while its tool waits for a file the test makes at the end.
    const QString release = m_dir->filePath("release");
    writeStandIn({"record unpack " + m_dir->path(), "hold " + release, "real"}, {});
    QVERIFY(writeFile(m_table, "index,slot\n3,99\n"));
    QProcess first;
    first.setProgram(m_program);
    first.setArguments(QStringList{"apply", m_game, m_table} +
                       (editorOpen ? QStringList{"--force"} : QStringList()));
    first.setWorkingDirectory(m_dir->path());
    QVERIFY(zelmor::test::startProgram(first));
    QTRY_VERIFY_WITH_TIMEOUT(!zelmor::test::recordedRuns(m_dir->path()).isEmpty(), 30000);

    // Two replacements at once would each start from the old file; --force does not change that.
    const QString secondTable = m_dir->filePath("second.csv");
    QVERIFY(writeFile(secondTable, "index,slot\n4,44\n"));
    QList<QStringList> secondOptions{QStringList{"--force"}};
    if (!editorOpen)
        secondOptions.prepend(QStringList());
    for (const QStringList &options : std::as_const(secondOptions)) {
        const Run second = run(QStringList{"apply", m_game, secondTable} + options);
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.err.contains(QStringLiteral("%1 is being changed by another zelmor-teams "
                                                    "(process %2)")
                                         .arg(QDir::toNativeSeparators(m_game))
                                         .arg(first.processId())) &&
                     second.err.contains("--force does not override"),
                 qPrintable(second.err));
    }
    QCOMPARE(readFile(m_game), m_packed);

    QVERIFY(writeFile(release, ""));
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(zelmor::test::unpackGameFile(m_game), teams().slot(3, 99).bytes());
    QCOMPARE(gameFolderFiles(),
             editorOpen ? QStringList({kGame, kGame + ".lock"}) : QStringList{kGame});
}

void TestBatchProgram::unreadableLockFile_data()
{
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("applied");
    // What a power cut right after the lock file was made leaves: an empty file.
    QTest::newRow("empty, a minute old: taken over") << 60 << true;
    // It may be a holder writing it right now: refused even with --force, the file named.
    QTest::newRow("empty, just made: named for deletion") << 0 << false;
}

void TestBatchProgram::unreadableLockFile()
{
    QFETCH(int, ageSeconds);
    QFETCH(bool, applied);
    const QString lockFile = m_game + ".lock";
    QVERIFY(writeFile(lockFile, ""));
    {
        QFile dated(lockFile);
        QVERIFY(dated.open(QIODevice::ReadWrite));
        QVERIFY(dated.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                  QFileDevice::FileModificationTime));
    }
    const Run result = apply("index,slot\n3,99\n", {"--force"});
    QVERIFY2(!result.err.contains("process 0"), qPrintable(result.err));
    if (applied) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(zelmor::test::unpackGameFile(m_game), teams().slot(3, 99).bytes());
        QCOMPARE(gameFolderFiles(), QStringList{kGame});
    } else {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains("delete " + QDir::toNativeSeparators(lockFile)),
                 qPrintable(result.err));
        QCOMPARE(readFile(m_game), m_packed);
        QCOMPARE(gameFolderFiles(), QStringList({kGame, kGame + ".lock"}));
    }
}

void TestBatchProgram::privateCopyOnAFullDisk()
{
    // The private copy is the first thing written; the disk takes a part of it, then is full.
    // Qt alone says "Unknown error" for the part it wrote.
    zelmor::test::FullDisk disk(m_dir->filePath("small disk"));
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    const QString game = disk.folder() + "/" + kGame;
    QByteArray big = m_packed;
    while (big.size() < 256 * 1024)
        big += m_packed;
    QVERIFY(disk.put(kGame, big));
    QVERIFY(disk.fill(4096));
    zelmor::test::RunOptions options;
    options.folder = m_dir->path();
    // Wherever the private copy goes, the game file's folder or the temporary one.
    options.environment.insert("TMPDIR", disk.folder());
    const zelmor::test::ProgramRun ran =
        zelmor::test::runProgram(m_program, {"list", game}, options);
    const QString err = QString::fromUtf8(ran.errors);
    QCOMPARE(ran.exitCode, 1);
    // A list's private copy is in a folder of its own inside the temporary folder.
    QVERIFY2(
        err.contains("the disk that holds the folder " + QDir::toNativeSeparators(disk.folder())) &&
            err.contains(" is full"),
        qPrintable(err));
    QCOMPARE(readFile(game), big);
    QCOMPARE(zelmor::test::filesIn(disk.folder()), QStringList({".filler", kGame}));
}

void TestBatchProgram::dryRunShowsAndWritesNothing()
{
    const Run result =
        apply("index,name,short,slot\n10,Real,,\n5,,XY,\n6,,,200\n7,,,21\n", {"--dry-run"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // What the game file would read afterwards; team 7 already has slot 21.
    QCOMPARE(result.out.split('\n'),
             QStringList({"team 10 name: \"Team 10\" → \"Real\"",
                          "team 5 short name: \"005\" → \"XY\"", "team 6 slot: 18 → 200",
                          "Dry run: 3 teams (1 name, 1 short name, 1 slot) would change in " +
                              QDir::toNativeSeparators(m_game) + "; nothing was written.",
                          ""}));
    // The short name reads as the table has it: nothing to warn about.
    QCOMPARE(result.err, QString());
    // The same file, not a repack of the same teams; its private copy was made and removed in the
    // temporary folder.
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    QCOMPARE(temporaryFiles(), QStringList());
}

void TestBatchProgram::commandLine_data()
{
    // Arguments, with "GAME" and "TABLE" standing for the files; the exit status; what the
    // output (stdout for status 0, stderr otherwise) must contain.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::newRow("help") << QStringList{"--help"} << 0 << "apply GAME_FILE SOURCE";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "zelmor-teams " ZELMOR_VERSION;
    QTest::newRow("no command") << QStringList() << 2 << "--help";
    QTest::newRow("unknown command") << QStringList{"frobnicate", "GAME"} << 2 << "frobnicate";
    QTest::newRow("unknown option") << QStringList{"list", "GAME", "--bogus"} << 2 << "bogus";
    QTest::newRow("list without a file") << QStringList{"list"} << 2 << "--help";
    QTest::newRow("list with two files") << QStringList{"list", "GAME", "TABLE"} << 2 << "--help";
    QTest::newRow("apply without a table") << QStringList{"apply", "GAME"} << 2 << "--help";
    QTest::newRow("unknown format") << QStringList{"list", "GAME", "--format", "xml"} << 2 << "xml";
    QTest::newRow("dry run of a list")
        << QStringList{"list", "GAME", "--dry-run"} << 2 << "--dry-run";
    QTest::newRow("format of an apply")
        << QStringList{"apply", "GAME", "TABLE", "--format", "csv"} << 2 << "--format";
    QTest::newRow("apply with two tables")
        << QStringList{"apply", "GAME", "TABLE", "TABLE"} << 2 << "--help";
    QTest::newRow("force of a list") << QStringList{"list", "GAME", "--force"} << 2 << "--force";
    QTest::newRow("only an unknown field")
        << QStringList{"apply", "GAME", "TABLE", "--only", "name,banners"} << 2
        << "Unknown field \"banners\" in --only: name any of name, short and slot (or names, "
           "shorts, short names, slots), separated by commas.";
    // The table changes only a slot: in any capitals, "Name" takes the names alone.
    QTest::newRow("only a field in capitals")
        << QStringList{"apply", "GAME", "TABLE", "--only=Name"} << 0 << "Nothing to change: ";
    QTest::newRow("untouched and base")
        << QStringList{"apply", "GAME", "TABLE", "--untouched", "--base", "GAME"} << 2
        << "--base and --untouched each name the base: give one of them.";
    QTest::newRow("untouched and changed since")
        << QStringList{"list", "GAME", "--changed-since", "GAME", "--untouched"} << 2
        << "--changed-since and --untouched each name the base: give one of them.";
    QTest::newRow("conflicts without a base")
        << QStringList{"apply", "GAME", "TABLE", "--conflicts", "theirs"} << 2
        << "--conflicts is for a merge from a base: give --base or --untouched too";
    QTest::newRow("conflicts of an unknown word")
        << QStringList{"apply", "GAME", "TABLE", "--untouched", "--conflicts", "both"} << 2
        << "--conflicts takes one of yours (the game file's value, the default) and theirs";
    QTest::newRow("conflicts of a list") << QStringList{"list", "GAME", "--conflicts", "theirs"}
                                         << 2 << "--conflicts belongs to apply";
    QTest::newRow("changed since of an apply")
        << QStringList{"apply", "GAME", "TABLE", "--changed-since", "GAME"} << 2
        << "--changed-since belongs to list";
    QTest::newRow("keep now of an apply")
        << QStringList{"apply", "GAME", "TABLE", "--keep-now"} << 2 << "--keep-now to untouched";
    QTest::newRow("untouched without a file")
        << QStringList{"untouched"} << 2 << "untouched takes one game file.";
    QTest::newRow("untouched with a dry run") << QStringList{"untouched", "GAME", "--dry-run"} << 2
                                              << "untouched takes no --dry-run: only --keep-now.";
    QTest::newRow("missing game file's untouched copy")
        << QStringList{"untouched", "MISSING"} << 1 << "does not exist";
    QTest::newRow("only nothing") << QStringList{"apply", "GAME", "TABLE", "--only", ""} << 2
                                  << "--only names no field: name any of name, short and slot";
    QTest::newRow("only of a list") << QStringList{"list", "GAME", "--only", "name"} << 2
                                    << "--only and --base belong to apply";
    QTest::newRow("base of a list") << QStringList{"list", "GAME", "--base", "TABLE"} << 2
                                    << "--only and --base belong to apply";
    QTest::newRow("base given twice")
        << QStringList{"apply", "GAME", "TABLE", "--base", "GAME", "--base", "TABLE"} << 2
        << "--base is given more than once";
    QTest::newRow("base naming nothing")
        << QStringList{"apply", "GAME", "TABLE", "--base="} << 2 << "--base names no file";
    QTest::newRow("missing game file") << QStringList{"list", "MISSING"} << 1 << "does not exist";
    QTest::newRow("missing game file to apply")
        << QStringList{"apply", "MISSING", "TABLE"} << 1 << "does not exist";
    QTest::newRow("missing table")
        << QStringList{"apply", "GAME", "MISSING"} << 1 << "cannot be read";
}

void TestBatchProgram::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QVERIFY(writeFile(m_table, "index,slot\n1,1\n"));
    const QString missing = m_gameFolder + "/missing";
    for (QString &argument : arguments)
        argument = argument == "GAME"      ? m_game
                   : argument == "TABLE"   ? m_table
                   : argument == "MISSING" ? missing
                                           : argument;
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    const QString output = exitCode == 0 ? result.out : result.err;
    QVERIFY2(output.contains(says), qPrintable(output));
    if (exitCode == 1)
        QVERIFY2(output.contains(QDir::toNativeSeparators(missing)), qPrintable(output));
    // The help reads in a terminal of 80 columns; its first line names the program's own path.
    if (arguments == QStringList{"--help"}) {
        for (const QString &line : output.split('\n').mid(1))
            QVERIFY2(line.size() - int(line.endsWith('\r')) <= 80, qPrintable(line));
    }
    QCOMPARE(readFile(m_game), m_packed);
}

void TestBatchProgram::unwritableOutputFails_data()
{
    // Arguments, as in commandLine(); which stream (1 standard output, 2 standard error) is a
    // full disk (/dev/full); what standard error must say when it is not the full one; whether
    // the game file holds the table's change.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("fullStream");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("changed");
    const QString lost = " could not be written in full to the standard output";
    QTest::newRow("list") << QStringList{"list", "GAME"} << 1 << "The list" + lost << false;
    QTest::newRow("dry run") << QStringList{"apply", "GAME", "TABLE", "--dry-run"} << 1
                             << "The dry run's list of changes" + lost << false;
    QTest::newRow("apply") << QStringList{"apply", "GAME", "TABLE"} << 1
                           << "The list of changes" + lost << true;
    // A conflict alone: the game file and the source both moved team 3's banner.
    QTest::newRow("conflicts") << QStringList{"apply", "GAME", "SOURCE", "--base", "BASE"} << 1
                               << "The list of conflicts" + lost << false;
    QTest::newRow("help") << QStringList{"--help"} << 1 << "The help" + lost << false;
    QTest::newRow("version") << QStringList{"--version"} << 1 << "The version" + lost << false;
    // An editor holds the file: the note says its next Save would undo the change.
    QTest::newRow("a note, standard error full")
        << QStringList{"apply", "GAME", "TABLE", "--force"} << 2 << QString() << true;
}

void TestBatchProgram::unwritableOutputFails()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoPosixPipes);
#ifndef Q_OS_WIN
    QFETCH(QStringList, arguments);
    QFETCH(int, fullStream);
    QFETCH(QString, says);
    QFETCH(bool, changed);
    QVERIFY(writeFile(m_table, "index,slot\n3,99\n"));
    if (arguments.contains("BASE")) {
        m_teams = teams().slot(3, 98).bytes();
        QVERIFY(writeFile(m_game, wesys_fixture::fastContainer(m_teams)));
        m_identity = zelmor::test::identityOf(m_game);
        QVERIFY(writeFile(m_source, wesys_fixture::fastContainer(teams().slot(3, 99).bytes())));
        writeBase(teams().bytes());
    }
    arguments = withPaths(arguments);
    QLockFile editor(m_game + ".lock");
    if (arguments.contains("--force"))
        QVERIFY(editor.tryLock(0));
    zelmor::test::RunOptions options;
    options.folder = m_dir->path();
    options.environment = programEnvironment();
    options.inChild = [fullStream] {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (full >= 0)
            ::dup2(full, fullStream);
    };
    const zelmor::test::ProgramRun result = zelmor::test::runProgram(m_program, arguments, options);
    QCOMPARE(result.exitCode, 1);
    const QString err = QString::fromUtf8(result.errors);
    if (!says.isEmpty()) {
        QVERIFY2(err.contains(says) && err.count('\n') == 1, qPrintable(err));
        if (arguments.contains("--dry-run"))
            QVERIFY2(err.contains(QDir::toNativeSeparators(m_game) + " was left untouched."),
                     qPrintable(err));
        if (changed)
            QVERIFY2(err.contains("The changes were made in " + QDir::toNativeSeparators(m_game)),
                     qPrintable(err));
    }
    QCOMPARE(zelmor::test::unpackGameFile(m_game), changed ? teams().slot(3, 99).bytes() : m_teams);
    if (!changed)
        QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
#endif
}

// The same edits made in the window (Relink and Save on a WorkingCopy, with the real tool) and
// with one apply leave the same unpacked game file.
void TestBatchProgram::sameBytesAsTheWindow()
{
    const QString windowFolder = m_dir->filePath("window");
    QVERIFY(QDir().mkpath(windowFolder));
    const QString windowGame = windowFolder + "/" + kGame;
    QVERIFY(writeFile(windowGame, m_packed));

    zelmor::TeamTable table;
    zelmor::WorkingCopy copy(table, QStringLiteral(ZLIB2_TOOL));
    QSignalSpy loaded(&copy, &zelmor::WorkingCopy::loaded);
    QSignalSpy failed(&copy, &zelmor::WorkingCopy::failed);
    QString error;
    QVERIFY2(copy.open([&](const zelmor::OpenDialogRequest &) { return windowGame; }, &error),
             qPrintable(error));
    QVERIFY(loaded.wait(20000));
    const auto relink = [&](int team, const QString &slotText) {
        table.selectTeam(team);
        quint8 slot = 0;
        QVERIFY2(zelmor::edits::relink(copy, table, slotText, &slot, &error), qPrintable(error));
    };
    const auto save = [&](int team, const QString &name, const QString &shortName) {
        table.selectTeam(team);
        QVERIFY2(zelmor::edits::save(copy, table, name, shortName, &error), qPrintable(error));
        QVERIFY(loaded.wait(20000));
    };
    // Team 20 only gets a slot: the next Save, of another team, carries it into the game file.
    relink(20, "77");
    relink(3, "200");
    save(3, "Ærø, \"FC\"", "ÆRØ");
    save(324, "Last one", "L1");
    save(7, "Shorter", "SH");
    QCOMPARE(failed.count(), 0);
    QVERIFY2(copy.cleanUp(&error), qPrintable(error));

    const Run result = apply("index,name,short,slot\n20,,,77\n3,\"Ærø, \"\"FC\"\"\",ÆRØ,200\n"
                             "324,Last one,L1,\n7,Shorter,SH,\n");
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), zelmor::test::unpackGameFile(windowGame));
    QVERIFY(zelmor::test::unpackGameFile(m_game) != m_teams);
}

// The stand-in tool's one run, recorded in m_dir, has ended (and was collected).
QStringList TestBatchProgram::withPaths(QStringList arguments) const
{
    return arguments.replaceInStrings(QRegularExpression("^GAME$"), m_game)
        .replaceInStrings(QRegularExpression("^TABLE$"), m_table)
        .replaceInStrings(QRegularExpression("^SOURCE$"), m_source)
        .replaceInStrings(QRegularExpression("^BASE$"), m_base);
}

bool TestBatchProgram::toolIsGone() const
{
    const QList<qint64> runs = zelmor::test::recordedRuns(m_dir->path());
    return runs.size() == 1 && zelmor::test::processHasEnded(runs.first());
}

// The stand-in tool beside the program, recording its runs in m_dir, with these steps.
void TestBatchProgram::writeStandIn(const QStringList &unpack, const QStringList &pack)
{
    using zelmor::test::ToolStep;
    const QString tool = zelmor::test::writeStandInTool(m_bin + "/zlib2.dll");
    QVERIFY(zelmor::test::setStandInSteps(tool, ToolStep::Unpack, unpack));
    QVERIFY(zelmor::test::setStandInSteps(tool, ToolStep::Pack, pack));
}

void TestBatchProgram::toolOverItsTimeIsStopped()
{
    // The tool is stopped with its output half-written: nothing of it may stay.
    writeStandIn({}, {"partial", "record tool " + m_dir->path(), "sleep 60000"});
    zelmor::batch::ApplyOptions options;
    options.toolTimeoutMs = 1500;
    zelmor::batch::ApplyReport report;
    QString error;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!zelmor::batch::applyChanges(m_game, m_bin + "/zlib2.dll", {renameOf(3, "Late")},
                                         options, &report, &error));
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(error.contains("did not finish within 1.5 seconds") &&
                 error.contains(QDir::toNativeSeparators(m_bin + "/zlib2.dll")),
             qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(toolIsGone(), 5000);
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::signalEndsTheRunCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("unpack");
    QTest::addColumn<QStringList>("pack");
    QTest::addColumn<QStringList>("options"); // of the apply
    // What the changes come from: "table", or "game file" (m_source), unpacked first, so that
    // the stand-in waits while unpacking the source.
    QTest::addColumn<QString>("source");
    // RECORDS stands for the folder where the stand-in records its run; it waits with its output
    // half-written.
    const QStringList wait{"partial", "record tool RECORDS", "sleep 60000"};
    const QStringList real;
#ifdef Q_OS_WIN
    // Ctrl+C in the console, waiting for either step.
    QTest::newRow("Ctrl+C while packing")
        << int(SIGINT) << real << wait << QStringList() << "table";
    QTest::newRow("Ctrl+C while unpacking")
        << int(SIGINT) << QStringList{"real"} + wait << real << QStringList() << "table";
    QTest::newRow("Ctrl+C during a dry run")
        << int(SIGINT) << QStringList{"real"} + wait << real << QStringList{"--dry-run"} << "table";
    QTest::newRow("Ctrl+C while unpacking the source")
        << int(SIGINT) << QStringList{"real"} + wait << real << QStringList() << "game file";
#else
    // Ctrl+C in a terminal, a script's timeout, a closed terminal; waiting for either step.
    QTest::newRow("SIGINT while packing")
        << int(SIGINT) << real << wait << QStringList() << "table";
    QTest::newRow("SIGTERM while packing")
        << int(SIGTERM) << real << wait << QStringList() << "table";
    QTest::newRow("SIGHUP while packing")
        << int(SIGHUP) << real << wait << QStringList() << "table";
    QTest::newRow("SIGTERM while unpacking")
        << int(SIGTERM) << QStringList{"real"} + wait << real << QStringList() << "table";
    // Its private copy is in the temporary folder.
    QTest::newRow("SIGTERM during a dry run") << int(SIGTERM) << QStringList{"real"} + wait << real
                                              << QStringList{"--dry-run"} << "table";
    QTest::newRow("SIGINT while unpacking the source")
        << int(SIGINT) << QStringList{"real"} + wait << real << QStringList() << "game file";
    QTest::newRow("SIGTERM while unpacking the source, dry run")
        << int(SIGTERM) << QStringList{"real"} + wait << real << QStringList{"--dry-run"}
        << "game file";
#endif
}

void TestBatchProgram::signalEndsTheRunCleanly()
{
    QFETCH(int, signal);
    QFETCH(QStringList, unpack);
    QFETCH(QStringList, pack);
    QFETCH(QStringList, options);
    QFETCH(QString, source);
    writeStandIn(unpack.replaceInStrings("RECORDS", m_dir->path()),
                 pack.replaceInStrings("RECORDS", m_dir->path()));
    QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
    writeSource();
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(QStringList{"apply", m_game, source == "table" ? m_table : m_source} +
                         options);
    process.setProcessEnvironment(programEnvironment());
    QVERIFY(zelmor::test::startProgram(process));
    QTRY_COMPARE_WITH_TIMEOUT(zelmor::test::recordedRuns(m_dir->path()).size(), 1, 20000);
    // While the source is unpacked, nothing of it is beside it: its copy is elsewhere.
    QCOMPARE(sourceFolderFiles(), QStringList{QFileInfo(m_source).fileName()});
#ifdef Q_OS_WIN
    QVERIFY(zelmor::test::sendCtrlC(process.processId()));
#else
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
#endif
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains("interrupted") && err.contains("nothing was changed") &&
                 err.count('\n') == 1,
             qPrintable(err));
    QTRY_VERIFY_WITH_TIMEOUT(toolIsGone(), 5000);
    // Byte for byte the old file, no private file, no half-written output and no lock left.
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    checkSourceUntouched();
}

void TestBatchProgram::floodedErrorOutputKeepsOnlyItsTail()
{
    // 150 MB on the error output: only the tail may be kept, in memory as in the message.
    writeStandIn({}, {"flood 150000000", "say the last words", "exit 3"});
    const qint64 before = zelmor::test::peakMemoryKiB();
    zelmor::batch::ApplyReport report;
    QString error;
    QVERIFY(!zelmor::batch::applyChanges(m_game, m_bin + "/zlib2.dll", {renameOf(3, "Flood")}, {},
                                         &report, &error));
    const qint64 grownKiB = zelmor::test::peakMemoryKiB() - before;
    QVERIFY2(error.contains("the last words") && error.size() < 1500, qPrintable(error));
    QVERIFY2(grownKiB < 64 * 1024, qPrintable(QString::number(grownKiB)));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::readOnlyGameFolder_data()
{
    // A game under Program Files, or on a read-only medium: reading needs no right to write
    // beside the game file, replacing it does. What the run must say, on standard output when it
    // succeeds, on standard error when it is refused.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("list") << QStringList{"list", "GAME"} << 0 << "  324  Team 324  ";
    QTest::newRow("dry run") << QStringList{"apply", "GAME", "TABLE", "--dry-run"} << 0
                             << "team 1 name: ";
    QTest::newRow("apply: the lock cannot be written")
        << QStringList{"apply", "GAME", "TABLE"} << 1 << ".lock cannot be written";
}

void TestBatchProgram::readOnlyGameFolder()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
    arguments = withPaths(arguments);
    if (!zelmor::test::setFolderReadOnly(m_gameFolder, true))
        QSKIP("this machine cannot make a folder read-only");
    const Run result = run(arguments);
    QVERIFY(zelmor::test::setFolderReadOnly(m_gameFolder, false));
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? result.out : result.err).contains(says),
             qPrintable(result.out + result.err));
    // zelmor-teams's own lock is the first it takes.
    if (exitCode != 0)
        QVERIFY2(result.err.contains(QDir::toNativeSeparators(m_game) +
                                     ".zelmor-teams.lock cannot be written") &&
                     result.err.contains("its folder"),
                 qPrintable(result.err));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    // The private copy was made in the temporary folder, and removed with it.
    QCOMPARE(temporaryFiles(), QStringList());
}

void TestBatchProgram::cleanUpThatCannotDeleteItsFile_data()
{
    // The unpack works, then the folder of the private copy turns read-only: the private files
    // cannot be deleted, and the user is told which, instead of a list that looks complete or a
    // silence after a signal. signal: 0 when the run ends by itself, else the signal sent while
    // the tool works.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal");
    QTest::newRow("list") << QStringList{"list", "GAME"} << 0;
#ifndef Q_OS_WIN
    QTest::newRow("list, SIGTERM") << QStringList{"list", "GAME"} << int(SIGTERM);
    QTest::newRow("dry run, SIGINT")
        << QStringList{"apply", "GAME", "TABLE", "--dry-run"} << int(SIGINT);
#endif
}

void TestBatchProgram::cleanUpThatCannotDeleteItsFile()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
#ifndef Q_OS_WIN
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);
    QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
    arguments = withPaths(arguments);
    if (!zelmor::test::setFolderReadOnly(m_gameFolder, true))
        QSKIP("this machine cannot make a folder read-only");
    QVERIFY(zelmor::test::setFolderReadOnly(m_gameFolder, false));
    const QString makeReadOnly = ::geteuid() == 0 ? "run chattr +i ." : "run chmod a-w .";
    QStringList unpack{"real", makeReadOnly};
    if (signal != 0)
        unpack << "record tool " + m_dir->path() << "sleep 60000";
    writeStandIn(unpack, {});

    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setProcessEnvironment(programEnvironment());
    QVERIFY(zelmor::test::startProgram(process));
    if (signal != 0) {
        QTRY_COMPARE_WITH_TIMEOUT(zelmor::test::recordedRuns(m_dir->path()).size(), 1, 20000);
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    }
    const bool ended = process.waitForFinished(20000);
    const QStringList privateFolders = QDir(m_temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : privateFolders)
        QVERIFY(zelmor::test::setFolderReadOnly(QDir(m_temp).filePath(folder), false));
    QVERIFY(ended);
    QCOMPARE(process.exitCode(), signal == 0 ? 1 : 128 + signal);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The temporary folder that holds the private copy, by name.
    QCOMPARE(privateFolders.size(), 1);
    QVERIFY2(err.contains("The private folder " +
                          QDir::toNativeSeparators(m_temp + "/" + privateFolders.first()) +
                          " (a copy of the game file) could not be deleted"),
             qPrintable(err));
    // After a signal, the one line names what stays.
    if (signal != 0)
        QVERIFY2(err.contains("interrupted") && err.count('\n') == 1, qPrintable(err));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
#endif
}

void TestBatchProgram::symbolicLinkToTheGameFile()
{
    // The game file lives elsewhere; the work folder links to it.
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoFileModes);
#ifndef Q_OS_WIN
    const QString realFolder = m_dir->filePath("real");
    QVERIFY(QDir().mkpath(realFolder));
    const QString real = realFolder + "/" + kGame;
    QVERIFY(QFile::rename(m_game, real));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QCOMPARE(zelmor::test::modeOf(real), 0640);
    QVERIFY(QFile::link(real, m_game));

    // An editor with the file open through the link keeps apply off the real path.
    {
        zelmor::TeamTable table;
        zelmor::WorkingCopy copy(table, QStringLiteral(ZLIB2_TOOL));
        QSignalSpy loaded(&copy, &zelmor::WorkingCopy::loaded);
        QString error;
        QVERIFY2(copy.open([&](const zelmor::OpenDialogRequest &) { return m_game; }, &error),
                 qPrintable(error));
        QVERIFY(loaded.wait(20000));
        QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
        const Run refused = run({"apply", real, m_table});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("is open in the editor"), qPrintable(refused.err));
        QVERIFY2(copy.cleanUp(&error), qPrintable(error));
    }

    const Run result = apply("index,name\n1,Changed\n");
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(QFileInfo(m_game).isSymLink());
    QCOMPARE(QFileInfo(m_game).symLinkTarget(), real);
    QCOMPARE(zelmor::test::unpackGameFile(real),
             teams().rawRecord(1, nameField("Changed")).bytes());
    QCOMPARE(zelmor::test::modeOf(real), 0640);
    QCOMPARE(QDir(realFolder).entryList(QDir::Files | QDir::Hidden), QStringList{kGame});
#endif
}

void TestBatchProgram::dryRunWhileTheEditorHoldsTheFile()
{
    QLockFile lock(m_game + ".lock");
    QVERIFY(lock.tryLock(0));
    const Run result = apply("index,slot\n3,99\n", {"--dry-run"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains("team 3 slot: 9 → 99"), qPrintable(result.out));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
}

void TestBatchProgram::readOnlyGameFileIsRefused()
{
    QVERIFY(QFile::setPermissions(m_game, QFile::ReadOwner | QFile::ReadGroup));
    const Run result = apply("index,slot\n3,99\n");
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QDir::toNativeSeparators(m_game) + " is read-only"),
             qPrintable(result.err));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::gameFileSourceMakesTheChangesOfItsList_data()
{
    // --only as given (empty: not given); the kinds of field the dry run must list.
    QTest::addColumn<QString>("only");
    QTest::addColumn<QStringList>("kinds");
    const QString name = "name", shortName = "short name", slot = "slot";
    QTest::newRow("every field") << QString() << QStringList{name, shortName, slot};
    QTest::newRow("names") << "name" << QStringList{name};
    QTest::newRow("short names") << "short" << QStringList{shortName};
    QTest::newRow("slots") << "slot" << QStringList{slot};
    QTest::newRow("names and short names") << "name,short" << QStringList{name, shortName};
    QTest::newRow("short names and slots") << "short,slot" << QStringList{shortName, slot};
    QTest::newRow("names and slots, spaced, in another order")
        << " slot , name" << QStringList{name, slot};
    QTest::newRow("all three named") << "short,slot,name" << QStringList{name, shortName, slot};
    // Given more than once, --only takes every kind named ("|" here parts the options).
    QTest::newRow("names, then slots, in two options") << "name|slot" << QStringList{name, slot};
    QTest::newRow("one kind twice, then another")
        << "short|short,name" << QStringList{name, shortName};
}

void TestBatchProgram::gameFileSourceMakesTheChangesOfItsList()
{
    // A game file as the source makes the changes of the table that lists its teams, the same
    // lines in a dry run and the same bytes when applied, for every choice of fields.
    QFETCH(QString, only);
    QFETCH(QStringList, kinds);
    writeSource();
    QStringList options;
    for (const QString &list : only.split('|', Qt::SkipEmptyParts))
        options << "--only" << list;
    const Run listed = run({"list", m_source, "--format", "csv"});
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    QVERIFY(writeFile(m_table, listed.outBytes));

    const Run tableDryRun = run(QStringList{"apply", m_game, m_table, "--dry-run"} + options);
    const Run sourceDryRun = run(QStringList{"apply", m_game, m_source, "--dry-run"} + options);
    QVERIFY2(sourceDryRun.exitCode == 0, qPrintable(sourceDryRun.err));
    QCOMPARE(sourceDryRun.err, QString());
    QCOMPARE(sourceDryRun.out, tableDryRun.out);
    QStringList expected;
    for (const QString &line : kSourceChanges) {
        // "team 13 short name: ..." is of the kind "short name".
        if (kinds.contains(line.section(':', 0, 0).section(' ', 2)))
            expected.append(line);
    }
    QStringList lines = sourceDryRun.out.split('\n');
    QVERIFY2(lines.size() == expected.size() + 2 && lines.last().isEmpty() &&
                 lines.at(expected.size()).startsWith("Dry run: "),
             qPrintable(sourceDryRun.out));
    QCOMPARE(lines.mid(0, expected.size()), expected);
    QCOMPARE(readFile(m_game), m_packed);

    const Run fromTable = run(QStringList{"apply", m_game, m_table} + options);
    QVERIFY2(fromTable.exitCode == 0, qPrintable(fromTable.err));
    const QByteArray tableResult = zelmor::test::unpackGameFile(m_game);
    QVERIFY(writeFile(m_game, m_packed));
    const Run fromSource = run(QStringList{"apply", m_game, m_source} + options);
    QVERIFY2(fromSource.exitCode == 0, qPrintable(fromSource.err));
    QCOMPARE(fromSource.out, fromTable.out);
    // The same teams: the table's values written by the rules for typed text, the source's as its
    // bytes stand (restoreGivesBackTheSourcesBytes).
    const QByteArray sourceResult = zelmor::test::unpackGameFile(m_game);
    QCOMPARE(sourceResult.size(), tableResult.size());
    QCOMPARE(zelmor::layout::readTeams(sourceResult).size(), zelmor::layout::kTeamCount);
    for (int team = 0; team < zelmor::layout::kTeamCount; ++team) {
        QCOMPARE(zelmor::layout::readName(sourceResult, team),
                 zelmor::layout::readName(tableResult, team));
        QCOMPARE(zelmor::layout::readShortName(sourceResult, team),
                 zelmor::layout::readShortName(tableResult, team));
        QCOMPARE(zelmor::layout::readSlot(sourceResult, team),
                 zelmor::layout::readSlot(tableResult, team));
    }
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    // Taking every field, the game file lists as its source does.
    if (only.isEmpty()) {
        const Run relisted = run({"list", m_game, "--format", "csv"});
        QCOMPARE(relisted.outBytes, listed.outBytes);
    }
    checkSourceUntouched();
}

void TestBatchProgram::sourceNamingTheGameFileChangesNothing_data()
{
    // The kind of name the source is of the game file (test::otherNameOf).
    QTest::addColumn<QString>("kind");
    for (const char *kind :
         {"same path", "other spelling", "symbolic link", "hard link", "capitals", "short name"})
        QTest::newRow(kind) << QString(kind);
}

void TestBatchProgram::sourceNamingTheGameFileChangesNothing()
{
    QFETCH(QString, kind);
    QString why;
    const QString alias = zelmor::test::otherNameOf(kind, m_game, &why);
    if (alias.isEmpty())
        QSKIP(qPrintable(why));
    const QStringList files = gameFolderFiles();
    // Said at once: were the tool run, it would fail.
    zelmor::test::writeNotAProgram(m_bin + "/zlib2.dll");
    const Run result = run({"apply", m_game, alias});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.err, QString());
    QVERIFY2(result.out.startsWith("Nothing to change: ") &&
                 result.out.endsWith(" names the game file " + QDir::toNativeSeparators(m_game) +
                                     " itself; it was left untouched.\n"),
             qPrintable(result.out));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), files);
    QCOMPARE(temporaryFiles(), QStringList());
}

void TestBatchProgram::sourceIsToldByItsContent_data()
{
    // The source's file name and its bytes (PACKED: sourceTeams(), packed); the exit status and
    // what the run must say (standard output for 0, standard error otherwise).
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QByteArray table("index,name\n1,Changed\n");
    QTest::newRow("a .bin of other bytes")
        << "other patch.bin" << QByteArray("MZ\x90\0 a program, say", 19) << 1
        << "other patch.bin is not a game file: it does not start like a packed game file.";
    // A file of another kind is named as what it is, whatever its name.
    QTest::newRow("a PNG image")
        << "teams.csv" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20) << 1
        << "teams.csv is neither a table of teams nor a game file: it is a PNG image.";
    QTest::newRow("an empty .bin") << "other patch.bin" << QByteArray() << 1
                                   << "other patch.bin is not a game file: it is 0 bytes long";
    // Read as a table, it would have renamed team 1.
    QTest::newRow("a table named .bin")
        << "changes.bin" << table << 1
        << "changes.bin is not a game file: it does not start like a packed game file.";
    QTest::newRow("a table named .BIN")
        << "CHANGES.BIN" << table << 1
        << "CHANGES.BIN is not a game file: it does not start like a packed game file.";
    QTest::newRow("a game file named .csv")
        << "other patch.csv" << QByteArray("PACKED") << 0
        << "Changed 4 teams (2 names, 2 short names, 2 slots) in ";
    QTest::newRow("a game file named otherwise")
        << "other patch.bak" << QByteArray("PACKED") << 0
        << "Changed 4 teams (2 names, 2 short names, 2 slots) in ";
}

void TestBatchProgram::sourceIsToldByItsContent()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    m_source = m_sourceFolder + "/" + fileName;
    if (content == "PACKED") {
        writeSource();
    } else {
        m_sourcePacked = content;
        QVERIFY(writeFile(m_source, content));
        m_sourceIdentity = zelmor::test::identityOf(m_source);
    }
    const Run result = run({"apply", m_game, m_source});
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode == 0) {
        QVERIFY2(closingLine(result.out).startsWith(says), qPrintable(result.out));
    } else {
        QVERIFY2(
            result.err.contains(QDir::toNativeSeparators(m_sourceFolder + "/") + says) &&
                result.err.contains("Name a packed game file") &&
                result.err.contains("Nothing was written to " + QDir::toNativeSeparators(m_game)),
            qPrintable(result.err));
        QCOMPARE(result.out, QString());
        QCOMPARE(readFile(m_game), m_packed);
        QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    }
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    checkSourceUntouched();
}

void TestBatchProgram::sourceIsOnlyRead_data()
{
    // What surrounds the run: "read-only folder" (the source's), "source locked" (an editor has
    // the source open), "game file locked" (an editor has the game file open), "game file
    // missing", "unwritable name" (the source holds a name the game's files cannot take),
    // "escape" (a name with an escape sequence), "too few bytes" (the source unpacks to less
    // than the team tables); the stand-in's unpack steps (none: the real tool; "no program": a
    // tool that cannot start); the apply's options; the exit status and what the run must say
    // (standard output for 0, standard error otherwise).
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("unpack");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QStringList real;
    const QString changed = "Changed 4 teams (2 names, 2 short names, 2 slots) in ";
    QTest::newRow("apply") << QString() << real << QStringList() << 0 << changed;
    QTest::newRow("dry run") << QString() << real << QStringList{"--dry-run"} << 0
                             << kSourceChanges.first();
    QTest::newRow("a source in a read-only folder")
        << "read-only folder" << real << QStringList() << 0 << changed;
    // The game file is as the base is: every change of the source is taken.
    QTest::newRow("with a base") << QString() << real << QStringList{"--base", "BASE"} << 0
                                 << changed;
    QTest::newRow("with a base, dry run")
        << QString() << real << QStringList{"--base", "BASE", "--dry-run"} << 0
        << kSourceChanges.first();
    QTest::newRow("a source and its base in read-only folders")
        << "read-only folder" << real << QStringList{"--base", "BASE"} << 0 << changed;
    QTest::newRow("the tool fails, with a base")
        << QString() << QStringList{"real", "say the header is bad", "exit 3"}
        << QStringList{"--base", "BASE"} << 1
        << "The tool said: the header is bad. No team was taken from ";
    QTest::newRow("a source open in an editor")
        << "source locked" << real << QStringList() << 0 << changed;
    // The tool's faults happen on the source, which is unpacked first.
    // Said before the source is unpacked (which would fail first here).
    QTest::newRow("a missing game file")
        << "game file missing" << QStringList{"no program"} << QStringList() << 1
        << QDir::toNativeSeparators("/" + kGame) + " does not exist.";
    QTest::newRow("the tool cannot start")
        << QString() << QStringList{"no program"} << QStringList() << 1 << "could not be started";
    QTest::newRow("the tool fails on the source")
        << QString() << QStringList{"real", "say the header is bad", "exit 3"} << QStringList() << 1
        << "The tool said: the header is bad. No team was taken from ";
    // The real tool names the file it was given: the source, cut short.
    QTest::newRow("a source cut short")
        << "cut short" << real << QStringList() << 1 << "other patch.bin' is cut short";
    QTest::newRow("the tool crashes on the source")
        << QString() << QStringList{"crash"} << QStringList{"--dry-run"} << 1
        << "stopped abnormally";
    QTest::newRow("the tool writes nothing for the source")
        << QString() << QStringList{"exit 0"} << QStringList() << 1 << "ended without writing";
    // Named by the source, not by its private copy, which is gone.
    QTest::newRow("a source of too few bytes")
        << "too few bytes" << real << QStringList() << 1
        << "other patch.bin, unpacked, holds 5 bytes, too few to hold the team tables";
    // A game file's own values, which no one may type, are taken as they stand.
    const QString changedFive = "Changed 5 teams (3 names, 2 short names, 2 slots) in ";
    QTest::newRow("a name no one may type")
        << "unwritable name" << real << QStringList() << 0 << changedFive;
    QTest::newRow("a name with an escape") << "escape" << real << QStringList() << 0 << changedFive;
    // Shown escaped: no terminal sees it raw.
    QTest::newRow("a name with an escape, dry run")
        << "escape" << real << QStringList{"--dry-run"} << 0
        << "team 5 name: \"\\x81\\x9D undefined bytes\" → \"\\x1B]0;title\\x07\"";
    QTest::newRow("a game file open in an editor")
        << "game file locked" << real << QStringList() << 1 << "is open in the editor";
    QTest::newRow("a game file open in an editor, forced")
        << "game file locked" << real << QStringList{"--force"} << 0 << changed;
}

void TestBatchProgram::sourceIsOnlyRead()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, unpack);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    if (setting == "read-only folder")
        ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    if (setting == "cut short") {
        m_sourcePacked = wesys_fixture::fastContainer(sourceTeams().bytes()).chopped(100);
        QVERIFY(writeFile(m_source, m_sourcePacked));
        m_sourceIdentity = zelmor::test::identityOf(m_source);
    } else if (setting == "unwritable name" || setting == "escape" || setting == "too few bytes") {
        m_sourcePacked = wesys_fixture::fastContainer(
            setting == "too few bytes" ? QByteArray("five!")
            : setting == "escape"      ? sourceTeams().name(5, "\x1B]0;title\x07").bytes()
                                       : sourceTeams().name(3, QByteArray(66, 'L')).bytes());
        QVERIFY(writeFile(m_source, m_sourcePacked));
        m_sourceIdentity = zelmor::test::identityOf(m_source);
    } else {
        writeSource();
    }
    const bool withBase = options.contains("--base");
    if (withBase) {
        writeBase(teams().bytes());
        options = withPaths(options);
    }
    if (unpack == QStringList{"no program"})
        zelmor::test::writeNotAProgram(m_bin + "/zlib2.dll");
    else if (!unpack.isEmpty())
        writeStandIn(unpack, {});
    QLockFile sourceLock(m_source + ".lock");
    QLockFile gameLock(m_game + ".lock");
    if (setting == "source locked")
        QVERIFY(sourceLock.tryLock(0));
    if (setting == "game file locked")
        QVERIFY(gameLock.tryLock(0));
    const QByteArray sourceLockBytes = readFile(m_source + ".lock");
    if (setting == "game file missing") {
        QVERIFY(QFile::remove(m_game));
        m_packed = readFile(m_game);
        m_identity = zelmor::test::identityOf(m_game);
    }
    if (setting == "read-only folder" && !zelmor::test::setFolderReadOnly(m_sourceFolder, true))
        QSKIP("this machine cannot make a folder read-only");
    if (setting == "read-only folder" && withBase)
        QVERIFY(zelmor::test::setFolderReadOnly(m_baseFolder, true));
    const Run result = run(QStringList{"apply", m_game, m_source} + options);
    if (setting == "read-only folder") {
        QVERIFY(zelmor::test::setFolderReadOnly(m_sourceFolder, false));
        QVERIFY(zelmor::test::setFolderReadOnly(m_baseFolder, false));
    }
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? result.out : result.err).contains(says),
             qPrintable(result.out + result.err));
    QVERIFY(!result.err.contains(QChar(0x1B)) && !result.out.contains(QChar(0x1B)));
    // The source is named by its own path, never by its private copy's or folder's name.
    QVERIFY2(!result.err.contains("zelmor-teams-") && !result.err.contains(".tmp"),
             qPrintable(result.err));
    if (exitCode != 0 || options.contains("--dry-run")) {
        QCOMPARE(readFile(m_game), m_packed);
        QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    }
    if (exitCode != 0)
        QCOMPARE(result.out, QString());
    QCOMPARE(gameFolderFiles(), setting == "game file locked"
                                    ? QStringList({kGame, kGame + ".lock"})
                                : setting == "game file missing" ? QStringList()
                                                                 : QStringList{kGame});
    const QString sourceName = QFileInfo(m_source).fileName();
    checkSourceUntouched(setting == "source locked" ? QStringList{sourceName + ".lock"}
                                                    : QStringList());
    QCOMPARE(readFile(m_source + ".lock"), sourceLockBytes);
    if (withBase)
        checkBaseUntouched();
}

void TestBatchProgram::nothingToChangeSaysWhatAgrees_data()
{
    // The source: a table (its text), or "GAME FILE" (the game file's teams with team 12's slot
    // changed); --only; the closing line, SOURCE and GAME standing for the files.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("only");
    QTest::addColumn<QString>("says");
    // Their slots differ: the teams do not read alike, only their names and short names do.
    QTest::newRow("a game file, names and short names")
        << QByteArray("GAME FILE") << "name,short"
        << "the teams of GAME already have the names and short names of those of SOURCE; it was "
           "left untouched.";
    QTest::newRow("a game file, names") << QByteArray("GAME FILE") << "name"
                                        << "the teams of GAME already have the names of those of "
                                           "SOURCE; it was left untouched.";
    QTest::newRow("a table, names")
        << QByteArray("index,name,slot\n12,Team 12,200\n") << "name"
        << "GAME already holds the table's names; it was left untouched.";
    QTest::newRow("a table, every field")
        << QByteArray("index,name,slot\n12,Team 12,36\n") << QString()
        << "GAME already holds every value of the table; it was left untouched.";
}

void TestBatchProgram::nothingToChangeSaysWhatAgrees()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, only);
    QFETCH(QString, says);
    const QString sourceFile = source == "GAME FILE" ? m_source : m_table;
    QVERIFY(writeFile(sourceFile, source == "GAME FILE"
                                      ? wesys_fixture::fastContainer(teams().slot(12, 200).bytes())
                                      : source));
    const Run result = run(QStringList{"apply", m_game, sourceFile, "--dry-run"} +
                           (only.isEmpty() ? QStringList() : QStringList{"--only", only}));
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.out, "Nothing to change: " +
                             says.replace("SOURCE", QDir::toNativeSeparators(sourceFile))
                                 .replace("GAME", QDir::toNativeSeparators(m_game)) +
                             "\n");
}

void TestBatchProgram::sourceMustHoldTeams_data()
{
    // Which file is checked ("source"; "base": the base of a source that holds teams), its
    // unpacked data (packed into it), the options; what the refusal says after the file's name.
    QTest::addColumn<QString>("which");
    QTest::addColumn<QByteArray>("unpacked");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("says");
    const qsizetype size = WorkingCopyBuilder::kDefaultSize;
    // Another of the game's packed files: other records, of another length.
    QTest::newRow("other records, longer")
        << "source" << WorkingCopyBuilder(70000).bytes() << QStringList()
        << " is not the same kind of file as the game file: it unpacks to 70000 bytes, and ";
    QTest::newRow("other records, longer, dry run")
        << "source" << WorkingCopyBuilder(70000).bytes() << QStringList{"--dry-run"}
        << " is not the same kind of file as the game file: it unpacks to 70000 bytes";
    // Read as teams, these would empty every name.
    QTest::newRow("zeros of the game file's length")
        << "source" << QByteArray(size, '\0') << QStringList()
        << " does not hold teams: only 0 of its 325 names read as names";
    QTest::newRow("zeros of the game file's length, names only")
        << "source" << QByteArray(size, '\0') << QStringList{"--only", "name"}
        << " does not hold teams: only 0 of its 325 names read as names";
    // Read as teams, these would write 156 letters into every name.
    QTest::newRow("letters A of the game file's length")
        << "source" << QByteArray(size, 'A') << QStringList()
        << " does not hold teams: only 0 of its 325 names read as names";
    // A base is checked as the source is: not the same kind, every field of the source would
    // read as changed.
    QTest::newRow("a base of other records, longer")
        << "base" << WorkingCopyBuilder(70000).bytes() << QStringList()
        << " is not the same kind of file as the game file: it unpacks to 70000 bytes, and ";
    QTest::newRow("a base of other records, shorter, dry run")
        << "base" << WorkingCopyBuilder(59000).bytes() << QStringList{"--dry-run"}
        << " is not the same kind of file as the game file: it unpacks to 59000 bytes";
    QTest::newRow("a base of zeros of the game file's length, names only")
        << "base" << QByteArray(size, '\0') << QStringList{"--only", "name"}
        << " does not hold teams: only 0 of its 325 names read as names";
    QTest::newRow("a base of letters A of the game file's length")
        << "base" << QByteArray(size, 'A') << QStringList()
        << " does not hold teams: only 0 of its 325 names read as names";
}

void TestBatchProgram::sourceMustHoldTeams()
{
    QFETCH(QString, which);
    QFETCH(QByteArray, unpacked);
    QFETCH(QStringList, options);
    QFETCH(QString, says);
    const bool base = which == "base";
    if (base) {
        writeSource();
        writeBase(unpacked);
        options << "--base" << m_base;
    } else {
        m_sourcePacked = wesys_fixture::fastContainer(unpacked);
        QVERIFY(writeFile(m_source, m_sourcePacked));
        m_sourceIdentity = zelmor::test::identityOf(m_source);
    }
    const Run result = run(QStringList{"apply", m_game, m_source} + options);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    const QString game = QDir::toNativeSeparators(m_game);
    const QString named =
        base ? "The base " + QDir::toNativeSeparators(m_base) : QDir::toNativeSeparators(m_source);
    QVERIFY2(result.err.startsWith("zelmor-teams: " + named + says) &&
                 result.err.contains(base ? "As the base, name the untouched copy of the game's"
                                          : "list its teams to a table (zelmor-teams list)") &&
                 result.err.contains("The game file " + game + " is unchanged.") &&
                 result.err.count('\n') == 1,
             qPrintable(result.err));
    if (says.contains("unpacks to"))
        QVERIFY2(result.err.contains("and " + game + " to " + QString::number(m_teams.size()) +
                                     " bytes."),
                 qPrintable(result.err));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    checkSourceUntouched();
    if (base)
        checkBaseUntouched();
}

void TestBatchProgram::restoreGivesBackTheSourcesBytes_data()
{
    // The options of the restore; whether the slots are taken too.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("slotsTaken");
    QTest::newRow("names and short names") << QStringList{"--only", "name,short"} << false;
    QTest::newRow("every field") << QStringList() << true;
}

void TestBatchProgram::restoreGivesBackTheSourcesBytes()
{
    // The untouched copy holds what shared game files do: a name of 66 characters, control
    // characters, bytes after a name's end. Restored from it, the game file holds its very bytes.
    QFETCH(QStringList, options);
    QFETCH(bool, slotsTaken);
    const QByteArray original = teams()
                                    .name(20, QByteArray(66, 'L'))
                                    .name(21, "Bell\x07 and tab\t")
                                    .rawRecord(22, QByteArray("Ab\0tail\x01", 8))
                                    .shortName(23, "\x1B"
                                                   "Z")
                                    .slot(24, 250)
                                    .bytes();
    m_sourcePacked = wesys_fixture::fastContainer(original);
    QVERIFY(writeFile(m_source, m_sourcePacked));
    m_sourceIdentity = zelmor::test::identityOf(m_source);
    const Run result = run(QStringList{"apply", m_game, m_source} + options);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(closingLine(result.out)
                 .startsWith(slotsTaken ? "Changed 5 teams (3 names, 1 short name, 1 slot)"
                                        : "Changed 4 teams (3 names, 1 short name, 0 slots)"),
             qPrintable(result.out));
    const QByteArray restored = zelmor::test::unpackGameFile(m_game);
    const QByteArray expected =
        slotsTaken ? original
                   : QByteArray(original).replace(zelmor::layout::slotOffset(24), 1,
                                                  m_teams.mid(zelmor::layout::slotOffset(24), 1));
    QCOMPARE(restored, expected);
    checkSourceUntouched();
}

void TestBatchProgram::gameFileIsCheckedFirst_data()
{
    // Arguments, GAME, TABLE and SOURCE standing for the files; what the refusal says.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("apply, a table and the game file swapped")
        << QStringList{"apply", "TABLE", "GAME"}
        << "my changes.csv is not a game file: it does "
           "not start like a packed game file. The "
           "arguments may be swapped: ";
    QTest::newRow("apply to a table") << QStringList{"apply", "TABLE", "TABLE"}
                                      << "my changes.csv is not a game file: it does not start "
                                         "like a packed game file. Name a packed game file";
    QTest::newRow("list of a table") << QStringList{"list", "TABLE"}
                                     << "my changes.csv is not a game file: it does not start "
                                        "like a packed game file. Name a packed game file";
}

void TestBatchProgram::gameFileIsCheckedFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    // The table and the source lie in the game folder, as a swap names them from there.
    m_table = m_gameFolder + "/my changes.csv";
    QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
    const QByteArray table = readFile(m_table);
    m_source = m_gameFolder + "/other patch.bin";
    writeSource();
    const QStringList files = gameFolderFiles();
    // Said before the tool would run: run, it would fail otherwise.
    zelmor::test::writeNotAProgram(m_bin + "/zlib2.dll");
    for (QString &argument : arguments)
        argument = argument == "GAME"     ? m_game
                   : argument == "TABLE"  ? m_table
                   : argument == "SOURCE" ? m_source
                                          : argument;
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QDir::toNativeSeparators(m_gameFolder + "/") + says) &&
                 result.err.endsWith("Nothing was changed.\n") && result.err.count('\n') == 1,
             qPrintable(result.err));
    // No lock was taken and nothing copied: the folder is as it was.
    QCOMPARE(gameFolderFiles(), files);
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(readFile(m_table), table);
    QCOMPARE(readFile(m_source), m_sourcePacked);
}

void TestBatchProgram::closedPipeIsOutputLost_data()
{
    // Arguments (GAME, TABLE, SOURCE as in gameFileIsCheckedFirst); what standard error says of
    // the output lost and of the game file; whether the game file changed.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("changed");
    const QString lost = " could not be written in full to the standard output";
    QTest::newRow("apply") << QStringList{"apply", "GAME", "TABLE"}
                           << "The list of changes" + lost +
                                  " (a full disk or a closed pipe?). The "
                                  "changes were made in GAME."
                           << true;
    QTest::newRow("apply from another game file")
        << QStringList{"apply", "GAME", "SOURCE"}
        << "The list of changes" + lost +
               " (a full disk or a closed pipe?). The changes were made "
               "in GAME."
        << true;
    QTest::newRow("dry run") << QStringList{"apply", "GAME", "TABLE", "--dry-run"}
                             << "The dry run's list of changes" + lost +
                                    " (a full disk or a closed pipe?). GAME was left untouched."
                             << false;
    QTest::newRow("list") << QStringList{"list", "GAME"}
                          << "The list" + lost +
                                 " (a full disk or a closed pipe?). GAME was left untouched."
                          << false;
}

void TestBatchProgram::closedPipeIsOutputLost()
{
    // A reader that has gone (`| head -1`, `| true`): the program is not killed where it stands
    // (SIGPIPE's 141 reads as "interrupted, nothing changed"), it says what it did.
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QFETCH(bool, changed);
    QVERIFY(writeFile(m_table, "index,slot\n3,99\n"));
    m_sourcePacked = wesys_fixture::fastContainer(teams().slot(3, 99).bytes());
    QVERIFY(writeFile(m_source, m_sourcePacked));
    for (QString &argument : arguments)
        argument = argument == "GAME"     ? m_game
                   : argument == "TABLE"  ? m_table
                   : argument == "SOURCE" ? m_source
                                          : argument;
    // The program's output goes to a reader that ends at once, without reading: it has ended,
    // and with it the pipe's only reading end, before the program starts, so that the program's
    // first write meets a closed pipe however slowly the reader starts.
    QProcess process;
    QProcess reader;
    process.setStandardOutputProcess(&reader);
    reader.setProgram(m_program);
    reader.setArguments({"--version"});
    reader.setStandardOutputFile(QProcess::nullDevice());
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setProcessEnvironment(programEnvironment());
    QVERIFY(zelmor::test::startProgram(reader));
    QVERIFY(reader.waitForFinished(60000));
    QVERIFY(zelmor::test::startProgram(process));
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(err, "zelmor-teams: " + says.replace("GAME", QDir::toNativeSeparators(m_game)) + "\n");
    QCOMPARE(zelmor::test::unpackGameFile(m_game), changed ? teams().slot(3, 99).bytes() : m_teams);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::killedRunsPrivateFilesAreRemovedNextTime_data()
{
    // The game file of the run that is killed: "GAME" (the one applied to next), or another game
    // file in the same folder; the stand-in's unpack and pack steps, the run killed once a step
    // "record tool DIR" has run (DIR and GO stand for the test's folder and a file that lets the
    // tool go on); what that leaves beside the game file (COPY is the run's private copy, ? a
    // letter or digit); the next run's options; whether the next run removes those files.
    QTest::addColumn<QString>("killed");
    QTest::addColumn<QStringList>("unpackSteps");
    QTest::addColumn<QStringList>("packSteps");
    QTest::addColumn<QStringList>("leftPatterns");
    QTest::addColumn<QStringList>("nextOptions");
    QTest::addColumn<bool>("removed");
    const QStringList packing{"record tool DIR", "hold GO"};
    const QStringList unpacked{"COPY", "COPY.unzlib"};
    QTest::newRow("a run on the game file")
        << "GAME" << QStringList() << packing << unpacked << QStringList() << true;
    QTest::newRow("a run on another game file beside it")
        << "other.bin" << QStringList() << packing << unpacked << QStringList() << false;
    // A kill leaves what the tool was writing: neither a signal's clean-up nor the run's ran.
    const QStringList unpacking{"partial", "record tool DIR", "hold GO", "crash"};
    const QStringList halfUnpacked{"COPY", "COPY.unzlib.??????"};
    QTest::newRow("killed while the tool unpacks, its unfinished file left")
        << "GAME" << unpacking << QStringList() << halfUnpacked << QStringList() << true;
    const QStringList halfPacking{"partial", "record tool DIR", "hold GO", "crash"};
    const QStringList halfPacked{"COPY", "COPY.unzlib", "COPY.unzlib.zlib.??????"};
    QTest::newRow("killed while the tool packs, its unfinished file left")
        << "GAME" << QStringList() << halfPacking << halfPacked << QStringList() << true;
    // The tool has written the packed result; the run was checking it or replacing the game file.
    const QStringList packed{"real", "record tool DIR", "hold GO"};
    const QStringList allWritten{"COPY", "COPY.unzlib", "COPY.unzlib.zlib"};
    QTest::newRow("killed once the tool had packed")
        << "GAME" << QStringList() << packed << allWritten << QStringList() << true;
    QTest::newRow("killed once the tool had packed, another game file beside it")
        << "other.bin" << QStringList() << packed << allWritten << QStringList() << false;
    // A dry run takes no lock, so it cannot tell a killed run's files from a live run's.
    QTest::newRow("killed once the tool had packed, then a dry run")
        << "GAME" << QStringList() << packed << allWritten << QStringList{"--dry-run"} << false;
}

void TestBatchProgram::killedRunsPrivateFilesAreRemovedNextTime()
{
    QFETCH(QString, killed);
    QFETCH(QStringList, unpackSteps);
    QFETCH(QStringList, packSteps);
    QFETCH(QStringList, leftPatterns);
    QFETCH(QStringList, nextOptions);
    QFETCH(bool, removed);
    const QString killedGame = killed == "GAME" ? m_game : m_gameFolder + "/" + killed;
    if (killedGame != m_game)
        QVERIFY(writeFile(killedGame, m_packed));
    // The user's own files beside the game file, named much as the tool's outputs are.
    const QStringList users{kGame + ".zlib", kGame + ".unzlib.zlib", "notes.txt"};
    for (const QString &file : users)
        QVERIFY(writeFile(m_gameFolder + "/" + file, "the user's"));
    QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
    const QString go = m_dir->filePath("go");
    for (QStringList *steps : {&unpackSteps, &packSteps}) {
        for (QString &step : *steps) {
            if (step.endsWith(" DIR"))
                step = step.chopped(3) + m_dir->path();
            else if (step.endsWith(" GO"))
                step = step.chopped(2) + go;
        }
    }
    writeStandIn(unpackSteps, packSteps);
    QProcess process;
    process.setProgram(m_program);
    process.setArguments({"apply", killedGame, m_table});
    process.setProcessEnvironment(programEnvironment());
    QVERIFY(zelmor::test::startProgram(process));
    QTRY_COMPARE_WITH_TIMEOUT(zelmor::test::recordedRuns(m_dir->path()).size(), 1, 20000);
    // Killed while the tool runs: no chance to clean up (a crash, a power cut, SIGKILL).
    process.kill();
    QVERIFY(process.waitForFinished(20000));
    QVERIFY(writeFile(go, "go"));
    QTRY_VERIFY_WITH_TIMEOUT(toolIsGone(), 20000);
    QStringList left = gameFolderFiles();
    const QString killedName = QFileInfo(killedGame).fileName();
    left.removeAll(kGame);
    for (const QString &own :
         {QString(), QStringLiteral(".lock"), QStringLiteral(".zelmor-teams.lock")})
        left.removeAll(killedName + own);
    for (const QString &file : users)
        left.removeAll(file);
    // Its copy and what the tool unpacked from it stay.
    QVERIFY2(left.size() >= 2, qPrintable(left.join(", ")));
    // Exactly what the row says: the copy is the one name that ends in .tmp.
    const QStringList copies = left.filter(QRegularExpression("\\.tmp$"));
    QCOMPARE(copies.size(), 1);
    QStringList expected = leftPatterns;
    expected.replaceInStrings("COPY", copies.first());
    QCOMPARE(left.size(), expected.size());
    for (const QString &pattern : std::as_const(expected)) {
        QString one = QRegularExpression::escape(pattern);
        one.replace("\\?", "[A-Za-z0-9]");
        QVERIFY2(left.filter(QRegularExpression("^" + one + "$")).size() == 1,
                 qPrintable(pattern + " in " + left.join(", ")));
    }

    writeStandIn({}, {});
    const Run next = run(QStringList{"apply", m_game, m_table} + nextOptions);
    QVERIFY2(next.exitCode == 0, qPrintable(next.err));
    const QStringList remaining = gameFolderFiles();
    for (const QString &file : left)
        QCOMPARE(remaining.contains(file), !removed);
    // Nothing else goes: neither the game files nor the user's files beside them.
    for (const QString &file : users + QStringList{kGame, killedName})
        QVERIFY2(remaining.contains(file), qPrintable(file));
    if (removed) {
        QVERIFY2(next.err.startsWith("zelmor-teams: note: Removed " + QString::number(left.size()) +
                                     " private files left in " +
                                     QDir::toNativeSeparators(m_gameFolder) +
                                     " by an earlier run on this game file that was ended before "
                                     "it could clean up: ") &&
                     next.err.count('\n') == 1,
                 qPrintable(next.err));
        for (const QString &file : left)
            QVERIFY2(next.err.contains(file), qPrintable(next.err));
    } else {
        QCOMPARE(next.err, QString());
    }
}

void TestBatchProgram::percentSignsInNamesStayAsTheyAre_data()
{
    // The folders of the game file and of the table, and what a refusal then says of them.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("table");
    QTest::newRow("a table named with %2") << QString() << "50%2 off.csv";
    QTest::newRow("a game folder named with %1") << "Mods 100%1 done"
                                                 << "my changes.csv";
    QTest::newRow("both, %3 and %9") << "Mods %3"
                                     << "table %9.csv";
}

void TestBatchProgram::percentSignsInNamesStayAsTheyAre()
{
    // A name is put into a message whole: "50%2 off.csv" never reads "502 off.csv".
    QFETCH(QString, folder);
    QFETCH(QString, table);
    if (!folder.isEmpty()) {
        m_gameFolder = m_dir->filePath(folder);
        QVERIFY(QDir().mkpath(m_gameFolder));
        m_game = m_gameFolder + "/" + kGame;
        QVERIFY(writeFile(m_game, m_packed));
    }
    m_table = m_dir->filePath(table);
    const QString game = QDir::toNativeSeparators(m_game);
    const QString shownTable = QDir::toNativeSeparators(m_table);
    // A table's problem, at its line.
    Run result = apply("index,name\n1,Bell\x07\n");
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith("zelmor-teams: " + shownTable + " has 1 problem; nothing was " +
                                   "written to " + game + ".\nline 2 (team 1, ") &&
                 result.err.contains("the name \"Bell\\x07\" holds the control character "
                                     "\\x07 at character 5;"),
             qPrintable(result.err));
    // Another program holds the game file.
    QLockFile batchLock(m_game + ".zelmor-teams.lock");
    QVERIFY(batchLock.tryLock(0));
    result = apply("index,name\n1,Changed\n");
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("The game file " + game +
                                 " is being changed by another "
                                 "zelmor-teams (process " +
                                 QString::number(QCoreApplication::applicationPid()) + ")"),
             qPrintable(result.err));
    QCOMPARE(readFile(m_game), m_packed);
}

void TestBatchProgram::baseTakesOnlyWhatTheSourceChanged_data()
{
    // The edits of the game file (yours) and of the source (theirs) to their untouched copy, the
    // base (teams(), edited as editedTeams() takes them); the options; what the run prints, line
    // by line, GAME, SOURCE and BASE standing for the files; the edits the game file then holds
    // beyond yours.
    QTest::addColumn<QStringList>("yours");
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("taken");
    const QStringList dryRun{"--dry-run"};
    // The game file's own changes, which a source without a base would put back.
    const QStringList mine{"10 name Mine", "11 slot 7"};
    const QStringList patch{"10 name Theirs", "11 slot 8", "12 name Taken", "13 short THE"};
    const QStringList patchTaken{"12 name Taken", "13 short THE"};
    const QString renamed = "team 12 name: \"Team 12\" → \"Taken\"";
    const QString shortened = "team 13 short name: \"013\" → \"THE\"";
    const QString nameConflict =
        "team 10 name: base \"Team 10\", yours \"Mine\" (kept), theirs \"Theirs\"";
    const QString slotConflict = "team 11 slot: base 33, yours 7 (kept), theirs 8";
    QTest::newRow("theirs taken, yours kept")
        << mine << patchTaken << QStringList()
        << QStringList{renamed, shortened,
                       "Changed 2 teams (1 name, 1 short name, 0 slots) in GAME."}
        << patchTaken;
    QTest::newRow("theirs taken, yours kept, dry run")
        << mine << patchTaken << dryRun
        << QStringList{renamed, shortened,
                       "Dry run: 2 teams (1 name, 1 short name, 0 slots) would change in GAME; "
                       "nothing was written."}
        << QStringList();
    QTest::newRow("both changed to the same value")
        << mine << QStringList{"10 name Mine", "11 slot 7", "12 slot 200"} << QStringList()
        << QStringList{"team 12 slot: 36 → 200",
                       "Changed 1 team (0 names, 0 short names, 1 slot) in GAME."}
        << QStringList{"12 slot 200"};
    QTest::newRow("conflicts kept, listed and counted")
        << mine << patch << QStringList()
        << QStringList{renamed, shortened, nameConflict, slotConflict,
                       "Changed 2 teams (1 name, 1 short name, 0 slots) in GAME; 2 conflicts kept "
                       "the game file's value."}
        << patchTaken;
    QTest::newRow("conflicts kept, listed and counted, dry run")
        << mine << patch << dryRun
        << QStringList{renamed, shortened, nameConflict, slotConflict,
                       "Dry run: 2 teams (1 name, 1 short name, 0 slots) would change in GAME; 2 "
                       "conflicts would keep the game file's value; nothing was written."}
        << QStringList();
    QTest::newRow("a conflict alone")
        << mine << QStringList{"10 name Theirs"} << QStringList()
        << QStringList{nameConflict, "Nothing to change: 1 conflict kept the game file's value, "
                                     "and GAME already holds every other change that SOURCE "
                                     "made from BASE; it was left untouched."}
        << QStringList();
    QTest::newRow("a source as the base is")
        << mine << QStringList() << QStringList()
        << QStringList{"Nothing to change: GAME already holds every change that SOURCE made "
                       "from BASE; it was left untouched."}
        << QStringList();
    // --only applies after the base: to the changes and the conflicts alike.
    QTest::newRow("names only")
        << mine << patch << QStringList{"--only", "name"}
        << QStringList{renamed, nameConflict,
                       "Changed 1 team (1 name, 0 short names, 0 slots) in GAME; 1 conflict kept "
                       "the game file's value."}
        << QStringList{"12 name Taken"};
    QTest::newRow("short names and slots, dry run")
        << mine << patch << QStringList{"--only", "short,slot", "--dry-run"}
        << QStringList{shortened, slotConflict,
                       "Dry run: 1 team (0 names, 1 short name, 0 slots) would change in GAME; 1 "
                       "conflict would keep the game file's value; nothing was written."}
        << QStringList();
    QTest::newRow("slots only")
        << mine << patch << QStringList{"--only", "slot"}
        << QStringList{slotConflict, "Nothing to change: 1 conflict kept the game file's value, "
                                     "and GAME already holds every other change to the slots "
                                     "that SOURCE made from BASE; it was left untouched."}
        << QStringList();
}

void TestBatchProgram::baseTakesOnlyWhatTheSourceChanged()
{
    // A modder's game file and a friend's patch made from the untouched original: the patch's
    // own changes are written, the modder's stay.
    QFETCH(QStringList, yours);
    QFETCH(QStringList, theirs);
    QFETCH(QStringList, options);
    QFETCH(QStringList, says);
    QFETCH(QStringList, taken);
    m_teams = editedTeams(yours);
    m_packed = wesys_fixture::fastContainer(m_teams);
    QVERIFY(writeFile(m_game, m_packed));
    m_identity = zelmor::test::identityOf(m_game);
    m_sourcePacked = wesys_fixture::fastContainer(editedTeams(theirs));
    QVERIFY(writeFile(m_source, m_sourcePacked));
    m_sourceIdentity = zelmor::test::identityOf(m_source);
    writeBase(teams().bytes());

    const Run result = run(QStringList{"apply", m_game, m_source, "--base", m_base} + options);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.err, QString());
    for (QString &line : says)
        line.replace("GAME", QDir::toNativeSeparators(m_game))
            .replace("SOURCE", QDir::toNativeSeparators(m_source))
            .replace("BASE", QDir::toNativeSeparators(m_base));
    QCOMPARE(result.out.split('\n'), says + QStringList{QString()});
    if (taken.isEmpty()) {
        QCOMPARE(readFile(m_game), m_packed);
        QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    } else {
        QCOMPARE(zelmor::test::unpackGameFile(m_game), editedTeams(yours + taken));
    }
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    checkSourceUntouched();
    checkBaseUntouched();
}

void TestBatchProgram::baseIsRefusedBeforeAnyChange_data()
{
    // The base named (BASE: m_base, written as the setting says: "untouched" an untouched copy,
    // "not a game file", "a table", "cut short", "missing", "folder"; "link to the game file": a
    // symbolic link to the game file); the arguments, GAME, SOURCE, TABLE and BASE standing for
    // the files; the exit status; what standard error must say, with those names.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QStringList withBase{"apply", "GAME", "SOURCE", "--base", "BASE"};
    const QString nameTheBase = " As the base, name the untouched copy of the game's " + kGame +
                                " that the source was made from.";
    QTest::newRow("not a game file")
        << "not a game file" << withBase << 1
        << "The base BASE is not a game file: it does not start like a packed game file." +
               nameTheBase;
    QTest::newRow("a table, dry run")
        << "a table" << withBase + QStringList{"--dry-run"} << 1
        << "The base BASE is not a game file: it does not start like a packed game file." +
               nameTheBase;
    QTest::newRow("missing") << "missing" << withBase << 1 << "The base BASE cannot be read: ";
    QTest::newRow("a folder") << "folder" << withBase << 1 << "not a file." + nameTheBase;
    // The real tool names the file it was given, which is cut short.
    QTest::newRow("cut short") << "cut short" << withBase << 1
                               << "untouched copy.bin' is cut short";
    QTest::newRow("naming the game file")
        << "untouched" << QStringList{"apply", "GAME", "SOURCE", "--base", "GAME"} << 1
        << "The base GAME names the game file GAME itself, not an untouched copy of it. As the "
           "base, name the untouched copy of the game file that SOURCE was made from.";
    QTest::newRow("naming the game file through a link")
        << "link to the game file" << withBase << 1
        << "The base BASE names the game file GAME itself";
    QTest::newRow("naming the source")
        << "untouched" << QStringList{"apply", "GAME", "SOURCE", "--base", "SOURCE"} << 1
        << "The base SOURCE names the source SOURCE itself: compared with itself, the source "
           "changes nothing.";
    QTest::newRow("naming the source, dry run")
        << "untouched" << QStringList{"apply", "GAME", "SOURCE", "--base", "SOURCE", "--dry-run"}
        << 1 << "The base SOURCE names the source SOURCE itself";
    // A table's base is a game file too, refused before the table's rows are merged from it.
    QTest::newRow("a table as the source, a table as its base")
        << "a table" << QStringList{"apply", "GAME", "TABLE", "--base", "BASE"} << 1
        << "The base BASE is not a game file: it does not start like a packed game file." +
               nameTheBase;
}

void TestBatchProgram::baseIsRefusedBeforeAnyChange()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    writeSource();
    QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
    const QByteArray table = readFile(m_table);
    if (setting == "untouched")
        writeBase(teams().bytes());
    if (setting == "cut short") {
        m_basePacked = wesys_fixture::fastContainer(teams().bytes()).chopped(100);
        QVERIFY(writeFile(m_base, m_basePacked));
        m_baseIdentity = zelmor::test::identityOf(m_base);
    } else if (setting == "not a game file" || setting == "a table") {
        if (setting == "a table")
            m_base = m_baseFolder + "/changes.csv";
        m_basePacked = setting == "a table" ? table : QByteArray("MZ\x90\0 a program, say", 19);
        QVERIFY(writeFile(m_base, m_basePacked));
        m_baseIdentity = zelmor::test::identityOf(m_base);
    } else if (setting == "folder") {
        m_base = m_baseFolder;
    } else if (setting == "link to the game file") {
        QString why;
        m_base = zelmor::test::otherNameOf("symbolic link", m_game, &why);
        if (m_base.isEmpty())
            QSKIP(qPrintable(why));
    }
    // Refused before anything is unpacked: a tool that cannot start would be said otherwise.
    if (setting != "cut short")
        zelmor::test::writeNotAProgram(m_bin + "/zlib2.dll");
    const QStringList files = gameFolderFiles();
    const Run result = run(withPaths(arguments));
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, QString());
    const QString game = QDir::toNativeSeparators(m_game);
    says.replace("GAME", game)
        .replace("SOURCE", QDir::toNativeSeparators(m_source))
        .replace("TABLE", QDir::toNativeSeparators(m_table))
        .replace("BASE", QDir::toNativeSeparators(m_base));
    QVERIFY2(result.err.startsWith("zelmor-teams: ") && result.err.contains(says) &&
                 result.err.contains("Nothing was written to " + game + "."),
             qPrintable(result.err));
    if (exitCode == 2)
        QVERIFY2(result.err.endsWith("Try 'zelmor-teams --help'.\n"), qPrintable(result.err));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), files);
    checkSourceUntouched();
    QCOMPARE(readFile(m_table), table);
    if (!m_basePacked.isEmpty())
        checkBaseUntouched();
}

void TestBatchProgram::untouchedCopyIsKeptByTheFirstChangeOnly()
{
    const QString game = QDir::toNativeSeparators(m_game);
    Run result = run({"untouched", m_game});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith("zelmor-teams: No untouched copy of " + game +
                                   " is kept yet: one is kept in ") &&
                 result.err.contains(" before ZelmorEdit or zelmor-teams first replaces the game "
                                     "file (a Save, an Import, an apply), or now by 'zelmor-teams "
                                     "untouched GAME_FILE --keep-now'.\n"),
             qPrintable(result.err));
    // A list, a dry run and an apply that changes nothing never replace the game file.
    QVERIFY(run({"list", m_game}).exitCode == 0);
    QVERIFY(apply("index,slot\n3,99\n", {"--dry-run"}).exitCode == 0);
    QVERIFY(apply("index,slot\n3,9\n").out.startsWith("Nothing to change"));
    QCOMPARE(keptCopy(), QString());
    QVERIFY(!QFileInfo::exists(m_dataHome) || QDir(m_dataHome).isEmpty() ||
            QDir(m_dataHome + "/ZelmorEdit/untouched")
                .entryList(QDir::Files | QDir::NoDotAndDotDot)
                .filter(".bin")
                .isEmpty());

    // The first change keeps the game file's packed bytes as they were, in the data folder.
    result = apply("index,slot\n3,99\n");
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.err, QString());
    const QString kept = keptCopy();
    QVERIFY2(kept.startsWith(m_dataHome + "/ZelmorEdit/untouched/unnamed_1165-") ||
                 zelmor::test::kOnWindows,
             qPrintable(kept));
    QCOMPARE(readFile(kept), m_packed);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});

    // A later change leaves it as it is.
    result = apply("index,slot\n4,98\n");
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(keptCopy(), kept);
    QCOMPARE(readFile(kept), m_packed);

    // --keep-now takes the game file as it is now, and says what it replaced.
    const QByteArray now = readFile(m_game);
    result = run({"untouched", m_game, "--keep-now"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(result.out.startsWith("Kept " + game + " as it is now as its untouched copy " +
                                   QDir::toNativeSeparators(kept) +
                                   ". It replaced the untouched copy kept on ") &&
                 result.out.endsWith(" (" + QString::number(m_packed.size()) + " bytes).\n"),
             qPrintable(result.out));
    QCOMPARE(readFile(kept), now);
    QCOMPARE(readFile(m_game), now);
}

void TestBatchProgram::untouchedCopyThatCannotBeKeptIsSaid_data()
{
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("why");
    QTest::newRow("a data folder under a file") << "file"
                                                << "the folder DATA cannot be made.";
    QTest::newRow("a data folder that cannot be written")
        << "read-only"
        << "no file can be made in the folder DATA.";
}

void TestBatchProgram::untouchedCopyThatCannotBeKeptIsSaid()
{
    QFETCH(QString, dataHome);
    QFETCH(QString, why);
    if (zelmor::test::kOnWindows)
        QSKIP("Windows takes the data folder from the user's profile, not from XDG_DATA_HOME");
    const QString folder = m_dataHome + "/ZelmorEdit/untouched";
    if (dataHome == "file") {
        QVERIFY(writeFile(m_dataHome, "not a folder"));
    } else {
        QVERIFY(QDir().mkpath(folder));
        if (!zelmor::test::setFolderReadOnly(folder, true))
            QSKIP("this machine cannot make a folder read-only");
    }
    const Run result = apply("index,slot\n3,99\n");
    if (dataHome != "file")
        zelmor::test::setFolderReadOnly(folder, false);
    why.replace("DATA", QDir::toNativeSeparators(folder));
    // The change went through all the same; the warning says that no copy was kept, and why.
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(result.err.startsWith("zelmor-teams: warning: No untouched copy of " +
                                   QDir::toNativeSeparators(m_game) + " could be kept: ") &&
                 result.err.contains(why) && result.err.count('\n') == 1,
             qPrintable(result.err));
    QVERIFY2(closingLine(result.out).startsWith("Changed 1 team"), qPrintable(result.out));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), teams().slot(3, 99).bytes());
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    if (dataHome != "file")
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
}

void TestBatchProgram::untouchedCopyIsNeededWhereItIsNamed_data()
{
    // The arguments (GAME, SOURCE, TABLE standing for the files); what standard error says.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("apply a game file") << QStringList{"apply", "GAME", "SOURCE", "--untouched"}
                                       << "Name a base with --base instead. Nothing was written "
                                          "to GAME.";
    QTest::newRow("apply a table, dry run")
        << QStringList{"apply", "GAME", "TABLE", "--untouched", "--dry-run"}
        << "Name a base with --base instead. Nothing was written to GAME.";
    QTest::newRow("list") << QStringList{"list", "GAME", "--untouched", "--format", "csv"}
                          << "Name another base with --changed-since; nothing was listed.";
}

void TestBatchProgram::untouchedCopyIsNeededWhereItIsNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    writeSource();
    QVERIFY(writeFile(m_table, "index,name\n1,Changed\n"));
    const Run result = run(withPaths(arguments));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    const QString game = QDir::toNativeSeparators(m_game);
    QVERIFY2(result.err.startsWith("zelmor-teams: No untouched copy of " + game + " is kept yet") &&
                 result.err.endsWith(says.replace("GAME", game) + "\n"),
             qPrintable(result.err));
    QCOMPARE(readFile(m_game), m_packed);
    QCOMPARE(zelmor::test::identityOf(m_game), m_identity);
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    QCOMPARE(keptCopy(), QString());
}

void TestBatchProgram::tableIsMergedFromABase_data()
{
    // The game file's own changes (WorkingCopyBuilder::edited) from the base, teams(); the table;
    // the options ("BASE": --base and the base; "UNTOUCHED": --untouched, the base kept as the
    // untouched copy); the exit status; the lines on standard output (standard error when the
    // run is refused); the edits that the run adds to the game file's.
    QTest::addColumn<QStringList>("yours");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("taken");
    const QStringList mine{"10 name Mine", "11 slot 7"};
    const QStringList base{"--base", "BASE"};
    const QString renamed = "team 12 name: \"Team 12\" → \"Taken\"";
    const QString nameConflict =
        "team 10 name: base \"Team 10\", yours \"Mine\" (kept), theirs \"Theirs\"";
    // Cells that hold the base's value leave yours alone; a cell that differs is taken.
    const QByteArray fullRows = "index,name,short,slot\n10,Team 10,010,30\n11,Team 11,011,33\n"
                                "12,Taken,012,36\n";
    QTest::newRow("yours kept, theirs taken")
        << mine << fullRows << base << 0
        << QStringList{renamed, "Changed 1 team (1 name, 0 short names, 0 slots) in GAME."}
        << QStringList{"12 name Taken"};
    QTest::newRow("yours kept, theirs taken, the kept copy as the base")
        << mine << fullRows << QStringList{"--untouched"} << 0
        << QStringList{renamed, "Changed 1 team (1 name, 0 short names, 0 slots) in GAME."}
        << QStringList{"12 name Taken"};
    QTest::newRow("both changed to the same value")
        << mine << QByteArray("index,name,slot\n10,Mine,\n11,,7\n") << base << 0
        << QStringList{"Nothing to change: GAME already holds every change that TABLE made from "
                       "BASE; it was left untouched."}
        << QStringList();
    QTest::newRow("a conflict kept")
        << mine << QByteArray("index,name\n10,Theirs\n12,Taken\n") << base << 0
        << QStringList{renamed, nameConflict,
                       "Changed 1 team (1 name, 0 short names, 0 slots) in GAME; 1 conflict kept "
                       "the game file's value."}
        << QStringList{"12 name Taken"};
    QTest::newRow("a conflict taken")
        << mine << QByteArray("index,name,slot\n10,Theirs,8\n12,Taken,\n")
        << base + QStringList{"--conflicts", "theirs"} << 0
        << QStringList{"team 10 name: \"Mine\" → \"Theirs\"", "team 10 slot: 30 → 8",
                       "team 12 name: \"Team 12\" → \"Taken\"",
                       "team 10 name: base \"Team 10\", yours \"Mine\", theirs \"Theirs\" (taken)",
                       "Changed 2 teams (2 names, 0 short names, 1 slot) in GAME; 1 conflict took "
                       "the source's value."}
        << QStringList{"12 name Taken", "10 name Theirs", "10 slot 8"};
    QTest::newRow("conflicts taken, dry run")
        << mine << QByteArray("index,name,slot\n10,Theirs,8\n11,,9\n")
        << base + QStringList{"--conflicts=theirs", "--dry-run"} << 0
        << QStringList{"team 10 name: \"Mine\" → \"Theirs\"",
                       "team 10 slot: 30 → 8",
                       "team 11 slot: 7 → 9",
                       "team 10 name: base \"Team 10\", yours \"Mine\", theirs \"Theirs\" (taken)",
                       "team 11 slot: base 33, yours 7, theirs 9 (taken)",
                       "Dry run: 2 teams (1 name, 0 short names, 2 slots) would change in GAME; 2 "
                       "conflicts would take the source's value; nothing was written."}
        << QStringList();
    QTest::newRow("yours by its other name")
        << mine << QByteArray("index,name\n10,Theirs\n") << base + QStringList{"--conflicts=mine"}
        << 0
        << QStringList{nameConflict, "Nothing to change: 1 conflict kept the game file's value, "
                                     "and GAME already holds every other change that TABLE made "
                                     "from BASE; it was left untouched."}
        << QStringList();
    // --only applies after the base, as for a game file.
    QTest::newRow("slots only") << mine << QByteArray("index,name,slot\n12,Taken,99\n")
                                << base + QStringList{"--only", "slots"} << 0
                                << QStringList{"team 12 slot: 36 → 99",
                                               "Changed 1 team (0 names, 0 short names, 1 slot) "
                                               "in GAME."}
                                << QStringList{"12 slot 99"};
    // The table's own rules hold for what is taken: all of its problems at once, nothing written.
    QTest::newRow("a taken value the game file cannot hold")
        << mine << QByteArray("index,short,slot\n13,LONG,\n14,,300\n") << base << 1
        << QStringList{"line 2 (team 13, Team 13): the short name \"LONG\" is too long",
                       "line 3 (team 14): \"300\" is not a slot"}
        << QStringList();
    QTest::newRow("a taken conflict the game file cannot hold")
        << mine << QByteArray("index,name\n10,Theirs\x1B\n")
        << base + QStringList{"--conflicts", "theirs"} << 1
        << QStringList{"line 2 (team 10, Mine): "} << QStringList();
}

void TestBatchProgram::tableIsMergedFromABase()
{
    QFETCH(QStringList, yours);
    QFETCH(QByteArray, table);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, says);
    QFETCH(QStringList, taken);
    if (options.contains("--untouched"))
        keepAsUntouched(teams().bytes());
    else
        writeBase(teams().bytes());
    m_teams = editedTeams(yours);
    m_packed = wesys_fixture::fastContainer(m_teams);
    QVERIFY(writeFile(m_game, m_packed));
    QVERIFY(writeFile(m_table, table));
    const QString base = options.contains("--untouched") ? keptCopy() : m_base;
    QVERIFY(!base.isEmpty());
    const Run result = run(withPaths(QStringList{"apply", "GAME", "TABLE"} + options));
    QCOMPARE(result.exitCode, exitCode);
    for (QString &line : says)
        line.replace("GAME", QDir::toNativeSeparators(m_game))
            .replace("TABLE", QDir::toNativeSeparators(m_table))
            .replace("BASE", QDir::toNativeSeparators(base));
    if (exitCode == 0) {
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out.split('\n'), says + QStringList{QString()});
    } else {
        QCOMPARE(result.out, QString());
        for (const QString &line : says)
            QVERIFY2(result.err.contains("\n" + line), qPrintable(result.err));
    }
    if (taken.isEmpty())
        QCOMPARE(readFile(m_game), m_packed);
    else
        QCOMPARE(zelmor::test::unpackGameFile(m_game), editedTeams(yours + taken));
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
    if (!options.contains("--untouched"))
        checkBaseUntouched();
}

void TestBatchProgram::friendsFullExportChangesOnlyWhatTheFriendChanged_data()
{
    QTest::addColumn<QStringList>("base");
    QTest::newRow("--base") << QStringList{"--base", "BASE"};
    QTest::newRow("--untouched") << QStringList{"--untouched"};
}

void TestBatchProgram::friendsFullExportChangesOnlyWhatTheFriendChanged()
{
    // A friend lists their whole game file, made from the same original, to a table and shares
    // it: every row holds every field, and only what the friend changed is theirs.
    QFETCH(QStringList, base);
    const QStringList mine{"10 name Mine", "11 slot 7", "20 short MIN"};
    const QStringList friends{"10 name Mine", "12 name Friend", "13 short FRD",
                              "14 slot 9",    "20 short FRI",   "21 name Friend, \"21\""};
    if (base.contains("--untouched"))
        keepAsUntouched(m_teams);
    else
        writeBase(m_teams);
    QVERIFY(writeFile(m_source, wesys_fixture::fastContainer(editedTeams(friends))));
    const Run listed = run({"list", m_source, "--format", "csv"});
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    QVERIFY(writeFile(m_table, listed.outBytes));
    m_packed = wesys_fixture::fastContainer(editedTeams(mine));
    QVERIFY(writeFile(m_game, m_packed));

    const Run result = run(withPaths(QStringList{"apply", "GAME", "TABLE"} + base));
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.out.split('\n'),
             QStringList(
                 {"team 12 name: \"Team 12\" → \"Friend\"", "team 13 short name: \"013\" → \"FRD\"",
                  "team 14 slot: 42 → 9", "team 21 name: \"Team 21\" → \"Friend, \"21\"\"",
                  "team 20 short name: base \"020\", yours \"MIN\" (kept), theirs \"FRI\"",
                  "Changed 4 teams (2 names, 1 short name, 1 slot) in " +
                      QDir::toNativeSeparators(m_game) + "; 1 conflict kept the game file's value.",
                  ""}));
    QCOMPARE(zelmor::test::unpackGameFile(m_game),
             editedTeams(mine + QStringList{"12 name Friend", "13 short FRD", "14 slot 9",
                                            "21 name Friend, \"21\""}));
    // Without the base, the same table would put every one of your own changes back.
    const Run without = run({"apply", m_game, m_table, "--dry-run"});
    QVERIFY2(without.out.contains("team 11 slot: 7 → 33") &&
                 without.out.contains("team 20 short name: \"MIN\" → \"FRI\""),
             qPrintable(without.out));
}

void TestBatchProgram::changesSinceABaseRoundTrip_data()
{
    QTest::addColumn<QStringList>("base");
    QTest::newRow("--changed-since") << QStringList{"--changed-since", "BASE"};
    QTest::newRow("--untouched") << QStringList{"--untouched"};
}

void TestBatchProgram::changesSinceABaseRoundTrip()
{
    // Your changes since the untouched copy, as a table of them alone: applied to a copy of the
    // base, they give your teams, names that a table must quote or whose spaces count included.
    QFETCH(QStringList, base);
    const QByteArray original = m_teams;
    if (base.contains("--untouched"))
        keepAsUntouched(original);
    else
        writeBase(original);
    const QByteArray yours = teams()
                                 .edited({"10 name Mine", "11 slot 7", "13 short A;B"})
                                 .slot(4, 99) // its name holds a line break, in the base too
                                 .name(15, "  Padded  ")
                                 .name(17, "Q\"uote, c\xE6")
                                 .name(18, "") // emptied: no table can say it
                                 .shortName(19, QByteArray("Z\0\0", 3))
                                 .slot(19, 0)
                                 .bytes();
    QVERIFY(writeFile(m_game, wesys_fixture::fastContainer(yours)));
    const QStringList since = withPaths(base);

    const Run csv = run(QStringList{"list", m_game, "--format", "csv"} + since);
    QVERIFY2(csv.exitCode == 0, qPrintable(csv.err));
    QCOMPARE(csv.outBytes, QByteArray("\xEF\xBB\xBFindex,name,short,slot\r\n"
                                      "4,,,99\r\n"
                                      "10,\"Mine\",,\r\n"
                                      "11,,,7\r\n"
                                      "13,,\"A;B\",\r\n"
                                      "15,\"  Padded  \",,\r\n"
                                      "17,\"Q\"\"uote, cæ\",,\r\n"
                                      "19,,\"Z\",0\r\n"));
    QCOMPARE(csv.err,
             QString("zelmor-teams: note: team 18 name: \"Team 18\" → \"\" (emptied) is "
                     "left out: an empty cell keeps the value, so no table can say it.\n"));
    // Applied to a copy of the base, the patch gives your teams (but the name you emptied).
    QVERIFY(writeFile(m_table, csv.outBytes));
    const QString copyFolder = m_dir->filePath("copy of the base");
    QVERIFY(QDir().mkpath(copyFolder));
    const QString copy = copyFolder + "/" + kGame;
    QVERIFY(writeFile(copy, wesys_fixture::fastContainer(original)));
    const Run applied = run({"apply", copy, m_table});
    QVERIFY2(applied.exitCode == 0, qPrintable(applied.err));
    QList<zelmor::layout::Team> expected = zelmor::layout::readTeams(yours);
    expected[18].name = "Team 18";
    // Compared as their lists, which hold every team's name, short name and slot.
    QCOMPARE(
        zelmor::tables::formatCsv(zelmor::layout::readTeams(zelmor::test::unpackGameFile(copy))),
        zelmor::tables::formatCsv(expected));

    // The other forms hold the same rows, an absent value blank (null in JSON).
    const Run json = run(QStringList{"list", m_game, "--format", "json"} + since);
    QVERIFY2(json.exitCode == 0, qPrintable(json.err));
    const QJsonArray rows = QJsonDocument::fromJson(json.outBytes).array();
    QCOMPARE(rows.size(), 7);
    QCOMPARE(
        rows.at(0).toObject(),
        QJsonObject(
            {{"index", 4}, {"name", QJsonValue::Null}, {"short", QJsonValue::Null}, {"slot", 99}}));
    QCOMPARE(rows.at(4).toObject().value("name").toString(), QString("  Padded  "));
    const Run table = run(QStringList{"list", m_game} + since);
    QVERIFY2(table.exitCode == 0, qPrintable(table.err));
    const QStringList lines = table.out.split('\n');
    QCOMPARE(lines.size(), 1 + 7 + 1);
    QVERIFY2(lines.at(0).startsWith("index  name") && lines.at(1).startsWith("    4  ") &&
                 lines.at(1).endsWith("  99") && lines.at(3).endsWith("   7"),
             qPrintable(table.out));
    // Nothing was kept or written by the lists.
    QCOMPARE(readFile(m_game), wesys_fixture::fastContainer(yours));
    QCOMPARE(gameFolderFiles(), QStringList{kGame});
}

void TestBatchProgram::onlyTakesTheWindowsWords_data()
{
    // The --only arguments; the fields of team 10 that the table's row gives which are taken.
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<QStringList>("taken");
    const QString name = "10 name New Ten";
    const QString shortName = "10 short NTN";
    const QString slot = "10 slot 99";
    QTest::newRow("names") << QStringList{"--only", "names"} << QStringList{name};
    QTest::newRow("short names, one argument")
        << QStringList{"--only", "short names"} << QStringList{shortName};
    QTest::newRow("Short Name") << QStringList{"--only=Short Name"} << QStringList{shortName};
    QTest::newRow("shorts") << QStringList{"--only", "shorts"} << QStringList{shortName};
    QTest::newRow("SLOTS") << QStringList{"--only", "SLOTS"} << QStringList{slot};
    QTest::newRow("names and slots, spaced")
        << QStringList{"--only", "names, slots"} << QStringList{name, slot};
    QTest::newRow("given twice") << QStringList{"--only", "slot", "--only", "short"}
                                 << QStringList{shortName, slot};
}

void TestBatchProgram::onlyTakesTheWindowsWords()
{
    QFETCH(QStringList, only);
    QFETCH(QStringList, taken);
    const Run result = apply("index,name,short,slot\n10,New Ten,NTN,99\n", only);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), editedTeams(taken));
}

QTEST_GUILESS_MAIN(TestBatchProgram)
#include "tst_batch_program.moc"