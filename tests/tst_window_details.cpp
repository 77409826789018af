// What the real window shows besides the editing itself: its messages, whole and readable where
// they are drawn; the status bar under `puni`; the names a screen reader hears; the icon and the
// desktop entry's name.

#include "main_window.h"
#include "named_child.h"
#include "programs.h"
#include "test_files.h"
#include "wesys_fixture.h"
#include "window/application.h"
#include "working_copy_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

using zelmor::MainWindow;
using zelmor::OpenDialogRequest;
using zelmor::test::WorkingCopyBuilder;

namespace {

// As long as a team name can be, of the widest letter: the worst case for any message naming it.
const QString kLongName(64, QLatin1Char('W'));
constexpr int kLongNamedTeam = 3;

} // namespace

class TestWindowDetails : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void messagesAreReadable_data();
    void messagesAreReadable();
    void nothingSticksOutAroundPuni_data();
    void nothingSticksOutAroundPuni();
    void accessibleNames_data();
    void accessibleNames();
    void chooserNamedWhateverItShows_data();
    void chooserNamedWhateverItShows();
    void iconAndDesktopEntry();

private:
    void makeWindow(const QString &gameFileName, const QString &tool = QString(ZLIB2_TOOL));
    template <typename T> T *child(const char *name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_game;
    QStringList m_reports;
    std::unique_ptr<MainWindow> m_window;
};

template <typename T> T *TestWindowDetails::child(const char *name) const
{
    return zelmor::test::namedChild<T>(m_window.get(), name);
}

void TestWindowDetails::init()
{
    m_dir = zelmor::test::makeScratchDir("window details XXXXXX");
    QVERIFY(m_dir->isValid());
    m_reports.clear();
}

void TestWindowDetails::cleanup()
{
    if (m_window)
        m_window->close();
    m_window.reset();
}

void TestWindowDetails::makeWindow(const QString &gameFileName, const QString &tool)
{
    m_game = m_dir->filePath(gameFileName);
    const QByteArray teams =
        WorkingCopyBuilder().name(kLongNamedTeam, kLongName.toLatin1()).bytes();
    QVERIFY(zelmor::test::writeFile(m_game, wesys_fixture::container(teams)));
    m_window = std::make_unique<MainWindow>(
        tool, [this](const OpenDialogRequest &) { return m_game; },
        [this](const QString &message) { m_reports.append(message); });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowDetails::messagesAreReadable_data()
{
    QTest::addColumn<QString>("gameFileName");
    QTest::addColumn<QString>("step"); // what the user does before the message is read
    QTest::addColumn<QStringList>("wholeHas");
    QTest::addColumn<QStringList>("drawnHas"); // what must stay readable when it is shortened

    QTest::newRow("working") << "unnamed_1165.bin"
                             << "save, slow tool" << QStringList{"Working..."}
                             << QStringList{"Working..."};
    // Each save names its team, so that one cannot be taken for the next.
    QTest::newRow("saved") << "unnamed_1165.bin"
                           << "save"
                           << QStringList{"Saved team 3, " + kLongName +
                                          ": unnamed_1165.bin was replaced."}
                           << QStringList{"Saved team 3, ", ": unnamed_1165.bin was replaced."};
    const QString longFileName = QStringLiteral("%1 team data.bin").arg(kLongName);
    QTest::newRow("saved, long file name")
        << longFileName << "save"
        << QStringList{"Saved team 3, " + kLongName + ": " + longFileName + " was replaced."}
        << QStringList{"Saved team 3, ", "WWW", "was replaced."};
    QTest::newRow("relinked, long team name")
        << "unnamed_1165.bin"
        << "relink" << QStringList{kLongName, "banner slot 12", "SAVE"}
        << QStringList{"banner slot 12", "SAVE"};
    // The fields show the slot of the last load until the next; the status bar says what SAVE
    // writes while that team is shown.
    QTest::newRow("relinked, another team, back")
        << "unnamed_1165.bin"
        << "relink, reselect" << QStringList{"Team 3 gets banner slot 12 at the next SAVE."}
        << QStringList{"Team 3 gets banner slot 12 at the next SAVE."};
    // Selecting another team drops what was typed, and says so; a right click selects too.
    // The team is named as the list shows it: by its name.
    QTest::newRow("name typed, another team")
        << "unnamed_1165.bin"
        << "type name, select 4"
        << QStringList{"The name typed for " + kLongName + " was not saved."}
        << QStringList{"The name typed for ", " was not saved."};
    QTest::newRow("both typed, right click on another team")
        << "unnamed_1165.bin"
        << "type both, right click 5"
        << QStringList{"The name and short name typed for " + kLongName + " were not saved."}
        << QStringList{"The name and short name typed for ", " were not saved."};
    // A SAVE writes the whole working copy: the RELINKs of other teams go in with it, and it
    // says so.
    QTest::newRow("saved with another team's relink")
        << "unnamed_1165.bin"
        << "relink others 4, save"
        << QStringList{"Saved team 3, " + kLongName + "; team 4's banner slot 122 went in too."}
        << QStringList{"Saved team 3, ", "; team 4's banner slot 122 went in too."};
    QTest::newRow("saved with its own relink and another's")
        << "unnamed_1165.bin"
        << "relink others 3 4, save"
        << QStringList{"Saved team 3, " + kLongName + "; team 4's banner slot 122 went in too."}
        << QStringList{"Saved team 3, ", "; team 4's banner slot 122 went in too."};
    QTest::newRow("saved with two others' relinks")
        << "unnamed_1165.bin"
        << "relink others 4 7, save"
        << QStringList{"Saved team 3, " + kLongName + "; teams 4 and 7's banner slots went in too."}
        << QStringList{"Saved team 3, ", "; teams 4 and 7's banner slots went in too."};
    QTest::newRow("saved with three others' relinks, the widest")
        << "unnamed_1165.bin"
        << "relink others 322 323 324, save"
        << QStringList{"Saved team 3, " + kLongName +
                       "; teams 322, 323 and 324's banner slots went in too."}
        << QStringList{"Saved team 3, ", "; teams 322, 323 and 324's banner slots went in too."};
    QTest::newRow("saved with four others' relinks")
        << "unnamed_1165.bin"
        << "relink others 4 7 9 12, save"
        << QStringList{"Saved team 3, " + kLongName +
                       "; the banner slots of 4 other teams went in too."}
        << QStringList{"Saved team 3, ", "; the banner slots of 4 other teams went in too."};
    QTest::newRow("short name typed on 4, back to relinked 3")
        << "unnamed_1165.bin"
        << "relink, type short on 4, reselect"
        << QStringList{"Team 4's typing not saved. Team 3 gets slot 12 at SAVE."}
        << QStringList{"Team 4's typing not saved. Team 3 gets slot 12 at SAVE."};
    // The widest of these: every number as long as it gets, both boxes typed.
    QTest::newRow("both typed on 324, back to 323 relinked to 255")
        << "unnamed_1165.bin"
        << "relink 323 to 255, type both on 324, reselect"
        << QStringList{"Team 324's typing not saved. Team 323 gets slot 255 at SAVE."}
        << QStringList{"Team 324's typing not saved. Team 323 gets slot 255 at SAVE."};
}

void TestWindowDetails::messagesAreReadable()
{
    QFETCH(QString, gameFileName);
    QFETCH(QString, step);
    QFETCH(QStringList, wholeHas);
    QFETCH(QStringList, drawnHas);
    const bool slow = step.endsWith("slow tool");
    QString tool = QStringLiteral(ZLIB2_TOOL);
    if (slow) {
        using zelmor::test::ToolStep;
        tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
        for (ToolStep direction : {ToolStep::Pack, ToolStep::Unpack})
            QVERIFY(zelmor::test::setStandInSteps(tool, direction, {"sleep 1000", "real"}));
    }
    makeWindow(gameFileName, tool);
    child<QAction>("mnuOpen")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->workingCopy().hasLoadedFile(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
    child<QListWidget>("List1")->setCurrentRow(kLongNamedTeam);

    auto *list = child<QListWidget>("List1");
    const auto type = [this](const char *field, const QString &text) {
        auto *edit = child<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    if (step.startsWith("relink others ")) {
        for (const QString &team : step.mid(14).section(',', 0, 0).split(' ')) {
            list->setCurrentRow(team.toInt());
            auto *chooser = child<QComboBox>("banner_novo")->lineEdit();
            chooser->setFocus();
            chooser->selectAll();
            QTest::keyClicks(chooser, "122");
            QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);
        }
        list->setCurrentRow(kLongNamedTeam);
        QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
    } else if (step == "relink 323 to 255, type both on 324, reselect") {
        list->setCurrentRow(323);
        auto *chooser = child<QComboBox>("banner_novo")->lineEdit();
        chooser->setFocus();
        chooser->selectAll();
        QTest::keyClicks(chooser, "255");
        QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);
        list->setCurrentRow(324);
        type("nazivtima", "Typed");
        type("nazivtima_skraceno", "TYP");
        list->setCurrentRow(323);
    } else if (step.startsWith("relink")) {
        auto *chooser = child<QComboBox>("banner_novo");
        chooser->setFocus();
        QTest::keyClick(chooser, Qt::Key_Down); // entry 4: slot 12
        QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);
        if (step.contains("type short on 4")) {
            list->setCurrentRow(4);
            type("nazivtima_skraceno", "XY");
        } else if (step.endsWith("reselect")) {
            list->setCurrentRow(5);
        }
        if (step.endsWith("reselect"))
            list->setCurrentRow(kLongNamedTeam);
    } else if (step.startsWith("type")) {
        type("nazivtima", "Typed");
        if (step.startsWith("type both"))
            type("nazivtima_skraceno", "TYP");
        if (step.endsWith("right click 5")) {
            QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                              list->visualItemRect(list->item(5)).center());
            QCOMPARE(list->currentRow(), 5);
            child<QMenu>("teamTableMenu")->close();
        } else {
            list->setCurrentRow(4);
        }
    } else {
        QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
        if (!slow)
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
    }
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));

    auto *message = child<QLabel>("statusMessage");
    const QString whole = message->toolTip();
    for (const QString &part : wholeHas)
        QVERIFY2(whole.contains(part), qPrintable(whole));
    QCOMPARE(message->accessibleDescription(), whole);

    // Drawn within its room, or shortened visibly with the whole text in the tool tip.
    const QString drawn = message->text();
    const QFontMetrics metrics(message->font());
    const QRect room = message->contentsRect().adjusted(message->indent(), 0, 0, 0);
    QVERIFY2(metrics.horizontalAdvance(drawn) <= room.width(), qPrintable(drawn));
    QVERIFY(metrics.height() <= room.height());
    QVERIFY2(drawn == whole || drawn.contains(QChar(0x2026)), qPrintable(drawn));
    for (const QString &part : drawnHas)
        QVERIFY2(drawn.contains(part), qPrintable(drawn));

    // Nothing lies over the room, and the room lies inside the window.
    QWidget *client = m_window->centralWidget();
    const QRect onClient(message->mapTo(client, room.topLeft()), room.size());
    QVERIFY(client->rect().contains(onClient));
    for (const QPoint &point : {onClient.topLeft(), onClient.center(), onClient.bottomRight()})
        QCOMPARE(client->childAt(point), message);

    if (slow)
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
}

void TestWindowDetails::nothingSticksOutAroundPuni_data()
{
    // Under Fusion (the default here) a panel's own frame would show; the Windows style also
    // draws a frame around each of the status bar's widgets.
    QTest::addColumn<QString>("style");
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
}

void TestWindowDetails::nothingSticksOutAroundPuni()
{
    QFETCH(QString, style);
    const QString previous = QApplication::style()->name();
    const auto restore = qScopeGuard([previous] { QApplication::setStyle(previous); });
    QVERIFY(QApplication::setStyle(style));
    makeWindow("unnamed_1165.bin");
    QWidget *client = m_window->centralWidget();
    const QRect bar = child<QStatusBar>("statusbar")->geometry();
    const QRect progress = child<QProgressBar>("puni")->geometry();
    const QImage image = client->grab().toImage();
    // Around `puni`, from the status bar's left end to a little beyond puni's right one, the
    // status bar shows its own background and nothing of the panels beneath.
    const QRgb background = image.pixel(progress.right() + 40, bar.top() + 2);
    for (int y = bar.top() + 1; y < bar.bottom(); ++y) {
        for (int x = 0; x <= progress.right() + 10; ++x) {
            if (!progress.contains(x, y) && image.pixel(x, y) != background)
                QFAIL(qPrintable(QStringLiteral("stray pixel at %1, %2").arg(x).arg(y)));
        }
    }
}

void TestWindowDetails::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label"); // the caption that names it, empty: none

    QTest::newRow("List1") << "List1"
                           << "Teams"
                           << "";
    QTest::newRow("nazivtima") << "nazivtima"
                               << "Team Name"
                               << "Label3";
    QTest::newRow("nazivtima_skraceno") << "nazivtima_skraceno"
                                        << "Short"
                                        << "Label4";
    QTest::newRow("banner_default") << "banner_default"
                                    << "Default slot"
                                    << "Label5";
    QTest::newRow("banner_novo") << "banner_novo"
                                 << "New slot"
                                 << "Label6";
}

void TestWindowDetails::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, label);
    makeWindow("unnamed_1165.bin");
    auto *widget = m_window->findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(box);
    QCOMPARE(box->text(QAccessible::Name), name);
    // The chooser's text part holds the focus; it must be named too.
    if (auto *chooser = qobject_cast<QComboBox *>(widget)) {
        QCOMPARE(
            QAccessible::queryAccessibleInterface(chooser->lineEdit())->text(QAccessible::Name),
            name);
    }
    if (label.isEmpty())
        return;
    auto *caption = child<QLabel>(qPrintable(label));
    QCOMPARE(caption->buddy(), widget);
    QAccessibleInterface *captionInterface = QAccessible::queryAccessibleInterface(caption);
    bool labelled = false;
    for (const auto &relation : box->relations(QAccessible::Label))
        labelled = labelled || relation.first == captionInterface;
    QVERIFY(labelled);
}

void TestWindowDetails::chooserNamedWhateverItShows_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("empty, nothing open") << "empty";
    QTest::newRow("a team's entry shown") << "entry";
    QTest::newRow("a number typed") << "typed";
}

void TestWindowDetails::chooserNamedWhateverItShows()
{
    // A screen reader that lands on the combo box itself reads its name: what the chooser is
    // for, never the entry or the number it happens to show (Qt's own combo box interface on
    // Linux gives the shown text as the name). The text is its value.
    QFETCH(QString, state);
    makeWindow("unnamed_1165.bin");
    auto *chooser = child<QComboBox>("banner_novo");
    if (state != "empty") {
        child<QAction>("mnuOpen")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->workingCopy().hasLoadedFile(), 20000);
        child<QListWidget>("List1")->setCurrentRow(kLongNamedTeam);
        QVERIFY(!chooser->currentText().isEmpty());
    }
    if (state == "typed") {
        chooser->lineEdit()->clear();
        QTest::keyClicks(chooser->lineEdit(), "12");
        QCOMPARE(chooser->currentText(), QStringLiteral("12"));
    }
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(chooser);
    QVERIFY(box);
    QCOMPARE(box->role(), QAccessible::ComboBox);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("New slot"));
    QCOMPARE(box->text(QAccessible::Value), chooser->currentText());
    QCOMPARE(QAccessible::queryAccessibleInterface(chooser->lineEdit())->text(QAccessible::Name),
             QStringLiteral("New slot"));
    // Still a combo box to a screen reader: its list and its text part, and it opens.
    QCOMPARE(box->childCount(), 2);
    QCOMPARE(box->child(0)->object(), chooser->view());
    QCOMPARE(box->child(1)->object(), chooser->lineEdit());
    QCOMPARE(box->indexOfChild(box->child(1)), 1);
    QAccessibleActionInterface *actions = box->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
}

void TestWindowDetails::iconAndDesktopEntry()
{
    zelmor::describeApplication();
    // The desktop entry as installed, which a Wayland desktop matches the window to.
    const QString entry =
        QStringLiteral(ZELMOR_PACKAGING_DIR "/%1.desktop").arg(QGuiApplication::desktopFileName());
    QVERIFY2(QFile::exists(entry), qPrintable(entry));

    makeWindow("unnamed_1165.bin");
    for (const QIcon &icon : {m_window->windowIcon(), QGuiApplication::windowIcon()}) {
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(48, 48)));
        QVERIFY(sizes.contains(QSize(256, 256)));
    }
}

QTEST_MAIN(TestWindowDetails)
#include "tst_window_details.moc"
