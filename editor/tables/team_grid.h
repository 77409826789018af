#pragma once

#include "team_data_layout.h"
#include "team_tables.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>
#include <functional>

// Every team of a working copy in one grid of values to edit, without a window: the values as
// typed or pasted, each checked as it is committed by the rules of a table (tables::checkValues,
// readSlotCell), which cells differ from the working copy, paste and copy as a spreadsheet's
// tab-separated text, and every edit as a command that can be taken back. Beside the working copy,
// the grid may hold the untouched copy kept for the game file, and tells which cells differ from
// it. What the grid changes goes to the working copy as rows of a table (rows()), through an
// import's path.
namespace zelmor::tables {

// One cell's text: the team (the grid's row) and its column.
struct GridCell
{
    int team = 0;
    int column = 0;
    QString text;
};

// One edit of the grid, as an undo command applies it: the cells' texts before and after, in
// the same order. `what` names it for an undo menu ("Edit", "Paste", "Delete").
struct GridEdit
{
    QString what;
    QList<GridCell> before;
    QList<GridCell> after;
    bool isEmpty() const { return after.isEmpty(); }
};

class TeamGrid : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TeamColumn, NameColumn, ShortColumn, SlotColumn, ColumnCount };
    enum Role {
        ChangedRole = Qt::UserRole + 1, // bool: the cell differs from the working copy
        ProblemRole,                    // QString: why the cell's value cannot be written
        SuggestionRole,                 // QString: the nearest spelling the game file can hold
        KeptDiffersRole,                // bool: the cell differs from the untouched copy
    };

    // Takes every edit of the grid (setData(), submitEdit()): an undo stack pushes a command that
    // applies it. Without one, edits are applied at once.
    using EditSink = std::function<void(const GridEdit &edit)>;

    explicit TeamGrid(QObject *parent = nullptr);

    // Shows the teams of the working copy whose bytes are unpacked (at least
    // layout::kMinWorkingCopySize); nothing is changed. Values are checked against it.
    void load(const QByteArray &unpacked);
    void setEditSink(EditSink sink) { m_sink = std::move(sink); }
    // The untouched copy kept for the game file, unpacked (as long as the working copy): each
    // cell's value as it stands is compared with it from now on. Nothing is changed.
    void setKeptCopy(const QByteArray &unpacked);
    bool hasKeptCopy() const { return !m_kept.isEmpty(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A value typed into a cell: an "Edit" through the sink.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The text of a cell as it stands; the team's index for TeamColumn.
    QString text(int team, int column) const;
    QString originalText(int team, int column) const;
    bool isChanged(int team, int column) const;
    // Whether the cell's value differs from the untouched copy's (false without one, and for the
    // Team column); and whether one of the team's cells does.
    bool differsFromKept(int team, int column) const;
    bool teamDiffersFromKept(int team) const;
    // Why the cell's value cannot be written; empty when it can.
    QString problem(int team, int column) const;
    // The nearest spelling of the cell's value that the game file can hold, when its value is
    // refused for its letters (nearestSpelling()); else empty.
    QString suggestion(int team, int column) const;

    // The count of cells whose value cannot be written: nothing may be applied while it is not 0.
    int markedCount() const { return m_marked; }
    // The first marked cell in team order, or {-1, -1}.
    std::pair<int, int> firstMarked() const;
    int changeCount() const;
    int changedTeamCount() const;
    // The changes in words: "12 changes in 9 teams", "1 change in 1 team", "No changes".
    QString changeSummary() const;

    // What the grid changes, as rows of a table: one per team with a changed cell, only the
    // changed values set, at line team + kFirstTeamLine, as in a listed table.
    QList<TeamChange> rows() const;

    // Sends edit to the sink (or applies it); an empty edit is dropped.
    void submitEdit(const GridEdit &edit);
    // Writes the edit's texts into its cells (forward: `after`, else `before`), checks them and
    // tells the views. What an undo command's redo and undo call.
    void apply(const GridEdit &edit, bool forward);

    // The edit that pastes a spreadsheet's text (cells separated by tabs, lines by CR LF or LF,
    // a cell in quotes holding tabs, line breaks or doubled quotes, as a table's cells are read;
    // the empty lines at the end ignored, one between others an empty cell) with its first cell
    // at `column` of the first of `teams`, and its later lines on the later ones: the teams in
    // the order shown from the selection's top row down. False, with *refusal and nothing
    // changed, when the quotes are broken, when the block has more lines than there are teams or
    // more cells in a line than columns from `column` on, when its lines are not all as wide
    // (naming the first that differs), or when it would change a team's index; the team indexes
    // themselves may be pasted back unchanged.
    bool pasteEdit(const QString &text, const QList<int> &teams, int column, GridEdit *edit,
                   QString *refusal) const;
    // The texts of the cells of `teams` (in the order shown) and of the columns from first to
    // last, as a spreadsheet copies them: cells separated by tabs, each line ended by CR LF, a
    // cell that holds a tab, a line break or a quote in quotes (csvCell), so that pasteEdit()
    // reads every cell back as it was.
    QString copyText(const QList<int> &teams, int firstColumn, int lastColumn) const;
    // The edit that puts the working copy's values back into the cells (the team index
    // ignored); empty when they hold them already.
    GridEdit revertEdit(const QList<std::pair<int, int>> &cells) const;
    // The edit that takes a cell's suggestion(); empty when it has none.
    GridEdit suggestionEdit(int team, int column) const;

private:
    struct Values
    {
        std::array<QString, ColumnCount> text;
    };
    static QList<Values> readValues(const QByteArray &unpacked);
    // "Differs from the untouched copy, which holds "X"." when the cell does; else empty.
    QString keptNote(int team, int column) const;
    QString check(int team, int column, const QString &text) const;
    void setCell(int team, int column, const QString &text);

    QByteArray m_unpacked;
    QList<Values> m_original;
    QList<Values> m_current;
    QList<Values> m_kept;
    QList<std::array<QString, ColumnCount>> m_problems;
    int m_marked = 0;
    EditSink m_sink;
};

// The grid's rows whose team index, name or short name contains the text to find, ignoring case
// and marks ("malaga" finds "Málaga CF", "lodz" finds "Łódź"): searchKey() on both sides; and,
// when asked, only those of them with a cell that differs from the untouched copy. Rows keep the
// grid's order.
class TeamGridFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TeamGridFilter(QObject *parent = nullptr);
    void setFindText(const QString &text);
    void setOnlyKeptDiffers(bool only);
    // The grid's teams in the order shown, from row `first` on.
    QList<int> shownTeams(int first = 0) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_key;
    bool m_onlyKeptDiffers = false;
};

} // namespace zelmor::tables
