#pragma once

#include "tables/team_import.h"
#include "window/file_dialogs.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelmor {

class GameFileTeamsReader;

// The preview of an import: every change the source makes (team number and name, field, old and
// new value) with their count, and the edits not yet saved that go with them. Each change has a
// check box, and each team one for its changes together (a tree, the team its parent; a conflict
// is taken by its own row's box only, and a team of conflicts alone has no box): Apply writes
// exactly the rows checked. Every box acts on each change of its state, whatever makes it (a
// click, a key, assistive technology), and shows what Apply takes. Above the changes, one check box
// per kind of field ("Names", "Short names", "Slots"), enabled when the source changes that kind:
// it checks and unchecks its rows and shows whether all, some or none are checked
// (team_import::fieldState). For another game file or a table, the base above them: "Only what it
// changed from: ..." and a button to choose the untouched copy, read without blocking
// (GameFileTeamsReader, the controls disabled meanwhile); the rows then follow it at once
// (team_import::mergeWithBase), conflicts among them, unchecked. A refused base leaves the rows as
// they were and says why. Either way the changes have the focus afterwards, and Enter applies. With
// a base (the untouched copy kept for the game file, as the preview may open), "Use No Base" beside
// it goes back to every difference (team_import::dropBase). A plan's keptBaseProblem is said at
// once. "Apply" is the default button and accepts; it is disabled while no row is checked. "Cancel"
// and Escape reject. It shows and reads; it writes nothing.
class ImportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks for the untouched copy (a baseRequest()); empty when cancelled.
    using BasePicker = std::function<QString(const TeamFileRequest &request)>;

    // toolPath: the compression tool that reads a base (empty: beside the program). pickBase:
    // empty: an open dialog.
    explicit ImportPreviewDialog(const team_import::ImportPlan &plan, QWidget *parent = nullptr,
                                 const QString &toolPath = QString(),
                                 BasePicker pickBase = BasePicker());
    ~ImportPreviewDialog() override;

    // The column headers of the table of changes, in order.
    static QStringList columnTitles();

    // The import as the user has left it: its base, and the rows checked (what Apply takes).
    const team_import::ImportPlan &plan() const { return m_plan; }
    // Whether a base is being read.
    bool isReadingBase() const;

    // Closing ends a read of the base under way: the tool is stopped and its private copy
    // removed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseBase();
    void dropBase();
    void onBaseRead(bool ok, const QByteArray &unpacked, const QString &error);
    // A kind's box changed its state, by a click, a key or assistive technology.
    void onFieldStateChanged(const QString &field, Qt::CheckState state);
    void onItemChanged(QTreeWidgetItem *item, int column);
    // Fills the rows anew from the plan.
    void showRows();
    // The check boxes of the rows, of the kinds, the texts and the buttons, from the plan.
    void showState();
    void showProblem(const QString &problem);

    team_import::ImportPlan m_plan;
    QString m_toolPath;
    BasePicker m_pickBase;
    std::unique_ptr<GameFileTeamsReader> m_baseReader;
    QString m_baseFile; // the base being read
    bool m_filling = false;
    QLabel *m_base = nullptr;
    QPushButton *m_chooseBase = nullptr;
    QPushButton *m_dropBase = nullptr;
    QLabel *m_problem = nullptr;
    QCheckBox *m_names = nullptr;
    QCheckBox *m_shortNames = nullptr;
    QCheckBox *m_slots = nullptr;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_changes = nullptr;
    QLabel *m_unsaved = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace zelmor
