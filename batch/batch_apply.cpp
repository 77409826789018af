#include "batch_apply.h"
#include "file_replace.h"

#include "game_file.h"
#include "shown_path.h"
#include "team_data_layout.h"
#include "user_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace zelmor::batch {

namespace {

constexpr qint64 kCopyChunk = 1 << 20;
constexpr int kRemoveRetries = 40;
constexpr int kRemoveRetryMs = 50;

using Direction = CompressionTool::Direction;

int g_signal = 0;
// The tool's run under way, which an interruption stops.
CompressionTool *g_runningTool = nullptr;

// Whether a signal has asked the program to end; *error then says so.
bool askedToEnd(QString *error)
{
    if (interruptingSignal() == 0)
        return false;
    *error = QStringLiteral("Interrupted by signal %1.").arg(g_signal);
    return true;
}

// Streams source into an open target; false with *error on a read or write fault.
bool copyInto(QFile &source, QFileDevice &target, QString *error)
{
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kCopyChunk);
        if (chunk.isEmpty()) {
            *error = QStringLiteral("%1 cannot be read (%2)")
                         .arg(shownPath(source.fileName()), source.errorString());
            return false;
        }
        QString why;
        if (!writeWhole(target, chunk, &why)) {
            *error =
                QStringLiteral("%1 cannot be written: %2").arg(shownPath(target.fileName()), why);
            return false;
        }
    }
    return true;
}

// A named pipe or a device named as the game file would hold the copy up for good.
bool checkGameFile(const QString &gameFile, QString *error)
{
    return user_file::checkIsFile(gameFile, QStringLiteral("The game file"), error);
}

// Everything of an apply that happens in the private copy, up to the replaced game file.
bool applyThroughCopy(PrivateCopy &copy, const QString &gameFile,
                      const QList<tables::TeamChange> &changes, const ApplyOptions &options,
                      ApplyReport *report, QString *error)
{
    QByteArray before;
    if (!copy.unpack(&before, error))
        return false;
    // Values the game file holds already are no change; only new ones must be writable.
    tables::checkValues(before, changes, &report->problems);
    if (!report->problems.isEmpty()) {
        *error = QStringLiteral("The table has values that cannot be written.");
        return false;
    }
    const bool ok =
        options.dryRun
            ? tables::compareChanges(before, changes, &report->changes, error)
            : tables::writeChanges(copy.unpackedPath(), changes, &report->changes, error);
    if (!ok)
        return false;
    if (report->changes.isEmpty() || options.dryRun)
        return true;

    QString packed;
    if (!copy.pack(&packed, error) || askedToEnd(error))
        return false;
    // From here on a signal waits: the game file is the old one or the new one, whole. The
    // writes were in place, so the working copy keeps the size it was unpacked with.
    return game_file::replaceChecked(
        {gameFile, copy.unpackedPath(), before.size(), packed, copy.toolPath()}, error);
}

} // namespace

void interrupt(int signal)
{
    g_signal = signal;
    if (g_runningTool)
        g_runningTool->interrupt();
}

int interruptingSignal()
{
    if (g_signal == 0)
        QCoreApplication::processEvents();
    return g_signal;
}

PrivateCopy::PrivateCopy(const QString &gameFile, const QString &toolPath, Place place,
                         int toolTimeoutMs)
    : m_gameFile(QFileInfo(gameFile).absoluteFilePath()), m_tool(toolPath), m_place(place),
      m_toolTimeoutMs(toolTimeoutMs)
{
}

PrivateCopy::~PrivateCopy()
{
    QString ignored;
    cleanUp(&ignored);
}

bool PrivateCopy::makeFolder(QString *folder, QString *error)
{
    if (m_place == Place::GameFileFolder) {
        *folder = QFileInfo(m_gameFile).absolutePath();
        return true;
    }
    QTemporaryDir made(QDir(QDir::tempPath()).filePath(QStringLiteral("zelmor-teams-XXXXXX")));
    if (!made.isValid()) {
        *error = QStringLiteral("A private copy of the game file %1 cannot be made: no folder "
                                "can be made in the temporary folder %2 (%3).")
                     .arg(shownPath(m_gameFile), shownPath(QDir::tempPath()), made.errorString());
        return false;
    }
    // cleanUp() removes it, and says so when it cannot (QTemporaryDir would only warn).
    made.setAutoRemove(false);
    m_temporaryFolder = made.path();
    *folder = m_temporaryFolder;
    return true;
}

QString PrivateCopy::unpackedPath() const
{
    return m_copy.isEmpty() ? QString() : CompressionTool::outputPath(Direction::Unpack, m_copy);
}

QString PrivateCopy::packedPath() const
{
    return m_copy.isEmpty() ? QString()
                            : CompressionTool::outputPath(Direction::Pack, unpackedPath());
}

bool PrivateCopy::unpack(QByteArray *bytes, QString *error)
{
    // A name of our own, never derived from the game file's: the tool sees a bare name that
    // cannot look like an option, and GAME_FILE.unzlib stays the editor's.
    QString folder;
    if (!makeFolder(&folder, error))
        return false;
    QFile copy;
    QString why;
    if (!createUniqueFile(QDir(folder).filePath(QStringLiteral("zelmor-teams-")),
                          QStringLiteral(".tmp"), &copy, &why)) {
        *error = QStringLiteral("A private copy of the game file %1 cannot be made in %2: %3")
                     .arg(shownPath(m_gameFile), shownPath(folder), why);
        return false;
    }
    m_copy = copy.fileName();
    QFile game(m_gameFile);
    if (!game.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The game file %1 cannot be read: %2")
                     .arg(shownPath(m_gameFile), game.errorString());
        return false;
    }
    if (!copyInto(game, copy, &why) || !copy.flush()) {
        *error = QStringLiteral("A private copy of the game file %1 cannot be made: %2")
                     .arg(shownPath(m_gameFile), why.isEmpty() ? copy.errorString() : why);
        return false;
    }
    copy.close();
    return runTool(Direction::Unpack, m_copy, error) &&
           tables::readWorkingCopy(unpackedPath(), bytes, error);
}

bool PrivateCopy::pack(QString *packedResult, QString *error)
{
    if (!runTool(Direction::Pack, unpackedPath(), error))
        return false;
    *packedResult = packedPath();
    return true;
}

bool PrivateCopy::runTool(Direction direction, const QString &input, QString *error)
{
    if (askedToEnd(error))
        return false;
    g_runningTool = &m_tool;
    const bool ok = m_tool.run(direction, input, error, m_toolTimeoutMs, &m_toolLeftBehind);
    g_runningTool = nullptr;
    return ok;
}

bool PrivateCopy::cleanUp(QString *error)
{
    QString left;
    if (!m_temporaryFolder.isEmpty()) {
        // With the folder goes whatever a stopped tool may have left in it. On Windows the folder
        // of a process that has just ended (the tool's working folder) may stay in use for a
        // moment: tried again for about two seconds.
        bool removed = QDir(m_temporaryFolder).removeRecursively();
        for (int retry = 0; !removed && retry < kRemoveRetries; ++retry) {
            QThread::msleep(kRemoveRetryMs);
            removed = QDir(m_temporaryFolder).removeRecursively();
        }
        if (!removed)
            left = QStringLiteral("The private folder %1 (a copy of the game file) could not be "
                                  "deleted; delete it by hand.")
                       .arg(shownPath(m_temporaryFolder));
    } else if (!m_copy.isEmpty()) {
        QStringList files;
        for (const QString &path : {packedPath(), unpackedPath(), m_copy}) {
            if (QFileInfo::exists(path) && !QFile::remove(path))
                files.append(shownPath(path));
        }
        if (!files.isEmpty())
            left = QStringLiteral("The private file(s) %1 could not be deleted; delete them by "
                                  "hand.")
                       .arg(files.join(QStringLiteral(", ")));
    }
    m_cleanUpLeftBehind = left;
    if (!left.isEmpty()) {
        *error = left;
        return false;
    }
    if (!m_temporaryFolder.isEmpty())
        m_toolLeftBehind.clear(); // it was in the folder, which is gone
    m_copy.clear();
    m_temporaryFolder.clear();
    return true;
}

QString PrivateCopy::leftBehind() const
{
    QStringList sentences{m_toolLeftBehind, m_cleanUpLeftBehind};
    sentences.removeAll(QString());
    return sentences.join(QLatin1Char(' '));
}

bool listTeams(const QString &gameFile, const QString &toolPath, QList<layout::Team> *teams,
               QString *error, QString *leftBehind, int toolTimeoutMs)
{
    leftBehind->clear();
    if (!checkGameFile(gameFile, error))
        return false;
    PrivateCopy copy(gameFile, toolPath, PrivateCopy::Place::TemporaryFolder, toolTimeoutMs);
    QByteArray unpacked;
    const bool ok = copy.unpack(&unpacked, error);
    if (!ok)
        *error += QStringLiteral(" Nothing was listed; the game file %1 is as it was.")
                      .arg(shownPath(gameFile));
    if (ok)
        *teams = layout::readTeams(unpacked);
    QString left;
    const bool clean = copy.cleanUp(&left);
    *leftBehind = copy.leftBehind();
    if (!clean) {
        *error = ok ? left : *error + QLatin1Char('\n') + left;
        return false;
    }
    return ok;
}

bool applyChanges(const QString &gameFile, const QString &toolPath,
                  const QList<tables::TeamChange> &changes, const ApplyOptions &options,
                  ApplyReport *report, QString *error)
{
    *report = ApplyReport();
    if (!checkGameFile(gameFile, error))
        return false;
    const QString path = QFileInfo(gameFile).absoluteFilePath();
    // Held while the game file is replaced, so that no editor opens it in the middle; the
    // editor takes the same lock for as long as it has the file open. Only a live lock means
    // that an editor has the file open. The batch lock is held as well, and --force never goes
    // past it: two replacements at once would each start from the old file, and the one that
    // ends last would silently undo the other.
    game_file::Lock batchLock;
    game_file::Lock lock;
    const auto anotherRun = [&](qint64 pid) {
        *error = QStringLiteral("The game file %1 is being changed by another %2 (process %3). "
                                "Wait until it has finished and try again; --force does not "
                                "override this. The game file is unchanged.")
                     .arg(shownPath(path), game_file::kBatchProgramName)
                     .arg(pid);
        return false;
    };
    if (!options.dryRun) {
        switch (batchLock.take(path, error, game_file::LockKind::Batch)) {
        case game_file::Lock::Outcome::Taken:
            break;
        case game_file::Lock::Outcome::Failed:
            return false;
        case game_file::Lock::Outcome::Held:
            return anotherRun(batchLock.holderPid());
        }
        switch (lock.take(path, error)) {
        case game_file::Lock::Outcome::Taken:
            break;
        case game_file::Lock::Outcome::Failed:
            return false;
        case game_file::Lock::Outcome::Held: {
            if (lock.holder() == game_file::Lock::Holder::Batch)
                return anotherRun(lock.holderPid());
            const QString why =
                QStringLiteral("The game file %1 is open in the editor (process %2), and its "
                               "next Save would undo these changes.")
                    .arg(shownPath(path))
                    .arg(lock.holderPid());
            if (!options.force) {
                *error = why + QStringLiteral(" Close it there and try again, or give --force "
                                              "to apply the changes anyway. The game file is "
                                              "unchanged.");
                return false;
            }
            report->notes.append(why + QStringLiteral(" Reopen the game file in the editor "
                                                      "before you save there."));
        } break;
        }
    }
    const QString editorCopy = CompressionTool::outputPath(Direction::Unpack, path);
    if (lock.isTaken() && QFileInfo::exists(editorCopy)) {
        report->notes.append(QStringLiteral("The working copy %1 exists, but no editor holds "
                                            "the game file's lock: left over (an editor that "
                                            "opened another file, or ended without cleaning "
                                            "up), it was left alone.")
                                 .arg(shownPath(editorCopy)));
    }
    if (!options.dryRun && !game_file::checkReplaceable(path, error)) {
        *error += QStringLiteral(" Nothing was changed.");
        return false;
    }

    PrivateCopy copy(path, toolPath,
                     options.dryRun ? PrivateCopy::Place::TemporaryFolder
                                    : PrivateCopy::Place::GameFileFolder,
                     options.toolTimeoutMs);
    bool ok = applyThroughCopy(copy, path, changes, options, report, error);
    if (!ok)
        *error += QStringLiteral(" The game file %1 is unchanged.").arg(shownPath(path));
    QString left;
    if (!copy.cleanUp(&left)) {
        if (ok)
            report->notes.append(left);
        else
            *error += QLatin1Char('\n') + left;
    }
    report->leftBehind = copy.leftBehind();
    return ok;
}

QString summarize(const ApplyReport &report, const QString &gameFile, bool dryRun)
{
    const QString file = shownPath(gameFile);
    if (report.changes.isEmpty())
        return QStringLiteral("Nothing to change: %1 already holds every value of the table; it "
                              "was left untouched.")
            .arg(file);
    const QString what = tables::summarizeChanges(report.changes);
    if (dryRun)
        return QStringLiteral("Dry run: %1 would change in %2; nothing was written.")
            .arg(what, file);
    return QStringLiteral("Changed %1 in %2.").arg(what, file);
}

} // namespace zelmor::batch
