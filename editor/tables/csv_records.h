#pragma once

#include "table_problems.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// CSV (RFC 4180) as libcsv reads and writes it, with what the tables need on top: the separator
// a spreadsheet chose, and the line each record starts on.
namespace zelmor::tables {

// One record of a CSV text: its cells, and the lines it starts and ends on (from 1; more than
// one when a quoted cell holds a line break).
struct CsvRecord
{
    int line = 0;
    int lastLine = 0;
    QList<QByteArray> cells;
};

// The separator that the header line (the text's first line) uses: "," unless it holds ";"
// (outside quotes) and no ",". False, with the problem, when it holds both.
bool findSeparator(const QByteArray &text, char *separator, TableProblems *problems);

// "a comma (,)", "a semicolon (;)" or "a tab".
QString separatorName(char separator);

// Splits a UTF-8 text into records and hands each to onRecord as soon as it ends, so that no
// more than one record is held at a time. Unquoted cells keep their spaces, as RFC 4180 says. A
// line break inside a quoted cell counts as a line, as a text editor shows it. Empty lines are no
// records (the lines of the records that follow tell where they were). False, with the problem,
// when the quotes are broken (nothing after them can be told apart).
bool splitRecords(const QByteArray &text, char separator,
                  const std::function<void(const CsvRecord &)> &onRecord, TableProblems *problems);

// A text as one CSV cell, always in quotes: a name may hold commas, quotes, line breaks or edge
// spaces.
QByteArray csvCell(const QString &text);
// A text as one cell of lines whose cells are separated by `separator`, as a spreadsheet copies
// it: in quotes, its quotes doubled, only when it holds the separator, a quote or a line break,
// so that splitRecords() reads it back as the same one cell.
QByteArray csvCell(const QString &text, char separator);

} // namespace zelmor::tables
