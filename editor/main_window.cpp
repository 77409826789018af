#include "main_window.h"

#include "application.h"
#include "edits.h"
#include "import_preview_dialog.h"
#include "shown_text.h"
#include "ui_main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>

namespace zelmor {

namespace {

constexpr int kClientWidth = 10515 / 15;
constexpr int kClientHeight = 8565 / 15;
constexpr int kStatusBarHeight = 375 / 15;
constexpr int kStatusPanelWidth = 1440 / 15;
// The places were made for a small dialog font. Starting from this size, the window's font is
// made smaller until every caption fits the room it has.
constexpr qreal kLargestPointSize = 8;
constexpr qreal kSmallestPointSize = 6;

const QString kWorking = QStringLiteral("Working...");
// A warning longer than this (a table with many bad rows) shows its first lines and keeps the
// whole text behind "Show Details...", so that the box stays on the screen.
constexpr int kWarningLines = 12;

void showWarning(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("ZelmorEdit"), QString(), QMessageBox::Ok,
                    parent);
    // Messages quote names and cells from files other people made: never rich text.
    box.setTextFormat(Qt::PlainText);
    const QStringList lines = message.split(QLatin1Char('\n'));
    if (lines.size() > kWarningLines) {
        box.setText(lines.mid(0, kWarningLines).join(QLatin1Char('\n')) +
                    QStringLiteral("\n... %1 not shown here: see Show Details.")
                        .arg(counted(lines.size() - kWarningLines, QStringLiteral("line"))));
        box.setDetailedText(message);
    } else {
        box.setText(message);
    }
    box.exec();
}

// The local files of a drag whose name ends in ".csv"; empty when it carries none.
QStringList draggedTables(const QMimeData *data)
{
    QStringList tables;
    if (!data || !data->hasUrls())
        return tables;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() &&
            url.toLocalFile().endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            tables.append(url.toLocalFile());
    }
    return tables;
}

bool isDragEvent(const QEvent *event)
{
    return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
           event->type() == QEvent::Drop;
}

// A status bar that draws its own panel and nothing around its widgets: the panels lie under
// `puni`, and the frame some styles draw around each widget of a status bar would stick out
// around it. (A style sheet would do the same, but costs a style of its own at every start.)
class PanelOnlyStatusBar : public QStatusBar
{
public:
    using QStatusBar::QStatusBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    }
};

// What a screen reader is told of a combo box in this window. Qt's own interface names an
// editable combo box by the text it shows on Linux (leaving its caption to a relation), so a
// reader that lands on the chooser would read a slot number, or nothing, instead of what the
// chooser is for. This one names it by its accessible name and gives the text as its value; its
// children (the list, the text part) and its actions are those of Qt's.
class NamedComboBoxInterface : public QAccessibleWidget
{
public:
    explicit NamedComboBoxInterface(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QLineEdit *edit = box()->lineEdit();
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

// Asked when a combo box's interface is first wanted, which may be before the form has named it:
// so it answers for every combo box of this window, whatever its name.
QAccessibleInterface *comboBoxInterface(const QString &className, QObject *object)
{
    auto *box = qobject_cast<QComboBox *>(object);
    if (className != QLatin1String("QComboBox") || !box ||
        !qobject_cast<MainWindow *>(box->window()))
        return nullptr;
    return new NamedComboBoxInterface(box);
}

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

QFont MainWindow::fittingFont(QFont font)
{
    for (qreal size = kLargestPointSize; size >= kSmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        bool fits = true;
        for (const CaptionRoom &room : captionRooms())
            fits = fits && metrics.horizontalAdvance(room.caption) <= room.width;
        if (fits)
            break;
    }
    return font;
}

MainWindow::MainWindow(const QString &toolPath, WorkingCopy::FilePicker pick, Reporter report,
                       TableFilePicker pickTable, ImportConfirmation confirmImport, QWidget *parent)
    : QMainWindow(parent), m_copy(m_table, toolPath), m_pick(std::move(pick)),
      m_report(std::move(report)), m_pickTable(std::move(pickTable)),
      m_confirmImport(std::move(confirmImport)), m_ui(std::make_unique<Ui::MainWindow>())
{
    // The form holds every control's name, place and text. Some of its settings have reasons it
    // cannot say: the name box takes 64 characters (a longer name would run into the short name
    // and the next team's record); the tab strip has no scroll buttons (they would take a focus
    // stop of their own); the menu bar is not native (a global menu would take it out of the
    // window, and the places assume it on top); the chooser inserts nothing (it must keep exactly
    // one entry per team); captions are plain text (no "&" becomes an access key).
    QAccessible::installFactory(comboBoxInterface);
    m_ui->setupUi(this);
    // The form cannot measure: the font is fitted to the captions' rooms at run time.
    setFont(fittingFont(font()));

    if (!m_pick)
        m_pick = [this](const OpenDialogRequest &request) { return pickWithDialog(request); };
    if (!m_report)
        m_report = [this](const QString &message) { showWarning(this, message); };
    if (!m_pickTable) {
        m_pickTable = [this](const team_import::TableFileRequest &request) {
            return pickTableWithDialog(request);
        };
    }
    if (!m_confirmImport) {
        m_confirmImport = [this](const team_import::ImportPlan &plan) {
            ImportPreviewDialog preview(plan, this);
            return preview.exec() == QDialog::Accepted;
        };
    }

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
    wire();
    updateEnabled();

    // The menu bar's height comes from the font, so the form cannot give the window's size.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    m_client->installEventFilter(this);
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
    // Docked to the client area's bottom by hand (placeStatusBar), under `puni`: the form places
    // nothing relative to the window's bottom edge.
    m_statusBar = new PanelOnlyStatusBar(m_client);
    m_statusBar->setObjectName(QStringLiteral("statusbar"));
    m_statusBar->setSizeGripEnabled(false);
    for (const QString &credit : {QStringLiteral("ZelmorEdit ") + programVersion(),
                                  QStringLiteral("Team editor"), QStringLiteral("PES 2009")}) {
        auto *panel = new QLabel(credit, m_statusBar);
        panel->setTextFormat(Qt::PlainText);
        panel->setFixedWidth(kStatusPanelWidth);
        // Centred, the text stays inside `puni`; the first panel starts left of it.
        panel->setAlignment(Qt::AlignCenter);
        m_statusBar->addWidget(panel);
    }
    placeStatusBar();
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
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The Menu key and Shift+F10 are heard on the list itself: not every platform turns them
    // into a context menu event.
    m_list->installEventFilter(this);

    // A table dropped anywhere on the window is imported, over a text box too, which would
    // otherwise take the file's name as text.
    setAcceptDrops(true);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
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

void MainWindow::placeStatusBar()
{
    m_statusBar->setGeometry(0, m_client->height() - kStatusBarHeight, m_client->width(),
                             kStatusBarHeight);
}

void MainWindow::wire()
{
    connect(m_open, &QAction::triggered, this, [this] { openGameFile(); });
    connect(m_list, &QListWidget::currentRowChanged, this, &MainWindow::onTeamRowChanged);
    connect(m_chooser, &QComboBox::activated, this, &MainWindow::onChooserActivated);
    connect(m_chooser->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::onChooserTextEdited);
    connect(m_save, &QPushButton::clicked, this, &MainWindow::onSave);
    connect(m_relink, &QPushButton::clicked, this, &MainWindow::onRelink);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showTableMenu(m_list->viewport()->mapToGlobal(pos)); });
    connect(m_importTeams, &QAction::triggered, this, [this] { importTeams(); });
    connect(m_exportTeams, &QAction::triggered, this, &MainWindow::exportTeams);

    connect(&m_copy, &WorkingCopy::loaded, this, &MainWindow::showLoadedTable);
    connect(&m_copy, &WorkingCopy::copiedBack, this, &MainWindow::onCopiedBack);
    connect(&m_copy, &WorkingCopy::failed, this, &MainWindow::onFailed);
    connect(&m_copy, &WorkingCopy::leftOver, this, &MainWindow::report);
    connect(&m_copy, &WorkingCopy::busyChanged, this, [this](bool busy) {
        if (busy)
            say(kWorking);
        else if (m_message->toolTip() == kWorking)
            say(QString());
        updateEnabled();
    });
}

void MainWindow::openGameFile()
{
    openWith([this](const OpenDialogRequest &request) {
        const QString picked = m_pick(request);
        // The dialog is gone; the window gets the keyboard back.
        activateWindow();
        return picked;
    });
}

void MainWindow::openGameFile(const QString &path)
{
    openWith([path](const OpenDialogRequest &) { return path; });
}

void MainWindow::openWith(const WorkingCopy::FilePicker &pick)
{
    QString error;
    // A refused open leaves the file open before, and the lists showing its teams, as they were.
    if (!m_copy.open(pick, &error))
        report(error);
    updateEnabled();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Unsaved edits are dropped without asking; the working copy goes with the window.
    QString error;
    if (!m_copy.cleanUp(&error))
        report(error);
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        placeStatusBar();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            showTableMenu(keyboardMenuPosition());
            return true;
        }
    }
    if (isDragEvent(event) && takeDrop(static_cast<QDropEvent *>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takeDrop(event))
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!takeDrop(event))
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (!takeDrop(event))
        event->ignore();
}

bool MainWindow::takeDrop(QDropEvent *event)
{
    const QStringList tables = draggedTables(event->mimeData());
    if (tables.isEmpty())
        return false;
    // Accepted even while nothing can be imported, so that the drop can say why.
    event->acceptProposedAction();
    if (event->type() != QEvent::Drop)
        return true;
    if (event->mimeData()->urls().size() != 1) {
        report(QStringLiteral("Drop one table of teams at a time; %1 files were dropped, and "
                              "none was imported.")
                   .arg(event->mimeData()->urls().size()));
        return true;
    }
    // After the drop has ended: the dragging program waits for it, and the preview is modal.
    const QString table = tables.constFirst();
    QTimer::singleShot(0, this, [this, table] { importTeams(table); });
    return true;
}

void MainWindow::showLoadedTable()
{
    const QSignalBlocker listBlocker(m_list);
    const QSignalBlocker chooserBlocker(m_chooser);
    m_list->clear();
    m_chooser->clear();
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
    showLabels();
}

void MainWindow::showLabels()
{
    m_slotLabel->setText(m_table.fields().labelslot);
    m_bannerNumber->setText(m_table.fields().brojbannera);
}

void MainWindow::updateEnabled()
{
    const bool editable = m_copy.hasLoadedFile();
    m_save->setEnabled(editable);
    m_relink->setEnabled(editable);
    m_importTeams->setEnabled(editable);
    m_exportTeams->setEnabled(editable);
    m_open->setEnabled(!m_copy.isBusy());
}

void MainWindow::onTeamRowChanged(int row)
{
    if (row < 0)
        return;
    m_table.selectTeam(row);
    showSelection();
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
    showLabels();
}

void MainWindow::onChooserTextEdited()
{
    m_chooserReported = -1;
    m_table.editChooserText(m_chooserReported);
    showLabels();
}

void MainWindow::onSave()
{
    QString error;
    if (!edits::save(m_copy, m_table, m_name->text(), m_shortName->text(), &error))
        report(error);
    updateEnabled();
}

void MainWindow::onRelink()
{
    QString error;
    quint8 slot = 0;
    if (!edits::relink(m_copy, m_table, m_chooser->currentText(), &slot, &error)) {
        report(error);
        return;
    }
    // The slot goes in now; the name stays a place-holder for say() to shorten.
    say(QStringLiteral("%1 now has banner slot %2; SAVE writes it into the game file.")
            .arg(QStringLiteral("%1"), QString::number(slot)),
        m_table.entry(m_table.selectedTeam()).name);
}

void MainWindow::importTeams()
{
    QString error;
    if (!m_copy.checkEditable(QStringLiteral("import"), &error)) {
        report(error);
        return;
    }
    const QString table = m_pickTable(team_import::importRequest(m_copy.fileName(), m_lastTable));
    activateWindow();
    if (!table.isEmpty())
        importTeams(table);
}

void MainWindow::importTeams(const QString &tableFile)
{
    team_import::ImportPlan plan;
    QString error;
    if (!team_import::readImport(tableFile, m_copy, m_table, &plan, &error)) {
        report(error);
        return;
    }
    m_lastTable = tableFile;
    if (plan.changes.isEmpty()) {
        say(QStringLiteral("Nothing to import: the game file already holds every value of %1."),
            QFileInfo(tableFile).fileName());
        return;
    }
    const bool apply = m_confirmImport(plan);
    activateWindow();
    if (!apply) {
        say(QStringLiteral("Import cancelled; nothing was changed."));
        return;
    }
    if (!team_import::startImport(m_copy, m_table, &plan, &error)) {
        report(error);
        updateEnabled();
        return;
    }
    m_import = plan;
    updateEnabled();
}

void MainWindow::exportTeams()
{
    QString error;
    if (!m_copy.hasLoadedFile()) {
        m_copy.checkEditable(QStringLiteral("export"), &error);
        report(error);
        return;
    }
    const QString table = m_pickTable(team_import::exportRequest(m_copy.fileName()));
    activateWindow();
    if (table.isEmpty())
        return;
    if (!team_import::exportTeams(m_table, m_copy.fileName(), table, &error)) {
        report(error);
        return;
    }
    m_lastTable = table;
    say(QStringLiteral("Exported %1 to %2.")
            .arg(counted(m_table.count(), QStringLiteral("team")), QStringLiteral("%1")),
        QFileInfo(table).fileName());
}

void MainWindow::onCopiedBack()
{
    const QString gameFile = QFileInfo(m_copy.fileName()).fileName();
    if (!m_import) {
        say(QStringLiteral("Saved: %1 was replaced."), gameFile);
        return;
    }
    const int teams = tables::countChanges(m_import->changes).teamCount;
    m_import.reset();
    say(QStringLiteral("Imported: %1 changed; %2 was replaced.")
            .arg(counted(teams, QStringLiteral("team")), QStringLiteral("%1")),
        gameFile);
}

void MainWindow::onFailed(const QString &message)
{
    // A failed load empties the table (a failed open of another file does not); the lists must
    // not keep offering teams that are gone.
    if (!m_table.isLoaded())
        showLoadedTable();
    QString shown = message;
    if (m_import) {
        // The game file was not replaced. Left in the working copy, the table's changes would
        // go into the game file with the next SAVE of one team, whose old name the fields show.
        shown = team_import::takeBackFailedImport(m_copy, *m_import);
        m_import.reset();
    }
    report(shown);
    updateEnabled();
}

void MainWindow::report(const QString &message)
{
    say(QString());
    m_report(message);
}

void MainWindow::say(const QString &pattern, const QString &name)
{
    const QString whole = name.isNull() ? pattern : pattern.arg(name);
    const QFontMetrics metrics(m_message->font());
    const int room = m_message->contentsRect().width() - m_message->indent();
    QString shown = whole;
    if (metrics.horizontalAdvance(shown) > room && !name.isNull()) {
        // The name gives way first, so that what happened and what to do stay readable.
        const int rest = metrics.horizontalAdvance(pattern.arg(QString()));
        shown = pattern.arg(metrics.elidedText(name, Qt::ElideRight, std::max(0, room - rest)));
    }
    m_message->setText(metrics.elidedText(shown, Qt::ElideRight, room));
    m_message->setToolTip(whole);
    m_message->setAccessibleDescription(whole);
}

QString MainWindow::pickTableWithDialog(const team_import::TableFileRequest &request)
{
    const bool saving = request.kind == team_import::TableFileRequest::Kind::Export;
    QFileDialog dialog(this, request.title);
    dialog.setObjectName(saving ? QStringLiteral("exportDialog") : QStringLiteral("importDialog"));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (saving)
        dialog.setDefaultSuffix(QStringLiteral("csv"));
    return runFileDialog(dialog, request.filter, request.initialPath);
}

QString MainWindow::pickWithDialog(const OpenDialogRequest &request)
{
    QFileDialog dialog(this, request.title);
    dialog.setObjectName(QStringLiteral("cmdOpen"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return runFileDialog(dialog, request.filter, request.initialPath);
}

QString MainWindow::runFileDialog(QFileDialog &dialog, const QString &filter,
                                  const QString &initialPath)
{
    dialog.setNameFilter(filter);
    const QFileInfo initial(initialPath);
    dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace zelmor
