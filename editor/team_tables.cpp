/*
 * Turns a CSV table into checked team changes, and writes lists of teams as CSV, aligned text or
 * JSON. For reading, readChanges passes the bytes through decodeTable, findSeparator and
 * splitRecords, each working on the result of the one before, then maps the header's columns and
 * hands the rows to one RowReader. A failure in those first steps, or a header without the index
 * column, ends the read; other header problems and row problems are collected, so one call can
 * report many. The writers number teams by their position in the list, and formatCsv writes the
 * columns that the reader looks up.
 */
#include "team_tables.h"

#include "shown_text.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csv.h>

#include <algorithm>

namespace zelmor::tables {

namespace {

// decodeTable strips this mark and formatCsv writes it. Left in the text, it would stand before
// the quote of a quoted first header cell, and strict parsing refuses a quote inside an unquoted
// cell.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

struct Record
{
    // The line the record starts on, counted from 1; 0 until splitRecords meets its first byte.
    int line = 0;
    // Raw UTF-8 bytes, neither trimmed nor converted.
    QList<QByteArray> cells;
};

// What the parser's callbacks fill: the finished records and the one being read.
struct Collector
{
    QList<Record> records;
    Record current;
    // True at the start and after each record end, until splitRecords meets a byte that is no line
    // break and notes the line.
    bool betweenRecords = true;
};

void onCell(void *bytes, size_t size, void *data)
{
    auto *collector = static_cast<Collector *>(data);
    // The copy is needed: libcsv reuses its buffer for the next cell.
    collector->current.cells.append(QByteArray(static_cast<const char *>(bytes), qsizetype(size)));
}

void onRecordEnd(int, void *data)
{
    // libcsv does not call this for an empty line, so such lines leave no record. The fresh Record
    // keeps the cells of one row out of the next.
    auto *collector = static_cast<Collector *>(data);
    collector->records.append(collector->current);
    collector->current = Record();
    collector->betweenRecords = true;
}

// RFC 4180 keeps spaces in unquoted cells; libcsv would trim them without this.
int noSpaces(unsigned char)
{
    return 0;
}

// Ties the life of a libcsv parser to a scope, so that each return from splitRecords frees its
// buffer. csv_free runs only if csv_init succeeded.
class Parser
{
public:
    // CSV_STRICT makes misplaced quotes an error instead of guessing at them, and CSV_STRICT_FINI
    // makes csv_fini fail when a quoted cell is still open at the end.
    Parser() { m_ok = csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) == 0; }
    ~Parser()
    {
        if (m_ok)
            csv_free(&m_parser);
    }
    // A copy would share the buffer pointer inside csv_parser, and both destructors would free it.
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    bool isValid() const { return m_ok; }
    csv_parser *get() { return &m_parser; }

private:
    csv_parser m_parser{};
    bool m_ok = false;
};

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Whether the byte at i ends a line: a CR LF pair is one line break, a lone CR another.
bool endsLine(const QByteArray &text, qsizetype i)
{
    const char c = text.at(i);
    return c == '\n' || (c == '\r' && (i + 1 == text.size() || text.at(i + 1) != '\n'));
}

// The line (from 1) that holds the byte at offset, as a text editor counts lines.
int lineAt(const QByteArray &text, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset && i < text.size(); ++i) {
        if (endsLine(text, i))
            ++line;
    }
    return line;
}

QString separatorName(char separator)
{
    return separator == ';' ? QStringLiteral("a semicolon (;)") : QStringLiteral("a comma (,)");
}

// Where a text's UTF-8 goes wrong, and where it holds a letter beyond ASCII that is well-formed
// UTF-8 (the sign that the text was meant to be UTF-8); -1 for none.
struct Utf8Scan
{
    qsizetype firstInvalid = -1;
    qsizetype firstLetter = -1;
    int letterSize = 0;
};

bool isContinuation(const QByteArray &text, qsizetype i, quint8 low = 0x80, quint8 high = 0xBF)
{
    // A sequence cut off by the end of the text fails here, so sequenceAt needs no length checks
    // of its own.
    if (i >= text.size())
        return false;
    const auto byte = quint8(text.at(i));
    return byte >= low && byte <= high;
}

// The size of the well-formed UTF-8 sequence at i, or 0 when there is none (overlong forms,
// surrogates and code points beyond U+10FFFF are not UTF-8).
int sequenceAt(const QByteArray &text, qsizetype i)
{
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
    // pass the ASCII test.
    const auto lead = quint8(text.at(i));
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return isContinuation(text, i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // Only the second byte has narrowed bounds. E0 9F BF would spell U+07FF, which fits in two
        // bytes, so after E0 the range starts at A0. ED A0 80 would be U+D800, the first
        // surrogate, so after ED it ends at 9F.
        const quint8 low = lead == 0xE0 ? 0xA0 : 0x80;
        const quint8 high = lead == 0xED ? 0x9F : 0xBF;
        return isContinuation(text, i + 1, low, high) && isContinuation(text, i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // The same narrowing for four bytes: F0 8F BF BF would be U+FFFF, which fits in three, and
        // F4 8F BF BF is U+10FFFF, the last code point.
        const quint8 low = lead == 0xF0 ? 0x90 : 0x80;
        const quint8 high = lead == 0xF4 ? 0x8F : 0xBF;
        return isContinuation(text, i + 1, low, high) && isContinuation(text, i + 2) &&
                       isContinuation(text, i + 3)
                   ? 4
                   : 0;
    }
    return 0;
}

Utf8Scan scanUtf8(const QByteArray &text)
{
    Utf8Scan scan;
    // The scan goes on after a bad byte, because decodeTable needs to know of a UTF-8 letter on
    // either side of it. For 41 E9 2C C5 A1, E9 lacks its continuation bytes, so firstInvalid is
    // 1; the scan resumes at 2 and finds C5 A1, so firstLetter is 3 and letterSize 2.
    for (qsizetype i = 0; i < text.size();) {
        const int size = sequenceAt(text, i);
        if (size == 0) {
            if (scan.firstInvalid < 0)
                scan.firstInvalid = i;
            // One byte only: the next byte may start a well-formed sequence.
            ++i;
            continue;
        }
        if (size > 1 && scan.firstLetter < 0) {
            scan.firstLetter = i;
            scan.letterSize = size;
        }
        i += size;
    }
    return scan;
}

QString resaveAdvice()
{
    return QStringLiteral("save the table again as \"CSV UTF-8\" (or as \"CSV\")");
}

// The table's text as UTF-8 without a byte order mark, whichever of the accepted encodings it
// came in; false, with the problem, for text that is none of them.
bool decodeTable(const QByteArray &table, QByteArray *utf8, QList<TableProblem> *problems)
{
    // Tested before the zero byte, which UTF-16 text usually holds too, so that marked UTF-16 gets
    // the more exact message.
    if (table.startsWith("\xFF\xFE") || table.startsWith("\xFE\xFF")) {
        problems->append({1, QString(),
                          QStringLiteral("the table is UTF-16 text (a spreadsheet's \"Unicode "
                                         "Text\"), which is not read here; ") +
                              resaveAdvice()});
        return false;
    }
    // A zero byte counts as well-formed UTF-8 in sequenceAt, so the scan below would let it
    // through.
    const qsizetype zero = table.indexOf('\0');
    if (zero >= 0) {
        problems->append({lineAt(table, zero), QString(),
                          QStringLiteral("this line holds a zero byte, which no text table has: "
                                         "the file is UTF-16 text or a workbook (.xlsx, .ods), "
                                         "not a CSV table; ") +
                              resaveAdvice()});
        return false;
    }
    const bool bom = table.startsWith(kUtf8Bom);
    // The mark must go before the scan: it is itself a well-formed three-byte sequence and would
    // be taken for the first letter.
    const QByteArray text = bom ? table.mid(kUtf8Bom.size()) : table;
    const Utf8Scan scan = scanUtf8(text);
    if (scan.firstInvalid < 0) {
        *utf8 = text;
        return true;
    }
    // The offset counts from the start of text, not of table. The mark holds no line break, so the
    // line number is the same in the file.
    const int badLine = lineAt(text, scan.firstInvalid);
    if (bom) {
        problems->append({badLine, QString(),
                          QStringLiteral("the table starts as UTF-8 (with a byte order mark), "
                                         "but this line holds a byte that is not UTF-8: part of "
                                         "it was saved in another encoding; ") +
                              resaveAdvice()});
        return false;
    }
    // One well-formed letter is enough to refuse the table. Read byte by byte in the code page,
    // its two to four bytes would become as many wrong characters.
    if (scan.firstLetter >= 0) {
        const QString letter = QString::fromUtf8(text.mid(scan.firstLetter, scan.letterSize));
        problems->append({badLine, QString(),
                          QStringLiteral("this line holds a byte that is not UTF-8, while line "
                                         "%1 holds the UTF-8 letter \"%2\": the table mixes two "
                                         "encodings, and its letters cannot be told apart; ")
                                  .arg(lineAt(text, scan.firstLetter))
                                  .arg(shownText(letter)) +
                              resaveAdvice()});
        return false;
    }
    // Not UTF-8 and no trace of it: a spreadsheet's "CSV" in the Windows code page. Every byte
    // is a character there, and none of them is a separator, quote or line break.
    *utf8 = layout::decodeText(text.constData(), text.size()).toUtf8();
    return true;
}

// The separator that the header line uses: "," unless it holds ";" (outside quotes) and no ",".
bool findSeparator(const QByteArray &text, char *separator, QList<TableProblem> *problems)
{
    bool quoted = false;
    bool comma = false;
    bool semicolon = false;
    // A line break inside quotes does not end the header, and a doubled quote flips the state
    // twice, which leaves it as it was. In "a;b",slot the semicolon is quoted and only the comma
    // counts. A header with neither separator, such as a single column, gets the comma.
    for (qsizetype i = 0; i < text.size() && (quoted || !isLineBreak(text.at(i))); ++i) {
        const char c = text.at(i);
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            comma = true;
        else if (!quoted && c == ';')
            semicolon = true;
    }
    if (comma && semicolon) {
        problems->append({1, QString(),
                          QStringLiteral("the header holds both commas (,) and semicolons (;): "
                                         "the columns must be separated by one of them, the "
                                         "same throughout the table")});
        return false;
    }
    *separator = semicolon ? ';' : ',';
    return true;
}

// Splits the table into records, each with the line it starts on. The parser is fed a byte at a
// time because it reports cells and record ends, never where they are in the text; a line break
// inside a quoted cell still counts as a line, as a text editor shows it.
bool splitRecords(const QByteArray &csv, char separator, QList<Record> *records,
                  QList<TableProblem> *problems)
{
    Parser parser;
    if (!parser.isValid()) {
        problems->append({1, QString(),
                          QStringLiteral("the table could not be read: out of "
                                         "memory")});
        return false;
    }
    // Both settings must be in place before the first byte is parsed.
    csv_set_space_func(parser.get(), noSpaces);
    csv_set_delim(parser.get(), static_cast<unsigned char>(separator));
    Collector collector;
    int line = 1;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const char c = csv.at(i);
        if (collector.betweenRecords && !isLineBreak(c)) {
            collector.current.line = line;
            collector.betweenRecords = false;
        }
        // csv_parse returns the number of bytes it took, so anything but 1 here is an error. The
        // problem names the line of the failing byte, not the line where the record started.
        if (csv_parse(parser.get(), &c, 1, onCell, onRecordEnd, &collector) != 1) {
            const QString why =
                csv_error(parser.get()) == CSV_EPARSE
                    ? QStringLiteral("the quotes are broken here: a quote inside a cell must be "
                                     "doubled (\"\"), a cell with a quote must be in quotes, and "
                                     "a closing quote must be followed by %1 or the end of "
                                     "the line")
                          .arg(separatorName(separator))
                    : QStringLiteral("the table could not be read: %1")
                          .arg(QString::fromLatin1(csv_strerror(csv_error(parser.get()))));
            problems->append({line, QString(), why});
            return false;
        }
        // Counted after the parse, so that a line break still belongs to the line it ends.
        if (endsLine(csv, i))
            ++line;
    }
    // Also delivers the last record when the text does not end in a line break. When a quote is
    // still open, current has not been handed over, so its line is where the broken record starts.
    if (csv_fini(parser.get(), onCell, onRecordEnd, &collector) != 0) {
        problems->append({collector.current.line, QString(),
                          QStringLiteral("a quoted cell that starts here has no closing quote")});
        return false;
    }
    *records = collector.records;
    return true;
}

// The value of a cell that must be a whole number from 0 to max.
std::optional<int> wholeNumber(const QString &cell, int max)
{
    // Blank and malformed cells both give nullopt, so callers that treat them differently must
    // test for blank first. The limit is inclusive: with max 255, "255" and " 007 " pass, "256"
    // does not.
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // toInt alone would accept a sign, as in "+5". Only ASCII digits pass.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // ok is false when the digits overflow int, where value would be 0 and pass the limit.
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

// Checks rows one at a time and adds what it finds to the shared problem list. One reader must
// serve the whole table, because it remembers which teams already had a row; the other row state
// is set anew by each read().
class RowReader
{
public:
    RowReader(const QHash<QString, int> &columns, QList<TableProblem> *problems)
        : m_columns(columns), m_problems(problems)
    {
    }

    // Reads one row; false when it has a problem.
    bool read(const Record &record, TeamChange *change);

private:
    // The text of the cell in `column`; empty when the table has no such column.
    QString cell(const QString &column) const;
    // Clears m_ok, which is how read() learns the row failed. The line given is where the row
    // starts, even if the cell lies further down in a quoted line break.
    void problem(const QString &column, const QString &message)
    {
        m_problems->append({m_line, column, message});
        m_ok = false;
    }

    // A reference: the caller's map must outlive the reader.
    const QHash<QString, int> &m_columns;
    QList<TableProblem> *m_problems;
    // Team index to the line of the first row that named it.
    QHash<int, int> m_lineOfTeam;
    // Points at the record passed to read(), and is used by cell() only during that call.
    const Record *m_record = nullptr;
    int m_line = 0;
    bool m_ok = true;
};

QString RowReader::cell(const QString &column) const
{
    const auto found = m_columns.constFind(column);
    if (found == m_columns.constEnd())
        return QString();
    // The position is in range because readChanges skips rows whose cell count differs from the
    // header's.
    return QString::fromUtf8(m_record->cells.at(*found));
}

bool RowReader::read(const Record &record, TeamChange *change)
{
    // Sets up what cell() and problem() use, so it must come before them. Checks go on after a
    // failure to report everything wrong with the row at once; on false, *change may be partly
    // filled and the caller drops it.
    m_record = &record;
    m_line = record.line;
    m_ok = true;
    *change = TeamChange();
    change->line = record.line;

    const QString index = cell(kIndexColumn);
    const std::optional<int> team = wholeNumber(index, layout::kTeamCount - 1);
    // Blank is tested before the number, because wholeNumber gives nullopt for both and a missing
    // index has its own message.
    if (index.trimmed().isEmpty()) {
        problem(kIndexColumn, QStringLiteral("the team index is missing: each row must say "
                                             "which team it changes"));
    } else if (!team) {
        problem(kIndexColumn, QStringLiteral("\"%1\" is not a team: teams are numbered 0 to %2")
                                  .arg(shownText(index))
                                  .arg(layout::kTeamCount - 1));
    } else if (m_lineOfTeam.contains(*team)) {
        problem(kIndexColumn, QStringLiteral("team %1 has a row on line %2 already: give each "
                                             "team one row")
                                  .arg(*team)
                                  .arg(m_lineOfTeam.value(*team)));
    } else {
        // The team is noted before the other cells are checked, so a row refused for its name or
        // slot still makes a second row for that team a duplicate.
        m_lineOfTeam.insert(*team, m_line);
        change->team = *team;
    }

    const QString name = cell(kNameColumn);
    // Only a truly empty cell leaves the name unset. Spaces are not trimmed, so a cell of spaces
    // is checked and kept as a name; the short name works the same way.
    if (!name.isEmpty()) {
        for (const QString &found : layout::textProblems(name, layout::TextField::Name))
            problem(kNameColumn, found);
        change->name = name;
    }

    const QString shortName = cell(kShortColumn);
    if (!shortName.isEmpty()) {
        for (const QString &found : layout::textProblems(shortName, layout::TextField::ShortName))
            problem(kShortColumn, found);
        change->shortName = shortName;
    }

    const QString slot = cell(kSlotColumn);
    // Here, unlike in the text cells, spaces alone count as empty and leave the slot unset.
    if (!slot.trimmed().isEmpty()) {
        // 255 is the most a quint8 holds, so the cast below cannot change the value.
        const std::optional<int> value = wholeNumber(slot, 255);
        if (value)
            change->slot = quint8(*value);
        else
            problem(kSlotColumn, QStringLiteral("\"%1\" is not a slot: a slot is a whole number "
                                                "from 0 to 255")
                                     .arg(shownText(slot)));
    }
    return m_ok;
}

bool isBlankRow(const Record &record)
{
    // True for a row of bare separators such as ",,,". A cell of spaces is not empty, so such a
    // row goes on to the checks.
    for (const QByteArray &cell : record.cells) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

// The column of each header cell; false when the header names no "index" column.
bool readHeader(const Record &header, QHash<QString, int> *columns, QList<TableProblem> *problems)
{
    // Problems do not end the loop, so each wrong header cell is reported. Cells are trimmed, so "
    // slot " is found, but letter case must match. Of two equal columns the first keeps its
    // position.
    for (int i = 0; i < header.cells.size(); ++i) {
        const QString column = QString::fromUtf8(header.cells.at(i)).trimmed();
        if (!kColumns.contains(column)) {
            // A header of one unknown cell is most likely a table with another separator.
            const QString hint = header.cells.size() == 1
                                     ? QStringLiteral(", separated by commas (,) or "
                                                      "semicolons (;)")
                                     : QString();
            problems->append(
                {header.line, QString(),
                 QStringLiteral("\"%1\" is not a column: the columns are %2%3")
                     .arg(shownText(column), kColumns.join(QStringLiteral(", ")), hint)});
        } else if (columns->contains(column)) {
            problems->append({header.line, QString(),
                              QStringLiteral("the column \"%1\" appears twice").arg(column)});
        } else {
            columns->insert(column, i);
        }
    }
    // True even when other header cells were refused: the rows can still be checked, and
    // readChanges fails in the end because the problem list is not empty.
    if (columns->contains(kIndexColumn))
        return true;
    problems->append({header.line, QString(),
                      QStringLiteral("there is no \"%1\" column: each row must say which team "
                                     "it changes")
                          .arg(kIndexColumn)});
    return false;
}

// A text cell, always in quotes: a name may hold commas, quotes, line breaks or edge spaces.
QByteArray csvCell(const QString &text)
{
    // The first csv_write has no buffer and only returns the size needed; the second fills a cell
    // of that size. A"B is 3 bytes and becomes "A""B", 6 bytes: two outer quotes and one doubled.
    // Empty text becomes a pair of quotes.
    const QByteArray raw = text.toUtf8();
    QByteArray cell(qsizetype(csv_write(nullptr, 0, raw.constData(), size_t(raw.size()))),
                    Qt::Uninitialized);
    csv_write(cell.data(), size_t(cell.size()), raw.constData(), size_t(raw.size()));
    return cell;
}

} // namespace

bool readChanges(const QByteArray &table, QList<TeamChange> *changes, QList<TableProblem> *problems)
{
    // Both lists are emptied first, since the result rests on problems being empty at the end. On
    // false, changes may still hold the rows that were in order, so the return value must be
    // checked before they are used.
    changes->clear();
    problems->clear();
    QByteArray text;
    char separator = ',';
    QList<Record> records;
    // The short-circuit keeps the order: the separator is looked for in decoded text, and the
    // split needs both.
    if (!decodeTable(table, &text, problems) || !findSeparator(text, &separator, problems) ||
        !splitRecords(text, separator, &records, problems))
        return false;
    if (records.isEmpty()) {
        problems->append({1, QString(),
                          QStringLiteral("the table is empty: its first line must name the "
                                         "columns, such as %1")
                              .arg(kColumns.join(u','))});
        return false;
    }

    const Record &header = records.first();
    QHash<QString, int> columns;
    if (!readHeader(header, &columns, problems))
        return false;

    RowReader reader(columns, problems);
    for (qsizetype r = 1; r < records.size(); ++r) {
        const Record &record = records.at(r);
        // Tested before the cell count, so an empty row with too few or too many separators is
        // skipped without a problem.
        if (isBlankRow(record))
            continue;
        // Catches an unquoted separator inside a name: under four columns, 5,Red, White,RW,9
        // splits into five cells. Reading it would shift the later cells into the wrong columns,
        // and a short row would leave cell() without its entry.
        if (record.cells.size() != header.cells.size()) {
            problems->append({record.line, QString(),
                              QStringLiteral("the row has %1 cells, but the header names %2 "
                                             "columns (a cell with %3 in it must be in quotes)")
                                  .arg(record.cells.size())
                                  .arg(header.cells.size())
                                  .arg(separatorName(separator))});
            continue;
        }
        TeamChange change;
        if (reader.read(record, &change))
            changes->append(change);
    }
    return problems->isEmpty();
}

QString describeProblem(const QString &tableName, const TableProblem &problem)
{
    const QString where = QStringLiteral("%1:%2: ").arg(tableName).arg(problem.line);
    // A problem of a whole line has no column and gives "teams.csv:3: message"; one of a cell adds
    // the column's name before the message.
    if (problem.column.isEmpty())
        return where + problem.message;
    return where + QStringLiteral("column \"%1\": ").arg(problem.column) + problem.message;
}

QByteArray formatCsv(const QList<layout::Team> &teams)
{
    // The header takes its order from kColumns, but the rows below write index, name, short name
    // and slot in a fixed order, so the two must be changed together. The mark lets spreadsheets
    // recognize UTF-8.
    QByteArray csv = kUtf8Bom + kColumns.join(u',').toUtf8() + "\r\n";
    for (int index = 0; index < teams.size(); ++index) {
        const layout::Team &team = teams.at(index);
        // Numbers are plain digits and need no quotes, unlike the texts.
        csv += QByteArray::number(index) + ',' + csvCell(team.name) + ',' +
               csvCell(team.shortName) + ',' + QByteArray::number(team.slot) + "\r\n";
    }
    return csv;
}

QByteArray formatTable(const QList<layout::Team> &teams)
{
    QStringList names;
    QStringList shortNames;
    // Widths start at the headings' own lengths, so a heading fits even above shorter names. The
    // first loop measures the texts as shownText returns them, which are the ones printed, so all
    // rows must be seen before the first line is built.
    qsizetype nameWidth = kNameColumn.size();
    qsizetype shortWidth = kShortColumn.size();
    for (const layout::Team &team : teams) {
        names.append(shownText(team.name));
        shortNames.append(shownText(team.shortName));
        nameWidth = std::max(nameWidth, names.last().size());
        shortWidth = std::max(shortWidth, shortNames.last().size());
    }
    const QString gap = QStringLiteral("  ");
    QString text = kIndexColumn + gap + kNameColumn.leftJustified(nameWidth) + gap +
                   kShortColumn.leftJustified(shortWidth) + gap + kSlotColumn + u'\n';
    for (int index = 0; index < teams.size(); ++index) {
        // Numbers align right under their headings. Justifying pads but does not cut, so a number
        // wider than its heading would push the rest of its row to the right.
        text += QString::number(index).rightJustified(kIndexColumn.size()) + gap +
                names.at(index).leftJustified(nameWidth) + gap +
                shortNames.at(index).leftJustified(shortWidth) + gap +
                QString::number(teams.at(index).slot).rightJustified(kSlotColumn.size()) + u'\n';
    }
    return text.toUtf8();
}

QByteArray formatJson(const QList<layout::Team> &teams)
{
    QJsonArray array;
    for (int index = 0; index < teams.size(); ++index) {
        const layout::Team &team = teams.at(index);
        // Names go in as they are, without shownText, since JSON does its own escaping.
        // QJsonObject sorts its keys, so the output order does not follow this list.
        array.append(QJsonObject{{kIndexColumn, index},
                                 {kNameColumn, team.name},
                                 {kShortColumn, team.shortName},
                                 {kSlotColumn, int(team.slot)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace zelmor::tables
