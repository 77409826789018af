#pragma once

#include <QString>

namespace zelmor {

// Text as a terminal or a message may show it: every control character (U+0000 to U+001F,
// U+007F to U+009F) becomes the visible escape \xHH, whose number is also the byte that the
// game file holds for it; everything else stays as it is. A team name holding ESC or BEL can
// then neither clear a terminal nor retitle its window, and a line break in a name cannot break
// a line of output. Only for text that is shown: a table or a file keeps the exact characters.
QString shownText(const QString &text);

} // namespace zelmor
