#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

namespace zelmor {

class TeamTable;
class WorkingCopy;

// The two buttons that change the game data: Save writes the selected team's name and short
// name into the working copy and has the working copy packed back over the game file (the
// copy-back and reload follow); Relink writes one banner slot byte into the working copy only,
// for the next Save to carry into the game file.
namespace edits {

// Reads the new-slot chooser's text as a number: blanks anywhere are skipped, "." is the decimal
// point whatever the locale, reading stops at the first character that cannot continue the
// number, and an empty or non-numeric text reads as 0. An exponent ("1e2") and the radix
// prefixes "&H" (hexadecimal) and "&O" (octal) are read too. The value is rounded to the nearest
// whole number, halves to the even neighbour. False, with *error naming the text, when the
// result is not a slot (0 to 255).
bool readSlotNumber(const QString &text, quint8 *slot, QString *error);

// Writes name and short name of the selected team (both checked before either is written; the
// short name as typed, an empty one included: layout::shortNamePatch), starts the packing, and
// makes the selected team the one the reload selects. False with *error
// when no file is loaded, the tool is busy, a text cannot be stored (said as
// tables::textProblemsWithSpelling says it), or the tool cannot start.
bool save(WorkingCopy &copy, TeamTable &table, const QString &name, const QString &shortName,
          QString *error);

// Gives the selected team the slot read from chooserText. Nothing else changes, on screen or
// in the table; *slot tells what was written.
bool relink(const WorkingCopy &copy, const TeamTable &table, const QString &chooserText,
            quint8 *slot, QString *error);

// Which of the form's name boxes held typed text that was not saved.
enum class Typed { None, Name, ShortName, Both };
// What the status line says after another team was selected: that the typing in the name boxes
// (dropped) was not saved, and that the team shown (team) gets pendingSlot at the next SAVE
// (negative: none). The team whose typing was dropped stays the place-holder %1, for the status
// line to fill with its name as the list shows it and shorten. Empty when there is nothing to
// say.
QString selectionNote(Typed dropped, int team, int pendingSlot);

// What a SAVE says of the RELINKs of other teams that went into the game file with it (their
// slots by team), with its leading "; ": "; team 4's banner slot 122 went in too."; empty for
// none. More than three are counted, to fit the status line.
QString carriedSlotsNote(const QMap<int, quint8> &carried);

} // namespace edits
} // namespace zelmor
