// The reading of a table of changes from arbitrary bytes (a table is outside input: shared by
// others, saved by any spreadsheet), then what both programs do with the rows it lets through:
// compare them with a working copy, whose fields must then read exactly as the table says.

#include "tables/team_changes.h"
#include "tables/team_tables.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace layout = zelmor::layout;
namespace tables = zelmor::tables;

namespace {

[[noreturn]] void bug(const char *what)
{
    std::fprintf(stderr, "fuzz_team_tables: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        bug(what);
}

// A working copy whose team i is named "Team i", short name "Tii", slot i % 256.
const QByteArray &workingCopy()
{
    static const QByteArray bytes = [] {
        QByteArray data(layout::kMinWorkingCopySize, 'q');
        for (int team = 0; team < layout::kTeamCount; ++team) {
            const QByteArray name = "Team " + QByteArray::number(team);
            data.replace(layout::nameOffset(team), name.size() + 1, name + '\0');
            data.replace(layout::shortNameOffset(team), 3,
                         "T" + QByteArray::number(team % 100).rightJustified(2, '0'));
            data[layout::slotOffset(team)] = char(team % 256);
        }
        return data;
    }();
    return bytes;
}

// The value the game reads after the changes: the field's change, or what it held.
QString afterwards(const QList<tables::FieldChange> &changes, int team, const QString &field,
                   const QString &held)
{
    for (const tables::FieldChange &change : changes) {
        if (change.team == team && change.field == field)
            return change.after;
    }
    return held;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray table(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<tables::TeamChange> changes;
    tables::TableProblems problems;
    const bool ok = tables::readChanges(table, &changes, &problems);
    check(ok == problems.isEmpty(), "the result disagrees with the problems");
    check(problems.kept().size() == std::min(problems.count(), tables::kListedProblems),
          "problems kept beyond the listed ones, or fewer than found");
    const int lines = int(table.count('\n') + table.count('\r')) + 1;
    for (const tables::TableProblem &problem : problems.kept())
        check(problem.line >= 1 && problem.line <= lines && !problem.message.isEmpty(),
              "a problem without a line of the table or a message");
    if (!ok)
        return 0;
    // New values the game file cannot take are refused here, as both programs do before writing.
    tables::checkValues(workingCopy(), changes, &problems);
    if (!problems.isEmpty())
        return 0;

    QSet<int> teams;
    for (const tables::TeamChange &change : changes) {
        check(layout::isTeamIndex(change.team) && !teams.contains(change.team),
              "a row without a team of its own");
        teams.insert(change.team);
    }
    QList<tables::FieldChange> altered;
    QString error;
    check(tables::compareChanges(workingCopy(), changes, &altered, &error),
          "the writers refused a row that the reader let through");
    for (const tables::TeamChange &change : changes) {
        const int team = change.team;
        if (change.name)
            check(afterwards(altered, team, tables::kNameColumn,
                             layout::readName(workingCopy(), team)) == *change.name,
                  "a name reads otherwise than the table has it");
        if (change.shortName)
            check(afterwards(altered, team, tables::kShortColumn,
                             layout::readShortName(workingCopy(), team)) == *change.shortName,
                  "a short name reads otherwise than the table has it");
        if (change.slot)
            check(afterwards(altered, team, tables::kSlotColumn,
                             QString::number(layout::readSlot(workingCopy(), team))) ==
                      QString::number(*change.slot),
                  "a slot reads otherwise than the table has it");
    }
    return 0;
}
