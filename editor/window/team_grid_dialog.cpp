#include "team_grid_dialog.h"

#include "game_file_teams_reader.h"
#include "shown_path.h"
#include "tables/team_source.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <set>

namespace zelmor {

namespace {

using tables::GridEdit;
using tables::TeamGrid;

const QString kTitle = QStringLiteral("Edit Teams");

// One edit of the grid on Qt's undo stack; pushing it applies it.
class GridCommand : public QUndoCommand
{
public:
    GridCommand(TeamGrid *grid, const GridEdit &edit)
        : QUndoCommand(edit.what), m_grid(grid), m_edit(edit)
    {
    }
    // QUndoStack::push() calls redo() at once, so the first application of an edit and a later
    // Redo take the same path; the flag gives the direction.
    void redo() override { m_grid->apply(m_edit, true); }
    void undo() override { m_grid->apply(m_edit, false); }

private:
    // Not owned: the stack must be deleted before the grid is, as the dialog's destructor does.
    TeamGrid *m_grid;
    GridEdit m_edit;
};

// Qt tells the main Enter key (Key_Return) from the one on the keypad (Key_Enter); both count
// here.
bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The marks, as the legend under the grid says them.
const QString kLegend = QStringLiteral("Yellow, bold: changed here. Pink: cannot be written as it "
                                       "stands.");
const QString kKeptLegend = QStringLiteral(" In italics (blue when not changed here): differs "
                                           "from the untouched copy.");

// Shows changed, marked and untouched-copy-differing cells, and hears Ctrl+Enter in a cell being
// edited.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(TeamGridDialog *dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool marked = !index.data(TeamGrid::ProblemRole).toString().isEmpty();
        const bool changed = index.data(TeamGrid::ChangedRole).toBool();
        const bool differs = index.data(TeamGrid::KeptDiffersRole).toBool();
        if (!marked && !changed && !differs)
            return;
        // Light colours with dark text, whatever the palette: a marked cell pink, a changed one
        // yellow, and bold; one that differs from the untouched copy in italics, on light blue
        // when it shows no other mark. Italics and bold stay apart from the colours, so that each
        // mark shows beside the others.
        option->backgroundBrush = marked    ? QColor(255, 190, 190)
                                  : changed ? QColor(255, 240, 170)
                                            : QColor(205, 225, 255);
        option->palette.setColor(QPalette::Text, Qt::black);
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
        option->font.setBold(marked || changed);
        option->font.setItalic(differs);
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isEnter(key) && key->modifiers().testFlag(Qt::ControlModifier)) {
                // The order matters: the typed text must be in the grid before takeSuggestion()
                // looks at the cell, or the suggestion would be sought for the old value. NoHint
                // keeps the view from moving down, and returning true keeps the base from handling
                // the same Enter as a submit.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_dialog->takeSuggestion();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TeamGridDialog *m_dialog;
};

// A spreadsheet's keys: Enter commits and moves down, Delete puts values back, Ctrl+V and
// Ctrl+C paste and copy text.
class GridView : public QTableView
{
public:
    explicit GridView(TeamGridDialog *dialog) : QTableView(dialog), m_dialog(dialog) {}

    // Brings the current cell into view at once. When rows have just come back, the scroll bars
    // still have the range of the rows before (the view lays them out later), which would hold
    // the view at the top.
    void scrollToCurrent()
    {
        if (!currentIndex().isValid())
            return;
        updateGeometries();
        scrollTo(currentIndex());
    }

protected:
    // The keys with a meaning of their own are taken before QTableView sees them; the rest, arrows
    // and typed characters among them, go on to it. Ctrl+Enter must be tested before plain Enter,
    // since isEnter() is true for both.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Paste)) {
            m_dialog->paste();
        } else if (event->matches(QKeySequence::Copy)) {
            m_dialog->copy();
        } else if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            m_dialog->revertSelected();
        } else if (isEnter(event) && event->modifiers().testFlag(Qt::ControlModifier)) {
            m_dialog->takeSuggestion();
        } else if (isEnter(event)) {
            // From an open editor the key comes here too; closeEditor() moves down then.
            if (state() != EditingState)
                moveDown();
        } else {
            QTableView::keyPressEvent(event);
        }
    }

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // Enter in an editor ends as "submit": as in a spreadsheet, the cell below is next.
        const bool enter = hint == QAbstractItemDelegate::SubmitModelCache;
        // The submit hint is replaced by NoHint so that the base only closes the editor, and the
        // move is made here. Other hints, such as those of Tab, pass through unchanged.
        QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
        if (enter)
            moveDown();
    }

private:
    void moveDown()
    {
        const QModelIndex current = currentIndex();
        const QModelIndex below = current.sibling(current.row() + 1, current.column());
        // In the last row there is no cell below, and the cursor stays where it is.
        if (below.isValid())
            setCurrentIndex(below);
    }

    TeamGridDialog *m_dialog;
};

} // namespace

TeamGridDialog::TeamGridDialog(const QByteArray &unpacked, const QString &unsavedNote, Apply apply,
                               QWidget *parent)
    : QDialog(parent), m_apply(std::move(apply)), m_undo(new QUndoStack(this))
{
    setObjectName(QStringLiteral("teamGridDialog"));
    setWindowTitle(kTitle);
    m_undo->setObjectName(QStringLiteral("gridUndo"));
    m_grid.load(unpacked);
    m_workingCopySize = unpacked.size();
    m_grid.setEditSink(
        [this](const GridEdit &edit) { m_undo->push(new GridCommand(&m_grid, edit)); });
    m_filter.setSourceModel(&m_grid);
    if (!m_confirmDrop) {
        m_confirmDrop = [this](const QString &question) {
            QMessageBox box(QMessageBox::Question, kTitle, question,
                            QMessageBox::Discard | QMessageBox::Cancel, this);
            box.setDefaultButton(QMessageBox::Cancel);
            return box.exec() == QMessageBox::Discard;
        };
    }
    buildControls(unsavedNote);
    buildUndoActions();
    connectControls();

    resize(620, 560);
    placeCursor();
    // The grid takes the keys at once, on the first team's name; Ctrl+F goes to Find.
    m_view->setFocus();
    showNoKeptCopy(QStringLiteral("No untouched copy is being compared."));
    showState();
}

void TeamGridDialog::buildControls(const QString &unsavedNote)
{
    auto *findLabel = new QLabel(QStringLiteral("Find:"), this);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("gridFind"));
    m_find->setAccessibleName(QStringLiteral("Find"));
    m_find->setClearButtonEnabled(true);
    findLabel->setBuddy(m_find);
    m_find->installEventFilter(this);
    m_onlyKeptDiffers = new QCheckBox(QStringLiteral("Only changed teams"), this);
    m_onlyKeptDiffers->setObjectName(QStringLiteral("gridOnlyChanged"));

    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("teamGrid"));
    m_view->setAccessibleName(QStringLiteral("Teams"));
    m_view->setModel(&m_filter);
    m_view->setItemDelegate(new GridDelegate(this));
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(TeamGrid::NameColumn, QHeaderView::Stretch);

    m_legend = new QLabel(this);
    m_legend->setObjectName(QStringLiteral("gridLegend"));
    m_legend->setWordWrap(true);
    m_legend->setTextFormat(Qt::PlainText);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("gridProblem"));
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    m_suggestion = new QPushButton(this);
    m_suggestion->setObjectName(QStringLiteral("gridSuggestion"));
    m_suggestion->setAutoDefault(false);
    m_changes = new QLabel(this);
    m_changes->setObjectName(QStringLiteral("gridChanges"));
    auto *unsaved = new QLabel(unsavedNote, this);
    unsaved->setObjectName(QStringLiteral("gridUnsaved"));
    unsaved->setWordWrap(true);
    unsaved->setTextFormat(Qt::PlainText);
    unsaved->setVisible(!unsavedNote.isEmpty());

    auto *buttons = new QDialogButtonBox(this);
    m_applyButton = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    m_applyButton->setObjectName(QStringLiteral("gridApply"));
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelButton->setObjectName(QStringLiteral("gridCancel"));
    // Enter belongs to the grid (and moves down in it); no button takes it.
    for (QPushButton *button : {m_applyButton, m_cancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find);
    findRow->addWidget(m_onlyKeptDiffers);
    auto *problemRow = new QHBoxLayout;
    problemRow->addWidget(m_problem, 1);
    problemRow->addWidget(m_suggestion);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_legend);
    layout->addLayout(problemRow);
    layout->addWidget(m_changes);
    layout->addWidget(unsaved);
    layout->addWidget(buttons);
    // Shift+Tab from the grid goes back to Find, and Tab from Find into the grid; the box comes
    // after the grid.
    setTabOrder(m_find, m_view);
    setTabOrder(m_view, m_onlyKeptDiffers);
    setTabOrder(m_onlyKeptDiffers, m_suggestion);
    setTabOrder(m_suggestion, m_applyButton);
    setTabOrder(m_applyButton, m_cancelButton);
}

void TeamGridDialog::buildUndoActions()
{
    QAction *undo = m_undo->createUndoAction(this);
    undo->setShortcuts(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this);
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    auto *find = new QAction(QStringLiteral("Find"), this);
    find->setObjectName(QStringLiteral("gridFindAction"));
    find->setShortcuts(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
    });
    for (QAction *action : {undo, redo, find}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
}

void TeamGridDialog::connectControls()
{
    connect(m_find, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter.setFindText(text);
        onRowsShownChanged();
    });
    // Whatever sets the box (a click, Space, assistive technology's toggle()), the rows follow.
    connect(m_onlyKeptDiffers, &QCheckBox::toggled, this, [this](bool only) {
        m_filter.setOnlyKeptDiffers(only);
        onRowsShownChanged();
    });
    connect(&m_grid, &QAbstractItemModel::dataChanged, this, [this] {
        m_refusal.clear();
        showState();
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        m_refusal.clear();
        showState();
    });
    connect(m_suggestion, &QPushButton::clicked, this, &TeamGridDialog::takeSuggestion);
    connect(m_applyButton, &QPushButton::clicked, this, &TeamGridDialog::applyChanges);
    connect(m_cancelButton, &QPushButton::clicked, this, &TeamGridDialog::reject);
}

TeamGridDialog::~TeamGridDialog()
{
    // The commands and the view name the grid and its filter, which go first.
    m_grid.setEditSink({});
    // Members are destroyed before QObject deletes the child widgets, so without this the view
    // would still hold a filter that no longer exists.
    m_view->setModel(nullptr);
    // As a child of the dialog the stack would also outlive the grid its commands point to;
    // deleting it here ends them in time.
    delete m_undo;
    m_undo = nullptr;
}

bool TeamGridDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_find && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
        if (key->key() == Qt::Key_Down || isEnter(key) || tab) {
            enterGrid();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TeamGridDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Opened from a menu, the dialog takes the keys at once, even where no window manager
    // activates it (Wine without one): else the grid would wait for a click.
    activateWindow();
    raise();
}

void TeamGridDialog::enterGrid()
{
    m_view->setFocus(Qt::TabFocusReason);
    // Always on the first team found, in its Name column: what was found is what is typed into
    // next, wherever the cursor was left before, or was moved to as rows went.
    if (m_filter.rowCount() > 0)
        m_view->setCurrentIndex(m_filter.index(0, TeamGrid::NameColumn));
}

void TeamGridDialog::onRowsShownChanged()
{
    placeCursor();
    // The rows above the current one may have come back: the cell where the next key or paste
    // goes stays in view.
    static_cast<GridView *>(m_view)->scrollToCurrent();
    showState();
}

// Only a missing cursor is set, so typing in Find does not move one whose row is still shown.
// NoUpdate places it without selecting the cell, so copy() still finds nothing to copy.
void TeamGridDialog::placeCursor()
{
    // Tab from Find lands here; left to the view, it would land on the team's index, which
    // cannot be typed into.
    if (!m_view->currentIndex().isValid() && m_filter.rowCount() > 0)
        m_view->selectionModel()->setCurrentIndex(m_filter.index(0, TeamGrid::NameColumn),
                                                  QItemSelectionModel::NoUpdate);
}

// The cursor's cell in the grid's own rows, where the row is the team number. The index may be
// invalid, and callers check that before using it.
QModelIndex TeamGridDialog::currentSource() const
{
    return m_filter.mapToSource(m_view->currentIndex());
}

void TeamGridDialog::paste()
{
    // From the selection's top left, as copy reads the selection (Shift+Down leaves the current
    // cell at its bottom); the current cell when nothing is selected.
    int row = m_view->currentIndex().row();
    int column = m_view->currentIndex().column();
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) {
        row = m_filter.rowCount();
        column = TeamGrid::ColumnCount;
        for (const QModelIndex &index : selected) {
            row = std::min(row, index.row());
            column = std::min(column, index.column());
        }
    }
    if (row < 0 || column < 0) {
        m_refusal = QStringLiteral("Nothing was pasted: choose the cell where the block begins.");
        showState();
        return;
    }
    GridEdit edit;
    QString why;
    if (!m_grid.pasteEdit(QApplication::clipboard()->text(), m_filter.shownTeams(row), column,
                          &edit, &why)) {
        m_refusal = why;
        showState();
        return;
    }
    m_grid.submitEdit(edit);
}

// The set drops repeated rows and sorts them as shown. With rows 2 to 4 and columns 1 and 2
// selected, it ends as {2, 3, 4} with first 1 and last 2. The rows are then mapped to teams, while
// the columns are used as they are: the filter must keep the grid's columns.
void TeamGridDialog::copy()
{
    std::set<int> rows;
    int first = TeamGrid::ColumnCount;
    int last = -1;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes()) {
        rows.insert(index.row());
        first = std::min(first, index.column());
        last = std::max(last, index.column());
    }
    // With nothing selected the clipboard keeps what it had.
    if (rows.empty())
        return;
    QList<int> teams;
    for (const int row : rows)
        teams.append(m_filter.mapToSource(m_filter.index(row, 0)).row());
    QApplication::clipboard()->setText(m_grid.copyText(teams, first, last));
}

// All selected cells go into one edit, so one Undo brings their values back together.
void TeamGridDialog::revertSelected()
{
    QList<std::pair<int, int>> cells;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes()) {
        const QModelIndex source = m_filter.mapToSource(index);
        cells.append({source.row(), source.column()});
    }
    m_grid.submitEdit(m_grid.revertEdit(cells));
}

// The current cell's suggestion goes first; without one, the first marked cell is used, so the
// keys work from anywhere in the grid. A negative team means that no cell is marked.
void TeamGridDialog::takeSuggestion()
{
    QModelIndex source = currentSource();
    if (!source.isValid() || m_grid.suggestion(source.row(), source.column()).isEmpty()) {
        const auto [team, column] = m_grid.firstMarked();
        if (team < 0)
            return;
        source = m_grid.index(team, column);
    }
    m_grid.submitEdit(m_grid.suggestionEdit(source.row(), source.column()));
}

void TeamGridDialog::applyChanges()
{
    if (m_saving || m_grid.markedCount() > 0 || m_grid.changeCount() == 0)
        return;
    // The grid is closed only once the game file holds its edits (saveEnded()).
    showSaving(true);
    if (!m_apply(m_grid.rows()))
        showSaving(false);
}

void TeamGridDialog::saveEnded(bool replaced, const QString &why)
{
    showSaving(false);
    if (replaced) {
        accept();
        return;
    }
    m_refusal = why;
    showState();
}

void TeamGridDialog::showSaving(bool saving)
{
    m_saving = saving;
    for (QWidget *control : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        control->setEnabled(!saving);
    // Undo and redo too; those that were on come back on.
    if (saving) {
        for (QAction *action : actions()) {
            if (action->isEnabled()) {
                action->setEnabled(false);
                m_actionsOff.append(action);
            }
        }
    } else {
        for (QAction *action : std::as_const(m_actionsOff))
            action->setEnabled(true);
        m_actionsOff.clear();
        m_view->setFocus(Qt::OtherFocusReason);
    }
    m_changes->setText(saving ? QStringLiteral("Saving...") : m_grid.changeSummary());
    showState();
}

void TeamGridDialog::reject()
{
    if (m_saving)
        return;
    if (m_grid.changeCount() > 0 &&
        !m_confirmDrop(QStringLiteral("Drop the %1 made here? None of them has been written "
                                      "to the game file.")
                           .arg(m_grid.changeSummary().replace(QStringLiteral(" in "),
                                                               QStringLiteral(" to ")))))
        return;
    QDialog::reject();
}

void TeamGridDialog::readKeptCopy(const QString &keptCopy, const QString &gameFile,
                                  const QString &toolPath)
{
    m_keptCopy = keptCopy;
    m_gameFile = gameFile;
    if (keptCopy.isEmpty()) {
        showNoKeptCopy(QStringLiteral("No untouched copy of %1 is kept yet, so no cell is compared "
                                      "with one: it is kept before the game file is first "
                                      "changed.")
                           .arg(shownPath(gameFile)));
        return;
    }
    team_source::Source source;
    QString error;
    if (!team_source::readSource(keptCopy, &source, &error, team_source::NamedAs::Base)) {
        onKeptCopyRead(false, QByteArray(), error);
        return;
    }
    m_keptReader = std::make_unique<GameFileTeamsReader>(toolPath);
    // Read behind the grid, which the user is typing into: the tool's window stays out of the way.
    m_keptReader->setToolWindow(ToolWindow::Minimized);
    connect(m_keptReader.get(), &GameFileTeamsReader::finished, this,
            &TeamGridDialog::onKeptCopyRead);
    if (!m_keptReader->start(source, &error)) {
        onKeptCopyRead(false, QByteArray(), error);
        return;
    }
    showNoKeptCopy(QStringLiteral("Reading the untouched copy %1...").arg(shownPath(keptCopy)));
}

void TeamGridDialog::onKeptCopyRead(bool ok, const QByteArray &unpacked, const QString &error)
{
    QString why = error;
    if (ok && team_source::checkHoldsTeams(m_keptCopy, unpacked, m_workingCopySize, m_gameFile,
                                           &why, team_source::NamedAs::Base)) {
        m_grid.setKeptCopy(unpacked);
        m_onlyKeptDiffers->setEnabled(true);
        m_onlyKeptDiffers->setToolTip(
            QStringLiteral("Shows only the teams with a cell that differs from the untouched copy "
                           "%1 (in italics).")
                .arg(shownPath(m_keptCopy)));
        showLegend();
        return;
    }
    showNoKeptCopy(QStringLiteral("The untouched copy could not be read, so no cell is compared "
                                  "with it. %1")
                       .arg(why));
}

void TeamGridDialog::showNoKeptCopy(const QString &why)
{
    m_onlyKeptDiffers->setChecked(false);
    m_onlyKeptDiffers->setEnabled(false);
    m_onlyKeptDiffers->setToolTip(why);
    showLegend();
}

void TeamGridDialog::showLegend()
{
    const QString legend = m_grid.hasKeptCopy() ? kLegend + kKeptLegend : kLegend;
    m_legend->setText(legend);
    m_view->setAccessibleDescription(legend);
}

void TeamGridDialog::showState()
{
    const int marked = m_grid.markedCount();
    m_applyButton->setEnabled(!m_saving && marked == 0 && m_grid.changeCount() > 0);
    if (m_saving)
        return;
    m_changes->setText(marked == 0
                           ? m_grid.changeSummary()
                           : QStringLiteral("%1; %2 to correct before Apply")
                                 .arg(m_grid.changeSummary(),
                                      marked == 1 ? QStringLiteral("1 marked cell")
                                                  : QStringLiteral("%1 marked cells").arg(marked)));

    // The line under the grid: a refused paste, else the current cell's reason, else the first
    // marked cell's.
    QString line = m_refusal;
    QString suggestion;
    if (line.isEmpty()) {
        QModelIndex cell = currentSource();
        if (!cell.isValid() || m_grid.problem(cell.row(), cell.column()).isEmpty()) {
            const auto [team, column] = m_grid.firstMarked();
            cell = team < 0 ? QModelIndex() : m_grid.index(team, column);
        }
        if (cell.isValid() && !m_grid.problem(cell.row(), cell.column()).isEmpty()) {
            line = QStringLiteral("Team %1, %2: %3")
                       .arg(QString::number(cell.row()),
                            m_grid.headerData(cell.column(), Qt::Horizontal).toString().toLower(),
                            m_grid.problem(cell.row(), cell.column()));
            suggestion = m_grid.suggestion(cell.row(), cell.column());
        }
    }
    m_problem->setText(line);
    m_problem->setVisible(!line.isEmpty());
    m_suggestion->setText(QStringLiteral("Use \"%1\" (Ctrl+Enter)").arg(suggestion));
    m_suggestion->setVisible(!suggestion.isEmpty());
}

} // namespace zelmor
