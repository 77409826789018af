/*
 * Turns a CSV table into a list of changes to teams, or into a list of problems with their lines
 * and columns. readChanges drives it: splitRecords cuts the bytes into undecoded cells, the first
 * record maps column names to positions, and one RowReader turns the later records into changes.
 * Broken quoting, an empty table or a missing index column ends the reading at once. Other
 * problems pile up, so one run can report several, and a single one makes the result false.
 * describeProblem then formats a problem as text.
 */
#include "team_changes.h"

#include "team_data_layout.h"

#include <QHash>
#include <QStringDecoder>

#include <csv.h>

namespace zelmor::batch {

namespace {

struct Record
{
    // Counted from 1; 0 until splitRecords sees the record's first byte.
    int line = 0;
    // Kept as raw bytes, so that a cell with bad UTF-8 can be reported with its own line and
    // column later.
    QList<QByteArray> cells;
};

// What the parser's callbacks fill: the finished records and the one being read.
struct Collector
{
    QList<Record> records;
    Record current;
    bool betweenRecords = true;
};

// Copies the bytes, because the parser reuses its buffer for the next cell.
void onCell(void *bytes, size_t size, void *data)
{
    auto *collector = static_cast<Collector *>(data);
    collector->current.cells.append(QByteArray(static_cast<const char *>(bytes), qsizetype(size)));
}

// Also called from csv_fini for a last record without a line break. The fresh Record keeps this
// record's cells out of the next one.
void onRecordEnd(int, void *data)
{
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

class Parser
{
public:
    // CSV_STRICT turns a misplaced quote into an error, and CSV_STRICT_FINI does the same for a
    // quote still open at the end of the text; by default libcsv accepts both.
    Parser() { m_ok = csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) == 0; }
    ~Parser()
    {
        if (m_ok)
            csv_free(&m_parser);
    }
    // The parser owns a heap buffer, which a copy would free a second time.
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

// Splits the table into records, each with the line it starts on. The parser is fed a byte at a
// time because it reports cells and record ends, never where they are in the text; a line break
// inside a quoted cell still counts as a line, as a text editor shows it.
bool splitRecords(const QByteArray &csv, QList<Record> *records, QList<TableProblem> *problems)
{
    Parser parser;
    if (!parser.isValid()) {
        problems->append({1, QString(),
                          QStringLiteral("the table could not be read: out of "
                                         "memory")});
        return false;
    }
    csv_set_space_func(parser.get(), noSpaces);
    Collector collector;
    int line = 1;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const char c = csv.at(i);
        if (collector.betweenRecords && !isLineBreak(c)) {
            collector.current.line = line;
            collector.betweenRecords = false;
        }
        // The return value is the number of bytes taken, so anything but 1 is an error. The line
        // is counted up only afterwards, which makes an error at a line break belong to the line
        // it ends.
        if (csv_parse(parser.get(), &c, 1, onCell, onRecordEnd, &collector) != 1) {
            const QString why =
                csv_error(parser.get()) == CSV_EPARSE
                    ? QStringLiteral("the quotes are broken here: a quote inside a cell must be "
                                     "doubled (\"\"), a cell with a quote must be in quotes, and "
                                     "a closing quote must be followed by a comma or the end of "
                                     "the line")
                    : QStringLiteral("the table could not be read: %1")
                          .arg(QString::fromLatin1(csv_strerror(csv_error(parser.get()))));
            problems->append({line, QString(), why});
            return false;
        }
        // A CR LF pair is one line break, a lone CR another.
        if (c == '\n' || (c == '\r' && (i + 1 == csv.size() || csv.at(i + 1) != '\n')))
            ++line;
    }
    // Delivers the last record when the text doesn't end in a line break; without this call that
    // row would be lost.
    if (csv_fini(parser.get(), onCell, onRecordEnd, &collector) != 0) {
        problems->append({collector.current.line, QString(),
                          QStringLiteral("a quoted cell that starts here has no closing quote")});
        return false;
    }
    *records = collector.records;
    return true;
}

bool decodeUtf8(const QByteArray &bytes, QString *text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    *text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The value of a cell that must be a whole number from 0 to max.
std::optional<int> wholeNumber(const QString &cell, int max)
{
    // Spaces around the number are allowed and leading zeros don't matter: " 007 " gives 7. An
    // empty cell and a bad one both give nullopt, so callers test for empty themselves.
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // toInt alone would take a sign, as in "+5". With digits only, the value can't be negative
    // either.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Fails for digits that overflow an int, such as 99999999999.
    const int value = text.toInt(&ok);
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

// One reader must serve the whole table, since it remembers the teams of earlier rows to find
// duplicates.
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
    std::optional<QString> cell(const QString &column);
    // Doesn't stop the row: read() goes on to the other cells and returns false at the end.
    void problem(const QString &column, const QString &message)
    {
        m_problems->append({m_line, column, message});
        m_ok = false;
    }

    // Not a copy: the map must outlive the reader.
    const QHash<QString, int> &m_columns;
    QList<TableProblem> *m_problems;
    // Team index to the line of the first row that names it.
    QHash<int, int> m_lineOfTeam;
    const Record *m_record = nullptr;
    int m_line = 0;
    bool m_ok = true;
};

// nullopt means that the problem is already reported, so callers add nothing to it. The text comes
// back untrimmed.
std::optional<QString> RowReader::cell(const QString &column)
{
    const auto found = m_columns.constFind(column);
    if (found == m_columns.constEnd())
        return QString();
    QString text;
    // Relies on the row having as many cells as the header, which readChanges checks before it
    // calls read().
    if (!decodeUtf8(m_record->cells.at(*found), &text)) {
        problem(column, QStringLiteral("the cell is not UTF-8 text; save the table as UTF-8"));
        return std::nullopt;
    }
    return text;
}

bool RowReader::read(const Record &record, TeamChange *change)
{
    m_record = &record;
    m_line = record.line;
    m_ok = true;
    *change = TeamChange();
    change->line = record.line;

    const std::optional<QString> index = cell(kIndexColumn);
    if (index) {
        const std::optional<int> team = wholeNumber(*index, layout::kTeamCount - 1);
        // Tested before the number, because wholeNumber can't tell a missing index from a wrong
        // one.
        if (index->trimmed().isEmpty()) {
            problem(kIndexColumn, QStringLiteral("the team index is missing: each row must say "
                                                 "which team it changes"));
        } else if (!team) {
            problem(kIndexColumn, QStringLiteral("\"%1\" is not a team: teams are numbered 0 to %2")
                                      .arg(*index)
                                      .arg(layout::kTeamCount - 1));
        } else if (m_lineOfTeam.contains(*team)) {
            problem(kIndexColumn, QStringLiteral("team %1 has a row on line %2 already: give each "
                                                 "team one row")
                                      .arg(*team)
                                      .arg(m_lineOfTeam.value(*team)));
        } else {
            // Stays recorded even if another cell of this row fails, so a later duplicate is still
            // reported.
            m_lineOfTeam.insert(*team, m_line);
            change->team = *team;
        }
    }

    const std::optional<QString> name = cell(kNameColumn);
    // An empty cell sets nothing in the change. Spaces alone count as a name here, unlike in the
    // index and slot cells.
    if (name && !name->isEmpty()) {
        for (const QString &found : layout::textProblems(*name, layout::TextField::Name))
            problem(kNameColumn, found);
        // Set even after a problem; the caller drops the change when read() returns false.
        change->name = *name;
    }

    const std::optional<QString> shortName = cell(kShortColumn);
    if (shortName && !shortName->isEmpty()) {
        for (const QString &found : layout::textProblems(*shortName, layout::TextField::ShortName))
            problem(kShortColumn, found);
        change->shortName = *shortName;
    }

    const std::optional<QString> slot = cell(kSlotColumn);
    if (slot && !slot->trimmed().isEmpty()) {
        // 255 is the most a quint8 holds, so the cast below loses nothing.
        const std::optional<int> value = wholeNumber(*slot, 255);
        if (value)
            change->slot = quint8(*value);
        else
            problem(kSlotColumn, QStringLiteral("\"%1\" is not a slot: a slot is a whole number "
                                                "from 0 to 255")
                                     .arg(*slot));
    }
    return m_ok;
}

// True for a row of bare commas, but not for one with a space in a cell.
bool isBlankRow(const Record &record)
{
    for (const QByteArray &cell : record.cells) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

} // namespace

// Earlier contents of both lists are lost. When the result is false, changes may still hold the
// rows that were good.
bool readChanges(const QByteArray &csv, QList<TeamChange> *changes, QList<TableProblem> *problems)
{
    changes->clear();
    problems->clear();
    // Left in place, the mark would come before the opening quote of a quoted first cell, and
    // strict parsing would refuse it.
    const QByteArray bom("\xEF\xBB\xBF");
    QList<Record> records;
    if (!splitRecords(csv.startsWith(bom) ? csv.mid(bom.size()) : csv, &records, problems))
        return false;
    // Text made of line breaks alone ends up here too.
    if (records.isEmpty()) {
        problems->append({1, QString(),
                          QStringLiteral("the table is empty: its first line must name the "
                                         "columns, such as %1")
                              .arg(kColumns.join(u','))});
        return false;
    }

    const Record &header = records.first();
    QHash<QString, int> columns;
    for (int i = 0; i < header.cells.size(); ++i) {
        QString column;
        decodeUtf8(header.cells.at(i), &column);
        // Allows "index, name" with a space after the comma; upper and lower case must still
        // match.
        column = column.trimmed();
        if (!kColumns.contains(column)) {
            problems->append({header.line, QString(),
                              QStringLiteral("\"%1\" is not a column: the columns are %2")
                                  .arg(column, kColumns.join(QStringLiteral(", ")))});
        } else if (columns.contains(column)) {
            problems->append({header.line, QString(),
                              QStringLiteral("the column \"%1\" appears twice").arg(column)});
        } else {
            columns.insert(column, i);
        }
    }
    // Going on would report a missing index for every row, since cell() gives empty text for an
    // absent column.
    if (!columns.contains(kIndexColumn)) {
        problems->append({header.line, QString(),
                          QStringLiteral("there is no \"%1\" column: each row must say which "
                                         "team it changes")
                              .arg(kIndexColumn)});
        return false;
    }

    RowReader reader(columns, problems);
    for (qsizetype r = 1; r < records.size(); ++r) {
        const Record &record = records.at(r);
        // Comes before the count of cells, so a blank row with too few commas is no problem.
        if (isBlankRow(record))
            continue;
        if (record.cells.size() != header.cells.size()) {
            problems->append({record.line, QString(),
                              QStringLiteral("the row has %1 cells, but the header names %2 "
                                             "columns (a cell with a comma in it must be in "
                                             "quotes)")
                                  .arg(record.cells.size())
                                  .arg(header.cells.size())});
            continue;
        }
        TeamChange change;
        if (reader.read(record, &change))
            changes->append(change);
    }
    return problems->isEmpty();
}

// Gives, for example, teams.csv:3: column "slot": and the message. A problem with no column of its
// own leaves that part out.
QString describeProblem(const QString &tableName, const TableProblem &problem)
{
    const QString where = QStringLiteral("%1:%2: ").arg(tableName).arg(problem.line);
    if (problem.column.isEmpty())
        return where + problem.message;
    return where + QStringLiteral("column \"%1\": ").arg(problem.column) + problem.message;
}

} // namespace zelmor::batch
