/*
 * Sees the drag events of a window and of its drop-accepting children before they do. A drag with
 * at least one local .csv file is accepted at every stage, but only the drop emits a signal:
 * refused at once when it carries several URLs, otherwise tableDropped from a later turn of the
 * event loop.
 */
#include "table_drops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

namespace zelmor {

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

TableDrops::TableDrops(QWidget *window) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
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
    if (drag && take(static_cast<QDropEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool TableDrops::take(QDropEvent *event)
{
    const QStringList tables = draggedTables(event->mimeData());
    if (tables.isEmpty())
        return false;
    event->acceptProposedAction();
    if (event->type() != QEvent::Drop)
        return true;
    // Every URL counts, not only the tables: one .csv dropped together with one .txt gives one
    // table but two URLs, and is refused.
    if (event->mimeData()->urls().size() != 1) {
        emit refused(QStringLiteral("Drop one table of teams at a time; %1 files were dropped, and "
                                    "none was imported.")
                         .arg(event->mimeData()->urls().size()));
        return true;
    }
    const QString table = tables.constFirst();
    // The path is captured by value because the event ends with this handler.
    QTimer::singleShot(0, this, [this, table] { emit tableDropped(table); });
    return true;
}

} // namespace zelmor
