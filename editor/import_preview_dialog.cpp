/*
 * Builds a modal dialog from an import plan, entirely in the constructor: a summary, a table with
 * one row per preview row, a note on unsaved edits and two buttons. The plan is only read during
 * construction, so the dialog shows the plan as it was then. The user's decision leaves through
 * the dialog's result alone, accepted or rejected; acting on it is left to the caller.
 */
#include "import_preview_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelmor {

QStringList ImportPreviewDialog::columnTitles()
{
    // The order is shared with the cells array, the right-aligned column 0 and the stretched
    // columns 1, 3 and 4 in the constructor; a new or moved column must change them all.
    return {QStringLiteral("Team"), QStringLiteral("Name"), QStringLiteral("Field"),
            QStringLiteral("Old value"), QStringLiteral("New value")};
}

ImportPreviewDialog::ImportPreviewDialog(const team_import::ImportPlan &plan, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("importPreview"));
    setWindowTitle(team_import::kImportTitle);
    setModal(true);

    m_summary = new QLabel(team_import::previewSummary(plan), this);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    // Names come from a table someone else may have made: never rich text.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);

    const QList<team_import::PreviewRow> rows = team_import::previewRows(plan.changes);
    // Sized in full before filling, because setItem() does not add rows: 12 preview rows give a 12
    // by 5 table.
    m_changes = new QTableWidget(int(rows.size()), int(columnTitles().size()), this);
    m_changes->setObjectName(QStringLiteral("importChanges"));
    m_changes->setAccessibleName(QStringLiteral("Changes"));
    m_changes->setHorizontalHeaderLabels(columnTitles());
    m_changes->verticalHeader()->hide();
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->setWordWrap(false);
    // Cutting the middle keeps both the start and the end of a long value in view.
    m_changes->setTextElideMode(Qt::ElideMiddle);
    for (int row = 0; row < rows.size(); ++row) {
        const team_import::PreviewRow &shown = rows.at(row);
        const QString cells[] = {shown.team, shown.teamName, shown.field, shown.before,
                                 shown.after};
        for (int column = 0; column < 5; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);
            if (column == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item.
            m_changes->setItem(row, column, item);
        }
    }
    // Needs the filled cells to measure. Only Team and Field keep these widths, as the other three
    // are stretched below.
    m_changes->resizeColumnsToContents();
    QHeaderView *header = m_changes->horizontalHeader();
    // Names may be 64 characters long: the name and value columns share the room that is left.
    for (int column : {1, 3, 4})
        header->setSectionResizeMode(column, QHeaderView::Stretch);

    m_unsaved = new QLabel(team_import::unsavedNote(plan), this);
    m_unsaved->setObjectName(QStringLiteral("importUnsaved"));
    m_unsaved->setTextFormat(Qt::PlainText);
    m_unsaved->setWordWrap(true);
    // Hidden, the note takes no room in the layout.
    m_unsaved->setVisible(!plan.unsaved.isEmpty());

    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_apply->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    // The stretch factor gives the table the extra height when the dialog grows.
    layout->addWidget(m_changes, 1);
    layout->addWidget(m_unsaved);
    layout->addWidget(buttons);
    resize(760, 460);
    // The keys scroll the changes; Enter still applies (a table view passes it on).
    m_changes->setFocus();
}

} // namespace zelmor
