#include "table_text.h"

#include "shown_text.h"
#include "team_data_layout.h"

#include <QString>

#include <algorithm>

namespace zelmor::tables {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Where a text's UTF-8 goes wrong, and where it holds a letter beyond ASCII that is well-formed
// UTF-8 (the sign that the text was meant to be UTF-8); -1 for none.
struct Utf8Scan
{
    qsizetype firstInvalid = -1;
    qsizetype firstLetter = -1;
    int letterSize = 0;
};

// False past the end of the text, so a sequence cut short by the end counts as invalid.
bool isContinuation(const QByteArray &text, qsizetype i, quint8 low = 0x80, quint8 high = 0xBF)
{
    if (i >= text.size())
        return false;
    const auto byte = quint8(text.at(i));
    return byte >= low && byte <= high;
}

// The size of the well-formed UTF-8 sequence at i, or 0 when there is none (overlong forms,
// surrogates and code points beyond U+10FFFF are not UTF-8).
int sequenceAt(const QByteArray &text, qsizetype i)
{
    const auto lead = quint8(text.at(i));
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return isContinuation(text, i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 a second byte below A0 would make an overlong form; after ED one above 9F would
        // make a surrogate (ED A0 80 would be U+D800).
        const quint8 low = lead == 0xE0 ? 0xA0 : 0x80;
        const quint8 high = lead == 0xED ? 0x9F : 0xBF;
        return isContinuation(text, i + 1, low, high) && isContinuation(text, i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 the second byte starts at 90, which gives U+10000; after F4 it ends at 8F, as
        // F4 90 80 80 would lie beyond U+10FFFF.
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
    for (qsizetype i = 0; i < text.size();) {
        const int size = sequenceAt(text, i);
        if (size == 0) {
            if (scan.firstInvalid < 0)
                scan.firstInvalid = i;
            // Only one byte is skipped, so a letter right after a bad byte is still found: in E9
            // C3 A9, firstInvalid is 0 and firstLetter is 1.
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

// A workbook: .xlsx and .ods are ZIP archives, .xls an OLE compound file.
bool isWorkbook(const QByteArray &table)
{
    return table.startsWith("PK\x03\x04") || table.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

// UTF-16 text without a byte order mark: its first characters, mostly ASCII, put their zero bytes
// all at even or all at odd places.
bool looksLikeUtf16(const QByteArray &table)
{
    const qsizetype size = std::min<qsizetype>(table.size() & ~qsizetype(1), 256);
    int zeros[2] = {0, 0};
    for (qsizetype i = 0; i < size; ++i) {
        if (table.at(i) == '\0')
            ++zeros[i % 2];
    }
    return size >= 2 && std::min(zeros[0], zeros[1]) == 0 &&
           std::max(zeros[0], zeros[1]) * 4 >= size;
}

} // namespace

bool decodeTable(const QByteArray &table, QByteArray *utf8, TableProblems *problems)
{
    if (table.startsWith("\xFF\xFE") || table.startsWith("\xFE\xFF")) {
        problems->add(1, QString(),
                      QStringLiteral("the table is UTF-16 text (a spreadsheet's \"Unicode "
                                     "Text\"), which is not read here; ") +
                          resaveAdvice());
        return false;
    }
    const qsizetype zero = table.indexOf('\0');
    if (zero >= 0) {
        const QString start =
            QStringLiteral("this line holds a zero byte, which no text table has: ");
        const QString kind = nonTableKind(table);
        QString what;
        if (isWorkbook(table))
            what = QStringLiteral("the file is a workbook (.xlsx, .ods, .xls), not a CSV table; ") +
                   resaveAdvice();
        else if (looksLikeUtf16(table))
            what = QStringLiteral("the file is UTF-16 text, not a CSV table; ") + resaveAdvice();
        else if (!kind.isEmpty())
            what = QStringLiteral("the file is %1, neither a table of teams nor a game file")
                       .arg(kind);
        else
            what =
                QStringLiteral("the file is neither a table of teams (CSV text) nor a game file");
        problems->add(lineAt(table, zero), QString(), start + what);
        return false;
    }
    const bool bom = table.startsWith(kUtf8Bom);
    const QByteArray text = bom ? table.mid(kUtf8Bom.size()) : table;
    const Utf8Scan scan = scanUtf8(text);
    if (scan.firstInvalid < 0) {
        *utf8 = text;
        return true;
    }
    const int badLine = lineAt(text, scan.firstInvalid);
    if (bom) {
        problems->add(badLine, QString(),
                      QStringLiteral("the table starts as UTF-8 (with a byte order mark), "
                                     "but this line holds a byte that is not UTF-8: part of "
                                     "it was saved in another encoding; ") +
                          resaveAdvice());
        return false;
    }
    if (scan.firstLetter >= 0) {
        const QString letter = QString::fromUtf8(text.mid(scan.firstLetter, scan.letterSize));
        problems->add(
            {badLine, QString(),
             QStringLiteral("this line holds a byte that is not UTF-8, while line "
                            "%1 holds the UTF-8 letter \"%2\": the table mixes two "
                            "encodings, and its letters cannot be told apart; ")
                     .arg(QString::number(lineAt(text, scan.firstLetter)), shownText(letter)) +
                 resaveAdvice()});
        return false;
    }
    // Not UTF-8 and no trace of it: a spreadsheet's "CSV" in the Windows code page. Every byte
    // is a character there, and none of them is a separator, quote or line break.
    *utf8 = layout::decodeText(text.constData(), text.size()).toUtf8();
    return true;
}

QString nonTableKind(const QByteArray &start)
{
    static const struct
    {
        const char *magic;
        int size;
        const char *kind;
    } kKinds[] = {
        {"\x89PNG\r\n\x1A\n", 8, "a PNG image"},
        {"\xFF\xD8\xFF", 3, "a JPEG image"},
        {"GIF87a", 6, "a GIF image"},
        {"GIF89a", 6, "a GIF image"},
        {"%PDF-", 5, "a PDF document"},
        {"\x1F\x8B", 2, "a gzip archive"},
        {"7z\xBC\xAF\x27\x1C", 6, "a 7-Zip archive"},
        {"Rar!\x1A\x07", 6, "a RAR archive"},
    };
    for (const auto &known : kKinds) {
        if (start.startsWith(QByteArray::fromRawData(known.magic, known.size)))
            return QString::fromLatin1(known.kind);
    }
    return QString();
}

bool endsLine(const QByteArray &text, qsizetype i)
{
    const char c = text.at(i);
    // In "a\r\nb" the CR at 1 ends nothing and the LF at 2 does, so the pair counts once.
    return c == '\n' || (c == '\r' && (i + 1 == text.size() || text.at(i + 1) != '\n'));
}

int lineAt(const QByteArray &text, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset && i < text.size(); ++i) {
        if (endsLine(text, i))
            ++line;
    }
    return line;
}

} // namespace zelmor::tables
