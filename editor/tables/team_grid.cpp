/*
 * Keeps the teams of a working copy as an editable table model, with a proxy that filters its
 * rows. Loading stores the bytes, the values read from them and a second set of values that edits
 * alter; comparing the two sets gives the changes, and the problem of each cell is stored beside
 * them. Every alteration is a GridEdit holding the texts before and after: setData() submits its
 * own, while pasting, reverting and respelling build one and return it to the caller. submitEdit()
 * passes an edit to the sink, or applies it directly when there is none. apply() can play an edit
 * in either direction, and rows() turns the changed teams into rows for the table functions.
 */
#include "team_grid.h"

#include "csv_records.h"
#include "shown_text.h"
#include "spelling.h"
#include "team_changes.h"

#include <QSet>

namespace zelmor::tables {

namespace {

// One line of a pasted block: its cells, and the line of the text it starts on.
struct BlockLine
{
    int line = 0;
    QStringList cells;
};

// A spreadsheet's copied text as lines of cells, read as a table is read (libcsv), with a tab
// between cells: a cell in quotes may hold tabs, line breaks and doubled quotes. An empty line
// between two others is one empty cell (an empty cell of a copied column); the empty lines at
// the end are none, as a spreadsheet ends its block with a line break. False, with *refusal,
// when the quotes are broken.
bool readBlock(const QString &text, QList<BlockLine> *lines, QString *refusal)
{
    // The line on which the next record starts if no empty line comes before it. It begins at 1,
    // so empty lines at the top of the block count as rows too.
    int next = 1;
    TableProblems problems;
    const bool read = splitRecords(
        text.toUtf8(), '\t',
        [&](const CsvRecord &record) {
            for (; next < record.line; ++next)
                lines->append({next, {QString()}});
            BlockLine line{record.line, {}};
            for (const QByteArray &cell : record.cells)
                line.cells.append(QString::fromUtf8(cell));
            lines->append(line);
            next = record.lastLine + 1;
        },
        &problems);
    if (read)
        return true;
    // Relies on splitRecords() having added a problem whenever it fails; the first one is enough
    // to explain the refusal.
    const TableProblem &problem = problems.kept().first();
    *refusal = QStringLiteral("Nothing was pasted: line %1 of the block: %2.")
                   .arg(QString::number(problem.line), problem.message);
    return false;
}

// A cell's value in a sentence: a name or short name in quotes, a slot as its number.
QString shownValue(int column, const QString &value)
{
    return column == TeamGrid::SlotColumn ? value : quotedText(value);
}

} // namespace

TeamGrid::TeamGrid(QObject *parent) : QAbstractTableModel(parent) {}

QList<TeamGrid::Values> TeamGrid::readValues(const QByteArray &unpacked)
{
    QList<Values> rows;
    const QList<layout::Team> teams = layout::readTeams(unpacked);
    rows.reserve(teams.size());
    for (int team = 0; team < teams.size(); ++team) {
        const layout::Team &values = teams.at(team);
        Values row;
        // The order has to be that of the column numbers, since text() and originalText() look a
        // cell up by its column.
        row.text = {QString::number(team), values.name, values.shortName,
                    QString::number(values.slot)};
        rows.append(row);
    }
    return rows;
}

// Starts afresh from the given bytes: edits, problems and the kept copy are all dropped, so
// setKeptCopy() has to be called after this, not before. The lists change between the begin and
// end of the reset because views must not use old indexes while the rows are replaced.
void TeamGrid::load(const QByteArray &unpacked)
{
    beginResetModel();
    m_unpacked = unpacked;
    m_original = readValues(unpacked);
    m_current = m_original;
    m_kept.clear();
    // One empty text per cell, with as many rows as there are teams: problem() and setCell() index
    // this list by team without a check of their own.
    m_problems = QList<std::array<QString, ColumnCount>>(m_original.size());
    m_marked = 0;
    endResetModel();
}

void TeamGrid::setKeptCopy(const QByteArray &unpacked)
{
    // Compared team by team: a copy of another size than the working copy is no copy of it.
    m_kept = unpacked.size() == m_unpacked.size() ? readValues(unpacked) : QList<Values>();
    // Any cell may now differ from the copy or stop differing, so the whole grid is announced.
    // Without rows there is no last index to name.
    if (!m_current.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_current.size()) - 1, ColumnCount - 1));
}

int TeamGrid::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_current.size());
}

int TeamGrid::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TeamGrid::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Rows are never sorted or left out in this model, so the row number is the team number. Only
    // the proxy hides rows.
    const int team = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Control characters shown as \xHH, so that a line break cannot hide in a cell.
        return shownText(text(team, column));
    case Qt::EditRole:
        // The text as it is held, with control characters unescaped: an editor must not turn a
        // shown \xHH into typed characters, and the filter searches this form.
        return text(team, column);
    case Qt::ToolTipRole:
        // Either part may be empty. Trimming removes the space that joining leaves then, so a cell
        // with nothing to tell gives an empty text.
        return QStringList{problem(team, column), keptNote(team, column)}.join(u' ').trimmed();
    case Qt::AccessibleDescriptionRole: {
        // What the colours and fonts show, in words for a screen reader.
        QStringList words{problem(team, column)};
        if (isChanged(team, column))
            words.append(QStringLiteral("Changed here; the game file holds %1.")
                             .arg(shownValue(column, originalText(team, column))));
        words.append(keptNote(team, column));
        return words.join(u' ').trimmed();
    }
    case ProblemRole:
        return problem(team, column);
    case ChangedRole:
        return isChanged(team, column);
    case KeptDiffersRole:
        return differsFromKept(team, column);
    case SuggestionRole:
        return suggestion(team, column);
    case Qt::TextAlignmentRole:
        if (column == TeamColumn || column == SlotColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TeamGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles keep the base class's behaviour.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString headers[] = {QStringLiteral("Team"), QStringLiteral("Name"),
                                      QStringLiteral("Short name"), QStringLiteral("Slot")};
    return section >= 0 && section < ColumnCount ? headers[section] : QVariant();
}

Qt::ItemFlags TeamGrid::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The Team column is the row's identity and stays read-only. setData() and setCell() refuse it
    // as well, so the rule does not hang on the view alone.
    if (index.isValid() && index.column() != TeamColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Does not write the cell itself but submits an edit, so that typing takes the same way as the
// other alterations. With a sink set, the cell holds the new text only once the sink has had it
// applied; apply() also sends the change signal.
bool TeamGrid::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == TeamColumn)
        return false;
    const QString typed = value.toString();
    // Leaving an editor without changing anything succeeds but submits no edit. The texts are
    // compared as typed, so " 7" over a slot of 7 is submitted, and setCell() then stores it as 7.
    if (typed == text(index.row(), index.column()))
        return true;
    submitEdit({QStringLiteral("Edit"),
                {{index.row(), index.column(), text(index.row(), index.column())}},
                {{index.row(), index.column(), typed}}});
    return true;
}

QString TeamGrid::text(int team, int column) const
{
    return m_current.at(team).text.at(column);
}

QString TeamGrid::originalText(int team, int column) const
{
    return m_original.at(team).text.at(column);
}

bool TeamGrid::isChanged(int team, int column) const
{
    // Judged by the text alone, so typing the loaded value back makes a cell unchanged again,
    // whatever happened in between.
    return text(team, column) != originalText(team, column);
}

bool TeamGrid::differsFromKept(int team, int column) const
{
    // Without a kept copy nothing differs. The current text is compared, edits included, so an
    // edit may create a difference or end one.
    return column != TeamColumn && !m_kept.isEmpty() &&
           text(team, column) != m_kept.at(team).text.at(column);
}

bool TeamGrid::teamDiffersFromKept(int team) const
{
    for (int column = NameColumn; column < ColumnCount; ++column) {
        if (differsFromKept(team, column))
            return true;
    }
    return false;
}

QString TeamGrid::keptNote(int team, int column) const
{
    if (!differsFromKept(team, column))
        return QString();
    return QStringLiteral("Differs from the untouched copy, which holds %1.")
        .arg(shownValue(column, m_kept.at(team).text.at(column)));
}

QString TeamGrid::problem(int team, int column) const
{
    return m_problems.at(team).at(column);
}

QString TeamGrid::suggestion(int team, int column) const
{
    // Only a name or short name that has a problem gets a suggestion.
    if (problem(team, column).isEmpty() || (column != NameColumn && column != ShortColumn))
        return QString();
    const QString spelling = nearestSpelling(text(team, column));
    // Only a spelling that may be written: a name too long stays too long without its marks.
    return spelling.isEmpty() || !check(team, column, spelling).isEmpty() ? QString() : spelling;
}

std::pair<int, int> TeamGrid::firstMarked() const
{
    // The running count saves the search through the grid when no cell has a problem. Otherwise
    // the search goes team by team and from left to right within a team.
    if (m_marked == 0)
        return {-1, -1};
    for (int team = 0; team < m_problems.size(); ++team) {
        for (int column = NameColumn; column < ColumnCount; ++column) {
            if (!m_problems.at(team).at(column).isEmpty())
                return {team, column};
        }
    }
    return {-1, -1};
}

int TeamGrid::changeCount() const
{
    int count = 0;
    for (int team = 0; team < m_current.size(); ++team) {
        for (int column = NameColumn; column < ColumnCount; ++column)
            count += isChanged(team, column) ? 1 : 0;
    }
    return count;
}

int TeamGrid::changedTeamCount() const
{
    int count = 0;
    // Whole rows of text can be compared because setCell() never alters the Team column: a row
    // that differs has at least one changed field.
    for (int team = 0; team < m_current.size(); ++team)
        count += m_current.at(team).text != m_original.at(team).text ? 1 : 0;
    return count;
}

QString TeamGrid::changeSummary() const
{
    // Cells and teams are counted separately: a name and a slot changed in team 3 and a name in
    // team 5 read as 3 changes in 2 teams.
    const int changes = changeCount();
    if (changes == 0)
        return QStringLiteral("No changes");
    return QStringLiteral("%1 in %2")
        .arg(counted(changes, QStringLiteral("change")),
             counted(changedTeamCount(), QStringLiteral("team")));
}

// Builds a row for each changed team, with a value only for the fields that changed; the others
// stay unset and so keep what the file holds. The raw byte fields stay empty, which makes the
// values count as typed text that the rules apply to.
QList<TeamChange> TeamGrid::rows() const
{
    QList<TeamChange> rows;
    for (int team = 0; team < m_current.size(); ++team) {
        if (m_current.at(team).text == m_original.at(team).text)
            continue;
        TeamChange row;
        row.line = team + kFirstTeamLine;
        row.team = team;
        if (isChanged(team, NameColumn))
            row.name = text(team, NameColumn);
        if (isChanged(team, ShortColumn))
            row.shortName = text(team, ShortColumn);
        QString why;
        // A text that is not a slot leaves row.slot unset. The reason is dropped here because
        // setCell() has already stored it as the cell's problem.
        if (isChanged(team, SlotColumn))
            row.slot = readSlotCell(text(team, SlotColumn), &why);
        rows.append(row);
    }
    return rows;
}

void TeamGrid::submitEdit(const GridEdit &edit)
{
    if (edit.isEmpty())
        return;
    // A sink takes over the edit: nothing changes in the grid until apply() is called with it.
    if (m_sink)
        m_sink(edit);
    else
        apply(edit, true);
}

// Plays an edit onto the grid: forward writes the texts after it, otherwise the texts before it
// come back. Both go through setCell(), so the problems are worked out anew in either direction.
void TeamGrid::apply(const GridEdit &edit, bool forward)
{
    const QList<GridCell> &cells = forward ? edit.after : edit.before;
    // The bounds start inside out, so the first cell sets all four, and an edit without cells
    // leaves bottom at -1 and sends no signal.
    int top = int(m_current.size());
    int bottom = -1;
    int left = ColumnCount;
    int right = -1;
    for (const GridCell &cell : cells) {
        setCell(cell.team, cell.column, cell.text);
        top = std::min(top, cell.team);
        bottom = std::max(bottom, cell.team);
        left = std::min(left, cell.column);
        right = std::max(right, cell.column);
    }
    // One signal covers the smallest rectangle around all the cells. Edits to a name in team 2 and
    // a slot in team 5 announce teams 2 to 5 from Name to Slot, including cells between them that
    // did not change.
    if (bottom >= 0)
        emit dataChanged(index(top, left), index(bottom, right));
}

// The one place where a current value changes after loading. It keeps the text, the cell's problem
// and the count of problems in step. A refused text is stored too, marked with its problem, so
// that it can be corrected instead of being lost.
void TeamGrid::setCell(int team, int column, const QString &typed)
{
    if (column == TeamColumn || team < 0 || team >= m_current.size())
        return;
    QString value = typed;
    const QString why = check(team, column, value);
    // A slot is kept as the number it reads: " 007" is slot 7, no change from 7.
    if (column == SlotColumn && why.isEmpty()) {
        QString unused;
        value = QString::number(*readSlotCell(value, &unused));
    }
    m_current[team].text[column] = value;
    QString &problem = m_problems[team][column];
    // Has to come before the old problem is overwritten. A cell that gains a problem adds one, a
    // cell that loses it takes one away, and a cell that had one and still has one leaves the
    // count alone.
    m_marked += (why.isEmpty() ? 0 : 1) - (problem.isEmpty() ? 0 : 1);
    problem = why;
}

QString TeamGrid::check(int team, int column, const QString &text) const
{
    // What the file already holds is accepted before any rule is asked, so going back to a loaded
    // value always clears the cell's problem, even for a text that could not be typed anew.
    if (text == originalText(team, column))
        return QString();
    if (column == SlotColumn) {
        QString why;
        return readSlotCell(text, &why) ? QString() : why;
    }
    const bool name = column == NameColumn;
    if (text.isEmpty()) {
        // An empty cell of a table keeps the game file's value; in the grid it would write an
        // empty text, which is most likely an empty cell pasted by mistake.
        return QStringLiteral("The %1 is empty. Type one, or press Delete to put back the game "
                              "file's.")
            .arg(fieldLabel(name ? kNameColumn : kShortColumn));
    }
    // The cell is checked as a table with a single row and a single value, so the grid and the
    // tables follow the same rules. The team must be set, because checkValues() reads the held
    // value by it.
    TeamChange change;
    change.team = team;
    if (name)
        change.name = text;
    else
        change.shortName = text;
    TableProblems problems;
    checkValues(m_unpacked, {change}, &problems);
    QStringList messages;
    // A table's problem is words that follow its line; here each is a sentence of its own.
    for (const TableProblem &found : problems.kept()) {
        // Undoes the shortening made for table problems: "the short name is too long" becomes "The
        // short name is too long." again.
        QString sentence = found.message;
        if (!sentence.isEmpty())
            sentence[0] = sentence.at(0).toUpper();
        if (!sentence.endsWith(QLatin1Char('.')))
            sentence.append(QLatin1Char('.'));
        messages.append(sentence);
    }
    return messages.join(QLatin1Char(' '));
}

// Works out the edit for a pasted block without applying it. The block's lines go to the listed
// teams in order, and those need not be neighbours: with teams 4, 9 and 12, the second line goes
// to team 9. A refusal may come after some cells have been added, so *edit is to be used only when
// the result is true.
bool TeamGrid::pasteEdit(const QString &text, const QList<int> &teams, int column, GridEdit *edit,
                         QString *refusal) const
{
    *edit = GridEdit{QStringLiteral("Paste"), {}, {}};
    QList<BlockLine> lines;
    if (!readBlock(text, &lines, refusal))
        return false;
    // An empty block succeeds with an empty edit. The checks below need at least one line.
    if (lines.isEmpty())
        return true;
    // The widest line decides whether the block fits, so a block that is both too wide and uneven
    // is refused for its width first.
    qsizetype width = 0;
    for (const BlockLine &line : lines)
        width = std::max(width, line.cells.size());
    // Counts the current column too: from Name there are 3 columns left, from Slot only 1.
    const qsizetype columnsLeft = ColumnCount - column;
    // Both directions are tested before refusing, so a block that is too tall and too wide is told
    // about both at once.
    if (lines.size() > teams.size() || width > columnsLeft) {
        QStringList parts;
        QStringList advice;
        if (lines.size() > teams.size()) {
            // Five lines pasted where three teams are left read as "5 rows, but 3 rows fit from
            // the current cell down".
            parts.append(QStringLiteral("%1, but %2 from the current cell down")
                             .arg(counted(lines.size(), QStringLiteral("row")),
                                  counted(teams.size(), QStringLiteral("row"))
                                      .append(teams.size() == 1 ? QStringLiteral(" fits")
                                                                : QStringLiteral(" fit"))));
            advice.append(QStringLiteral("from a cell higher up, or with less typed in Find"));
        }
        if (width > columnsLeft) {
            parts.append(QStringLiteral("%1, but %2 from the current cell to the right")
                             .arg(counted(width, QStringLiteral("column")),
                                  counted(columnsLeft, QStringLiteral("column"))
                                      .append(columnsLeft == 1 ? QStringLiteral(" fits")
                                                               : QStringLiteral(" fit"))));
            advice.append(QStringLiteral("from a cell further left"));
        }
        *refusal =
            QStringLiteral("Nothing was pasted: the block has %1. Paste it %2.")
                .arg(parts.join(QStringLiteral("; it has ")), advice.join(QStringLiteral(" and ")));
        return false;
    }
    // A spreadsheet's block is a rectangle: a line of another width was not copied as one, and
    // its cells would land in columns nobody meant.
    const qsizetype firstWidth = lines.first().cells.size();
    for (const BlockLine &line : lines) {
        if (line.cells.size() == firstWidth)
            continue;
        *refusal =
            QStringLiteral("Nothing was pasted: line %1 of the block has %2, but its first "
                           "line has %3. Copy a block of whole rows, each with as many "
                           "cells.")
                .arg(QString::number(line.line), counted(line.cells.size(), QStringLiteral("cell")),
                     QString::number(firstWidth));
        return false;
    }
    // The size checks above make the lookups here valid: there is a team for every line, and
    // column + i stays below ColumnCount.
    for (int row = 0; row < lines.size(); ++row) {
        const int team = teams.at(row);
        const QStringList &cells = lines.at(row).cells;
        for (int i = 0; i < cells.size(); ++i) {
            const int target = column + i;
            if (target == TeamColumn) {
                // The index column may come back from a spreadsheet, unchanged.
                if (cells.at(i).trimmed() != QString::number(team)) {
                    *refusal = QStringLiteral("Nothing was pasted: the Team column cannot be "
                                              "changed, and the block puts %1 into team %2's "
                                              "row. Paste from the Name column on.")
                                   .arg(quotedText(cells.at(i)), QString::number(team));
                    return false;
                }
                // The team number only confirms that the line belongs to this row; it adds nothing
                // to the edit.
                continue;
            }
            // Cells that already hold the pasted text are left out, so pasting a block back where
            // it was copied from gives an empty edit.
            if (cells.at(i) == this->text(team, target))
                continue;
            // Both lists get the same cell at the same position, which lets apply() use either of
            // them alone.
            edit->before.append({team, target, this->text(team, target)});
            edit->after.append({team, target, cells.at(i)});
        }
    }
    return true;
}

// The counterpart of readBlock(): tabs between cells, quoting left to csvCell(), and the texts as
// held rather than as shown. The line break after the last row adds no empty row when the text is
// pasted back.
QString TeamGrid::copyText(const QList<int> &teams, int firstColumn, int lastColumn) const
{
    QByteArray copied;
    for (const int team : teams) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (column > firstColumn)
                copied += '\t';
            copied += csvCell(text(team, column), '\t');
        }
        copied += "\r\n";
    }
    return QString::fromUtf8(copied);
}

// Builds the edit that puts the loaded values back. Cells that are unchanged, and those of the
// Team column, are skipped, so a selection without changes gives an empty edit, which submitEdit()
// ignores.
GridEdit TeamGrid::revertEdit(const QList<std::pair<int, int>> &cells) const
{
    GridEdit edit{QStringLiteral("Delete"), {}, {}};
    for (const auto &[team, column] : cells) {
        if (column == TeamColumn || !isChanged(team, column))
            continue;
        edit.before.append({team, column, text(team, column)});
        edit.after.append({team, column, originalText(team, column)});
    }
    return edit;
}

// Asks suggestion() again instead of taking a spelling from the caller, so the edit always fits
// the cell's present text. Without a suggestion the edit is empty.
GridEdit TeamGrid::suggestionEdit(int team, int column) const
{
    const QString spelling = suggestion(team, column);
    if (spelling.isEmpty())
        return {};
    return {QStringLiteral("Spelling"),
            {{team, column, text(team, column)}},
            {{team, column, spelling}}};
}

TeamGridFilter::TeamGridFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    // A row whose value no longer matches stays until the text to find changes: a cell must not
    // vanish under the user's hands as it is typed into.
    setDynamicSortFilter(false);
}

void TeamGridFilter::setOnlyKeptDiffers(bool only)
{
    // Setting the same value again must not filter anew: that would drop rows that are still shown
    // only because filtering does not follow edits.
    if (only == m_onlyKeptDiffers)
        return;
    m_onlyKeptDiffers = only;
    invalidateFilter();
}

void TeamGridFilter::setFindText(const QString &text)
{
    // The text to find and the cells' values both go through searchKey(), so they are compared in
    // the same form. Spaces around the typed text do not count.
    const QString key = searchKey(text.trimmed());
    if (key == m_key)
        return;
    m_key = key;
    invalidateFilter();
}

// Gives the teams in the order shown, from the proxy's row `first` down, in the form that
// pasteEdit() takes. If teams 4, 9 and 12 are shown, first = 1 gives 9 and 12. A negative row
// counts as 0, and one past the end gives an empty list.
QList<int> TeamGridFilter::shownTeams(int first) const
{
    QList<int> teams;
    for (int row = std::max(0, first); row < rowCount(); ++row)
        teams.append(mapToSource(index(row, 0)).row());
    return teams;
}

// A row has to pass both filters when both are set: first the difference from the kept copy, then
// the text to find.
bool TeamGridFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *grid = sourceModel();
    // Asks through the model's role, so the current texts are compared, unsaved edits included.
    if (m_onlyKeptDiffers) {
        bool differs = false;
        for (int column = TeamGrid::NameColumn; column < TeamGrid::ColumnCount; ++column)
            differs = differs || grid->index(sourceRow, column, sourceParent)
                                     .data(TeamGrid::KeptDiffersRole)
                                     .toBool();
        if (!differs)
            return false;
    }
    if (m_key.isEmpty())
        return true;
    // A match anywhere in the team number, name or short name is enough. Slots are not searched.
    for (const int column : {TeamGrid::TeamColumn, TeamGrid::NameColumn, TeamGrid::ShortColumn}) {
        const QString value =
            grid->data(grid->index(sourceRow, column, sourceParent), Qt::EditRole).toString();
        if (searchKey(value).contains(m_key))
            return true;
    }
    return false;
}

} // namespace zelmor::tables
