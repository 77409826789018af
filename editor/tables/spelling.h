#pragma once

#include "team_data_layout.h"

#include <QString>
#include <QStringList>

// Letters without their marks: what finding a team ignores ("malaga" finds "Málaga CF"), and the
// nearest spelling of a name that the game file can hold (Łódź as "Lódz").
namespace zelmor::tables {

// The text with every letter written without its marks: the base letter of its decomposition
// (ň is n + caron), or from a small table for the letters that have none (Ł→L, ø→o, ß→ss,
// æ→ae); marks that stand alone are dropped and everything else is kept.
QString plainLetters(const QString &text);

// The text as finding compares it: plainLetters(), case folded.
QString searchKey(const QString &text);

// The nearest spelling of text that the game file can hold: each character that Windows-1252
// has no byte for loses only what Windows-1252 lacks, the others kept (Kraków stays Kraków): a
// mark it has no letter for (Hà Nội as "Hà Nôi", ǘ as "ü"), a stroke (Łódź as "Lódz", from the
// table of plainLetters); a letter written as others becomes them (Ǆ as "DŽ") only when it has no
// mark to lose. Empty when text needs no such change, or when a character has no replacement
// that the game file can hold (a Greek or Cyrillic name).
QString nearestSpelling(const QString &text);

// The rules of layout::textProblems for text written into field, in its sentences, with the
// nearest spelling after the sentence of the character that the game file cannot hold, when the
// field can hold that spelling: "... Replace it and try again. The nearest spelling that it can
// hold is "Besiktas JK"." The one wording of a refused text for the window's Save, the grid and
// the tables of both programs.
QStringList textProblemsWithSpelling(const QString &text, layout::TextField field);

} // namespace zelmor::tables
