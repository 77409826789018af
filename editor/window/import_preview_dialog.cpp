#include "import_preview_dialog.h"

#include "game_file_teams_reader.h"
#include "shown_path.h"
#include "window/file_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelmor {

namespace {

constexpr int kTeamRole = Qt::UserRole;
constexpr int kFieldRole = Qt::UserRole + 1;
constexpr int kConflictRole = Qt::UserRole + 2;

const QString kFields[] = {tables::kNameColumn, tables::kShortColumn, tables::kSlotColumn};

} // namespace

QStringList ImportPreviewDialog::columnTitles()
{
    return {QStringLiteral("Team"), QStringLiteral("Name"), QStringLiteral("Field"),
            QStringLiteral("Old value"), QStringLiteral("New value")};
}

ImportPreviewDialog::ImportPreviewDialog(const team_import::ImportPlan &plan, QWidget *parent,
                                         const QString &toolPath, BasePicker pickBase)
    : QDialog(parent), m_plan(plan), m_toolPath(toolPath), m_pickBase(std::move(pickBase))
{
    setObjectName(QStringLiteral("importPreview"));
    setWindowTitle(kImportTitle);
    setModal(true);
    if (!m_pickBase) {
        m_pickBase = [this](const TeamFileRequest &request) {
            return pickTeamFileWithDialog(this, request);
        };
    }

    auto *layout = new QVBoxLayout(this);
    // The base is offered for a table and another game file: a friend's either may have been
    // made from the untouched copy. The grid's rows are the user's own.
    if (m_plan.sourceKind != team_import::ImportKind::Grid) {
        auto *baseRow = new QHBoxLayout;
        m_base = new QLabel(this);
        m_base->setObjectName(QStringLiteral("importBase"));
        m_base->setTextFormat(Qt::PlainText);
        m_base->setWordWrap(true);
        // Made first, so that Tab reaches the buttons as they are seen, left to right.
        m_dropBase = new QPushButton(QStringLiteral("Use No Base"), this);
        m_dropBase->setObjectName(QStringLiteral("dropBaseButton"));
        m_dropBase->setAutoDefault(false);
        m_dropBase->setToolTip(QStringLiteral(
            "Every field in which the source differs from the game file, your own changes "
            "included."));
        connect(m_dropBase, &QPushButton::clicked, this, &ImportPreviewDialog::dropBase);
        m_chooseBase = new QPushButton(QStringLiteral("Choose Untouched Copy..."), this);
        m_chooseBase->setObjectName(QStringLiteral("chooseBaseButton"));
        m_chooseBase->setAutoDefault(false);
        m_chooseBase->setToolTip(QStringLiteral(
            "The game file as it came, before anyone changed it: only what the source changed "
            "from it is taken."));
        connect(m_chooseBase, &QPushButton::clicked, this, &ImportPreviewDialog::chooseBase);
        baseRow->addWidget(m_base, 1);
        baseRow->addWidget(m_dropBase);
        baseRow->addWidget(m_chooseBase);
        layout->addLayout(baseRow);
        m_problem = new QLabel(this);
        m_problem->setObjectName(QStringLiteral("importBaseProblem"));
        m_problem->setTextFormat(Qt::PlainText);
        m_problem->setWordWrap(true);
        m_problem->hide();
        layout->addWidget(m_problem);
    }

    auto *choices = new QHBoxLayout;
    const auto addChoice = [&](const QString &text, const char *name, const QString &field) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(QLatin1String(name));
        // Some of its rows may be checked and some not: the box shows it.
        box->setTristate(true);
        // Every change of its state, a click, Space or a screen reader's toggle() alike.
        connect(box, &QCheckBox::stateChanged, this,
                [this, field](int state) { onFieldStateChanged(field, Qt::CheckState(state)); });
        choices->addWidget(box);
        return box;
    };
    m_names = addChoice(QStringLiteral("Names"), "chkImportNames", tables::kNameColumn);
    m_shortNames =
        addChoice(QStringLiteral("Short names"), "chkImportShortNames", tables::kShortColumn);
    m_slots = addChoice(QStringLiteral("Slots"), "chkImportSlots", tables::kSlotColumn);
    choices->addStretch(1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    // Names come from a file someone else may have made: never rich text.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);

    m_changes = new QTreeWidget(this);
    m_changes->setObjectName(QStringLiteral("importChanges"));
    m_changes->setAccessibleName(QStringLiteral("Changes"));
    m_changes->setColumnCount(int(columnTitles().size()));
    m_changes->setHeaderLabels(columnTitles());
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->setWordWrap(false);
    m_changes->setTextElideMode(Qt::ElideMiddle);
    m_changes->setUniformRowHeights(true);
    // Tab leaves the changes for the check boxes and buttons (nothing here is edited cell by
    // cell), so that a keyboard user reaches them; Space checks the row that has the focus.
    m_changes->setTabKeyNavigation(false);
    connect(m_changes, &QTreeWidget::itemChanged, this, &ImportPreviewDialog::onItemChanged);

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

    layout->addLayout(choices);
    layout->addWidget(m_summary);
    layout->addWidget(m_changes, 1);
    layout->addWidget(m_unsaved);
    layout->addWidget(buttons);
    showRows();
    showProblem(m_plan.keptBaseProblem);
    // The columns are sized for every row, checked or not, so that they do not jump.
    for (int column = 0; column < m_changes->columnCount(); ++column)
        m_changes->resizeColumnToContents(column);
    QHeaderView *header = m_changes->header();
    header->setStretchLastSection(false);
    // Names may be 64 characters long: the name and value columns share the room that is left.
    for (int column : {1, 3, 4})
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    resize(800, 500);
    // The keys scroll the changes; Enter still applies (a tree view passes it on).
    m_changes->setFocus();
}

ImportPreviewDialog::~ImportPreviewDialog() = default;

bool ImportPreviewDialog::isReadingBase() const
{
    return m_baseReader && m_baseReader->isRunning();
}

void ImportPreviewDialog::done(int result)
{
    QString error;
    if (isReadingBase() && !m_baseReader->abandon(0, &error))
        qWarning("%s", qPrintable(error));
    QDialog::done(result);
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

void ImportPreviewDialog::chooseBase()
{
    if (isReadingBase())
        return;
    const QString base = m_pickBase(baseRequest(m_plan.sourceFile));
    activateWindow();
    if (base.isEmpty())
        return;
    team_source::Source source;
    QString error;
    if (!team_import::readBase(m_plan, base, &source, &error)) {
        showProblem(error);
        return;
    }
    if (!m_baseReader) {
        m_baseReader = std::make_unique<GameFileTeamsReader>(m_toolPath);
        connect(m_baseReader.get(), &GameFileTeamsReader::finished, this,
                &ImportPreviewDialog::onBaseRead);
    }
    if (!m_baseReader->start(source, &error)) {
        showProblem(error + team_import::kRowsAsTheyWere);
        return;
    }
    m_baseFile = base;
    showProblem(QStringLiteral("Reading the untouched copy %1...").arg(shownPath(base)));
    showState();
}

void ImportPreviewDialog::onBaseRead(bool ok, const QByteArray &unpacked, const QString &error)
{
    QString why = error;
    if (ok && team_import::mergeWithBase(&m_plan, m_baseFile, unpacked, &why)) {
        showProblem(QString());
        showRows();
    } else {
        if (!ok)
            why += team_import::kRowsAsTheyWere;
        showProblem(why);
        showState();
    }
    // While the controls were off the focus fell on Cancel, which Enter would then press: the
    // changes take it back, and Enter applies again.
    m_changes->setFocus(Qt::OtherFocusReason);
    m_apply->setDefault(true);
}

void ImportPreviewDialog::dropBase()
{
    if (isReadingBase())
        return;
    QString error;
    if (!team_import::dropBase(&m_plan, &error)) {
        showProblem(error);
        return;
    }
    showProblem(QString());
    showRows();
    // The button goes with the base; the keys go back to the rows.
    m_changes->setFocus();
}

void ImportPreviewDialog::onFieldStateChanged(const QString &field, Qt::CheckState state)
{
    if (m_filling)
        return;
    // Any state but unchecked takes every change of the kind (a click moves an unchecked box to
    // partly checked); the box then shows what the rows hold, whatever state it was moved to.
    QString error;
    if (!team_import::takeField(&m_plan, field, state != Qt::Unchecked, &error))
        showProblem(error);
    showState();
}

void ImportPreviewDialog::onItemChanged(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != 0)
        return;
    QList<team_import::FieldKey> keys;
    bool take = item->checkState(0) != Qt::Unchecked;
    if (item->parent()) {
        take = item->checkState(0) == Qt::Checked;
        keys.append({item->data(0, kTeamRole).toInt(), item->data(0, kFieldRole).toString()});
    } else {
        // A team's box takes its changes; a conflict is taken only by its own row's box.
        // Unchecked, it leaves out every row of the team, conflicts included.
        for (int child = 0; child < item->childCount(); ++child) {
            const QTreeWidgetItem *row = item->child(child);
            if (!take || !row->data(0, kConflictRole).toBool())
                keys.append({row->data(0, kTeamRole).toInt(), row->data(0, kFieldRole).toString()});
        }
    }
    QString error;
    if (!team_import::takeRowsOf(&m_plan, keys, take, &error))
        showProblem(error);
    showState();
}

void ImportPreviewDialog::showRows()
{
    m_filling = true;
    m_changes->clear();
    QTreeWidgetItem *team = nullptr;
    const QList<team_import::PreviewRow> rows = team_import::previewRows(m_plan);
    for (const team_import::PreviewRow &shown : rows) {
        if (!team || team->text(0) != shown.team) {
            team = new QTreeWidgetItem(m_changes, {shown.team, shown.teamName});
            // Not Qt's automatic tristate: that would pass the team's state on to every row,
            // conflicts included (showState() shows it).
            team->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            team->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
            team->setToolTip(1, shown.teamName);
        }
        auto *row = new QTreeWidgetItem(
            team, {QString(), QString(), shown.field, shown.before, shown.after});
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                      Qt::ItemNeverHasChildren);
        row->setData(0, kTeamRole, shown.key.first);
        row->setData(0, kFieldRole, shown.key.second);
        row->setData(0, kConflictRole, shown.conflict);
        // A team with a change of its own has a box for its changes.
        if (!shown.conflict && !(team->flags() & Qt::ItemIsUserCheckable))
            team->setFlags(team->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, shown.taken ? Qt::Checked : Qt::Unchecked);
        // The check box has no text of its own: a screen reader says which row it takes.
        row->setData(0, Qt::AccessibleTextRole,
                     QStringLiteral("Team %1 %2").arg(shown.team, shown.field));
        for (int column = 2; column < 5; ++column)
            row->setToolTip(column, row->text(column));
        if (shown.conflict) {
            const QString tip =
                QStringLiteral("Changed here and in %4 since the untouched copy, which holds %1. "
                               "Unchecked, the game file keeps %2; checked, it takes %3.")
                    .arg(shown.base, shown.before, shown.after,
                         m_plan.sourceKind == team_import::ImportKind::Table
                             ? QStringLiteral("the table")
                             : QStringLiteral("the other game file"));
            for (int column = 0; column < 5; ++column)
                row->setToolTip(column, tip);
        }
    }
    m_changes->expandAll();
    // The rows of a base bring longer fields ("short name (conflict)"): the fixed columns are
    // sized for them.
    for (int column : {0, 2})
        m_changes->resizeColumnToContents(column);
    m_filling = false;
    showState();
}

void ImportPreviewDialog::showState()
{
    const bool reading = isReadingBase();
    m_filling = true;
    for (int top = 0; top < m_changes->topLevelItemCount(); ++top) {
        QTreeWidgetItem *team = m_changes->topLevelItem(top);
        int changes = 0;
        int changesTaken = 0;
        int taken = 0;
        for (int child = 0; child < team->childCount(); ++child) {
            QTreeWidgetItem *row = team->child(child);
            const bool rowTaken = m_plan.taken.contains(
                {row->data(0, kTeamRole).toInt(), row->data(0, kFieldRole).toString()});
            const Qt::CheckState state = rowTaken ? Qt::Checked : Qt::Unchecked;
            if (row->checkState(0) != state)
                row->setCheckState(0, state);
            taken += rowTaken ? 1 : 0;
            if (!row->data(0, kConflictRole).toBool()) {
                ++changes;
                changesTaken += rowTaken ? 1 : 0;
            }
        }
        // As a kind's box: checked when its changes are taken (conflicts go one by one).
        if (team->flags() & Qt::ItemIsUserCheckable) {
            const Qt::CheckState state = taken == 0                ? Qt::Unchecked
                                         : changesTaken == changes ? Qt::Checked
                                                                   : Qt::PartiallyChecked;
            if (team->data(0, Qt::CheckStateRole).isNull() || team->checkState(0) != state)
                team->setCheckState(0, state);
        }
    }
    QCheckBox *const boxes[] = {m_names, m_shortNames, m_slots};
    for (int kind = 0; kind < 3; ++kind) {
        // A kind of field that the source does not change has nothing to take.
        boxes[kind]->setEnabled(!reading && m_plan.offered.takes(kFields[kind]));
        boxes[kind]->setCheckState(team_import::fieldState(m_plan, kFields[kind]));
    }
    m_filling = false;
    if (m_base) {
        m_base->setText(team_import::baseNote(m_plan));
        m_base->setToolTip(m_plan.baseFile.isEmpty() ? QString() : shownPath(m_plan.baseFile));
        m_chooseBase->setEnabled(!reading);
        m_dropBase->setVisible(!m_plan.baseFile.isEmpty());
        m_dropBase->setEnabled(!reading);
    }
    m_changes->setEnabled(!reading);
    m_summary->setText(team_import::previewSummary(m_plan));
    m_unsaved->setText(team_import::unsavedNote(m_plan));
    m_unsaved->setVisible(!m_plan.unsaved.isEmpty());
    m_apply->setEnabled(!reading && !m_plan.changes.isEmpty());
}

void ImportPreviewDialog::showProblem(const QString &problem)
{
    if (!m_problem)
        return;
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}

} // namespace zelmor
