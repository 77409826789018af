#include "team_source.h"

#include "game_file.h"
#include "packed_check.h"
#include "platform/user_file.h"
#include "shown_path.h"

#include <QFileInfo>

namespace zelmor::team_source {

namespace {

using Outcome = user_file::FileRead::Outcome;

// Why the read of a source ended without its bytes; empty when it read them.
QString readProblem(const QString &path, const user_file::FileRead &read, qint64 maxSize)
{
    const QString shown = shownPath(path);
    switch (read.outcome) {
    case Outcome::Read:
        return QString();
    case Outcome::Failed:
        return QStringLiteral("%1 cannot be read: %2.").arg(shown, read.why);
    case Outcome::NotAFile:
        return QStringLiteral("%1 is %2, not a file: name a table of teams (.csv) or a game file "
                              "(.bin).")
            .arg(shown, read.why);
    case Outcome::TooLarge:
        break;
    }
    return QStringLiteral("%1 holds more than %2 MB: it is neither a table of teams nor a game "
                          "file.")
        .arg(shown)
        .arg(maxSize >> 20);
}

} // namespace

bool readSource(const QString &path, Source *source, QString *error)
{
    // Read as a table first, with the table's bound: a file too large for one is read further
    // only when its first bytes are a game file's, so a large file of anything else costs no
    // more than its header.
    user_file::FileRead read =
        user_file::readRegularFile(path, tables::kMaxTableSize, kPackedHeaderSize);
    QString headerProblem = packedHeaderProblem(read.bytes);
    if (read.outcome == Outcome::TooLarge && headerProblem.isEmpty()) {
        read = user_file::readRegularFile(path, kMaxGameFileSize);
        *error = readProblem(path, read, kMaxGameFileSize);
        if (!error->isEmpty())
            return false;
        headerProblem = packedHeaderProblem(read.bytes);
    }
    const bool tooLarge = read.outcome == Outcome::TooLarge;
    if (!tooLarge) {
        *error = readProblem(path, read, tables::kMaxTableSize);
        if (!error->isEmpty())
            return false;
    }
    if (headerProblem.isEmpty() && !tooLarge) {
        *source = {path, Kind::GameFile, std::move(read.bytes)};
        return true;
    }
    if (QFileInfo(path).suffix().compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0) {
        // The cause is the file's start; a file cut short of a header is told by its size.
        if (tooLarge)
            headerProblem = QStringLiteral("does not start like a packed game file");
        *error = QStringLiteral("%1 is not a game file: it %2. Name a packed game file, such as "
                                "a copy of the game's %3, or a table of teams (.csv).")
                     .arg(shownPath(path), headerProblem, game_file::kGameFileName);
        return false;
    }
    if (tooLarge) {
        *error = tables::tableTooLarge(path);
        return false;
    }
    *source = {path, Kind::Table, std::move(read.bytes)};
    return true;
}

} // namespace zelmor::team_source
