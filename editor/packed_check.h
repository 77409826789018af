#pragma once

#include <QByteArray>
#include <QString>

namespace zelmor {

// Checks a packed result before it may replace the game file: packed must be a game container
// (the 16-byte "WESYS" header, little- or big-endian, followed by exactly one zlib stream of the
// declared length) that unpacks to exactly `expected`. The caller reads the result once and
// writes the very bytes it checked, so that nothing can change them in between; the unpacked
// stream is compared piece by piece and never held whole. False, with *error saying what is
// wrong in words that complete "The packed result ...", when it does not match.
bool checkPackedResult(const QByteArray &packed, const QByteArray &expected, QString *error);

} // namespace zelmor
