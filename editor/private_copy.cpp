#include "private_copy.h"

#include "platform/file_replace.h"
#include "platform/user_file.h"
#include "shown_path.h"
#include "tables/team_changes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace zelmor::private_copy {

namespace {

constexpr qint64 kCopyChunk = 1 << 20;
constexpr int kRemoveRetries = 40;
constexpr int kRemoveRetryMs = 50;

using Direction = CompressionTool::Direction;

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

const QString kPrivateSuffix = QStringLiteral(".tmp");

// Sentences, the empty ones left out, as one text.
QString sentences(QStringList parts)
{
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// The start of the name of every private copy of gameFile: "zelmor-teams-", a tag of the game
// file's name, "-". The tag tells the private files of one game file from those of another in
// the same folder, so that a run on one never takes the other's for left over.
QString privatePrefix(const QString &gameFile)
{
    const QByteArray name = QFileInfo(gameFile).fileName().toLower().toUtf8();
    const QByteArray tag = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(8);
    return QStringLiteral("zelmor-teams-%1-").arg(QString::fromLatin1(tag));
}

} // namespace

QStringList removeLeftovers(const QString &gameFile, QStringList *kept)
{
    const QFileInfo game(gameFile);
    const QDir folder = game.absoluteDir();
    // The copy, what the tool unpacked and packed from it, and the tool's unfinished files.
    const QRegularExpression pattern(
        QStringLiteral("^%1[A-Za-z0-9]{6}%2(\\.unzlib(\\.zlib)?)?(\\.[A-Za-z0-9]{6})?$")
            .arg(QRegularExpression::escape(privatePrefix(gameFile)),
                 QRegularExpression::escape(kPrivateSuffix)));
    QStringList removed;
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        (QFile::remove(folder.filePath(name)) ? removed : *kept).append(name);
    }
    return removed;
}

void StopRequest::make(const QString &why)
{
    m_made = true;
    m_why = why;
    if (m_running)
        m_running->interrupt();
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

bool PrivateCopy::makeFile(QFile *copy, QString *error)
{
    // A name of our own, never derived from the game file's: the tool sees a bare name that
    // cannot look like an option, and GAME_FILE.unzlib stays the editor's.
    QString folder;
    if (!makeFolder(&folder, error))
        return false;
    QString why;
    if (!createUniqueFile(QDir(folder).filePath(privatePrefix(m_gameFile)), kPrivateSuffix, copy,
                          &why)) {
        *error = QStringLiteral("A private copy of the game file %1 cannot be made in %2: %3")
                     .arg(shownPath(m_gameFile), shownPath(folder), why);
        return false;
    }
    m_copy = copy->fileName();
    m_tool.nameInputAs(QFileInfo(m_copy).fileName(), shownPath(m_gameFile));
    return true;
}

bool PrivateCopy::makeCopy(QString *error)
{
    QFile copy;
    if (!makeFile(&copy, error))
        return false;
    QFile game(m_gameFile);
    if (!game.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The game file %1 cannot be read: %2")
                     .arg(shownPath(m_gameFile), game.errorString());
        return false;
    }
    QString why;
    if (!copyInto(game, copy, &why) || !copy.flush()) {
        *error = QStringLiteral("A private copy of the game file %1 cannot be made: %2")
                     .arg(shownPath(m_gameFile), why.isEmpty() ? copy.errorString() : why);
        return false;
    }
    return true;
}

bool PrivateCopy::makeCopy(const QByteArray &packed, QString *error)
{
    QFile copy;
    if (!makeFile(&copy, error))
        return false;
    QString why;
    if (!writeWhole(copy, packed, &why) || !copy.flush()) {
        *error = QStringLiteral("A private copy of the game file %1 cannot be made: %2 cannot be "
                                "written: %3")
                     .arg(shownPath(m_gameFile), shownPath(copy.fileName()),
                          why.isEmpty() ? copy.errorString() : why);
        return false;
    }
    return true;
}

bool PrivateCopy::unpack(QByteArray *bytes, QString *error)
{
    return makeCopy(error) && unpackCopy(bytes, error);
}

bool PrivateCopy::unpackCopy(QByteArray *bytes, QString *error)
{
    return runTool(Direction::Unpack, m_copy, error) && readUnpacked(bytes, error);
}

bool PrivateCopy::readUnpacked(QByteArray *bytes, QString *error) const
{
    // The unpacked file is this program's own and goes with the copy: the game file is named.
    return layout::readWorkingCopy(
        unpackedPath(), bytes, error,
        QStringLiteral("The game file %1, unpacked,").arg(shownPath(m_gameFile)));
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
    if (!m_stop)
        return m_tool.run(direction, input, error, m_toolTimeoutMs, &m_toolLeftBehind);
    if (m_stop->isMade()) {
        *error = m_stop->why();
        return false;
    }
    m_stop->m_running = &m_tool;
    const bool ok = m_tool.run(direction, input, error, m_toolTimeoutMs, &m_toolLeftBehind);
    m_stop->m_running = nullptr;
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
    return sentences({m_toolLeftBehind, m_cleanUpLeftBehind});
}

UnpackedRead::UnpackedRead(const QString &gameFile, const QString &toolPath,
                           const QString &nothingDone, int toolTimeoutMs)
    : m_copy(gameFile, toolPath, PrivateCopy::Place::TemporaryFolder, toolTimeoutMs),
      m_nothingDone(nothingDone)
{
}

bool UnpackedRead::wait(const QByteArray *packed, StopRequest *stop, QByteArray *unpacked,
                        QString *error)
{
    m_copy.stopOn(stop);
    const bool ok = (packed ? m_copy.makeCopy(*packed, error) : m_copy.makeCopy(error)) &&
                    m_copy.unpackCopy(unpacked, error);
    m_copy.stopOn(nullptr);
    return finish(ok, error);
}

bool UnpackedRead::start(const QByteArray &packed, QString *error)
{
    if (m_copy.makeCopy(packed, error) &&
        m_copy.tool().start(CompressionTool::Direction::Unpack, m_copy.copyPath(), error))
        return true;
    finish(false, error);
    return false;
}

bool UnpackedRead::end(bool toolOk, QByteArray *unpacked, QString *error)
{
    return finish(toolOk && m_copy.readUnpacked(unpacked, error), error);
}

bool UnpackedRead::finish(bool ok, QString *error)
{
    if (!ok)
        *error += QLatin1Char(' ') + m_nothingDone;
    QString left;
    if (!m_copy.cleanUp(&left)) {
        *error = ok ? left : *error + QLatin1Char('\n') + left;
        return false;
    }
    return ok;
}

bool UnpackedRead::abandon(int msecs, QString *error)
{
    QString toolLeft;
    m_copy.tool().abandon(msecs, &toolLeft);
    QString left;
    const bool clean = m_copy.cleanUp(&left);
    *error = sentences({toolLeft, left});
    return clean && toolLeft.isEmpty();
}

namespace {

// The game file at path, unpacked through a private copy in a temporary folder: made from packed
// when it is not null (bytes of the file read already), else from the file. nothingDone: the
// sentence that follows a failure.
bool unpackThroughCopy(const QString &path, const QByteArray *packed, const QString &toolPath,
                       int toolTimeoutMs, StopRequest *stop, const QString &nothingDone,
                       QByteArray *unpacked, QString *error, QString *leftBehind)
{
    UnpackedRead read(path, toolPath, nothingDone, toolTimeoutMs);
    const bool ok = read.wait(packed, stop, unpacked, error);
    *leftBehind = read.leftBehind();
    return ok;
}

} // namespace

bool listTeams(const QString &gameFile, const QString &toolPath, QList<layout::Team> *teams,
               QString *error, QString *leftBehind, int toolTimeoutMs, StopRequest *stop)
{
    QByteArray unpacked;
    if (!listUnpacked(gameFile, toolPath, &unpacked, error, leftBehind, toolTimeoutMs, stop))
        return false;
    *teams = layout::readTeams(unpacked);
    return true;
}

bool listUnpacked(const QString &gameFile, const QString &toolPath, QByteArray *unpacked,
                  QString *error, QString *leftBehind, int toolTimeoutMs, StopRequest *stop)
{
    leftBehind->clear();
    if (!user_file::checkIsFile(gameFile, QStringLiteral("The game file"), error))
        return false;
    return unpackThroughCopy(gameFile, nullptr, toolPath, toolTimeoutMs, stop,
                             QStringLiteral("Nothing was listed; the game file %1 is as it was.")
                                 .arg(shownPath(gameFile)),
                             unpacked, error, leftBehind);
}

QString sourceUntouched(const QString &sourceFile)
{
    return QStringLiteral("No team was taken from %1, which is as it was.")
        .arg(shownPath(sourceFile));
}

bool readGameFileTeams(const QString &sourceFile, const QByteArray &packed, const QString &toolPath,
                       QByteArray *unpacked, QString *error, QString *leftBehind, int toolTimeoutMs,
                       StopRequest *stop)
{
    return unpackThroughCopy(sourceFile, &packed, toolPath, toolTimeoutMs, stop,
                             sourceUntouched(sourceFile), unpacked, error, leftBehind);
}

} // namespace zelmor::private_copy
