#pragma once

#include "edits.h"
#include "team_table.h"
#include "window/font_fit.h"
#include "window/team_edits_session.h"
#include "working_copy.h"

#include <QMainWindow>
#include <QMap>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QWidget;

namespace Ui {
class MainWindow;
}

namespace zelmor {

class TableDrops;

// The editor's one window. It owns the team table and the working copy and only maps widgets to
// their calls and back: what a selection, Save or Relink does lives in the core. Its controls
// are the form's (main_window.ui); its helpers have files of their own: team_edits_session
// (Import, Export and the grid of teams), chooser_accessibility (what a screen reader hears of
// the chooser), window_status_bar (the credit panels and the one-line message), warning_box (the
// default reporter), table_drops (tables dragged onto the window), font_fit (the font at which
// the captions fit) and file_dialogs (the default pickers).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Shows a failure to the user; the text names the file and what to do.
    using Reporter = std::function<void(const QString &message)>;

    // Asks for the source to import from (a table or a game file), the table to export to or an
    // import's base; empty when cancelled.
    using TeamFilePicker = TeamEditsSession::TeamFilePicker;
    // Shows the preview of an import: the import as the user applies it (its base, the rows
    // checked), nothing when cancelled.
    using ImportConfirmation = TeamEditsSession::ImportConfirmation;

    // toolPath: the compression tool (empty: beside the program). pickGameFile: asks for the game
    // file to open (empty: the open dialog). report: shows failures (empty: a warning dialog).
    // pickTeamFile: asks for the file of an import, an export or a base (empty: an open or save
    // dialog). confirmImport: previews an import (empty: ImportPreviewDialog).
    explicit MainWindow(const QString &toolPath = QString(),
                        WorkingCopy::FilePicker pickGameFile = WorkingCopy::FilePicker(),
                        Reporter report = Reporter(),
                        TeamFilePicker pickTeamFile = TeamFilePicker(),
                        ImportConfirmation confirmImport = ImportConfirmation(),
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    // File > Open.
    void openGameFile();
    // Opens the game file at path as if it had been picked in the open dialog (a dropped game
    // file).
    void openGameFile(const QString &path);

    // The team list's table actions ("Import Teams...", also for a dropped table at sourceFile;
    // "Export Teams..."; "Edit Teams..."; "Export Only What Changed Since the Untouched Copy...";
    // "Restore Teams..."): handed to TeamEditsSession's functions of the same names, whose
    // contracts they have.
    void importTeams();
    void importTeams(const QString &sourceFile);
    void exportTeams();
    void editTeams();
    void exportChanges();
    void restoreTeams();

    using CaptionRoom = zelmor::CaptionRoom;
    // The captions of the form whose room is fixed, with that room: what the window's font is
    // fitted to (fittingFont).
    static QList<CaptionRoom> captionRooms();

    const TeamTable &table() const { return m_table; }
    const WorkingCopy &workingCopy() const { return m_copy; }
    // Whether another game file's teams are being read for an import.
    bool isReadingSource() const { return m_edits->isReadingSource(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildChooserEdit();
    void buildStatusBar();
    void buildTableMenu();
    void showTableMenu(const QPoint &globalPos);
    QPoint keyboardMenuPosition() const;
    void connectControls();
    void openPickedFile(const WorkingCopy::FilePicker &pick);

    void showLoadedTable();
    void showSelection();
    // Which of the name boxes hold typed text.
    using Typed = edits::Typed;
    // What differs in the name boxes from what the last selection showed there.
    Typed typedText() const;
    // After the user selected another team: says what typed text of team `from` the selection
    // dropped, and the slot that the shown team gets at the next SAVE, which its fields do not
    // show yet.
    void tellAboutSelection(Typed dropped, int from);
    void showSlotLabels();
    void updateEnabled();

    void onTeamRowChanged(int row);
    void onChooserActivated(int entry);
    void onChooserTextEdited();
    void onSave();
    void onRelink();
    void onFailed(const QString &message);
    void onCopiedBack();
    // The one place where a warning of the game file's replacement that the user must read
    // though the Save went on (no untouched copy could be kept, and why) is shown: through the
    // reporter, after the status line has said what was saved, which it leaves standing.
    // Nothing when warning is empty.
    void tellKeepWarning(const QString &warning);
    // The tool or a read of another game file's teams started or ended: "Working..." in the
    // status line while it is at work, and the controls that wait for it.
    void showWorking(bool working);

    void report(const QString &message);
    // Gives the keyboard back to the field that holds the value a refused Save or Relink read.
    void focusRefusedField(bool relink);
    // The status bar's message (showStatusMessage): pattern may hold the place-holders %1 and %2
    // for names (team or file names), the parts that are shortened when the whole does not fit.
    void showStatus(const QString &pattern, const QString &name = QString());
    void showStatus(const QString &pattern, const QStringList &names);

    TeamTable m_table;
    QString m_toolPath;
    WorkingCopy m_copy;
    WorkingCopy::FilePicker m_pickGameFile;
    Reporter m_report;
    // Import, Export and the grid of teams, with the Save cycles they start.
    std::unique_ptr<TeamEditsSession> m_edits;
    // The team and the name of the Save under way, which its message names.
    int m_savingTeam = -1;
    QString m_savingName;
    // The slots of other teams that RELINK wrote and this Save carries too, by team.
    QMap<int, quint8> m_savingSlots;
    // Slots that RELINK wrote into the working copy and the fields do not show until the next
    // load, by team: what the status bar says while such a team is shown.
    QMap<int, quint8> m_pendingSlots;
    // The texts the name boxes got from the last selection: anything else there was typed.
    QString m_shownName;
    QString m_shownShortName;
    // The message that the last selection showed, which the next one takes away, and the typed
    // text it says was dropped, of which team.
    QString m_selectionNote;
    Typed m_dropped = Typed::None;
    int m_droppedFrom = -1;

    // The chooser's reported entry: the entry last selected in it, -1 after the user edits its
    // text (Qt keeps the old index in that case).
    int m_chooserReported = -1;
    // Qt's editable combo box selects an entry whose text matches what was typed when editing
    // ends (Enter, focus out); that is not a selection by the user and must not relabel.
    bool m_chooserEditingFinishing = false;

    // The controls, their places and texts: main_window.ui. The members below are short names
    // for the form's controls.
    std::unique_ptr<Ui::MainWindow> m_ui;
    QWidget *m_client = nullptr;
    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_shortName = nullptr;
    QLineEdit *m_defaultSlot = nullptr;
    QComboBox *m_chooser = nullptr;
    QLabel *m_bannerNumber = nullptr;
    QLabel *m_slotLabel = nullptr;
    QPushButton *m_relink = nullptr;
    QPushButton *m_save = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_message = nullptr;
    QAction *m_open = nullptr;
    QMenu *m_tableMenu = nullptr;
    QAction *m_importTeams = nullptr;
    QAction *m_exportTeams = nullptr;
    QAction *m_editTeams = nullptr;
    QAction *m_exportChanges = nullptr;
    QAction *m_restoreTeams = nullptr;
    TableDrops *m_tableDrops = nullptr;
};

} // namespace zelmor
