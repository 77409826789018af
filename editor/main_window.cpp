#include "main_window.h"

#include "edits.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>

namespace zelmor {

namespace {

// Places were laid out in twips, 15 to a pixel at 96 dots per inch.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

constexpr int kClientWidth = 10515 / 15;
constexpr int kClientHeight = 8565 / 15;
constexpr int kStatusBarHeight = 375 / 15;
constexpr int kStatusPanelWidth = 1440 / 15;
// The places were made for a small dialog font. Starting from this size, the window's font is
// made smaller until every caption fits the room it has.
constexpr qreal kLargestPointSize = 8;
constexpr qreal kSmallestPointSize = 6;

template <typename Widget> Widget *place(Widget *widget, const char *name, const QRect &rect)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(rect);
    return widget;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &rect,
              bool transparent = true)
{
    auto *result = place(new QLabel(text, parent), name, rect);
    // Captions are plain text: no "&" may turn into a mnemonic, no markup may be read.
    result->setTextFormat(Qt::PlainText);
    result->setAutoFillBackground(!transparent);
    return result;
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
                       QWidget *parent)
    : QMainWindow(parent), m_copy(m_table, toolPath), m_pick(std::move(pick)),
      m_report(std::move(report))
{
    setObjectName(QStringLiteral("banner"));
    setWindowTitle(kTitle);
    setFont(fittingFont(font()));

    if (!m_pick)
        m_pick = [this](const OpenDialogRequest &request) { return pickWithDialog(request); };
    if (!m_report) {
        m_report = [this](const QString &message) {
            QMessageBox::warning(this, QStringLiteral("ZelmorEdit"), message);
        };
    }

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setMinimumSize(1, 1);
    setCentralWidget(m_client);
    buildMenu();
    buildControls(m_client);
    buildStatusBar(m_client);
    wire();
    updateEnabled();

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    m_client->installEventFilter(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    // A global menu would take the bar out of the window, and the places assume it on top.
    bar->setNativeMenuBar(false);
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    m_open = file->addAction(QStringLiteral("Open"));
    m_open->setObjectName(QStringLiteral("mnuOpen"));
}

void MainWindow::buildControls(QWidget *client)
{
    m_list = place(new QListWidget(client), "List1", twips(120, 75, 4335, 8055));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    label(client, "Label3", QStringLiteral("Team Name:"), twips(4710, 990, 1245, 300));
    m_name = place(new QLineEdit(client), "nazivtima", twips(5685, 915, 2310, 330));
    // Longer names would run into the short name and the next team's record.
    m_name->setMaxLength(64);
    label(client, "Label4", QStringLiteral("Short:"), twips(4800, 1335, 1245, 300));
    m_shortName = place(new QLineEdit(client), "nazivtima_skraceno", twips(5685, 1305, 2310, 330));
    m_shortName->setMaxLength(3);

    m_tabs = place(new QTabWidget(client), "TabStrip1", twips(4560, 1725, 5820, 5580));
    for (const QString &caption : {QStringLiteral("Basic Options"), QStringLiteral("Banner Relink"),
                                   QStringLiteral("Chant Relink")})
        m_tabs->addTab(new QWidget(m_tabs), caption);
    m_tabs->setTabToolTip(0, QStringLiteral("Zelmor"));
    m_tabs->setTabToolTip(1, QStringLiteral("Zelmor2"));
    // Scroll buttons would take a focus stop of their own.
    m_tabs->setUsesScrollButtons(false);

    m_frame = place(new QFrame(client), "frame_banner", twips(4650, 2100, 5610, 5085));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setAutoFillBackground(true);
    m_frame->raise();
    buildRelinkFrame();

    m_save = place(new QPushButton(QStringLiteral("SAVE"), client), "Command7",
                   twips(8775, 7560, 1575, 600));
    m_save->setAutoDefault(false);

    setTabOrder(m_list, m_save);
    setTabOrder(m_save, m_tabs);
    setTabOrder(m_tabs, m_shortName);
    setTabOrder(m_shortName, m_name);
    setTabOrder(m_name, m_defaultSlot);
    setTabOrder(m_defaultSlot, m_chooser);
    setTabOrder(m_chooser, m_relink);
}

void MainWindow::buildRelinkFrame()
{
    label(m_frame, "Label5", QStringLiteral("Default slot:"), twips(225, 480, 1350, 315), false);
    m_defaultSlot = place(new QLineEdit(m_frame), "banner_default", twips(195, 780, 1425, 285));
    label(m_frame, "Label6", QStringLiteral("New slot:"), twips(225, 1200, 1350, 315));

    m_chooser = new QComboBox(m_frame);
    // The chooser's line edit is made here so that this window hears of an ending edit before
    // the combo box does (see m_chooserEditingFinishing).
    auto *chooserEdit = new QLineEdit(m_chooser);
    connect(chooserEdit, &QLineEdit::editingFinished, this,
            [this] { m_chooserEditingFinishing = true; });
    m_chooser->setEditable(true);
    m_chooser->setLineEdit(chooserEdit);
    connect(chooserEdit, &QLineEdit::editingFinished, this,
            [this] { m_chooserEditingFinishing = false; });
    place(m_chooser, "banner_novo", twips(195, 1440, 1755, 315));
    // Inserting typed text or completing it would add or pick entries: the chooser must keep
    // exactly one entry per team.
    m_chooser->setInsertPolicy(QComboBox::NoInsert);
    m_chooser->setCompleter(nullptr);
    m_chooser->setMaxVisibleItems(20);

    m_bannerNumber =
        label(m_frame, "brojbannera", kBannerNumber, twips(2040, 1485, 2010, 330), false);
    m_slotLabel = label(m_frame, "labelslot", QString(), twips(180, 1950, 5280, 300));
    m_relink = place(new QPushButton(QStringLiteral("RELINK"), m_frame), "cmdbanner",
                     twips(195, 2430, 1005, 375));
    m_relink->setAutoDefault(false);
}

void MainWindow::buildStatusBar(QWidget *client)
{
    m_statusBar = new QStatusBar(client);
    m_statusBar->setObjectName(QStringLiteral("statusbar"));
    m_statusBar->setSizeGripEnabled(false);
    for (const QString &credit : {QStringLiteral("ZelmorEdit 1.0"), QStringLiteral("Team editor"),
                                  QStringLiteral("PES 2009")}) {
        auto *panel = new QLabel(credit, m_statusBar);
        panel->setTextFormat(Qt::PlainText);
        panel->setFixedWidth(kStatusPanelWidth);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_statusBar->addWidget(panel);
    }
    // The progress bar covers the left of the bar; messages go to its right.
    m_message = new QLabel(m_statusBar);
    m_message->setObjectName(QStringLiteral("statusMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusBar->addWidget(m_message, 1);

    m_progress = place(new QProgressBar(client), "puni", twips(45, 8265, 8295, 255));
    m_progress->setRange(0, 0);
    m_progress->setMaximum(100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    placeStatusBar();
    m_progress->raise();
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

    connect(&m_copy, &WorkingCopy::loaded, this, &MainWindow::showLoadedTable);
    connect(&m_copy, &WorkingCopy::copiedBack, this, [this] {
        say(QStringLiteral("Saved: %1 was replaced.").arg(QFileInfo(m_copy.fileName()).fileName()));
    });
    connect(&m_copy, &WorkingCopy::failed, this, &MainWindow::onFailed);
    connect(&m_copy, &WorkingCopy::busyChanged, this, [this](bool busy) {
        if (busy)
            say(QStringLiteral("Working..."));
        else if (m_message->text() == QStringLiteral("Working..."))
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
    if (!m_copy.open(pick, &error))
        report(error);
    // A failed start empties the table; the lists must follow it.
    if (!m_table.isLoaded())
        showLoadedTable();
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
    return QMainWindow::eventFilter(watched, event);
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
    say(QStringLiteral("%1 now has banner slot %2; SAVE writes it into the game file.")
            .arg(m_table.entry(m_table.selectedTeam()).name)
            .arg(slot));
}

void MainWindow::onFailed(const QString &message)
{
    // A failed load empties the table; the lists must not keep offering its teams.
    if (!m_table.isLoaded())
        showLoadedTable();
    report(message);
    updateEnabled();
}

void MainWindow::report(const QString &message)
{
    say(QString());
    m_report(message);
}

void MainWindow::say(const QString &message)
{
    m_message->setText(message);
    m_message->setToolTip(message);
}

QString MainWindow::pickWithDialog(const OpenDialogRequest &request)
{
    QFileDialog dialog(this, request.title);
    dialog.setObjectName(QStringLiteral("cmdOpen"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(request.filter);
    const QFileInfo initial(request.initialPath);
    dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace zelmor
