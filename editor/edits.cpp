/*
 * Carries out the form's two edits on the working copy and words the status line's notes about
 * them. save() and relink() both check that the copy may be edited, then the team, then the input,
 * and write only after that, so a refusal at a check changes nothing. relink() gets its slot
 * through readSlotNumber() and ends with the write, while save() goes on to start the packing. The
 * note functions build their text from their arguments alone.
 */
#include "edits.h"

#include "tables/spelling.h"
#include "team_data_layout.h"
#include "team_table.h"
#include "working_copy.h"

#include <QLocale>

#include <cfenv>
#include <cmath>

namespace zelmor::edits {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Only 0 to 9: other scripts' digits are no part of a number here.
bool isAsciiDigit(const QString &text, qsizetype i)
{
    // The bounds test comes first, so the loops below can run i up to the end of text.
    return i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9';
}

// The longest start of text (blanks already removed) that reads as a number, in the forms the
// chooser accepts; NaN when there is none.
double leadingNumber(const QString &text)
{
    if (text.startsWith(u'&')) {
        const QChar radix = text.size() > 1 ? text.at(1).toUpper() : QChar();
        const int base = radix == u'H' ? 16 : (radix == u'O' ? 8 : 0);
        double value = 0;
        qsizetype i = 2;
        for (; base != 0 && i < text.size(); ++i) {
            const char16_t c = QChar::toLower(text.at(i).unicode());
            const int digit = (c >= u'0' && c <= u'9')   ? c - u'0'
                              : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                                                         : base;
            // A character that is no digit was given the value base, so one test stops at it and
            // at a digit too large: "&O78" reads as 7.
            if (digit >= base)
                break;
            value = value * base + digit;
        }
        // i is still 2 when no digit followed the prefix: "&H" alone is no number, "&H1F" gives 1
        // * 16 + 15 = 31.
        return (base != 0 && i > 2) ? value : std::nan("");
    }

    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    qsizetype digits = 0;
    while (isAsciiDigit(text, i)) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (isAsciiDigit(text, i)) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point count, so ".5" and "5." pass while "-" and "." do not.
    if (digits == 0)
        return std::nan("");
    qsizetype end = i;
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        const qsizetype exponentStart = j;
        while (isAsciiDigit(text, j))
            ++j;
        // An e without digits after it is not part of the number: "1e+" reads as 1.
        if (j > exponentStart)
            end = j;
    }
    QString number = text.left(end);
    if (number.endsWith(u'.'))
        number.chop(1);
    return QLocale::c().toDouble(number);
}

QString noTeam()
{
    return QStringLiteral("No team is selected. Select a team in the list first.");
}

} // namespace

bool readSlotNumber(const QString &text, quint8 *slot, QString *error)
{
    QString compact;
    for (const QChar c : text) {
        if (!isBlank(c))
            compact.append(c);
    }
    double value = leadingNumber(compact);
    if (std::isnan(value))
        value = 0;
    // Round half to even, as the default floating-point rounding mode does.
    const int saved = std::fegetround();
    // nearbyint() follows the thread's current rounding mode, so the mode is set for this call and
    // then put back: 2.5 gives 2, 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    // Tested after rounding but before the cast, which is undefined for a value that does not fit:
    // 255.4 passes as 255, 255.5 becomes 256 and is refused, -0.5 becomes -0 and passes as 0.
    if (!(rounded >= 0 && rounded <= 255)) {
        *error = QStringLiteral("\"%1\" is not a banner slot: a slot is a number from 0 to 255. "
                                "Pick a slot number in the list under \"New slot:\" or type a "
                                "number in that range.")
                     .arg(text);
        return false;
    }
    *slot = quint8(rounded);
    return true;
}

bool save(WorkingCopy &copy, TeamTable &table, const QString &name, const QString &shortName,
          QString *error)
{
    const int team = table.selectedTeam();
    if (!copy.checkEditable(QStringLiteral("save"), error))
        return false;
    if (!layout::isTeamIndex(team)) {
        *error = noTeam();
        return false;
    }
    // Refused in the words of the grid and the tables, the nearest spelling too; the name first,
    // as the writer checks it.
    QStringList problems = tables::textProblemsWithSpelling(name, layout::TextField::Name);
    if (problems.isEmpty())
        problems = tables::textProblemsWithSpelling(shortName, layout::TextField::ShortName);
    if (!problems.isEmpty()) {
        *error = problems.join(QLatin1Char(' '));
        return false;
    }
    if (!layout::writeTeamNames(copy.workingCopyPath(), team, name, shortName, error))
        return false;
    if (!copy.startCopyBack(error))
        return false;
    // Reached only once the packing has started, so a refused save leaves the table alone.
    table.setIndeks(team);
    return true;
}

bool relink(const WorkingCopy &copy, const TeamTable &table, const QString &chooserText,
            quint8 *slot, QString *error)
{
    const int team = table.selectedTeam();
    if (!copy.checkEditable(QStringLiteral("relink"), error))
        return false;
    if (!layout::isTeamIndex(team)) {
        *error = noTeam();
        return false;
    }
    quint8 value = 0;
    // An empty or non-numeric text is no error: it reads as 0, and the team gets slot 0.
    if (!readSlotNumber(chooserText, &value, error))
        return false;
    if (!layout::writeSlot(copy.workingCopyPath(), team, value, error))
        return false;
    *slot = value;
    return true;
}

QString selectionNote(Typed dropped, int team, int pendingSlot)
{
    // The arg() call with several strings fills all places in one pass, so this inserted "%1"
    // survives for the caller; chained arg() calls would put the team number in it.
    const QString name = QStringLiteral("%1");
    if (dropped != Typed::None && pendingSlot >= 0) {
        // Both at once: the long forms would not fit the status bar's room with Windows' fonts.
        return QStringLiteral("%1's typing not saved. Team %2 gets slot %3 at SAVE.")
            .arg(name, QString::number(team), QString::number(pendingSlot));
    }
    if (dropped != Typed::None) {
        const QString what = dropped == Typed::Name        ? QStringLiteral("name")
                             : dropped == Typed::ShortName ? QStringLiteral("short name")
                                                           : QStringLiteral("name and short name");
        return QStringLiteral("The %1 typed for %2 %3 not saved.")
            .arg(what, name,
                 dropped == Typed::Both ? QStringLiteral("were") : QStringLiteral("was"));
    }
    // No typing was dropped here, so this text has no %1 left to fill.
    if (pendingSlot >= 0)
        return QStringLiteral("Team %1 gets banner slot %2 at the next SAVE.")
            .arg(QString::number(team), QString::number(pendingSlot));
    return QString();
}

QString carriedSlotsNote(const QMap<int, quint8> &carried)
{
    if (carried.isEmpty())
        return QString();
    if (carried.size() == 1)
        return QStringLiteral("; team %1's banner slot %2 went in too.")
            .arg(QString::number(carried.firstKey()), QString::number(carried.first()));
    // More than three would not fit the status line: they are counted.
    if (carried.size() > 3)
        return QStringLiteral("; the banner slots of %1 other teams went in too.")
            .arg(carried.size());
    // Two or three teams remain, so takeLast() has an entry and join() still gets at least one.
    // QMap gives its keys in ascending order: 9, 4 and 7 become "teams 4, 7 and 9's".
    QStringList teams;
    for (auto team = carried.keyBegin(); team != carried.keyEnd(); ++team)
        teams.append(QString::number(*team));
    const QString last = teams.takeLast();
    return QStringLiteral("; teams %1 and %2's banner slots went in too.")
        .arg(teams.join(QStringLiteral(", ")), last);
}

} // namespace zelmor::edits
