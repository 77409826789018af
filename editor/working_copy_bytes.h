#pragma once

#include "team_data_layout.h"

#include <QByteArray>
#include <QString>

// The working copy (the unpacked game file) read whole from its file, bounded and checked to be
// long enough for the team tables: what the table loads, and what the tables of changes compare
// with and write into.
namespace zelmor::layout {

// The most a working copy is read: a packed game file unpacks to at most 1 GiB (its header's
// length field is bounded so), so a larger file is no working copy of one.
constexpr qint64 kMaxWorkingCopySize = qint64(1) << 30;

// Reads the working copy at path whole (the editor's GAME_FILE.unzlib or zelmor-teams' private
// copy), through user_file::readRegularFile: never more than kMaxWorkingCopySize + 1 bytes, and
// only from a regular file. False, with *error naming it, when it cannot be read, is no regular
// file, is larger than that or is shorter than kMinWorkingCopySize. what: how the
// message names it, when not as "The working copy PATH" (a private copy, removed afterwards, is
// better named by the game file it was unpacked from).
bool readWorkingCopy(const QString &path, QByteArray *unpacked, QString *error,
                     const QString &what = QString());

// Whether unpacked is long enough to hold the team tables (kMinWorkingCopySize); false, with
// *error naming it as what, when it is not.
bool checkWorkingCopySize(const QByteArray &unpacked, const QString &what, QString *error);

} // namespace zelmor::layout
