#pragma once

#include <QByteArray>
#include <QString>

namespace zelmor {

// The length of a packed game file's header.
constexpr qsizetype kPackedHeaderSize = 16;

// Why bytes (a file's start, or all of it) are not a packed game file by its header, in words
// that complete "The file ...": "is 3 bytes long, too short for a packed game file", "does not
// start like a packed game file". Empty when they start with a packed game file's header (the
// "WESYS" magic, little- or big-endian); whether the rest unpacks is the tool's to find.
QString packedHeaderProblem(const QByteArray &bytes);

// Checks a packed result before it may replace the game file: packed must be a game container
// (the 16-byte "WESYS" header, little- or big-endian, followed by exactly one zlib stream of the
// declared length) that unpacks to exactly `expected`. The caller reads the result once and
// writes the very bytes it checked, so that nothing can change them in between; the unpacked
// stream is compared piece by piece and never held whole. False, with *error saying what is
// wrong in words that complete "The packed result ...", when it does not match.
bool checkPackedResult(const QByteArray &packed, const QByteArray &expected, QString *error);

} // namespace zelmor
