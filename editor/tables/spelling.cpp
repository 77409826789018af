#include "spelling.h"

#include "shown_text.h"
#include "team_data_layout.h"

#include <QHash>

namespace zelmor::tables {

namespace {

// Letters whose Unicode decomposition does not give their base letter: a stroke, a bar or a
// ligature is part of the letter, not a mark added to it.
const QHash<char32_t, QString> &lettersWithoutDecomposition()
{
    static const QHash<char32_t, QString> letters = {
        {U'Ł', QStringLiteral("L")},  {U'ł', QStringLiteral("l")},  {U'Đ', QStringLiteral("D")},
        {U'đ', QStringLiteral("d")},  {U'Ð', QStringLiteral("D")},  {U'ð', QStringLiteral("d")},
        {U'Ħ', QStringLiteral("H")},  {U'ħ', QStringLiteral("h")},  {U'ı', QStringLiteral("i")},
        {U'Ŧ', QStringLiteral("T")},  {U'ŧ', QStringLiteral("t")},  {U'Ŀ', QStringLiteral("L")},
        {U'ŀ', QStringLiteral("l")},  {U'Ø', QStringLiteral("O")},  {U'ø', QStringLiteral("o")},
        {U'Æ', QStringLiteral("AE")}, {U'æ', QStringLiteral("ae")}, {U'Œ', QStringLiteral("OE")},
        {U'œ', QStringLiteral("oe")}, {U'ß', QStringLiteral("ss")}, {U'Þ', QStringLiteral("Th")},
        {U'þ', QStringLiteral("th")}, {U'Ŋ', QStringLiteral("N")},  {U'ŋ', QStringLiteral("n")},
        {U'Ə', QStringLiteral("E")},  {U'ə', QStringLiteral("e")},  {U'ĸ', QStringLiteral("k")},
    };
    return letters;
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// The code point c without its marks, appended to out.
void appendPlain(char32_t c, QString *out)
{
    const auto found = lettersWithoutDecomposition().constFind(c);
    if (found != lettersWithoutDecomposition().constEnd()) {
        out->append(*found);
        return;
    }
    if (isMark(c))
        return;
    // Every kind of decomposition leads to the letter as written plainly: ň is n + caron, a
    // full-width or mathematical A is A.
    if (QChar::decompositionTag(c) != QChar::NoDecomposition) {
        // A decomposition may itself decompose further (ǘ is ü + acute, ü is u + diaeresis).
        for (const char32_t part : QChar::decomposition(c).toUcs4())
            appendPlain(part, out);
        return;
    }
    out->append(QString::fromUcs4(&c, 1));
}

bool gameFileHolds(const QString &text)
{
    QByteArray bytes;
    QString error;
    return layout::encodeText(text, &bytes, &error);
}

// Appends to out the nearest that the game file holds of c, losing only what Windows-1252 lacks;
// false when nothing of c can be held. A letter with marks is taken apart one step at a time and
// put together again with each mark that still gives a held letter: ộ is ọ + circumflex, ọ is
// o + dot below, so ộ comes out as ô.
bool appendNearest(char32_t c, QString *out)
{
    const QString whole = QString::fromUcs4(&c, 1);
    if (gameFileHolds(whole)) {
        out->append(whole);
        return true;
    }
    const QChar::Decomposition tag = QChar::decompositionTag(c);
    const QList<uint> parts = QChar::decomposition(c).toUcs4();
    if (tag == QChar::Canonical) {
        QString letter;
        if (!appendNearest(parts.at(0), &letter))
            return false;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const char32_t mark = parts.at(i);
            const QString marked =
                (letter + QString::fromUcs4(&mark, 1)).normalized(QString::NormalizationForm_C);
            if (gameFileHolds(marked))
                letter = marked;
        }
        out->append(letter);
        return true;
    }
    // A letter written as others (Ǆ is D and Ž, a full-width A is A): each of them as near.
    if (tag != QChar::NoDecomposition) {
        QString letters;
        for (const uint part : parts) {
            if (!appendNearest(part, &letters))
                return false;
        }
        out->append(letters);
        return true;
    }
    const auto found = lettersWithoutDecomposition().constFind(c);
    if (found != lettersWithoutDecomposition().constEnd()) {
        out->append(*found);
        return true;
    }
    // A mark that no letter takes goes; anything else has no spelling here.
    return isMark(c);
}

} // namespace

QString plainLetters(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        appendPlain(c, &plain);
    return plain;
}

QString searchKey(const QString &text)
{
    return plainLetters(text).toCaseFolded();
}

QString nearestSpelling(const QString &text)
{
    if (gameFileHolds(text))
        return QString();
    // Composed first, so that a letter typed as a letter and its marks is taken as one.
    QString spelling;
    spelling.reserve(text.size());
    for (const char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (!appendNearest(c, &spelling))
            return QString();
    }
    return spelling;
}

QStringList textProblemsWithSpelling(const QString &text, layout::TextField field)
{
    QStringList problems = layout::textProblems(text, field);
    if (problems.isEmpty())
        return problems;
    const QString spelling = nearestSpelling(text);
    // Only a spelling that the field can hold: a name too long stays too long without its marks.
    if (!spelling.isEmpty() && layout::textProblems(spelling, field).isEmpty()) {
        problems.last() += QStringLiteral(" The nearest spelling that it can hold is %1.")
                               .arg(quotedText(spelling));
    }
    return problems;
}

} // namespace zelmor::tables
