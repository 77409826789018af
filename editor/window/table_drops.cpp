/*
 * Turns drags of local files over a window into one of three signals. The event filter passes drag
 * and drop events to take(), which accepts them and, for a drop of one file, leaves the rest to
 * dropped() once control is back in the event loop. dropped() goes by the name first and reads the
 * content only of files not named as a table.
 */
#include "table_drops.h"

#include "packed_check.h"
#include "shown_path.h"
#include "tables/team_source.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

namespace zelmor {

namespace {

bool isTableName(const QString &file)
{
    return file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

} // namespace

QStringList draggedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        // Links that are not local files are skipped; a drag of nothing else gives an empty list,
        // and take() leaves it alone.
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

TableDrops::TableDrops(QWidget *window) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // Qt delivers a drag to the innermost widget that accepts drops, so a filter on the window
    // alone would miss drags over its text boxes.
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
}

bool TableDrops::eventFilter(QObject *watched, QEvent *event)
{
    const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                      event->type() == QEvent::Drop;
    // The type is tested first because the cast holds only for these three events: the enter and
    // move events derive from QDropEvent.
    if (drag && take(static_cast<QDropEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool TableDrops::take(QDropEvent *event)
{
    const QStringList files = draggedFiles(event->mimeData());
    if (files.isEmpty())
        return false;
    event->acceptProposedAction();
    if (event->type() != QEvent::Drop)
        return true;
    // This counts links of every sort, so one local file dragged together with one web link is two
    // and is refused.
    if (event->mimeData()->urls().size() != 1) {
        emit refused(QStringLiteral("Drop one file at a time: a table of teams to import it, or a "
                                    "game file to open it. %1 files were dropped, and none was "
                                    "taken.")
                         .arg(event->mimeData()->urls().size()));
        return true;
    }
    const QString file = files.constFirst();
    // The path is copied into the lambda, since the event is gone when it runs; with this as
    // context, the call lapses if the object is destroyed first.
    QTimer::singleShot(0, this, [this, file] { dropped(file); });
    return true;
}

void TableDrops::dropped(const QString &file)
{
    if (isTableName(file)) {
        emit importDropped(file);
        return;
    }
    // By its content, as a source is told, whatever its name: a renamed copy of the game file
    // opens too.
    team_source::Source source;
    QString error;
    if (!team_source::readSource(file, &source, &error)) {
        emit refused(error);
        return;
    }
    if (source.kind == team_source::Kind::GameFile) {
        emit gameFileDropped(file);
        return;
    }
    emit refused(QStringLiteral("%1 was not taken: it is not named as a table of teams (.csv), "
                                "and it %2. Drop a table of teams to import it, or a game file "
                                "(.bin) to open it.")
                     .arg(shownPath(file), packedHeaderProblem(source.bytes)));
}

} // namespace zelmor
