#pragma once

#include "private_copy.h"
#include "tables/team_source.h"
#include "team_data_layout.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace zelmor {

// Reads the teams of another game file, a source of changes or its base, without blocking the
// event loop:
// private_copy::UnpackedRead's flow (the one zelmor-teams waits for), started and ended on the
// tool's signal. Its bytes (read and checked by team_source::readSource) go into a private copy
// in a new temporary folder, the tool unpacks that copy, the teams are read, and the folder is
// removed whatever happened. The source itself is only named: never written, locked or unpacked
// beside itself. One read at a time; finished() follows every start() that returned true,
// exactly once, and never from inside start().
class GameFileTeamsReader : public QObject
{
    Q_OBJECT

public:
    // toolPath: the compression tool (empty: beside the program).
    explicit GameFileTeamsReader(const QString &toolPath = QString(), QObject *parent = nullptr);
    // Abandons a read under way (abandon()).
    ~GameFileTeamsReader() override;

    // Starts reading source, which must be a game file. False, with *error, when a read is under
    // way, the private copy cannot be made or the tool cannot be started; nothing then stays.
    bool start(const team_source::Source &source, QString *error);
    // How the tool's window shows on Windows at the next start(): Normal unless told (a read the
    // user waits for); Minimized for a read behind a window the user is typing into.
    void setToolWindow(ToolWindow window) { m_window = window; }
    bool isRunning() const { return m_read != nullptr || m_telling != 0; }
    // The source being read, or read last.
    QString sourceFile() const { return m_sourceFile; }

    // Ends a read under way (the window closes): the tool gets up to msecs to end, then is
    // stopped, and the private folder is removed; no finished() follows. False, with *error
    // saying what stays, when something could not be removed or ended.
    bool abandon(int msecs, QString *error);

signals:
    // ok: unpacked holds the source's unpacked data (its teams: tables::rowsFromGameFile, once
    // team_source::checkHoldsTeams has found them teams). Else error says what went wrong and
    // that the source is as it was. The private files are gone, or error says which stay. Emitted
    // from the event loop, after the tool's process and the private copy are gone.
    void finished(bool ok, const QByteArray &unpacked, const QString &error);

private:
    void onToolFinished(bool ok, const QString &toolError);

    QString m_toolPath;
    ToolWindow m_window = ToolWindow::Normal;
    QString m_sourceFile;
    std::unique_ptr<private_copy::UnpackedRead> m_read;
    // The read whose end is about to be told (finished() is queued), or 0; reads are counted so
    // that the end of an abandoned read is never told.
    quint64 m_telling = 0;
    quint64 m_reads = 0;
};

} // namespace zelmor
