/*
 * Turns the bytes of a CSV table into a list of TeamChange rows, gathering problems as it goes
 * instead of stopping at the first bad cell. readChanges drives it: the text is decoded, its
 * separator found, and splitRecords then hands each record to one callback. The first record goes
 * to readHeader, which maps column names to positions; later ones go to a RowReader, which looks
 * its cells up in that map and remembers the teams already seen. All steps report into one
 * TableProblems, and whether that is empty at the end decides the result.
 */
#include "team_tables.h"

#include "csv_records.h"
#include "shown_path.h"
#include "shown_text.h"
#include "table_text.h"

#include <QHash>

namespace zelmor::tables {

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

// The value of a cell that must be a whole number from 0 to max.
std::optional<int> wholeNumber(const QString &cell, int max)
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        // toInt alone would accept a sign, so "+5" and "-1" are stopped here. With no minus
        // possible, only the upper bound is left to check.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // A long run of digits such as 99999999999 passes the loop but overflows int; ok is then
    // false. Leading zeros do no harm: "007" gives 7.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

bool isBlankRow(const CsvRecord &record)
{
    // Cells are compared untrimmed: a row holding a single space is not blank, and goes on to be
    // refused for its missing index.
    for (const QByteArray &cell : record.cells) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

// The rules of the rows after the header: each row's cells as a TeamChange.
class RowReader
{
public:
    RowReader(const QHash<QString, int> &columns, TableProblems *problems)
        : m_columns(columns), m_problems(problems)
    {
    }

    // Reads one row; false when it has a problem.
    bool read(const CsvRecord &record, TeamChange *change);

private:
    // The text of the cell in `column`; empty when the table has no such column.
    QString cell(const QString &column) const;
    // A problem of the row, with its team once the index has been read.
    void problem(const QString &column, const QString &message)
    {
        m_problems->add({m_record->line, column, message, m_team, QString()});
        // Marks the row as failed without leaving read(), so the cells after this one are still
        // checked.
        m_ok = false;
    }

    // A reference, not a copy: the map must outlive the reader, which is why readChanges declares
    // it first.
    const QHash<QString, int> &m_columns;
    TableProblems *m_problems;
    // Kept from row to row, unlike the members below, which read() sets afresh for each record.
    QHash<int, int> m_lineOfTeam;
    const CsvRecord *m_record = nullptr;
    int m_team = -1;
    bool m_ok = true;
};

QString RowReader::cell(const QString &column) const
{
    const auto found = m_columns.constFind(column);
    if (found == m_columns.constEnd())
        return QString();
    // The position comes from the header, so the row must be as wide as the header; readChanges
    // checks that before calling read().
    return QString::fromUtf8(m_record->cells.at(*found));
}

bool RowReader::read(const CsvRecord &record, TeamChange *change)
{
    m_record = &record;
    m_team = -1;
    m_ok = true;
    *change = TeamChange();
    change->line = record.line;

    const QString index = cell(kIndexColumn);
    const std::optional<int> team = wholeNumber(index, layout::kTeamCount - 1);
    // Tested before the failed number, because a blank cell gives no number either and needs its
    // own message.
    if (index.trimmed().isEmpty()) {
        problem(kIndexColumn, QStringLiteral("the team index is missing: each row must say "
                                             "which team it changes"));
    } else if (!team) {
        problem(kIndexColumn, QStringLiteral("%1 is not a team: teams are numbered 0 to %2")
                                  .arg(quotedText(index), QString::number(layout::kTeamCount - 1)));
    } else if (m_lineOfTeam.contains(*team)) {
        // The team stays -1 here, so readChanges drops this row and the first one stands. A third
        // row for the team is also told the first row's line.
        problem(kIndexColumn, QStringLiteral("team %1 has a row on line %2 already: give each "
                                             "team one row")
                                  .arg(*team)
                                  .arg(m_lineOfTeam.value(*team)));
    } else {
        m_lineOfTeam.insert(*team, record.line);
        change->team = *team;
        m_team = *team;
    }

    const QString name = cell(kNameColumn);
    // An empty cell means no change, so a table cannot blank a name; a cell of one space does
    // count as a value.
    if (!name.isEmpty())
        change->name = name;
    const QString shortName = cell(kShortColumn);
    if (!shortName.isEmpty())
        change->shortName = shortName;

    const QString slot = cell(kSlotColumn);
    if (!slot.trimmed().isEmpty()) {
        QString why;
        change->slot = readSlotCell(slot, &why);
        // The slot stays absent, while the names read above remain in the change.
        if (!change->slot)
            problem(kSlotColumn, why);
    }
    return m_ok;
}

// The column of each header cell; false when the header names no "index" column.
bool readHeader(const CsvRecord &header, QHash<QString, int> *columns, TableProblems *problems)
{
    for (int i = 0; i < header.cells.size(); ++i) {
        const QString column = QString::fromUtf8(header.cells.at(i)).trimmed();
        // The match is case-sensitive: "Index" is refused. An unknown column stays out of the map
        // but still counts towards the width that rows must have.
        if (!kColumns.contains(column)) {
            // A header of one unknown cell is most likely a table with another separator.
            const QString hint = header.cells.size() == 1
                                     ? QStringLiteral(", separated by commas (,) or "
                                                      "semicolons (;)")
                                     : QString();
            problems->add(header.line, QString(),
                          QStringLiteral("%1 is not a column: the columns are %2%3")
                              .arg(quotedText(column), kColumns.join(QStringLiteral(", ")), hint));
        } else if (columns->contains(column)) {
            problems->add(header.line, QString(),
                          QStringLiteral("the column \"%1\" appears twice").arg(column));
        } else {
            columns->insert(column, i);
        }
    }
    if (columns->contains(kIndexColumn))
        return true;
    problems->add(header.line, QString(),
                  QStringLiteral("there is no \"%1\" column: each row must say which team it "
                                 "changes")
                      .arg(kIndexColumn));
    return false;
}

} // namespace

bool readChanges(const QByteArray &table, QList<TeamChange> *changes, TableProblems *problems)
{
    changes->clear();
    problems->clear();
    QByteArray text;
    char separator = ',';
    if (!decodeTable(table, &text, problems) || !findSeparator(text, &separator, problems))
        return false;

    std::optional<CsvRecord> header;
    bool headerOk = false;
    QHash<QString, int> columns;
    std::optional<RowReader> reader;
    const auto onRecord = [&](const CsvRecord &record) {
        if (!header) {
            header = record;
            headerOk = readHeader(record, &columns, problems);
            reader.emplace(columns, problems);
            return;
        }
        // Without an index column no row can be read; the header's problem says so once.
        if (!headerOk || isBlankRow(record))
            return;
        // With four columns, the unquoted row 12,Leeds, Utd,LEE,7 splits into five cells. Its
        // values can't be matched to columns, so nothing of it is read, not even its team.
        if (record.cells.size() != header->cells.size()) {
            problems->add(record.line, QString(),
                          QStringLiteral("the row has %1 cells, but the header names %2 columns "
                                         "(a cell with %3 in it must be in quotes)")
                              .arg(record.cells.size())
                              .arg(header->cells.size())
                              .arg(separatorName(separator)));
            return;
        }
        TeamChange change;
        // A row with a problem is still checked for its values, as long as its team is known.
        if (reader->read(record, &change) || layout::isTeamIndex(change.team))
            changes->append(change);
    };
    const bool split = splitRecords(text, separator, onRecord, problems);
    // Only a split that succeeded without yielding a record is called empty; a failed one gets no
    // such message.
    if (split && !header) {
        problems->add(1, QString(),
                      QStringLiteral("the table is empty: its first line must name the columns, "
                                     "such as %1")
                          .arg(kColumns.join(u',')));
    }
    if (problems->isEmpty())
        return true;
    // The added row keeps the default team of -1, which marks it as the carrier of the problems.
    if (!changes->isEmpty()) {
        TeamChange problemsRow;
        problemsRow.line = problems->kept().first().line;
        problemsRow.tableProblems = *problems;
        changes->prepend(problemsRow);
    }
    return false;
}

std::optional<quint8> readSlotCell(const QString &cell, QString *problem)
{
    // The bound of 255 keeps the narrowing to quint8 lossless: 255 passes, 256 is refused.
    const std::optional<int> value = wholeNumber(cell, 255);
    if (value)
        return quint8(*value);
    *problem = QStringLiteral("%1 is not a slot: a slot is a whole number from 0 to 255")
                   .arg(quotedText(cell));
    return std::nullopt;
}

QString tableTooLarge(const QString &path)
{
    return QStringLiteral("The table of changes %1 holds more than %2 MB, far more than a table "
                          "of %3 teams does: it is not a table of teams.")
        .arg(shownPath(path), QString::number(kMaxTableSize / kMegabyte),
             QString::number(layout::kTeamCount));
}

} // namespace zelmor::tables
