// Runs the built zelmor-demo and reads its file the way the editor does.

#include "programs.h"
#include "team_data_layout.h"
#include "team_table.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtTest>

#include <algorithm>

using zelmor::TeamTable;
using zelmor::test::makeScratchDir;
using zelmor::test::readFile;
namespace layout = zelmor::layout;

namespace {

using Run = zelmor::test::ProgramRun;

// A run that crashed or has not ended within a minute counts as failed (exit code -1).
Run runDemo(const QStringList &arguments)
{
    return zelmor::test::runProgram(QStringLiteral(ZELMOR_DEMO_PROGRAM), arguments);
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void writesAFileTheEditorLoads();
    void renameRoundTrips();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void readsOptionsAsOptions_data();
    void readsOptionsAsOptions();
};

void TestDemo::writesAFileTheEditorLoads()
{
    const auto dir = makeScratchDir();
    // The space in both file names also checks that a path holding one reaches the program as a
    // single argument.
    const QString first = dir->filePath(QStringLiteral("demo one.unzlib"));
    const QString second = dir->filePath(QStringLiteral("demo two.unzlib"));
    QCOMPARE(runDemo({first}).exitCode, 0);
    QCOMPARE(runDemo({second}).exitCode, 0);

    const QByteArray bytes = readFile(first);
    QCOMPARE(bytes.size(), 60000);
    // Comparing two separate runs catches output that depends on the time, a random seed or memory
    // left unset.
    QVERIFY2(bytes == readFile(second), "two runs wrote different bytes");

    TeamTable table;
    QString error;
    QVERIFY2(table.load(first, &error), qPrintable(error));
    QCOMPARE(table.count(), layout::kTeamCount);

    QSet<QString> names;
    QSet<quint8> slotValues;
    bool someNameBeyondAscii = false;
    for (int team = 0; team < table.count(); ++team) {
        const zelmor::TeamEntry &entry = table.entry(team);
        // One arg() call with three values fills all the places in a single pass, so a "%1" inside
        // a name is not replaced in turn.
        const QString where = QStringLiteral("team %1 (\"%2\", \"%3\")")
                                  .arg(QString::number(team), entry.name, entry.shortName);
        QVERIFY2(!entry.name.isEmpty(), qPrintable(where));
        QVERIFY2(entry.name.size() <= layout::kMaxNameLength, qPrintable(where));
        // The lookup has to come before the insert, or each name would count as its own repeat.
        QVERIFY2(!names.contains(entry.name), qPrintable(where + " repeats a name"));
        names.insert(entry.name);
        // The filler must not show through: a name is letters and spaces only.
        for (const QChar c : entry.name)
            QVERIFY2(c.isLetter() || c == QLatin1Char(' '), qPrintable(where));
        someNameBeyondAscii |= std::any_of(entry.name.begin(), entry.name.end(),
                                           [](QChar c) { return c.unicode() > 0x7F; });

        // Three upper-case letters, each one found in the name.
        QCOMPARE(entry.shortName.size(), layout::kShortNameLength);
        // A digit would pass this comparison, since toUpper() leaves it unchanged; isLetter()
        // below rejects it.
        QVERIFY2(entry.shortName == entry.shortName.toUpper(), qPrintable(where));
        for (const QChar c : entry.shortName)
            QVERIFY2(c.isLetter() && entry.name.contains(c, Qt::CaseInsensitive),
                     qPrintable(where));
        slotValues.insert(entry.slot);
    }
    QVERIFY2(someNameBeyondAscii, "no name shows a Windows-1252 letter beyond ASCII");
    // Slots span the whole byte: a slot cut to fewer bits, or never written, misses an end.
    QVERIFY(slotValues.contains(0) && slotValues.contains(255));
}

void TestDemo::renameRoundTrips()
{
    const auto dir = makeScratchDir();
    const QString path = dir->filePath(QStringLiteral("demo.unzlib"));
    QCOMPARE(runDemo({path}).exitCode, 0);
    // Loaded before the rename, this table keeps the old values for the comparison with the file
    // read again afterwards.
    TeamTable before;
    QString error;
    QVERIFY2(before.load(path, &error), qPrintable(error));

    // Shorter than the old name, so the name write's zeros must end it; and non-ASCII text.
    const int team = layout::kTeamCount - 1;
    // In Windows-1252 this name takes 9 bytes and the short name 3; UTF-8 would need 11 and 5, so
    // text written in one encoding and read in the other does not compare equal.
    const QString name = QStringLiteral("Öst Ünion");
    const QString shortName = QStringLiteral("ÖSÜ");
    QVERIFY2(layout::writeTeamNames(path, team, name, shortName, &error), qPrintable(error));
    QCOMPARE(QFileInfo(path).size(), 60000);

    TeamTable after;
    QVERIFY2(after.load(path, &error), qPrintable(error));
    QCOMPARE(after.entry(team).name, name);
    QCOMPARE(after.entry(team).shortName, shortName);
    QCOMPARE(after.entry(team).slot, before.entry(team).slot);
    // The renamed team has the last index, so counting up to it covers every other team and shows
    // a write that strayed into one of them.
    for (int other = 0; other < team; ++other) {
        QCOMPARE(after.entry(other).name, before.entry(other).name);
        QCOMPARE(after.entry(other).shortName, before.entry(other).shortName);
        QCOMPARE(after.entry(other).slot, before.entry(other).slot);
    }
}

void TestDemo::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("missing"); // a path that must not exist afterwards

    // An empty third value means there is no path to check.
    QTest::newRow("no argument") << QStringList() << 2 << QString();
    QTest::newRow("two arguments")
        << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 2 << QStringLiteral("a");
    // The number of arguments is right here and only the path is unusable, hence 1 instead of 2.
    // The row names the folder, not the file, so it also fails if the program creates the folder.
    QTest::newRow("folder missing") << QStringList{QStringLiteral("no such folder/demo.unzlib")}
                                    << 1 << QStringLiteral("no such folder");
}

void TestDemo::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, missing);

    const auto dir = makeScratchDir();
    // The reference changes the fetched list itself: "a" becomes a path inside the scratch folder,
    // so nothing lands in the current folder. An empty list stays empty.
    for (QString &argument : arguments)
        argument = dir->filePath(argument);
    const Run run = runDemo(arguments);
    // A crash or a timeout gives -1, which matches no row, so it cannot pass for a refusal.
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(!run.errors.isEmpty(), "no message on standard error");
    if (!missing.isEmpty())
        QVERIFY(!QFileInfo::exists(dir->filePath(missing)));
}

void TestDemo::readsOptionsAsOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");     // expected in the standard output
    QTest::addColumn<QString>("err");     // expected in the error output
    QTest::addColumn<QString>("written"); // the one file in the working folder; empty: none

    const QString usage = QStringLiteral("Usage: ");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << ""
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "OUTPUT_FILE"
                        << ""
                        << "";
    QTest::newRow("help before a file") << QStringList{"--help", "demo.unzlib"} << 0 << usage << ""
                                        << "";
    QTest::newRow("an unknown option") << QStringList{"-x"} << 2 << ""
                                       << "Unknown option 'x'"
                                       << "";
    QTest::newRow("an unknown option before a file")
        << QStringList{"--out", "demo.unzlib"} << 2 << "" << usage << "";
    QTest::newRow("a name after --") << QStringList{"--", "-x"} << 0 << ""
                                     << ""
                                     << "-x";
    QTest::newRow("a plain name") << QStringList{"demo.unzlib"} << 0 << ""
                                  << ""
                                  << "demo.unzlib";
    QTest::newRow("a dash alone is a name") << QStringList{"-"} << 0 << ""
                                            << ""
                                            << "-";
}

void TestDemo::readsOptionsAsOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, written);

    const auto dir = makeScratchDir();
    zelmor::test::RunOptions options;
    options.folder = dir->path();
    const Run run =
        zelmor::test::runProgram(QStringLiteral(ZELMOR_DEMO_PROGRAM), arguments, options);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromLocal8Bit(run.out).contains(out), run.out.constData());
    QVERIFY2(QString::fromLocal8Bit(run.errors).contains(err), run.errors.constData());
    const QStringList files = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty())
        QCOMPARE(QFileInfo(dir->filePath(written)).size(), 60000);
}

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
