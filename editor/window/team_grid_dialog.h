#pragma once

#include "tables/team_grid.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QUndoStack;

namespace zelmor {

class GameFileTeamsReader;

// "Edit Teams": every team of the open game file in one grid (tables::TeamGrid), found by typing
// in "Find:", edited as in a spreadsheet, and applied in one Save. The grid is its own preview.
// Thin: what is checked, pasted, copied and put back is the grid's; the writing is the caller's.
class TeamGridDialog : public QDialog
{
    Q_OBJECT

public:
    // Writes the grid's rows and starts the Save cycle; false (the failure reported by it) keeps
    // the dialog open with its edits. True: the dialog waits for saveEnded(), its controls off.
    using Apply = std::function<bool(const QList<tables::TeamChange> &rows)>;
    // Asks once whether to drop the grid's changes; true drops them.
    using DropConfirmation = std::function<bool(const QString &question)>;

    // unpacked: the working copy's bytes, whose teams the grid shows and checks against.
    // unsavedNote: what the working copy holds that is not saved yet, shown under the grid.
    TeamGridDialog(const QByteArray &unpacked, const QString &unsavedNote, Apply apply,
                   QWidget *parent = nullptr);
    ~TeamGridDialog() override;

    void setDropConfirmation(DropConfirmation confirm) { m_confirmDrop = std::move(confirm); }
    // Reads keptCopy, the untouched copy kept for gameFile (empty: none is kept), without
    // blocking, through the compression tool at toolPath: once read, the cells that differ from
    // it are marked and "Only changed teams" may show just their teams. Until then, and when it
    // cannot be read, the box is disabled and its tool tip says why.
    void readKeptCopy(const QString &keptCopy, const QString &gameFile, const QString &toolPath);
    tables::TeamGrid &grid() { return m_grid; }

    // The grid's keys (the view hands them here): Ctrl+V, Ctrl+C, Delete, Ctrl+Enter.
    void paste();
    void copy();
    void revertSelected();
    void takeSuggestion();

    // The Save that Apply started has ended: replaced (the game file holds the edits) closes
    // the dialog; else it takes its controls back with every edit, and says `why` under the
    // grid, so that Apply can be tried again or the grid cancelled.
    void saveEnded(bool replaced, const QString &why);
    bool isSaving() const { return m_saving; }

    // Cancel or Escape: with changes, asks once whether to drop them. Nothing while a Save runs.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The Find box, the grid, the lines under it and the buttons, laid out in tab order.
    void buildControls(const QString &unsavedNote);
    // Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z, on the grid's undo stack (object name "gridUndo").
    void buildUndoActions();
    void connectControls();
    void applyChanges();
    // While Apply's Save runs: every control off, "Saving..." under the grid.
    void showSaving(bool saving);
    void showState();
    void enterGrid();
    // Find or "Only changed teams" changed the rows shown.
    void onRowsShownChanged();
    void onKeptCopyRead(bool ok, const QByteArray &unpacked, const QString &error);
    // No cell is compared with an untouched copy: the box disabled, why as its tool tip.
    void showNoKeptCopy(const QString &why);
    void showLegend();
    // Puts the grid's cursor on the first team shown, in the Name column, when it has none.
    void placeCursor();
    QModelIndex currentSource() const;

    tables::TeamGrid m_grid;
    tables::TeamGridFilter m_filter;
    Apply m_apply;
    DropConfirmation m_confirmDrop;
    QUndoStack *m_undo = nullptr;
    QLineEdit *m_find = nullptr;
    QCheckBox *m_onlyKeptDiffers = nullptr;
    QLabel *m_legend = nullptr;
    QTableView *m_view = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_suggestion = nullptr;
    QLabel *m_changes = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    // The last refusal of a paste, shown until the next edit or move.
    QString m_refusal;
    // Reads the untouched copy; its file, and the game file's.
    std::unique_ptr<GameFileTeamsReader> m_keptReader;
    QString m_keptCopy;
    QString m_gameFile;
    qint64 m_workingCopySize = 0;
    // Apply's Save is under way: nothing of the grid can be edited.
    bool m_saving = false;
    // The actions that showSaving() turned off, to turn on again.
    QList<QAction *> m_actionsOff;
};

} // namespace zelmor
