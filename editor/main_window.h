#pragma once

#include "team_table.h"
#include "working_copy.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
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

    // toolPath: the compression tool (empty: beside the program). pick: asks for the game file
    // to open (empty: the open dialog). report: shows failures (empty: a warning dialog).
    explicit MainWindow(const QString &toolPath = QString(),
                        WorkingCopy::FilePicker pick = WorkingCopy::FilePicker(),
                        Reporter report = Reporter(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // File > Open.
    void openGameFile();
    // Opens the game file at path as if it had been picked in the open dialog.
    void openGameFile(const QString &path);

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

private:
    void buildChooserEdit();
    void buildStatusBar();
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

    void report(const QString &message);
    // pattern may hold the place-holder %1 for name (a team or file name), the part that is
    // shortened when the whole message does not fit its room.
    void say(const QString &pattern, const QString &name = QString());
    QString pickWithDialog(const OpenDialogRequest &request);

    TeamTable m_table;
    WorkingCopy m_copy;
    WorkingCopy::FilePicker m_pick;
    Reporter m_report;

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
};

} // namespace zelmor
