#pragma once

#include <QByteArray>
#include <QString>

namespace zelmor {

// Checks a packed result before it may replace the game file: it must be a game container (the
// 16-byte "WESYS" header, little- or big-endian, followed by exactly one zlib stream of the
// declared length) that unpacks to exactly `expected`. The file is streamed, never loaded whole.
// False, with *error saying what is wrong in words that complete "The packed result ...", when
// it cannot be read or does not match.
bool checkPackedResult(const QString &packedPath, const QByteArray &expected, QString *error);

} // namespace zelmor
