#pragma once

#include <QObject>

class QDropEvent;
class QMimeData;
class QWidget;

namespace zelmor {

// The local files of a drag; empty when it carries none.
QStringList draggedFiles(const QMimeData *data);

// Takes files dragged onto a window: onto the window itself and onto every control of it that
// accepts drops (a text box would otherwise take the file's name as text). A table of teams
// (".csv") is to be imported; any other file is told by its content (team_source::readSource): a
// game file is to be opened, and anything else is refused with its cause. Drags of anything but
// local files are left to the control under them. A drag of files is accepted even while
// nothing can be done with it, so that the drop can say why.
class TableDrops : public QObject
{
    Q_OBJECT

public:
    // Listens to window and to its controls that accept drops now; makes window accept drops.
    explicit TableDrops(QWidget *window);

signals:
    // Emitted after the drop has ended: the dragging program waits for it, and what the receiver
    // shows may be modal.
    // One file named like a table was dropped: it is to be imported (the import still tells a
    // table from a game file by its content).
    void importDropped(const QString &sourceFile);
    // One game file was dropped.
    void gameFileDropped(const QString &gameFile);
    // A drop was refused (more than one file, a file that is neither); message says why and
    // what to do.
    void refused(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when event is a drag of files, which is then accepted (and, a drop, acted on).
    bool take(QDropEvent *event);
    // After the drop of file: tells what it is and emits what follows.
    void dropped(const QString &file);
};

} // namespace zelmor
