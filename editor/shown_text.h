#pragma once

#include <QString>
#include <QtGlobal>

namespace zelmor {

// Text as a terminal or a message may show it: every control character (U+0000 to U+001F,
// U+007F to U+009F) becomes the visible escape \xHH, whose number is also the byte that the
// game file holds for it; everything else stays as it is. A team name holding ESC or BEL can
// then neither clear a terminal nor retitle its window, and a line break in a name cannot break
// a line of output. Only for text that is shown: a table or a file keeps the exact characters.
QString shownText(const QString &text);

// Whether shownText() shows the character as \xHH: U+0000 to U+001F, U+007F to U+009F.
bool isControlCharacter(QChar c);

// How many characters of a text a message quotes: enough to recognize a name, while a cell of a
// megabyte cannot flood a terminal or a message box.
constexpr qsizetype kQuotedLength = 40;

// A text as a message quotes it: in quotes, control characters made visible (shownText). A
// longer text is cut after kQuotedLength characters and gives its length:
// "AAAA…" (1048576 characters).
QString quotedText(const QString &text);

// A count and its thing, for messages: "1 team", "3 teams", "0 problems".
QString counted(qsizetype count, const QString &thing);

} // namespace zelmor
