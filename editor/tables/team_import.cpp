/*
 * Turns a table, another game file or the grid's edits into an ImportPlan to preview and adjust;
 * the working copy is read here but not written. The three plan functions meet in planRows, which
 * refuses bad values and ends with every offered change taken. From then on the choice lives in
 * the plan's set of taken keys, and takeRows derives the rows, changes and unsaved edits from it
 * again after each click. Merging with a base, or dropping it, goes through replan, which
 * exchanges the source rows and carries over the kinds left out. Functions that alter a plan
 * assign to it last, so a failure leaves the caller's plan as it was. The rest puts the plan into
 * words and preview rows.
 */
#include "team_import.h"

#include "table_merge.h"

#include "platform/user_file.h"
#include "shown_path.h"
#include "shown_text.h"
#include "team_lists.h"
#include "team_table.h"
#include "untouched_copy.h"
#include "working_copy.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace zelmor::team_import {

namespace {

// What the working copy holds that the last load (loaded) did not read, leaving out the fields
// that changes alter.
QList<tables::FieldChange> unsavedEdits(const QList<layout::Team> &loaded,
                                        const QByteArray &workingCopy,
                                        const QList<tables::FieldChange> &changes)
{
    // Fields the import is about to write are not reported. If the slot was edited here and the
    // import changes that same slot, the edit is overwritten rather than saved along with it; if
    // the import changes the name alone, the slot edit is reported.
    QSet<QPair<int, QString>> changed;
    for (const tables::FieldChange &change : changes)
        changed.insert({change.team, change.field});
    QList<tables::FieldChange> unsaved;
    const QList<layout::Team> held = layout::readTeams(workingCopy);
    // List position is the team number on both sides, and the shorter list sets the end, so with
    // no loaded teams nothing counts as unsaved.
    for (int team = 0; team < loaded.size() && team < held.size(); ++team) {
        const QList<tables::FieldText> was = tables::fieldTexts(loaded.at(team));
        const QList<tables::FieldText> now = tables::fieldTexts(held.at(team));
        for (qsizetype f = 0; f < was.size(); ++f) {
            const QString &field = was.at(f).field;
            // The two lists are matched by position, so fieldTexts must give the same fields in
            // the same order for both teams. Its first entry also serves as the team's name here,
            // as it was when loaded.
            if (was.at(f).text != now.at(f).text && !changed.contains({team, field}))
                unsaved.append({team, was.at(0).text, field, was.at(f).text, now.at(f).text});
        }
    }
    return unsaved;
}

FieldKey keyOf(const tables::FieldChange &change)
{
    // A change and a conflict on the same field of the same team give equal keys, which lets one
    // set of taken keys serve both.
    return {change.team, change.field};
}

FieldKey keyOf(const tables::FieldConflict &conflict)
{
    return {conflict.team, conflict.field};
}

QSet<FieldKey> keysOf(const QList<tables::FieldChange> &changes)
{
    QSet<FieldKey> keys;
    for (const tables::FieldChange &change : changes)
        keys.insert(keyOf(change));
    return keys;
}

// Where name, short name and slot go in a team's rows.
int fieldOrder(const QString &field)
{
    // Any field other than the name and the short name sorts last, as the slot does.
    return field == tables::kNameColumn ? 0 : field == tables::kShortColumn ? 1 : 2;
}

// Plans an import of rows, read from sourceFile (empty for the grid) and named in refusals as
// shownSource, into the working copy of `copy`. sourceUnpacked: for another game file, its
// unpacked data, whose teams are checked first (team_source::checkHoldsTeams); rows are then its
// own.
bool planRows(const QString &sourceFile, const QString &shownSource, ImportKind kind,
              const QByteArray *sourceUnpacked, QList<tables::TeamChange> rows,
              const WorkingCopy &copy, const TeamTable &table, ImportPlan *plan, QString *error)
{
    if (!copy.checkEditable(QStringLiteral("import"), error))
        return false;
    // Everything is gathered in a local plan and handed over at the end, so a refusal halfway
    // leaves the caller's plan untouched.
    ImportPlan read;
    read.sourceFile = sourceFile;
    read.sourceKind = kind;
    read.gameFile = copy.fileName();
    // The teams come from the table in memory, while the bytes to compare with are read from the
    // working copy's path just below. The difference between the two is what unsavedEdits reports.
    read.loaded = loadedTeams(table);
    if (!layout::readWorkingCopy(copy.workingCopyPath(), &read.before, error))
        return false;
    if (sourceUnpacked) {
        if (!team_source::checkHoldsTeams(sourceFile, *sourceUnpacked, read.before.size(),
                                          read.gameFile, error)) {
            *error += team_source::nothingWritten(read.gameFile);
            return false;
        }
        // Whatever rows the caller passed are replaced here. This waits until checkHoldsTeams has
        // accepted the data, since the rows are read straight out of it.
        rows = tables::rowsFromGameFile(*sourceUnpacked);
    }
    tables::TableProblems problems;
    tables::checkValues(read.before, rows, &problems);
    // One bad value refuses the whole import: all problems are joined into one message, a line
    // each, and no plan is made of the good rows.
    if (!problems.isEmpty()) {
        *error = tables::refusalLines(shownSource, problems, shownPath(read.gameFile))
                     .join(QLatin1Char('\n'));
        return false;
    }
    if (sourceUnpacked)
        read.sourceData = *sourceUnpacked;
    read.sourceRows = std::move(rows);
    // This second copy stays as read. replan overwrites sourceRows with merged rows, and without
    // readRows neither dropBase nor a merge with another base could start again from the source.
    read.readRows = read.sourceRows;
    if (!tables::compareChanges(read.before, read.sourceRows, &read.offeredChanges, error))
        return false;
    // A kind of field that the source does not change is not taken: nothing to choose there.
    read.offered = tables::fieldsChanged(read.offeredChanges);
    // Taking the keys of all offered changes makes the plan start with everything checked, and
    // fills the fields that are derived from the choice.
    if (!takeRows(&read, keysOf(read.offeredChanges), error))
        return false;
    *plan = read;
    return true;
}

// Gives the plan the rows and conflicts of baseFile (empty: none): the changes they make, taken
// but of a kind of field left out wholly, and no conflict.
bool replan(ImportPlan *plan, const QString &baseFile, QList<tables::TeamChange> rows,
            QList<tables::FieldConflict> conflicts, QString *error)
{
    // Work goes on in a copy because two steps below can still fail, and because the old plan's
    // choice is read after the copy has its new rows.
    ImportPlan merged = *plan;
    merged.baseFile = baseFile;
    merged.keptBaseProblem.clear();
    merged.sourceRows = std::move(rows);
    merged.conflicts = std::move(conflicts);
    if (!tables::compareChanges(merged.before, merged.sourceRows, &merged.offeredChanges, error))
        return false;
    // The kinds on offer are counted anew, as a merge can leave a kind with no change at all.
    // Kinds that have conflicts are added after it, so they can still be chosen.
    merged.offered = tables::fieldsChanged(merged.offeredChanges);
    for (const tables::FieldConflict &conflict : merged.conflicts)
        merged.offered.add(conflict.field);
    // A kind of field left out wholly stays out. A kind of conflicts alone is unchecked only
    // because conflicts start so: it was not left out.
    const tables::FieldChoice hadChanges = tables::fieldsChanged(plan->offeredChanges);
    // Only kinds are remembered, not single rows. If all 5 name changes were unchecked, names stay
    // out of the new plan; if 2 of the 5 were unchecked, the kind counts as partly taken and all
    // its new changes come back checked.
    tables::FieldChoice leftOut{false, false, false};
    for (const QString &field : {tables::kNameColumn, tables::kShortColumn, tables::kSlotColumn}) {
        if (hadChanges.takes(field) && fieldState(*plan, field) == Qt::Unchecked)
            leftOut.add(field);
    }
    QSet<FieldKey> taken;
    for (const tables::FieldChange &change : merged.offeredChanges) {
        if (!leftOut.takes(change.field))
            taken.insert(keyOf(change));
    }
    if (!takeRows(&merged, taken, error))
        return false;
    *plan = std::move(merged);
    return true;
}

} // namespace

ImportWords wordsFor(ImportKind kind)
{
    switch (kind) {
    case ImportKind::GameFile:
        return {QStringLiteral("The changes from the other game file"),
                QStringLiteral("Nothing was imported"),
                QStringLiteral("the other game file was read"),
                QStringLiteral("import from it again"),
                QStringLiteral("import from the other game file again")};
    case ImportKind::Grid:
        return {QStringLiteral("The grid's changes"), QStringLiteral("Nothing was saved"),
                QStringLiteral("the grid of teams was opened"),
                QStringLiteral("edit the teams again"),
                QStringLiteral("press Apply again: the grid keeps its edits")};
    // Table leaves the switch for the return below it, so the function ends in a value whichever
    // way the switch goes.
    case ImportKind::Table:
        break;
    }
    return {QStringLiteral("The table's changes"), QStringLiteral("Nothing was imported"),
            QStringLiteral("the table was read"), QStringLiteral("import the table"),
            QStringLiteral("import the table again")};
}

QList<layout::Team> loadedTeams(const TeamTable &table)
{
    // The order of the table's entries must be kept: unsavedEdits takes a position in this list as
    // the team's number in the working copy.
    QList<layout::Team> teams;
    teams.reserve(table.count());
    for (int team = 0; team < table.count(); ++team) {
        const TeamEntry &entry = table.entry(team);
        teams.append({entry.name, entry.shortName, entry.slot});
    }
    return teams;
}

bool readSource(const QString &sourceFile, const WorkingCopy &copy, team_source::Source *source,
                QString *error)
{
    // The working copy is asked first, so the source is not read at all when an import could not
    // go on anyway.
    if (!copy.checkEditable(QStringLiteral("import"), error))
        return false;
    if (!team_source::readSource(sourceFile, source, error)) {
        *error += team_source::nothingWritten(copy.fileName());
        return false;
    }
    return true;
}

bool planTable(const team_source::Source &source, const WorkingCopy &copy, const TeamTable &table,
               ImportPlan *plan, QString *error)
{
    QList<tables::TeamChange> rows;
    tables::TableProblems problems;
    if (!tables::readChanges(source.bytes, &rows, &problems) && rows.isEmpty()) {
        *error = tables::refusalLines(shownPath(source.path), problems, shownPath(copy.fileName()))
                     .join(QLatin1Char('\n'));
        return false;
    }
    return planRows(source.path, shownPath(source.path), ImportKind::Table, nullptr,
                    std::move(rows), copy, table, plan, error);
}

bool planGameFile(const QString &sourceFile, const QByteArray &unpacked, const WorkingCopy &copy,
                  const TeamTable &table, ImportPlan *plan, QString *error)
{
    // The empty list is a placeholder: because unpacked is given, planRows reads the rows from
    // that data itself.
    return planRows(sourceFile, shownPath(sourceFile), ImportKind::GameFile, &unpacked, {}, copy,
                    table, plan, error);
}

bool planEdits(const QList<tables::TeamChange> &rows, const WorkingCopy &copy,
               const TeamTable &table, ImportPlan *plan, QString *error)
{
    // The grid is no file: its problems are named by the grid.
    return planRows(QString(), QStringLiteral("The grid of teams"), ImportKind::Grid, nullptr, rows,
                    copy, table, plan, error);
}

// Sets the choice as a whole, not as a step from the last one: everything is worked out again from
// offeredChanges, sourceRows and conflicts. Calling it twice with the same keys therefore gives
// the same plan, and a field unchecked earlier can come back with its value.
bool takeRows(ImportPlan *plan, const QSet<FieldKey> &taken, QString *error)
{
    // Built from what the plan offers, not copied from taken, so a key that matches no offered
    // change and no conflict drops out silently. Callers may pass keys without checking them
    // first.
    QSet<FieldKey> kept;
    tables::FieldChoice choice{false, false, false};
    for (const tables::FieldChange &change : plan->offeredChanges) {
        if (taken.contains(keyOf(change))) {
            kept.insert(keyOf(change));
            choice.add(change.field);
        }
    }
    QList<tables::TeamChange> rows;
    rows.reserve(plan->sourceRows.size());
    QHash<int, qsizetype> rowOfTeam;
    // The loop copies each row on purpose. Its fields are cleared below, and sourceRows must keep
    // their values for the next choice.
    for (tables::TeamChange row : plan->sourceRows) {
        // A field that changes nothing goes too: it has no row to check.
        if (!kept.contains({row.team, tables::kNameColumn})) {
            row.name.reset();
            row.nameField.clear();
        }
        if (!kept.contains({row.team, tables::kShortColumn})) {
            row.shortName.reset();
            row.shortNameField.clear();
        }
        if (!kept.contains({row.team, tables::kSlotColumn}))
            row.slot.reset();
        // The position is noted even when all three fields were just cleared, so a conflict taken
        // for that team fills this row instead of adding a second one.
        rowOfTeam.insert(row.team, rows.size());
        rows.append(row);
    }
    for (const tables::FieldConflict &conflict : plan->conflicts) {
        if (!taken.contains(keyOf(conflict)))
            continue;
        kept.insert(keyOf(conflict));
        choice.add(conflict.field);
        // Say a team's short name is a change and its slot a conflict that is checked: the team
        // has a row already, and the slot is copied into it. A team with conflicts alone has none,
        // and gets a new row.
        const auto found = rowOfTeam.constFind(conflict.team);
        if (found != rowOfTeam.cend()) {
            tables::copyField(&rows[*found], conflict.field, conflict.take);
        } else {
            tables::TeamChange row;
            row.team = conflict.team;
            tables::copyField(&row, conflict.field, conflict.take);
            // The size is read before the append, so it is the new row's index: with 3 rows
            // present, 3 is stored. A second conflict of the same team then finds this row.
            rowOfTeam.insert(row.team, rows.size());
            rows.append(row);
        }
    }
    QList<tables::FieldChange> changes;
    // The last step that can fail. The plan is written to only below it, so its taken keys, rows
    // and changes stay in step with one another.
    if (!tables::compareChanges(plan->before, rows, &changes, error))
        return false;
    plan->taken = std::move(kept);
    plan->choice = choice;
    plan->rows = std::move(rows);
    plan->changes = std::move(changes);
    // Must follow the assignment of changes, which it leaves out of its result. Unchecking a
    // change can thus make an unsaved edit of that same field appear, since the import no longer
    // overwrites it.
    plan->unsaved = unsavedEdits(plan->loaded, plan->before, plan->changes);
    return true;
}

Qt::CheckState fieldState(const ImportPlan &plan, const QString &field)
{
    int changes = 0;
    int changesTaken = 0;
    int conflicts = 0;
    int conflictsTaken = 0;
    for (const tables::FieldChange &change : plan.offeredChanges) {
        if (change.field == field) {
            ++changes;
            changesTaken += plan.taken.contains(keyOf(change)) ? 1 : 0;
        }
    }
    for (const tables::FieldConflict &conflict : plan.conflicts) {
        if (conflict.field == field) {
            ++conflicts;
            conflictsTaken += plan.taken.contains(keyOf(conflict)) ? 1 : 0;
        }
    }
    // Conflicts are taken one by one: a kind is checked when its changes are.
    const int rows = changes > 0 ? changes : conflicts;
    // With 3 changes and 2 conflicts in a kind, taking the 3 changes alone gives Checked. Taking
    // one conflict and no change compares 0 with 3 and gives PartiallyChecked.
    const int rowsTaken = changes > 0 ? changesTaken : conflictsTaken;
    // This test has to come first: a kind with neither changes nor conflicts has 0 of 0 taken,
    // which the comparison below would call Checked.
    if (changesTaken + conflictsTaken == 0)
        return Qt::Unchecked;
    return rowsTaken == rows ? Qt::Checked : Qt::PartiallyChecked;
}

bool takeField(ImportPlan *plan, const QString &field, bool take, QString *error)
{
    QSet<FieldKey> taken = plan->taken;
    bool hasChanges = false;
    for (const tables::FieldChange &change : plan->offeredChanges) {
        if (change.field != field)
            continue;
        // Noted whether the kind is being checked or unchecked, and needed in full before the
        // conflicts are looked at. A kind made of conflicts alone takes them all when checked, as
        // otherwise checking it would do nothing; unchecking removes conflicts in either case.
        hasChanges = true;
        if (take)
            taken.insert(keyOf(change));
        else
            taken.remove(keyOf(change));
    }
    for (const tables::FieldConflict &conflict : plan->conflicts) {
        if (conflict.field != field)
            continue;
        // A conflict takes the other file's value only when the user checks it: a kind checked
        // as a whole keeps the game file's value there.
        if (!take)
            taken.remove(keyOf(conflict));
        else if (!hasChanges)
            taken.insert(keyOf(conflict));
    }
    return takeRows(plan, taken, error);
}

bool takeRowsOf(ImportPlan *plan, const QList<FieldKey> &keys, bool take, QString *error)
{
    // Starts from the present choice, so rows not named in keys keep their state. The keys may
    // belong to changes or to conflicts.
    QSet<FieldKey> taken = plan->taken;
    for (const FieldKey &key : keys) {
        if (take)
            taken.insert(key);
        else
            taken.remove(key);
    }
    return takeRows(plan, taken, error);
}

bool readBase(const ImportPlan &plan, const QString &baseFile, team_source::Source *source,
              QString *error)
{
    // The base's rules and words are zelmor-teams' --base's; the window adds what became of the
    // preview.
    *error = team_source::baseNamesAnother(plan.gameFile, plan.sourceFile, baseFile);
    // An empty message means that nothing speaks against the chosen base, and only then is it
    // read. Either refusal falls through to the same closing words.
    if (error->isEmpty() &&
        team_source::readSource(baseFile, source, error, team_source::NamedAs::Base))
        return true;
    *error += kRowsAsTheyWere;
    return false;
}

bool mergeWithBase(ImportPlan *plan, const QString &baseFile, const QByteArray &baseData,
                   QString *error)
{
    if (!team_source::checkHoldsTeams(baseFile, baseData, plan->before.size(), plan->gameFile,
                                      error, team_source::NamedAs::Base)) {
        *error += kRowsAsTheyWere;
        return false;
    }
    // A table's cells are compared with the base's values here; another game file's fields by
    // tables::mergeFromBase.
    tables::Merge merge = plan->sourceKind == ImportKind::GameFile
                              ? tables::mergeFromBase(baseData, plan->sourceData, plan->before)
                              : tables::mergeTableFromBase(baseData, plan->readRows, plan->before);
    // The merge above starts from sourceData or readRows, not from sourceRows, so choosing a
    // second base replaces the result of the first instead of narrowing it further.
    return replan(plan, baseFile, std::move(merge.rows), std::move(merge.conflicts), error);
}

bool dropBase(ImportPlan *plan, QString *error)
{
    // Returning early does more than save work: replan would check single rows again that had been
    // unchecked in a plan without a base.
    if (plan->baseFile.isEmpty())
        return true;
    return replan(plan, QString(), plan->readRows, {}, error);
}

QList<PreviewRow> previewRows(const QList<tables::FieldChange> &changes)
{
    QList<PreviewRow> rows;
    rows.reserve(changes.size());
    for (const tables::FieldChange &change : changes) {
        PreviewRow row;
        row.team = QString::number(change.team);
        row.teamName = shownText(change.teamName);
        row.field = tables::fieldLabel(change.field);
        row.before = tables::shownValue(change.field, change.before);
        row.after = tables::shownValue(change.field, change.after);
        // The key ties the shown row to its change, so that a click on it can be passed to
        // takeRowsOf and its state looked up in the plan.
        row.key = keyOf(change);
        rows.append(row);
    }
    return rows;
}

QList<PreviewRow> previewRows(const ImportPlan &plan)
{
    QList<PreviewRow> rows = previewRows(plan.offeredChanges);
    for (PreviewRow &row : rows)
        row.taken = plan.taken.contains(row.key);
    // Without conflicts the rows keep the order of offeredChanges; sorting is needed only once
    // conflict rows have been appended at the end.
    if (plan.conflicts.isEmpty())
        return rows;
    const auto shown = [](const tables::FieldConflict &conflict, const QString &value) {
        return tables::shownValue(conflict.field, value);
    };
    for (const tables::FieldConflict &conflict : plan.conflicts) {
        PreviewRow row;
        row.team = QString::number(conflict.team);
        row.teamName = shownText(conflict.teamName);
        row.field = QStringLiteral("%1 (conflict)").arg(tables::fieldLabel(conflict.field));
        // For a conflict, the value held here stands as before and the other side's as after, so
        // the row reads as what checking it would do.
        row.before = shown(conflict, conflict.yours);
        row.after = shown(conflict, conflict.theirs);
        row.key = keyOf(conflict);
        row.conflict = true;
        row.taken = plan.taken.contains(row.key);
        row.base = shown(conflict, conflict.base);
        rows.append(row);
    }
    // Moves conflicts in among the changes: a slot conflict of team 2, appended after a change of
    // team 7, ends up behind team 2's names. A stable sort keeps rows that compare equal in the
    // order they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const PreviewRow &a, const PreviewRow &b) {
        return a.key.first != b.key.first ? a.key.first < b.key.first
                                          : fieldOrder(a.key.second) < fieldOrder(b.key.second);
    });
    return rows;
}

QString shownSource(const ImportPlan &plan)
{
    return plan.sourceKind == ImportKind::GameFile ? shownPath(plan.sourceFile)
                                                   : QFileInfo(plan.sourceFile).fileName();
}

QString previewSummary(const ImportPlan &plan)
{
    const QString source = plan.sourceKind == ImportKind::GameFile
                               ? QStringLiteral("The game file %1").arg(shownSource(plan))
                               : QStringLiteral("The table %1").arg(shownSource(plan));
    // Names kinds that the source offers but of which nothing is taken. With names and slots both
    // out, the sentence reads "Its names and slots are left as they are."
    QStringList leftOut;
    const std::pair<bool, QString> kinds[] = {
        {plan.offered.names && !plan.choice.names, QStringLiteral("names")},
        {plan.offered.shortNames && !plan.choice.shortNames, QStringLiteral("short names")},
        {plan.offered.slotNumbers && !plan.choice.slotNumbers, QStringLiteral("slots")}};
    for (const auto &[left, words] : kinds) {
        if (left)
            leftOut.append(words);
    }
    QString kept = leftOut.isEmpty() ? QString()
                                     : QStringLiteral(" Its %1 are left as they are.")
                                           .arg(leftOut.join(QStringLiteral(" and ")));
    // Rows unchecked one by one, in kinds of field taken otherwise.
    int unchecked = 0;
    for (const tables::FieldChange &change : plan.offeredChanges) {
        // A kind left out wholly is named above, so its changes are not counted again here. With 4
        // name changes of which 1 is unchecked, this counts 1.
        if (plan.choice.takes(change.field) && !plan.taken.contains({change.team, change.field}))
            ++unchecked;
    }
    if (unchecked > 0)
        kept +=
            QStringLiteral(" %1 left out.")
                .arg(unchecked == 1 ? QStringLiteral("1 unchecked change is")
                                    : QStringLiteral("%1 unchecked changes are").arg(unchecked));
    if (!plan.conflicts.isEmpty()) {
        int taken = 0;
        for (const tables::FieldConflict &conflict : plan.conflicts)
            taken += plan.taken.contains({conflict.team, conflict.field}) ? 1 : 0;
        kept +=
            QStringLiteral(" %1 (changed here too, to another value) %2 the game file's value "
                           "unless checked%3.")
                .arg(counted(plan.conflicts.size(), QStringLiteral("conflict")),
                     plan.conflicts.size() == 1 ? QStringLiteral("keeps") : QStringLiteral("keep"),
                     taken == 0 ? QString()
                                : QStringLiteral("; %1 checked").arg(QString::number(taken)));
    }
    // Has to come before the test for no changes, which would tell the user to check a row
    // although there is none to check.
    if (plan.offeredChanges.isEmpty() && plan.conflicts.isEmpty() && !plan.baseFile.isEmpty())
        return QStringLiteral("%1 changed nothing from the untouched copy that the game file does "
                              "not hold already.\nChoose another untouched copy, or cancel.")
            .arg(source);
    if (plan.changes.isEmpty())
        return QStringLiteral("%1 changes no field of the kinds chosen.%2\nCheck a kind of field "
                              "or a row to apply.")
            .arg(source, kept);
    return QStringLiteral("%1 changes %2: %3 in all.%4\nApply writes them into %5 and saves it.")
        .arg(source, tables::summarizeChanges(plan.changes),
             counted(plan.changes.size(), QStringLiteral("change")), kept,
             shownPath(plan.gameFile));
}

QString baseNote(const ImportPlan &plan)
{
    // The kept copy is looked up only when a base is set. If the two paths are the same file, the
    // note adds the date the kept copy was last modified; any other base is shown by its path
    // alone.
    const QString kept = plan.baseFile.isEmpty() ? QString() : untouched_copy::kept(plan.gameFile);
    if (!kept.isEmpty() && user_file::isSameFile(kept, plan.baseFile))
        return QStringLiteral("Only what it changed from the untouched copy kept on %1: %2")
            .arg(QFileInfo(kept).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 shownPath(plan.baseFile));
    return QStringLiteral("Only what it changed from: %1")
        .arg(plan.baseFile.isEmpty() ? QStringLiteral("(no untouched copy chosen)")
                                     : shownPath(plan.baseFile));
}

QString unsavedNote(const ImportPlan &plan)
{
    // An empty text means there is nothing to tell the user.
    if (plan.unsaved.isEmpty())
        return QString();
    QStringList lines;
    for (const tables::FieldChange &change : plan.unsaved)
        lines.append(tables::describeChange(change));
    return QStringLiteral("%1 made here and not yet saved (such as a RELINK) will be saved with "
                          "them: %2.")
        .arg(counted(plan.unsaved.size(), QStringLiteral("change")),
             lines.join(QStringLiteral("; ")));
}

} // namespace zelmor::team_import
