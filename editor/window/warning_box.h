#pragma once

#include <QString>

class QWidget;

namespace zelmor {

// Shows message in a modal warning box over parent, as plain text (messages quote names and
// cells from files other people made). A message of more than 12 lines (a table with many bad
// rows) shows its first 12 and says how many more lines "Show Details..." holds, with the whole
// text, so that the box stays on the screen. The messages themselves are bounded (a table's
// refusal lists its first problems, each quoting a short part of its cell), so that neither the
// box nor its details grow with the table. While the program ends from outside
// (closeWithoutAsking()) the message goes to standard error instead: nobody would answer.
void showWarning(QWidget *parent, const QString &message);

} // namespace zelmor
