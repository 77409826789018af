/*
 * Reads the file at a path and sorts it into a packed game file or a table of teams. The content
 * decides first: bytes that pass packedHeaderProblem are a game file whatever the name says, and
 * the .bin suffix only picks the message for bytes that fail. *source is filled only on success,
 * and every false return has set *error.
 */
#include "team_source.h"

#include "game_file.h"
#include "packed_check.h"
#include "shown_path.h"
#include "user_file.h"

#include <QFileInfo>

namespace zelmor::team_source {

bool readSource(const QString &path, Source *source, QString *error)
{
    using Outcome = user_file::FileRead::Outcome;
    user_file::FileRead read = user_file::readRegularFile(path, kMaxGameFileSize);
    const QString shown = shownPath(path);
    switch (read.outcome) {
    case Outcome::Read:
        break;
    case Outcome::Failed:
        *error = QStringLiteral("%1 cannot be read: %2.").arg(shown, read.why);
        return false;
    case Outcome::NotAFile:
        *error = QStringLiteral("%1 is %2, not a file: name a table of teams (.csv) or a game "
                                "file (.bin).")
                     .arg(shown, read.why);
        return false;
    case Outcome::TooLarge:
        *error = QStringLiteral("%1 holds more than %2 MB: it is neither a table of teams nor a "
                                "game file.")
                     .arg(shown)
                     .arg(kMaxGameFileSize >> 20);
        return false;
    }
    const QString headerProblem = packedHeaderProblem(read.bytes);
    if (headerProblem.isEmpty()) {
        *source = {path, Kind::GameFile, std::move(read.bytes)};
        return true;
    }
    if (QFileInfo(path).suffix().compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0) {
        *error = QStringLiteral("%1 is not a game file: it %2. Name a packed game file, such as "
                                "a copy of the game's %3, or a table of teams (.csv).")
                     .arg(shown, headerProblem, game_file::kGameFileName);
        return false;
    }
    // Tables have a size limit of their own. It can be applied only here, once the bytes are known
    // not to be a game file, because the read above had to allow kMaxGameFileSize.
    if (read.bytes.size() > tables::kMaxTableSize) {
        *error = tables::tableTooLarge(path);
        return false;
    }
    *source = {path, Kind::Table, std::move(read.bytes)};
    return true;
}

} // namespace zelmor::team_source
