#pragma once

#include <QByteArray>
#include <QString>

namespace zelmor {

// The two streams a program writes its text to.
enum class Stream { Output, Error };

// Writes UTF-8 text to standard output or standard error. A Windows console gets it as wide
// characters, so that every character shows whatever the console's code page (437, 850, 866...);
// a file, a pipe or any stream on Linux gets exactly these bytes, line ends as given (a CSV's
// CR LF stays CR LF). False when it could not all be written (a full disk, a closed pipe, no such
// stream).
bool writeText(Stream stream, const QByteArray &utf8);

// Writes line and "\n", as writeText does.
bool writeLine(Stream stream, const QString &line);

// Tells the user that program failed, where that user looks. A Windows program that has no
// console and was started without redirected standard handles (a window program started from
// Explorer, a shortcut or a drop on its icon) shows message in a message box titled program;
// otherwise "program: message" goes to standard error as writeText writes it (a console, a
// caller's pipe, Linux).
void reportFailure(const QString &program, const QString &message);

} // namespace zelmor
