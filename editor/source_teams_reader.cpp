#include "source_teams_reader.h"

#include "shown_path.h"

namespace zelmor {

SourceTeamsReader::SourceTeamsReader(const QString &toolPath, QObject *parent)
    : QObject(parent), m_toolPath(toolPath)
{
}

SourceTeamsReader::~SourceTeamsReader()
{
    QString ignored;
    abandon(0, &ignored);
}

bool SourceTeamsReader::start(const team_source::Source &source, QString *error)
{
    if (isRunning()) {
        *error = QStringLiteral("The teams of %1 are being read; wait until that has finished.")
                     .arg(shownPath(m_sourceFile));
        return false;
    }
    m_sourceFile = source.path;
    auto copy = std::make_unique<private_copy::PrivateCopy>(
        source.path, m_toolPath, private_copy::PrivateCopy::Place::TemporaryFolder);
    // The editor's user sees the tool at work in a window of its own (on Windows), as when a
    // game file is opened.
    copy->tool().setWindow(ToolWindow::Normal);
    if (!copy->makeCopy(source.bytes, error) ||
        !copy->tool().start(CompressionTool::Direction::Unpack, copy->copyPath(), error)) {
        *error += QLatin1Char(' ') + private_copy::sourceUntouched(source.path);
        QString left;
        if (!copy->cleanUp(&left))
            *error += QLatin1Char(' ') + left;
        return false;
    }
    connect(&copy->tool(), &CompressionTool::finished, this, &SourceTeamsReader::onToolFinished);
    m_copy = std::move(copy);
    return true;
}

void SourceTeamsReader::onToolFinished(bool ok, const QString &toolError)
{
    QString error = toolError;
    QByteArray unpacked;
    ok = ok && m_copy->readUnpacked(&unpacked, &error);
    if (!ok)
        error += QLatin1Char(' ') + private_copy::sourceUntouched(m_sourceFile);
    QString left;
    if (!m_copy->cleanUp(&left)) {
        error = ok ? left : error + QLatin1Char(' ') + left;
        ok = false;
    }
    // Told once the tool's signal has returned and the copy, which owns the emitting tool, is
    // gone: a receiver may open a dialog with an event loop of its own, and no process of the
    // tool's is then on the stack beneath it.
    m_telling = ++m_reads;
    QMetaObject::invokeMethod(
        this,
        [this, read = m_reads, ok, unpacked = std::move(unpacked), error,
         done = std::shared_ptr<private_copy::PrivateCopy>(std::move(m_copy))]() mutable {
            done.reset();
            if (m_telling != read)
                return; // abandoned meanwhile
            m_telling = 0;
            emit finished(ok, unpacked, error);
        },
        Qt::QueuedConnection);
}

bool SourceTeamsReader::abandon(int msecs, QString *error)
{
    m_telling = 0;
    if (!m_copy)
        return true;
    disconnect(&m_copy->tool(), nullptr, this, nullptr);
    QString toolLeft;
    m_copy->tool().abandon(msecs, &toolLeft);
    QString left;
    const bool clean = m_copy->cleanUp(&left);
    m_copy.reset();
    QStringList problems{toolLeft, left};
    problems.removeAll(QString());
    *error = problems.join(QLatin1Char(' '));
    return clean && toolLeft.isEmpty();
}

} // namespace zelmor
