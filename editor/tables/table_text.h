#pragma once

#include "table_problems.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A table's bytes as text: which encoding a spreadsheet or a script saved it in, and its lines as
// a text editor counts them.
namespace zelmor::tables {

// The table's text as UTF-8 without a byte order mark: UTF-8 with or without one, or else
// Windows-1252 (a table that is not valid UTF-8 anywhere). False, with the problem naming the
// line and the likely cause, for UTF-16 text, zero bytes (a workbook, UTF-16 text without a byte
// order mark, a file of another kind: nonTableKind()), a byte order mark followed by bytes that
// are not UTF-8, and UTF-8 letters mixed with bytes that are not UTF-8.
bool decodeTable(const QByteArray &table, QByteArray *utf8, TableProblems *problems);

// What a file that people name by mistake where a table is asked for is, told by its first bytes
// (a few are enough): words that follow "it is", such as "a PNG image" or "a PDF document";
// empty for anything else. Workbooks are not among them: a ZIP archive may be an .xlsx or .ods
// workbook, which decodeTable() tells as a table saved in the wrong format.
QString nonTableKind(const QByteArray &start);

// Whether the byte at i ends a line: a CR LF pair is one line break, a lone CR another.
bool endsLine(const QByteArray &text, qsizetype i);

// The line (from 1) that holds the byte at offset.
int lineAt(const QByteArray &text, qsizetype offset);

} // namespace zelmor::tables
