#pragma once

#include <QObject>

class QDropEvent;
class QMimeData;
class QWidget;

namespace zelmor {

// The local files of a drag whose name ends in ".csv" (in any case); empty when it carries none.
QStringList draggedTables(const QMimeData *data);

// Takes tables of teams dragged onto a window: onto the window itself and onto every control of
// it that accepts drops (a text box would otherwise take the file's name as text). Other drags
// are left to the control under them. A drag of tables is accepted even while nothing can be
// imported, so that the drop can say why.
class TableDrops : public QObject
{
    Q_OBJECT

public:
    // Listens to window and to its controls that accept drops now; makes window accept drops.
    explicit TableDrops(QWidget *window);

signals:
    // One table was dropped. Emitted after the drop has ended: the dragging program waits for
    // it, and what the receiver shows may be modal.
    void tableDropped(const QString &tableFile);
    // A drop was refused (more than one file); message says why and what to do.
    void refused(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when event is a drag of tables, which is then accepted (and, a drop, acted on).
    bool take(QDropEvent *event);
};

} // namespace zelmor
