#pragma once

#include "team_import.h"
#include "team_table.h"
#include "working_copy.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFileDialog;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QWidget;

namespace Ui {
class MainWindow;
}

namespace zelmor {

// The editor's one window. It owns the team table and the working copy and only maps widgets to
// their calls and back: what a selection, Save or Relink does lives in the core.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Shows a failure to the user; the text names the file and what to do.
    using Reporter = std::function<void(const QString &message)>;

    // Asks for the team table to import from or to export to; empty when cancelled.
    using TableFilePicker = std::function<QString(const team_import::TableFileRequest &request)>;
    // Shows the preview of an import; true when the user applies it.
    using ImportConfirmation = std::function<bool(const team_import::ImportPlan &plan)>;

    // toolPath: the compression tool (empty: beside the program). pick: asks for the game file
    // to open (empty: the open dialog). report: shows failures (empty: a warning dialog).
    // pickTable: asks for a team table's file (empty: an open or save dialog). confirmImport:
    // previews an import (empty: ImportPreviewDialog).
    explicit MainWindow(const QString &toolPath = QString(),
                        WorkingCopy::FilePicker pick = WorkingCopy::FilePicker(),
                        Reporter report = Reporter(), TableFilePicker pickTable = TableFilePicker(),
                        ImportConfirmation confirmImport = ImportConfirmation(),
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    // File > Open.
    void openGameFile();
    // Opens the game file at path as if it had been picked in the open dialog.
    void openGameFile(const QString &path);

    // The team list's "Import Teams...": asks for a table, previews its changes and, applied,
    // writes them and saves (one Save cycle). Failures are reported.
    void importTeams();
    // The same for the table at tableFile, as a dropped table starts it.
    void importTeams(const QString &tableFile);
    // The team list's "Export Teams...": writes the teams of the last load to a table file.
    void exportTeams();

    // A caption and the width it has on screen, in pixels.
    struct CaptionRoom
    {
        QString caption;
        int width;
    };
    static QList<CaptionRoom> captionRooms();
    // The largest font size, down to a floor, at which every caption fits its room.
    static QFont fittingFont(QFont font);

    const TeamTable &table() const { return m_table; }
    const WorkingCopy &workingCopy() const { return m_copy; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildChooserEdit();
    void buildStatusBar();
    void buildTableMenu();
    void showTableMenu(const QPoint &globalPos);
    QPoint keyboardMenuPosition() const;
    bool takeDrop(QDropEvent *event);
    void wire();
    void placeStatusBar();
    void openWith(const WorkingCopy::FilePicker &pick);

    void showLoadedTable();
    void showSelection();
    void showLabels();
    void updateEnabled();

    void onTeamRowChanged(int row);
    void onChooserActivated(int entry);
    void onChooserTextEdited();
    void onSave();
    void onRelink();
    void onFailed(const QString &message);
    void onCopiedBack();

    void report(const QString &message);
    // pattern may hold the place-holder %1 for name (a team or file name), the part that is
    // shortened when the whole message does not fit its room.
    void say(const QString &pattern, const QString &name = QString());
    QString pickWithDialog(const OpenDialogRequest &request);
    QString pickTableWithDialog(const team_import::TableFileRequest &request);
    // Shows dialog with filter, in initialPath's folder with its file proposed; the file chosen,
    // or empty when none was.
    static QString runFileDialog(QFileDialog &dialog, const QString &filter,
                                 const QString &initialPath);

    TeamTable m_table;
    WorkingCopy m_copy;
    WorkingCopy::FilePicker m_pick;
    Reporter m_report;
    TableFilePicker m_pickTable;
    ImportConfirmation m_confirmImport;
    // The table imported from or exported to last, which the next import proposes.
    QString m_lastTable;
    // An import whose Save cycle is under way: what a failure of it takes back out.
    std::optional<team_import::ImportPlan> m_import;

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
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_message = nullptr;
    QAction *m_open = nullptr;
    QMenu *m_tableMenu = nullptr;
    QAction *m_importTeams = nullptr;
    QAction *m_exportTeams = nullptr;
};

} // namespace zelmor
