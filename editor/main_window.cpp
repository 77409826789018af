#include "main_window.h"

#include "shown_path.h"
#include "shown_text.h"
#include "team_data_layout.h"
#include "ui_main_window.h"
#include "window/chooser_accessibility.h"
#include "window/font_fit.h"
#include "window/table_drops.h"
#include "window/warning_box.h"
#include "window/window_status_bar.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

namespace zelmor {

namespace {

constexpr int kClientWidth = 10515 / 15;
constexpr int kClientHeight = 8565 / 15;

const QString kWorking = QStringLiteral("Working...");
// The File menu has one item; the team list's context menu is where the grid, Import and Export
// are, and only these words say so.
const QString kListMenuHint =
    QStringLiteral("Right-click the list to edit all teams, import or export.");

} // namespace

QList<MainWindow::CaptionRoom> MainWindow::captionRooms()
{
    // The captions in front of the name boxes end where the boxes begin.
    return {{QStringLiteral("Team Name:"), (5685 - 4710) / 15},
            {QStringLiteral("Short:"), (5685 - 4800) / 15},
            {QStringLiteral("Default slot:"), 1350 / 15},
            {QStringLiteral("New slot:"), 1350 / 15},
            {kBannerNumber + QStringLiteral("324"), 2010 / 15},
            {QStringLiteral("RELINK"), 1005 / 15 - 8},
            {QStringLiteral("SAVE"), 1575 / 15 - 8}};
}

MainWindow::MainWindow(const QString &toolPath, WorkingCopy::FilePicker pickGameFile,
                       Reporter report, TeamFilePicker pickTeamFile,
                       ImportConfirmation confirmImport, QWidget *parent)
    : QMainWindow(parent), m_toolPath(toolPath), m_copy(m_table, toolPath),
      m_pickGameFile(std::move(pickGameFile)), m_report(std::move(report)),
      m_ui(std::make_unique<Ui::MainWindow>())
{
    // The form holds every control's name, place and text. Some of its settings have reasons it
    // cannot say: the name box takes 64 characters (a longer name would run into the short name
    // and the next team's record); the tab strip has no scroll buttons (they would take a focus
    // stop of their own); the menu bar is not native (a global menu would take it out of the
    // window, and the places assume it on top); the chooser inserts nothing (it must keep exactly
    // one entry per team); captions are plain text (no "&" becomes an access key); the default
    // slot is read-only (it shows the team's slot, which only RELINK changes: typed into, it
    // would look changed and be ignored by SAVE).
    installChooserAccessibility(MainWindow::staticMetaObject);
    m_ui->setupUi(this);
    // The form cannot measure: the font is fitted to the captions' rooms at run time.
    setFont(fittingFont(font(), captionRooms()));

    if (!m_pickGameFile) {
        m_pickGameFile = [this](const OpenDialogRequest &request) {
            return pickGameFileWithDialog(this, request);
        };
    }
    if (!m_report)
        m_report = [this](const QString &message) { showWarning(this, message); };
    m_edits = std::make_unique<TeamEditsSession>(
        m_copy, m_table, toolPath, this, [this](const QString &message) { this->report(message); },
        [this](const QString &pattern, const QString &name) { showStatus(pattern, name); },
        std::move(pickTeamFile), std::move(confirmImport));

    m_client = m_ui->client;
    m_list = m_ui->List1;
    m_name = m_ui->nazivtima;
    m_shortName = m_ui->nazivtima_skraceno;
    m_defaultSlot = m_ui->banner_default;
    m_chooser = m_ui->banner_novo;
    m_bannerNumber = m_ui->brojbannera;
    m_slotLabel = m_ui->labelslot;
    m_relink = m_ui->cmdbanner;
    m_save = m_ui->Command7;
    m_progress = m_ui->puni;
    m_message = m_ui->statusMessage;
    m_open = m_ui->mnuOpen;

    buildChooserEdit();
    buildStatusBar();
    buildTableMenu();
    // A table dropped anywhere on the window is imported, a game file opened: made once every
    // control exists.
    m_tableDrops = new TableDrops(this);
    connectControls();
    updateEnabled();

    // The menu bar's height comes from the font, so the form cannot give the window's size.
    // Nothing moves with the window: smaller, it would cut SAVE off and lay the credits over
    // the list.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    setMinimumSize(size());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildChooserEdit()
{
    // The chooser's line edit is made here, not by the form, so that this window hears of an
    // ending edit before the combo box does (see m_chooserEditingFinishing).
    auto *chooserEdit = new QLineEdit(m_chooser);
    connect(chooserEdit, &QLineEdit::editingFinished, this,
            [this] { m_chooserEditingFinishing = true; });
    m_chooser->setLineEdit(chooserEdit);
    connect(chooserEdit, &QLineEdit::editingFinished, this,
            [this] { m_chooserEditingFinishing = false; });
    // Completing typed text would pick entries; a new line edit gets a completer by default.
    m_chooser->setCompleter(nullptr);
    // The focus lands in the line edit: a screen reader names it as it names the chooser.
    chooserEdit->setAccessibleName(m_chooser->accessibleName());
}

void MainWindow::buildStatusBar()
{
    new WindowStatusBar(m_client);
    // The progress bar and the message lie over the status bar's panels.
    m_progress->raise();
    m_message->raise();
}

void MainWindow::buildTableMenu()
{
    m_tableMenu = new QMenu(this);
    m_tableMenu->setObjectName(QStringLiteral("teamTableMenu"));
    m_importTeams = m_tableMenu->addAction(QStringLiteral("Import Teams..."));
    m_importTeams->setObjectName(QStringLiteral("mnuImportTeams"));
    m_exportTeams = m_tableMenu->addAction(QStringLiteral("Export Teams..."));
    m_exportTeams->setObjectName(QStringLiteral("mnuExportTeams"));
    m_editTeams = m_tableMenu->addAction(QStringLiteral("Edit Teams..."));
    m_editTeams->setObjectName(QStringLiteral("mnuEditTeams"));
    m_exportChanges = new QAction(QStringLiteral("Export Only What Changed Since the Untouched "
                                                 "Copy..."),
                                  m_tableMenu);
    m_exportChanges->setObjectName(QStringLiteral("mnuExportChanges"));
    m_tableMenu->insertAction(m_editTeams, m_exportChanges);
    m_restoreTeams = m_tableMenu->addAction(QStringLiteral("Restore Teams..."));
    m_restoreTeams->setObjectName(QStringLiteral("mnuRestoreTeams"));
    // A disabled entry says why in its tool tip.
    m_tableMenu->setToolTipsVisible(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The Menu key and Shift+F10 are heard on the list itself: not every platform turns them
    // into a context menu event.
    m_list->installEventFilter(this);
}

void MainWindow::showTableMenu(const QPoint &globalPos)
{
    // A context menu key may arrive as a key press and as a context menu event.
    if (!m_tableMenu->isVisible())
        m_tableMenu->popup(globalPos);
}

QPoint MainWindow::keyboardMenuPosition() const
{
    QRect place = m_list->currentItem() ? m_list->visualItemRect(m_list->currentItem()) : QRect();
    if (!place.intersects(m_list->viewport()->rect()))
        place = QRect(0, 0, m_list->viewport()->width(), 0);
    return m_list->viewport()->mapToGlobal(QPoint(place.left() + place.height(), place.bottom()));
}

void MainWindow::connectControls()
{
    connect(m_open, &QAction::triggered, this, [this] { openGameFile(); });
    connect(m_list, &QListWidget::currentRowChanged, this, &MainWindow::onTeamRowChanged);
    connect(m_chooser, &QComboBox::activated, this, &MainWindow::onChooserActivated);
    connect(m_chooser->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::onChooserTextEdited);
    connect(m_save, &QPushButton::clicked, this, &MainWindow::onSave);
    connect(m_relink, &QPushButton::clicked, this, &MainWindow::onRelink);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showTableMenu(m_list->viewport()->mapToGlobal(pos)); });
    connect(m_importTeams, &QAction::triggered, this, [this] { m_edits->importTeams(); });
    connect(m_exportTeams, &QAction::triggered, this, &MainWindow::exportTeams);
    connect(m_editTeams, &QAction::triggered, this, &MainWindow::editTeams);
    connect(m_exportChanges, &QAction::triggered, this, &MainWindow::exportChanges);
    connect(m_restoreTeams, &QAction::triggered, this, &MainWindow::restoreTeams);
    connect(m_tableDrops, &TableDrops::importDropped, this,
            qOverload<const QString &>(&MainWindow::importTeams));
    connect(m_tableDrops, &TableDrops::gameFileDropped, this,
            qOverload<const QString &>(&MainWindow::openGameFile));
    connect(m_tableDrops, &TableDrops::refused, this, &MainWindow::report);
    connect(m_edits.get(), &TeamEditsSession::readingChanged, this, &MainWindow::showWorking);
    connect(m_edits.get(), &TeamEditsSession::stateChanged, this, &MainWindow::updateEnabled);

    connect(&m_copy, &WorkingCopy::loaded, this, &MainWindow::showLoadedTable);
    connect(&m_copy, &WorkingCopy::copiedBack, this, &MainWindow::onCopiedBack);
    connect(&m_copy, &WorkingCopy::failed, this, &MainWindow::onFailed);
    connect(&m_copy, &WorkingCopy::leftOver, this, &MainWindow::report);
    connect(&m_copy, &WorkingCopy::busyChanged, this, &MainWindow::showWorking);
}

void MainWindow::openGameFile()
{
    openPickedFile([this](const OpenDialogRequest &request) {
        const QString picked = m_pickGameFile(request);
        // The dialog is gone; the window gets the keyboard back.
        activateWindow();
        return picked;
    });
}

void MainWindow::openGameFile(const QString &path)
{
    openPickedFile([path](const OpenDialogRequest &) { return path; });
}

void MainWindow::openPickedFile(const WorkingCopy::FilePicker &pick)
{
    if (m_edits->refuseWhileReading(QStringLiteral("open a game file")))
        return;
    QString error;
    // A refused open leaves the file open before, and the lists showing its teams, as they were.
    if (!m_copy.open(pick, &error))
        report(error);
    updateEnabled();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Unsaved edits are dropped without asking; the working copy goes with the window, and so
    // does the private copy of a game file whose teams are being read (nothing is waited for:
    // it is only read).
    QString error;
    if (!m_edits->abandon(&error))
        report(error);
    if (!m_copy.cleanUp(&error))
        report(error);
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            showTableMenu(keyboardMenuPosition());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showLoadedTable()
{
    const QSignalBlocker listBlocker(m_list);
    const QSignalBlocker chooserBlocker(m_chooser);
    m_list->clear();
    m_chooser->clear();
    // The fields show what the working copy holds now, relinks included.
    m_pendingSlots.clear();
    if (m_table.isLoaded()) {
        m_progress->setMaximum(m_table.count());
        // A row as high as the font cuts off the accents of capitals such as "\u00C9".
        const QFontMetrics metrics(m_list->font());
        const int rowHeight = metrics.height() + 4;
        for (int team = 0; team < m_table.count(); ++team) {
            const QString &name = m_table.entry(team).name;
            auto *item = new QListWidgetItem(name, m_list);
            item->setSizeHint(QSize(metrics.horizontalAdvance(name) + 8, rowHeight));
            m_progress->setValue(team + 1);
        }
        m_chooser->addItems(m_table.slotTexts());
    }
    m_list->setToolTip(m_table.isLoaded() ? kListMenuHint : QString());
    // After an open, not after a Save's reload, whose own message stands.
    if (m_table.isLoaded() && m_message->toolTip() == kWorking)
        // Short enough for the message's room with the fonts of Windows too.
        showStatus(QStringLiteral("%1. Right-click the list to edit all, import or export.")
                       .arg(counted(m_table.count(), QStringLiteral("team"))));
    showSelection();
    m_progress->setValue(0);
    updateEnabled();
}

void MainWindow::showSelection()
{
    {
        const QSignalBlocker listBlocker(m_list);
        const QSignalBlocker chooserBlocker(m_chooser);
        m_list->setCurrentRow(m_table.selectedTeam());
        m_chooserReported = m_table.chooserEntry();
        m_chooser->setCurrentIndex(m_chooserReported);
        // Setting the index it already has would leave a typed text in place.
        m_chooser->setEditText(m_chooserReported >= 0 ? m_chooser->itemText(m_chooserReported)
                                                      : QString());
    }
    const DetailFields &fields = m_table.fields();
    m_name->setText(fields.nazivtima);
    m_shortName->setText(fields.nazivtimaSkraceno);
    m_defaultSlot->setText(fields.bannerDefault);
    // A name longer than the box takes is shown cut: only what differs from this was typed.
    m_shownName = m_name->text();
    m_shownShortName = m_shortName->text();
    showSlotLabels();
}

MainWindow::Typed MainWindow::typedText() const
{
    const bool name = m_name->text() != m_shownName;
    const bool shortName = m_shortName->text() != m_shownShortName;
    if (name && shortName)
        return Typed::Both;
    if (name)
        return Typed::Name;
    return shortName ? Typed::ShortName : Typed::None;
}

void MainWindow::tellAboutSelection(Typed dropped, int from)
{
    // A drop is said until another message takes its place; a pending slot only while its team
    // is shown.
    const bool noteShown = !m_selectionNote.isEmpty() && m_message->toolTip() == m_selectionNote;
    if (dropped != Typed::None) {
        m_dropped = dropped;
        m_droppedFrom = from;
    } else if (!noteShown) {
        m_dropped = Typed::None;
    }
    const int team = m_table.selectedTeam();
    const auto pending = m_pendingSlots.constFind(team);
    const bool slotPending = pending != m_pendingSlots.constEnd();
    // The team whose typing was dropped is named as the list shows it.
    const QString droppedName = m_dropped != Typed::None && layout::isTeamIndex(m_droppedFrom) &&
                                        m_droppedFrom < m_table.count()
                                    ? m_table.entry(m_droppedFrom).name
                                    : QString();
    const QString note = edits::selectionNote(m_dropped, team, slotPending ? int(*pending) : -1);
    if (note.isEmpty()) {
        if (noteShown)
            showStatus(QString());
        m_selectionNote.clear();
        return;
    }
    if (m_dropped != Typed::None)
        showStatus(note, droppedName);
    else
        showStatus(note);
    m_selectionNote = m_message->toolTip();
}

void MainWindow::showSlotLabels()
{
    m_slotLabel->setText(m_table.fields().labelslot);
    m_bannerNumber->setText(m_table.fields().brojbannera);
}

void MainWindow::updateEnabled()
{
    const bool reading = m_edits->isReadingSource();
    const bool editable = m_copy.hasLoadedFile() && !reading;
    m_save->setEnabled(editable);
    m_relink->setEnabled(editable);
    m_importTeams->setEnabled(editable);
    m_exportTeams->setEnabled(editable);
    m_editTeams->setEnabled(editable);
    m_edits->showKeptCopyActions(editable, m_exportChanges, m_restoreTeams);
    m_open->setEnabled(!m_copy.isBusy() && !reading);
    // What the import will compare against must stay as it is until its preview.
    for (QWidget *control :
         {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_name),
          static_cast<QWidget *>(m_shortName), static_cast<QWidget *>(m_chooser)})
        control->setEnabled(!reading);
}

void MainWindow::onTeamRowChanged(int row)
{
    if (row < 0)
        return;
    // The selection drops what was typed; the status line says so.
    const int from = m_table.selectedTeam();
    const Typed typed = from >= 0 && from != row ? typedText() : Typed::None;
    m_table.selectTeam(row);
    showSelection();
    tellAboutSelection(typed, from);
}

void MainWindow::onChooserActivated(int entry)
{
    if (m_chooserEditingFinishing || entry < 0)
        return;
    m_chooserReported = entry;
    {
        // Picking the entry that was already current must still replace a typed text.
        const QSignalBlocker blocker(m_chooser);
        m_chooser->setEditText(m_chooser->itemText(entry));
    }
    m_table.chooseEntry(entry);
    showSlotLabels();
}

void MainWindow::onChooserTextEdited()
{
    m_chooserReported = -1;
    m_table.editChooserText(m_chooserReported);
    showSlotLabels();
}

void MainWindow::onSave()
{
    if (m_edits->refuseWhileReading(QStringLiteral("save")))
        return;
    QString error;
    if (edits::save(m_copy, m_table, m_name->text(), m_shortName->text(), &error)) {
        m_savingTeam = m_table.selectedTeam();
        m_savingName = m_name->text();
        // The whole working copy goes in: RELINKs of other teams not yet saved go with it.
        m_savingSlots = m_pendingSlots;
        m_savingSlots.remove(m_savingTeam);
    } else {
        report(error);
        focusRefusedField(false);
    }
    updateEnabled();
}

void MainWindow::onRelink()
{
    if (m_edits->refuseWhileReading(QStringLiteral("relink")))
        return;
    QString error;
    quint8 slot = 0;
    if (!edits::relink(m_copy, m_table, m_chooser->currentText(), &slot, &error)) {
        report(error);
        focusRefusedField(true);
        return;
    }
    // The fields keep the slot of the last load: the window remembers what it does not show.
    const int team = m_table.selectedTeam();
    if (slot == m_table.entry(team).slot)
        m_pendingSlots.remove(team);
    else
        m_pendingSlots.insert(team, slot);
    // The slot goes in now; the name stays a place-holder for showStatus() to shorten.
    showStatus(keepingName(QStringLiteral("%1 now has banner slot %2; SAVE writes it into the "
                                          "game file."),
                           NameAt::First, QString::number(slot)),
               m_table.entry(m_table.selectedTeam()).name);
}

void MainWindow::importTeams()
{
    m_edits->importTeams();
}

void MainWindow::importTeams(const QString &sourceFile)
{
    m_edits->importTeams(sourceFile);
}

void MainWindow::showWorking(bool working)
{
    if (working)
        showStatus(kWorking);
    else if (m_message->toolTip() == kWorking)
        showStatus(QString());
    updateEnabled();
}

void MainWindow::exportTeams()
{
    m_edits->exportTeams();
}

void MainWindow::editTeams()
{
    m_edits->editTeams();
}

void MainWindow::exportChanges()
{
    m_edits->exportChanges();
}

void MainWindow::restoreTeams()
{
    m_edits->restoreTeams();
}

void MainWindow::tellKeepWarning(const QString &warning)
{
    // Not report(): that would clear the status line's word on the Save.
    if (!warning.isEmpty())
        m_report(warning);
}

void MainWindow::onCopiedBack()
{
    // Whichever Save replaced the game file (SAVE, an import, the grid), the change went on: only
    // the untouched copy it could not keep first is told.
    tellKeepWarning(m_copy.keepWarning());
    if (m_edits->tellCopiedBack())
        return;
    const QString gameFile = QFileInfo(m_copy.fileName()).fileName();
    // The name as written, which the list shows once the reload is done.
    const QString saved = QStringLiteral("Saved team %1").arg(m_savingTeam);
    const QString carried = edits::carriedSlotsNote(m_savingSlots);
    m_savingSlots.clear();
    if (!carried.isEmpty()) {
        // What else went into the game file is news; its name, which the user chose, gives way.
        if (m_savingName.isEmpty())
            showStatus(saved + carried);
        else
            showStatus(saved + QStringLiteral(", %1") + carried, m_savingName);
        return;
    }
    if (m_savingName.isEmpty())
        showStatus(saved + QStringLiteral(": %1 was replaced."), gameFile);
    else
        showStatus(saved + QStringLiteral(", %1: %2 was replaced."),
                   QStringList{m_savingName, gameFile});
}

void MainWindow::onFailed(const QString &message)
{
    // A failed load empties the table (a failed open of another file does not); the lists must
    // not keep offering teams that are gone.
    if (!m_table.isLoaded())
        showLoadedTable();
    report(m_edits->failureMessage(message));
    updateEnabled();
}

void MainWindow::report(const QString &message)
{
    showStatus(QString());
    m_report(message);
}

void MainWindow::focusRefusedField(bool relink)
{
    // Only a refusal of a value the user typed: a busy tool or a missing file is no field's.
    QWidget *field = nullptr;
    if (relink) {
        quint8 slot = 0;
        QString why;
        if (!edits::readSlotNumber(m_chooser->currentText(), &slot, &why))
            field = m_chooser;
    } else if (!layout::textProblems(m_name->text(), layout::TextField::Name).isEmpty()) {
        field = m_name;
    } else if (!layout::textProblems(m_shortName->text(), layout::TextField::ShortName).isEmpty()) {
        field = m_shortName;
    }
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showStatus(const QString &pattern, const QString &name)
{
    showStatusMessage(m_message, pattern, name);
}

void MainWindow::showStatus(const QString &pattern, const QStringList &names)
{
    showStatusMessage(m_message, pattern, names);
}

} // namespace zelmor
