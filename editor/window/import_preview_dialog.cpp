#include "import_preview_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelmor {

QStringList ImportPreviewDialog::columnTitles()
{
    return {QStringLiteral("Team"), QStringLiteral("Name"), QStringLiteral("Field"),
            QStringLiteral("Old value"), QStringLiteral("New value")};
}

ImportPreviewDialog::ImportPreviewDialog(const team_import::ImportPlan &plan, QWidget *parent)
    : QDialog(parent), m_plan(plan)
{
    setObjectName(QStringLiteral("importPreview"));
    setWindowTitle(team_import::kImportTitle);
    setModal(true);

    auto *choices = new QHBoxLayout;
    const auto addChoice = [&](const QString &text, const char *name, bool offered) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(QLatin1String(name));
        // A kind of field that the source does not change has nothing to take.
        box->setChecked(offered);
        box->setEnabled(offered);
        connect(box, &QCheckBox::toggled, this, &ImportPreviewDialog::onChoiceChanged);
        choices->addWidget(box);
        return box;
    };
    m_names = addChoice(QStringLiteral("Names"), "chkImportNames", plan.offered.names);
    m_shortNames =
        addChoice(QStringLiteral("Short names"), "chkImportShortNames", plan.offered.shortNames);
    m_slots = addChoice(QStringLiteral("Slots"), "chkImportSlots", plan.offered.slotNumbers);
    choices->addStretch(1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    // Names come from a file someone else may have made: never rich text.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);

    m_changes = new QTableWidget(0, int(columnTitles().size()), this);
    m_changes->setObjectName(QStringLiteral("importChanges"));
    m_changes->setAccessibleName(QStringLiteral("Changes"));
    m_changes->setHorizontalHeaderLabels(columnTitles());
    m_changes->verticalHeader()->hide();
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->setWordWrap(false);
    m_changes->setTextElideMode(Qt::ElideMiddle);
    // Tab leaves the changes for the check boxes and buttons (nothing here is edited cell by
    // cell), so that a keyboard user reaches them.
    m_changes->setTabKeyNavigation(false);

    m_unsaved = new QLabel(this);
    m_unsaved->setObjectName(QStringLiteral("importUnsaved"));
    m_unsaved->setTextFormat(Qt::PlainText);
    m_unsaved->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_apply->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(m_summary);
    layout->addWidget(m_changes, 1);
    layout->addWidget(m_unsaved);
    layout->addWidget(buttons);
    showPlan();
    // The columns are sized for every change the source makes, so that unchecking a kind of
    // field does not make them jump.
    m_changes->resizeColumnsToContents();
    QHeaderView *header = m_changes->horizontalHeader();
    // Names may be 64 characters long: the name and value columns share the room that is left.
    for (int column : {1, 3, 4})
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    resize(760, 460);
    // The keys scroll the changes; Enter still applies (a table view passes it on).
    m_changes->setFocus();
}

void ImportPreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // It may open when a read ends rather than on a click (another game file's teams), when no
    // window of the program is active (the tool's own window has just closed): the dialog the
    // user waits for takes the keys, so that Enter applies at once.
    activateWindow();
    raise();
}

void ImportPreviewDialog::onChoiceChanged()
{
    const tables::FieldChoice choice{m_names->isChecked(), m_shortNames->isChecked(),
                                     m_slots->isChecked()};
    QString error;
    if (!team_import::chooseFields(&m_plan, choice, &error)) {
        m_summary->setText(error);
        m_changes->setRowCount(0);
        m_apply->setEnabled(false);
        return;
    }
    showPlan();
}

void ImportPreviewDialog::showPlan()
{
    m_summary->setText(team_import::previewSummary(m_plan));
    const QList<team_import::PreviewRow> rows = team_import::previewRows(m_plan.changes);
    m_changes->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const team_import::PreviewRow &shown = rows.at(row);
        const QString cells[] = {shown.team, shown.teamName, shown.field, shown.before,
                                 shown.after};
        for (int column = 0; column < 5; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);
            if (column == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_changes->setItem(row, column, item);
        }
    }
    m_unsaved->setText(team_import::unsavedNote(m_plan));
    m_unsaved->setVisible(!m_plan.unsaved.isEmpty());
    m_apply->setEnabled(!m_plan.changes.isEmpty());
}

} // namespace zelmor
