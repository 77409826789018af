#pragma once

#include "table_problems.h"

#include <QByteArray>
#include <QtGlobal>

// A table's bytes as text: which encoding a spreadsheet or a script saved it in, and its lines as
// a text editor counts them.
namespace zelmor::tables {

// The table's text as UTF-8 without a byte order mark: UTF-8 with or without one, or else
// Windows-1252 (a table that is not valid UTF-8 anywhere). False, with the problem naming the
// line and the likely cause, for UTF-16 text, zero bytes (a workbook), a byte order mark followed
// by bytes that are not UTF-8, and UTF-8 letters mixed with bytes that are not UTF-8.
bool decodeTable(const QByteArray &table, QByteArray *utf8, TableProblems *problems);

// Whether the byte at i ends a line: a CR LF pair is one line break, a lone CR another.
bool endsLine(const QByteArray &text, qsizetype i);

// The line (from 1) that holds the byte at offset.
int lineAt(const QByteArray &text, qsizetype offset);

} // namespace zelmor::tables
