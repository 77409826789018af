#pragma once

#include "team_import.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zelmor {

// The preview of an import: every change the table makes (team number and name, field, old and
// new value) with their count, and the edits not yet saved that go with them. "Apply" is the
// default button and accepts; "Cancel" and Escape reject. It shows; it writes nothing.
class ImportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportPreviewDialog(const team_import::ImportPlan &plan, QWidget *parent = nullptr);

    // The column headers of the table of changes, in order.
    static QStringList columnTitles();

private:
    QLabel *m_summary = nullptr;
    QTableWidget *m_changes = nullptr;
    QLabel *m_unsaved = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace zelmor
