#include "game_file_teams_reader.h"

#include "shown_path.h"

namespace zelmor {

GameFileTeamsReader::GameFileTeamsReader(const QString &toolPath, QObject *parent)
    : QObject(parent), m_toolPath(toolPath)
{
}

GameFileTeamsReader::~GameFileTeamsReader()
{
    QString ignored;
    abandon(0, &ignored);
}

bool GameFileTeamsReader::start(const team_source::Source &source, QString *error)
{
    if (isRunning()) {
        *error = QStringLiteral("The teams of %1 are being read; wait until that has finished.")
                     .arg(shownPath(m_sourceFile));
        return false;
    }
    m_sourceFile = source.path;
    auto read = std::make_unique<private_copy::UnpackedRead>(
        source.path, m_toolPath, private_copy::sourceUntouched(source.path));
    // The editor's user sees the tool at work in a window of its own (on Windows), as when a
    // game file is opened, unless the read is one behind another window (setToolWindow()).
    read->tool().setWindow(m_window);
    if (!read->start(source.bytes, error))
        return false;
    connect(&read->tool(), &CompressionTool::finished, this, &GameFileTeamsReader::onToolFinished);
    m_read = std::move(read);
    return true;
}

void GameFileTeamsReader::onToolFinished(bool ok, const QString &toolError)
{
    QString error = toolError;
    QByteArray unpacked;
    ok = m_read->end(ok, &unpacked, &error);
    // Told once the tool's signal has returned and the read, which owns the emitting tool, is
    // gone: a receiver may open a dialog with an event loop of its own, and no process of the
    // tool's is then on the stack beneath it.
    m_telling = ++m_reads;
    QMetaObject::invokeMethod(
        this,
        [this, read = m_reads, ok, unpacked = std::move(unpacked), error,
         done = std::shared_ptr<private_copy::UnpackedRead>(std::move(m_read))]() mutable {
            done.reset();
            if (m_telling != read)
                return; // abandoned meanwhile
            m_telling = 0;
            emit finished(ok, unpacked, error);
        },
        Qt::QueuedConnection);
}

bool GameFileTeamsReader::abandon(int msecs, QString *error)
{
    m_telling = 0;
    if (!m_read)
        return true;
    disconnect(&m_read->tool(), nullptr, this, nullptr);
    const bool clean = m_read->abandon(msecs, error);
    m_read.reset();
    return clean;
}

} // namespace zelmor
