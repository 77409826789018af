#include "team_source.h"

#include "game_file.h"
#include "packed_check.h"
#include "platform/user_file.h"
#include "shown_path.h"
#include "shown_text.h"
#include "table_text.h"

#include <QFileInfo>

#include <algorithm>

namespace zelmor::team_source {

namespace {

using Outcome = user_file::FileRead::Outcome;

// How a message names the file: by its path, and as the base when it is one.
QString named(const QString &path, NamedAs role)
{
    return role == NamedAs::Base ? QStringLiteral("The base ") + shownPath(path) : shownPath(path);
}

// What to name instead of a base that cannot be one: the untouched copy of `original` that
// `source` was made from.
QString nameTheBase(const QString &original = QStringLiteral("the game's ") +
                                              game_file::kGameFileName,
                    const QString &source = QStringLiteral("the source"))
{
    return QStringLiteral("As the base, name the untouched copy of %1 that %2 was made from.")
        .arg(original, source);
}

// Why the read of a source ended without its bytes; empty when it read them.
QString readProblem(const QString &path, const user_file::FileRead &read, qint64 maxSize,
                    NamedAs role)
{
    const QString shown = named(path, role);
    switch (read.outcome) {
    case Outcome::Read:
        return QString();
    case Outcome::Failed:
        return QStringLiteral("%1 cannot be read: %2.").arg(shown, read.why);
    case Outcome::NotAFile:
        if (role == NamedAs::Base)
            return QStringLiteral("%1 is %2, not a file. %3").arg(shown, read.why, nameTheBase());
        return QStringLiteral("%1 is %2, not a file: name a table of teams (.csv) or a game file "
                              "(.bin).")
            .arg(shown, read.why);
    case Outcome::TooLarge:
        break;
    }
    if (role == NamedAs::Base)
        return QStringLiteral("%1 holds more than %2 MB: it is no game file. %3")
            .arg(shown, QString::number(maxSize >> 20), nameTheBase());
    return QStringLiteral("%1 holds more than %2 MB: it is neither a table of teams nor a game "
                          "file.")
        .arg(shown, QString::number(maxSize >> 20));
}

} // namespace

bool readSource(const QString &path, Source *source, QString *error, NamedAs role)
{
    // Read as a table first, with the table's bound: a file too large for one is read further
    // only when its first bytes are a game file's, so a large file of anything else costs no
    // more than its header.
    user_file::FileRead read =
        user_file::readRegularFile(path, tables::kMaxTableSize, kPackedHeaderSize);
    QString headerProblem = packedHeaderProblem(read.bytes);
    if (read.outcome == Outcome::TooLarge && headerProblem.isEmpty()) {
        read = user_file::readRegularFile(path, kMaxGameFileSize);
        *error = readProblem(path, read, kMaxGameFileSize, role);
        if (!error->isEmpty())
            return false;
        headerProblem = packedHeaderProblem(read.bytes);
    }
    const bool tooLarge = read.outcome == Outcome::TooLarge;
    if (!tooLarge) {
        *error = readProblem(path, read, tables::kMaxTableSize, role);
        if (!error->isEmpty())
            return false;
    }
    if (headerProblem.isEmpty() && !tooLarge) {
        *source = {path, Kind::GameFile, std::move(read.bytes)};
        return true;
    }
    // The cause is the file's start; a file cut short of a header is told by its size.
    if (tooLarge)
        headerProblem = QStringLiteral("does not start like a packed game file");
    if (role == NamedAs::Base) {
        *error = QStringLiteral("%1 is not a game file: it %2. %3")
                     .arg(named(path, role), headerProblem, nameTheBase());
        return false;
    }
    const QString kind = tables::nonTableKind(read.bytes);
    if (!kind.isEmpty()) {
        *error = QStringLiteral("%1 is neither a table of teams nor a game file: it is %2. Name a "
                                "packed game file, such as a copy of the game's %3, or a table "
                                "of teams (.csv).")
                     .arg(shownPath(path), kind, game_file::kGameFileName);
        return false;
    }
    if (QFileInfo(path).suffix().compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0) {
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

QString baseNamesAnother(const QString &gameFile, const QString &sourceFile,
                         const QString &baseFile)
{
    const QString base = shownPath(baseFile);
    const QString instead =
        QLatin1Char(' ') + nameTheBase(QStringLiteral("the game file"), shownPath(sourceFile));
    if (user_file::isSameFile(baseFile, gameFile))
        return QStringLiteral("The base %1 names the game file %2 itself, not an untouched copy "
                              "of it.")
                   .arg(base, shownPath(gameFile)) +
               instead;
    if (user_file::isSameFile(baseFile, sourceFile))
        return QStringLiteral("The base %1 names the source %2 itself: compared with itself, the "
                              "source changes nothing.")
                   .arg(base, shownPath(sourceFile)) +
               instead;
    return QString();
}

QString nothingWritten(const QString &gameFile)
{
    return QStringLiteral(" Nothing was written to %1.").arg(shownPath(gameFile));
}

bool checkHoldsTeams(const QString &sourceFile, const QByteArray &unpacked, qint64 workingCopySize,
                     const QString &gameFile, QString *error, NamedAs role)
{
    const QString source = named(sourceFile, role);
    const QString route =
        role == NamedAs::Base
            ? QLatin1Char(' ') + nameTheBase()
            : QStringLiteral(
                  " No team was taken from it. To take values from it all the same, list "
                  "its teams to a table (zelmor-teams list), edit the table, and apply "
                  "or import that.");
    if (unpacked.size() != workingCopySize) {
        *error = QStringLiteral("%1 is not the same kind of file as the game file: it unpacks to "
                                "%2 bytes, and %3 to %4 bytes.")
                     .arg(source, QString::number(unpacked.size()), shownPath(gameFile),
                          QString::number(workingCopySize)) +
                 route;
        return false;
    }
    int read = 0;
    for (int team = 0; team < layout::kTeamCount; ++team) {
        // The game's names end at a zero inside their field; a record without one there (a file
        // of letters) would read on into the short name and beyond.
        if (!layout::nameField(unpacked, team).contains('\0'))
            continue;
        const QString name = layout::readName(unpacked, team);
        if (!name.isEmpty() && std::none_of(name.cbegin(), name.cend(), isControlCharacter))
            ++read;
    }
    if (read >= kMinNamesRead)
        return true;
    *error = QStringLiteral("%1 does not hold teams: only %2 of its %3 names read as names (ended "
                            "inside their fields, not empty, no control characters), where a game "
                            "file of teams has at "
                            "least %4. It is another of the game's packed files.")
                 .arg(source, QString::number(read), QString::number(layout::kTeamCount),
                      QString::number(kMinNamesRead)) +
             route;
    return false;
}

} // namespace zelmor::team_source
