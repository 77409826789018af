/*
 * Reads CSV text into records and writes text as CSV cells, both through libcsv. splitRecords()
 * feeds a Parser byte by byte; the callbacks onCell() and onRecordEnd() fill the RecordInProgress
 * on its stack and pass each finished record to the caller's function at once. The line counter
 * moves only after a byte has been parsed, so a record ended by a line break is given the line
 * which that break is on. findSeparator() looks at the header line alone and does not use the
 * parser.
 */
#include "csv_records.h"

#include "table_text.h"

#include <csv.h>

namespace zelmor::tables {

namespace {

constexpr size_t kCellBufferStep = 1 << 20;

// The record that libcsv's callbacks are filling, and where each goes once it ends.
struct RecordInProgress
{
    // Borrowed from splitRecords(), as is line: both outlive the csv_parse() and csv_fini() calls,
    // during which the callbacks run.
    const std::function<void(const CsvRecord &)> *onRecord = nullptr;
    // The line being read: a record ends on the line of the line break that ends it.
    const int *line = nullptr;
    CsvRecord record;
    bool betweenRecords = true;
};

void onCell(void *bytes, size_t size, void *data)
{
    auto *progress = static_cast<RecordInProgress *>(data);
    // A copy of the bytes, because libcsv reuses its buffer for the next cell.
    progress->record.cells.append(QByteArray(static_cast<const char *>(bytes), qsizetype(size)));
}

void onRecordEnd(int, void *data)
{
    auto *progress = static_cast<RecordInProgress *>(data);
    progress->record.lastLine = *progress->line;
    (*progress->onRecord)(progress->record);
    // Emptied only after onRecord has returned, since that was given a reference to this record;
    // without it the next record would begin with these cells.
    progress->record = CsvRecord();
    progress->betweenRecords = true;
}

// RFC 4180 keeps spaces in unquoted cells; libcsv would trim them without this.
int noSpaces(unsigned char)
{
    return 0;
}

class Parser
{
public:
    // The strict flags turn a stray quote, and a quoted cell still open at the end of the text,
    // into errors instead of accepted text.
    Parser() { m_ok = csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) == 0; }
    ~Parser()
    {
        if (m_ok)
            csv_free(&m_parser);
    }
    // The parser owns its cell buffer, so a copy would free the same buffer twice.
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

} // namespace

QString separatorName(char separator)
{
    if (separator == '\t')
        return QStringLiteral("a tab");
    return separator == ';' ? QStringLiteral("a semicolon (;)") : QStringLiteral("a comma (,)");
}

bool findSeparator(const QByteArray &text, char *separator, TableProblems *problems)
{
    bool quoted = false;
    bool comma = false;
    bool semicolon = false;
    for (qsizetype i = 0; i < text.size() && (quoted || !isLineBreak(text.at(i))); ++i) {
        const char c = text.at(i);
        // A doubled quote flips this twice and leaves it as it was. A header of "a;b",c therefore
        // counts a comma and no semicolon.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            comma = true;
        else if (!quoted && c == ';')
            semicolon = true;
    }
    if (comma && semicolon) {
        problems->add(1, QString(),
                      QStringLiteral("the header holds both commas (,) and semicolons (;): the "
                                     "columns must be separated by one of them, the same "
                                     "throughout the table"));
        // *separator is left as the caller set it.
        return false;
    }
    *separator = semicolon ? ';' : ',';
    return true;
}

// The parser is fed a byte at a time because it reports cells and record ends, never where they
// are in the text.
bool splitRecords(const QByteArray &text, char separator,
                  const std::function<void(const CsvRecord &)> &onRecord, TableProblems *problems)
{
    Parser parser;
    if (!parser.isValid()) {
        problems->add(1, QString(), QStringLiteral("the table could not be read: out of memory"));
        return false;
    }
    csv_set_space_func(parser.get(), noSpaces);
    // libcsv grows a cell's buffer by this much at a time (128 bytes unless told): a cell of a
    // megabyte would be copied over eight thousand times, for many seconds.
    csv_set_blk_size(parser.get(), kCellBufferStep);
    csv_set_delim(parser.get(), static_cast<unsigned char>(separator));
    RecordInProgress progress;
    progress.onRecord = &onRecord;
    int line = 1;
    progress.line = &line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // A line break between records starts none, be it an empty line or the \n of a \r\n whose
        // \r has ended the record.
        if (progress.betweenRecords && !isLineBreak(c)) {
            progress.record.line = line;
            progress.betweenRecords = false;
        }
        if (csv_parse(parser.get(), &c, 1, onCell, onRecordEnd, &progress) != 1) {
            const QString why =
                csv_error(parser.get()) == CSV_EPARSE
                    ? QStringLiteral("the quotes are broken here: a quote inside a cell must be "
                                     "doubled (\"\"), a cell with a quote must be in quotes, and "
                                     "a closing quote must be followed by %1 or the end of "
                                     "the line")
                          .arg(separatorName(separator))
                    : QStringLiteral("the table could not be read: %1")
                          .arg(QString::fromLatin1(csv_strerror(csv_error(parser.get()))));
            problems->add(line, QString(), why);
            // Records that ended before this byte have already gone to onRecord, so a caller that
            // gets false may have received some.
            return false;
        }
        if (endsLine(text, i))
            ++line;
    }
    // Ends the last record when the text has no line break after it, so onRecord may be called
    // once more here.
    if (csv_fini(parser.get(), onCell, onRecordEnd, &progress) != 0) {
        problems->add(progress.record.line, QString(),
                      QStringLiteral("a quoted cell that starts here has no closing quote"));
        return false;
    }
    return true;
}

// The first csv_write() has no buffer and only returns the size needed, the second fills it: a"b
// takes 3 bytes and becomes "a""b", 6 bytes.
QByteArray csvCell(const QString &text)
{
    const QByteArray raw = text.toUtf8();
    QByteArray cell(qsizetype(csv_write(nullptr, 0, raw.constData(), size_t(raw.size()))),
                    Qt::Uninitialized);
    csv_write(cell.data(), size_t(cell.size()), raw.constData(), size_t(raw.size()));
    return cell;
}

// Comparing single bytes is enough: in UTF-8 no byte of a multi-byte character equals an ASCII
// separator, quote or line break.
QByteArray csvCell(const QString &text, char separator)
{
    const QByteArray raw = text.toUtf8();
    for (const char c : raw) {
        if (c == separator || c == '"' || isLineBreak(c))
            return csvCell(text);
    }
    return raw;
}

} // namespace zelmor::tables
