/*
 * Turns a file on disk into bytes the table code can index: the read is capped first, then the
 * length is checked, and a failure at either step ends in false with a message.
 */
#include "working_copy_bytes.h"

#include "game_file.h"
#include "platform/user_file.h"
#include "shown_path.h"

namespace zelmor::layout {

bool checkWorkingCopySize(const QByteArray &unpacked, const QString &what, QString *error)
{
    // A length equal to the minimum passes. The message below fills its places in a single arg()
    // call, so a file name holding "%2" stays as it is; chained calls would replace it.
    if (unpacked.size() >= kMinWorkingCopySize)
        return true;
    *error = QStringLiteral("%1 holds %2 bytes, too few to hold the team tables (%3 at least): "
                            "it was not unpacked from the game's %4, or it was cut short.")
                 .arg(what, QString::number(unpacked.size()), QString::number(kMinWorkingCopySize),
                      game_file::kGameFileName);
    return false;
}

bool readWorkingCopy(const QString &path, QByteArray *unpacked, QString *error,
                     const QString &named)
{
    using Outcome = user_file::FileRead::Outcome;
    const QString what =
        named.isEmpty() ? QStringLiteral("The working copy %1").arg(shownPath(path)) : named;
    user_file::FileRead read = user_file::readRegularFile(path, kMaxWorkingCopySize);
    switch (read.outcome) {
    case Outcome::Read:
        // Checked before the move, so *unpacked keeps its old content on every failure; the check
        // has already set *error.
        if (!checkWorkingCopySize(read.bytes, what, error))
            return false;
        *unpacked = std::move(read.bytes);
        return true;
    case Outcome::Failed:
        *error = QStringLiteral("%1 cannot be read: %2").arg(what, read.why);
        break;
    case Outcome::NotAFile:
        *error = QStringLiteral("%1 is %2, not a file: it was not unpacked from the game's %3.")
                     .arg(what, read.why, game_file::kGameFileName);
        break;
    // The limit prints as 1024 MB: 2^30 / (1024 * 1024).
    case Outcome::TooLarge:
        *error = QStringLiteral("%1 holds more than %2 MB, more than a packed game file unpacks "
                                "to: it was not unpacked from the game's %3.")
                     .arg(what, QString::number(kMaxWorkingCopySize / (1024 * 1024)),
                          game_file::kGameFileName);
        break;
    }
    // Reached by the outcomes that break, each with *error set.
    return false;
}

} // namespace zelmor::layout
