#pragma once

#include "tables/team_import.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zelmor {

// The preview of an import: every change the source makes (team number and name, field, old and
// new value) with their count, and the edits not yet saved that go with them. Above the changes,
// one check box per kind of field ("Names", "Short names", "Slots"): checked when the source
// changes that kind, disabled when it changes none; unchecking one hides its changes
// (team_import::chooseFields). "Apply" is the default button and accepts; it is disabled while
// no change is shown. "Cancel" and Escape reject. It shows; it writes nothing.
class ImportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportPreviewDialog(const team_import::ImportPlan &plan, QWidget *parent = nullptr);

    // The column headers of the table of changes, in order.
    static QStringList columnTitles();

    // The kinds of field checked now: what Apply takes.
    tables::FieldChoice choice() const { return m_plan.choice; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onChoiceChanged();
    void showPlan();

    team_import::ImportPlan m_plan;
    QCheckBox *m_names = nullptr;
    QCheckBox *m_shortNames = nullptr;
    QCheckBox *m_slots = nullptr;
    QLabel *m_summary = nullptr;
    QTableWidget *m_changes = nullptr;
    QLabel *m_unsaved = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace zelmor
